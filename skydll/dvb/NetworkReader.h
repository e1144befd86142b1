#pragma once

#include "NetworkSummary.h"
#include "tuner/SkyDllApi.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace skydll {

// Reads the NIT and the SDT of the tuned stream through libdvbv5's demux
// calls and table parsers on a thread of its own. Every call returns at once;
// results are published under a mutex and belong to one tune ("generation"):
// a newer tune makes the running reading stop within 100 ms and start over.
class NetworkReader
{
public:
    explicit NetworkReader(int adapter);
    ~NetworkReader();
    NetworkReader(const NetworkReader &) = delete;
    NetworkReader &operator=(const NetworkReader &) = delete;

    // A new tune: state "reading" until lock or its absence is known.
    void tuned(uint64_t generation);
    // The tune of this generation locked: read its tables.
    void locked(uint64_t generation);
    // The tune of this generation found no lock in time.
    void noLock(uint64_t generation);

    OrbNetwork snapshot() const;

private:
    void run();
    void readTables(uint64_t generation);
    bool current(uint64_t generation) const;
    void publish(uint64_t generation, const NetworkSummary &summary, uint32_t state);

    const int adapter_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t generation_ = 0;       // the latest tune
    uint64_t lockedGeneration_ = 0; // the latest tune seen locked
    uint64_t servedGeneration_ = 0; // the latest tune whose tables were (being) read
    std::atomic<uint64_t> currentGeneration_{0};
    std::atomic<bool> stopRequested_{false};
    OrbNetwork published_{};
    std::thread thread_;
};

} // namespace skydll
