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
    if (needed)
        needs_ |= int(need);
    else
        needs_ &= ~int(need);
    updatePolling();
}

void ReceptionMonitor::updatePolling()
{
    const bool poll = needs_ != 0 && !shutDown_;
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
}

Reading ReceptionMonitor::take()
{
    if (shutDown_)
        return latest_;
    Reading reading = read_ ? read_() : Reading{};
    reading.takenAtMs = clock_();
    reading.tuned = tuned_;
    if (readNetwork_ && reading.extension)
        network_ = readNetwork_();
    record(reading);
    return latest_;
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
    emit readingTaken(latest_);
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
