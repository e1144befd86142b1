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

struct WatcherDeleter
{
    void operator()(dvb_v5_fe_parms *parms) const
    {
        // libdvbv5 switches the LNB off when it closes a satellite frontend;
        // a read-only watcher must leave that to the tuning handle.
        parms->current_sys = SYS_UNDEFINED;
        dvb_fe_close(parms);
    }
};
using Watcher = std::unique_ptr<dvb_v5_fe_parms, WatcherDeleter>;

} // namespace

ReceptionMonitor::ReceptionMonitor(int adapter, bool tuned)
    : adapter_(adapter)
    , generation_(tuned ? 1 : 0)
    , published_(unreportedReception())
    , reader_(adapter)
{
    // Before the thread starts, so that its first reading already belongs to that tune.
    if (tuned)
        reader_.tuned(generation_);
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
        reader_.tuned(generation_);
    }
    wake_.notify_all();
}

OrbReception ReceptionMonitor::reception() const
{
    std::lock_guard lock(mutex_);
    return published_;
}

void ReceptionMonitor::run()
{
    Watcher watcher;
    uint64_t seen = 0;
    auto tunedAt = std::chrono::steady_clock::now();
    bool lockSeen = false;
    bool lockGivenUp = false;
    bool haveBaseline = false;
    uint64_t baseline = 0;

    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        if (generation_ != seen) {
            seen = generation_;
            tunedAt = std::chrono::steady_clock::now();
            lockSeen = lockGivenUp = haveBaseline = false;
        }
        lock.unlock();

        if (!watcher)
            watcher.reset(dvb_fe_open_flags(adapter_, 0, 0, 0, logFromLibdvbv5, O_RDONLY));
        OrbReception reception = unreportedReception();
        bool locked = false;
        if (watcher) {
            const DvbFrontend::Reading reading = DvbFrontend::readFrom(watcher.get());
            if (reading.valid) {
                reception.status = reading.status;
                reception.level_mdbm = reading.levelMilliDbm;
                reception.cnr_mdb = reading.cnrMilliDb;
                reception.strength = reading.strengthPercent;
                reception.ber = reading.ber;
                if (reading.hasBlockErrors) {
                    // The driver's count runs on across tunes, or restarts at a tune.
                    if (!haveBaseline || reading.blockErrors < baseline) {
                        baseline = haveBaseline ? 0 : reading.blockErrors;
                        haveBaseline = true;
                    }
                    reception.ucb = reading.blockErrors - baseline;
                }
                locked = reading.status & SKY_STATUS_LOCK;
            }
        }

        if (seen != 0 && locked && !lockSeen) {
            lockSeen = true;
            reader_.locked(seen);
        }
        if (seen != 0 && !lockSeen && !lockGivenUp && std::chrono::steady_clock::now() - tunedAt >= kLockDeadline) {
            lockGivenUp = true;
            reader_.noLock(seen);
        }

        lock.lock();
        published_ = reception;
        wake_.wait_for(lock, kReadingPeriod, [&] { return stopping_ || generation_ != seen; });
    }
}

} // namespace skydll
