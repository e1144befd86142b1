// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/ReceptionMonitor.h"

#include <QDateTime>

ReceptionMonitor::ReceptionMonitor(ReadFunction read, NetworkFunction network, Clock clock, QObject *parent)
    : QObject(parent)
    , read_(std::move(read))
    , readNetwork_(std::move(network))
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReceptionMonitor::poll);
}

void ReceptionMonitor::setNeeded(Need need, bool needed)
{
    const bool arriving = needed && (needs_ & int(need)) == 0;
    if (needed)
        needs_ |= int(need);
    else
        needs_ &= ~int(need);
    updatePolling();
    // Polling since a tune, the first tick may not have come yet: a new
    // watcher sees the card at once.
    if (arriving && timer_.isActive())
        freshReading(IntervalMs);
}

bool ReceptionMonitor::wantsPolling() const
{
    // History, peak and the web readout follow the card whoever watches; after
    // a stop, one reading more tells every listener.
    return !shutDown_ && (needs_ != 0 || tuned_ || announcedTuned_);
}

void ReceptionMonitor::updatePolling()
{
    const bool poll = wantsPolling();
    if (poll == timer_.isActive())
        return;
    if (poll) {
        timer_.start();
        take();
        latestPolled_ = true;
    } else {
        timer_.stop();
    }
}

void ReceptionMonitor::setTuned(bool tuned)
{
    tuned_ = tuned;
    if (tuned)
        reset();
    // The last reading no longer says what the tuner does.
    latest_.takenAtMs = 0;
    latest_.tuned = false;
    // The first reading of a tune comes with the first tick.
    if (tuned && !shutDown_ && !timer_.isActive())
        timer_.start();
}

Reading ReceptionMonitor::take()
{
    if (shutDown_)
        return latest_;
    Reading reading = read_ ? read_() : Reading{};
    reading.takenAtMs = clock_();
    reading.tuned = tuned_;
    if (readNetwork_ && reading.extension)
        updateNetwork(reading, readNetwork_());
    record(reading);
    return latest_;
}

void ReceptionMonitor::updateNetwork(const Reading &reading, NetworkIdentity found)
{
    if (reading.locked()) {
        network_ = std::move(found);
        return;
    }
    if (network_.state != NetworkIdentity::State::Complete)
        network_ = std::move(found);
    if (network_.state == NetworkIdentity::State::Complete && network_.lockLostAtMs == 0)
        network_.lockLostAtMs = reading.takenAtMs;
}

Reading ReceptionMonitor::freshReading(qint64 maxAgeMs)
{
    if (latest_.takenAtMs != 0 && clock_() - latest_.takenAtMs < maxAgeMs)
        return latest_;
    return take();
}

void ReceptionMonitor::poll()
{
    if (latest_.takenAtMs != 0) {
        const qint64 age = clock_() - latest_.takenAtMs;
        // The other reader reads every IntervalMs too; half a tick more allows for late timers.
        if (age >= 0 && (age < MinGapMs || (!latestPolled_ && age < IntervalMs * 3 / 2)))
            return;
    }
    take();
    latestPolled_ = true;
}

void ReceptionMonitor::record(const Reading &reading)
{
    latest_ = reading;
    latestPolled_ = false;
    if (reading.tuned) {
        history_.push_back({reading.takenAtMs, reading.strength, reading.cnrDb, reading.locked()});
        while (!history_.empty() && history_.front().atMs < reading.takenAtMs - HistoryMs)
            history_.pop_front();
        if (reading.strength > peak_.strength) {
            peak_.strength = reading.strength;
            peak_.cnrDb = reading.cnrDb;
            peak_.atMs = reading.takenAtMs;
        }
    }
    announcedTuned_ = reading.tuned;
    emit readingTaken(latest_);
    if (timer_.isActive() && !wantsPolling())
        timer_.stop();
}

void ReceptionMonitor::reset()
{
    history_.clear();
    peak_ = PeakHold{};
    network_ = NetworkIdentity{};
    emit historyReset();
}

void ReceptionMonitor::shutDown()
{
    shutDown_ = true;
    needs_ = 0;
    timer_.stop();
}
