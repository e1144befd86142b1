#pragma once

#include "NetworkReader.h"
#include "tuner/SkyDllApi.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace skydll {

// The extension's view of one frontend: a thread of its own reads the DVBv5
// statistics through a second, read-only libdvbv5 handle (so the counter
// deltas behind SkyAdapterGetPerformInfo stay untouched), publishes them
// under a mutex, and starts the network reading once a tune locks. Every
// call returns at once; the destructor stops and joins both threads.
class ReceptionMonitor
{
public:
    // tuned: the frontend already took a tuning request.
    ReceptionMonitor(int adapter, bool tuned);
    ~ReceptionMonitor();
    ReceptionMonitor(const ReceptionMonitor &) = delete;
    ReceptionMonitor &operator=(const ReceptionMonitor &) = delete;

    // The frontend accepted a new tuning request.
    void tuned();

    OrbReception reception() const;
    OrbNetwork network() const { return reader_.snapshot(); }

private:
    void run();

    const int adapter_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t generation_ = 0;
    OrbReception published_{};
    NetworkReader reader_;
    std::thread thread_;
};

} // namespace skydll
