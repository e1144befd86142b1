// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReceptionMonitor.h"

#include "DvbFrontend.h"
#include "Libdvbv5Log.h"
#include "skydll/common/Blocks.h"

#include <libdvbv5/dvb-fe.h>

#include <fcntl.h>

#include <chrono>
#include <memory>

namespace skydll {

namespace {

constexpr auto kReadingPeriod = std::chrono::milliseconds(200);
// Without lock this long after a tune there is no network to read.
constexpr auto kLockDeadline = std::chrono::seconds(15);

} // namespace

void ReceptionMonitor::WatcherDeleter::operator()(dvb_v5_fe_parms *parms) const
{
    // libdvbv5 switches the LNB off when it closes a satellite frontend;
    // a read-only watcher must leave that to the tuning handle.
    parms->current_sys = SYS_UNDEFINED;
    dvb_fe_close(parms);
}

ReceptionMonitor::ReceptionMonitor(int adapter, bool tuned, bool paused)
    : adapter_(adapter)
    , generation_(tuned ? 1 : 0)
    , published_(unreportedReception())
    , reader_(adapter)
{
    if (paused) {
        paused_ = true;
        hasReading_ = true; // the card is known: untuned
        thread_ = std::thread([this] { run(); });
        return;
    }
    // Before the thread starts, so that its first reading already belongs to that tune.
    if (tuned)
        reader_.tuned(generation_);
    // Read here, before the first answer, not by the thread: its first reading
    // would come after the caller had taken the empty block.
    bool locked = false;
    if (const std::optional<OrbReception> first = readCard(locked)) {
        published_ = *first;
        hasReading_ = true;
        // A lock seen here is the lock the tables belong to, however short.
        lockedAtStart_ = tuned && locked;
        if (lockedAtStart_)
            reader_.locked(generation_);
    }
    thread_ = std::thread([this] { run(); });
}

ReceptionMonitor::~ReceptionMonitor()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ReceptionMonitor::tuned()
{
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        paused_ = false;
        reader_.tuned(generation_);
    }
    wake_.notify_all();
}

void ReceptionMonitor::pause()
{
    std::unique_lock lock(mutex_);
    paused_ = true;
    // A generation of its own that never locks: the running table reading
    // stops, and the network stays "nothing" until the next tune.
    ++generation_;
    reader_.tuned(generation_);
    reader_.noLock(generation_);
    published_ = unreportedReception();
    hasReading_ = true;
    wake_.notify_all();
    idle_.wait(lock, [this] { return !reading_; });
}

bool ReceptionMonitor::reception(OrbReception &reception) const
{
    std::lock_guard lock(mutex_);
    if (!hasReading_)
        return false;
    reception = published_;
    return true;
}

std::optional<OrbReception> ReceptionMonitor::readCard(bool &locked)
{
    locked = false;
    if (!watcher_)
        watcher_.reset(dvb_fe_open_flags(adapter_, 0, 0, 0, logFromLibdvbv5, O_RDONLY));
    if (!watcher_)
        return std::nullopt;
    const DvbFrontend::Reading reading = DvbFrontend::readFrom(watcher_.get());
    if (!reading.valid)
        return std::nullopt;
    OrbReception reception = unreportedReception();
    reception.status = reading.status;
    reception.level_mdbm = reading.levelMilliDbm;
    reception.cnr_mdb = reading.cnrMilliDb;
    reception.strength = reading.strengthPercent;
    reception.ber = reading.ber;
    if (reading.hasBlockErrors) {
        // The driver's count runs on across tunes, or restarts at a tune.
        if (!haveBaseline_ || reading.blockErrors < baseline_) {
            baseline_ = haveBaseline_ ? 0 : reading.blockErrors;
            haveBaseline_ = true;
        }
        reception.ucb = reading.blockErrors - baseline_;
    }
    locked = reading.status & SKY_STATUS_LOCK;
    return reception;
}

void ReceptionMonitor::run()
{
    std::unique_lock lock(mutex_);
    // The constructor's reading already belongs to the tune it was made for.
    uint64_t seen = generation_;
    auto tunedAt = std::chrono::steady_clock::now();
    bool lockSeen = lockedAtStart_; // this tune locked at least once
    bool lockHeld = lockedAtStart_; // at the last reading
    bool lockGivenUp = false;

    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !paused_; });
        if (stopping_)
            return;
        if (generation_ != seen) {
            seen = generation_;
            tunedAt = std::chrono::steady_clock::now();
            lockSeen = lockHeld = lockGivenUp = haveBaseline_ = false;
        }
        reading_ = true;
        lock.unlock();

        bool locked = false;
        const std::optional<OrbReception> reception = readCard(locked);

        lock.lock();
        reading_ = false;
        idle_.notify_all();
        // A sweep came while the card was read: the card is the sweep's now.
        if (paused_)
            continue;
        lock.unlock();

        // Every new lock reads the tables again: the dish may have moved to
        // another satellite while it had none.
        if (seen != 0 && reception && locked != lockHeld) {
            lockHeld = locked;
            if (locked) {
                lockSeen = true;
                reader_.locked(seen);
            } else {
                reader_.unlocked(seen);
            }
        }
        if (seen != 0 && !lockSeen && !lockGivenUp && std::chrono::steady_clock::now() - tunedAt >= kLockDeadline) {
            lockGivenUp = true;
            reader_.noLock(seen);
        }

        lock.lock();
        if (paused_)
            continue;
        published_ = reception.value_or(unreportedReception());
        hasReading_ = hasReading_ || reception.has_value();
        wake_.wait_for(lock, kReadingPeriod, [&] { return stopping_ || generation_ != seen; });
    }
}

} // namespace skydll
