#include "NetworkReader.h"

#include <libdvbv5/dvb-demux.h>
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/dvb-scan.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/sdt.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace skydll {

namespace {

// Tables must have arrived this long after lock, or there are none.
constexpr auto kTableDeadline = std::chrono::seconds(15);
// One wait of libdvbv5's section reader, in whole seconds: the longest a
// newer tune or the library's close waits for this thread.
constexpr unsigned kSectionWaitSeconds = 1;

// A missing table is an expected outcome here, not an error to print.
void quietLog(int, const char*, ...)
{
}

struct DummyParmsDeleter {
    void operator()(dvb_v5_fe_parms* parms) const { dvb_fe_close(parms); }
};
using DummyParms = std::unique_ptr<dvb_v5_fe_parms, DummyParmsDeleter>;

class Demux {
public:
    explicit Demux(int adapter) : fd_(dvb_dmx_open(adapter, 0)) {}
    ~Demux()
    {
        if (fd_ >= 0)
            dvb_dmx_close(fd_);
    }
    Demux(const Demux&) = delete;
    Demux& operator=(const Demux&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

template <typename Table, typename Free>
bool readTable(dvb_v5_fe_parms* parms, int fd, uint8_t tableId, uint16_t pid, Free freeTable,
               NetworkSummary& summary, void (NetworkSummary::*take)(const Table&))
{
    Table* table = nullptr;
    const int rc = dvb_read_section(parms, fd, tableId, pid, reinterpret_cast<void**>(&table), kSectionWaitSeconds);
    // A table cut short by a timeout may still be half-built: always freed.
    const bool complete = rc == 0 && table;
    if (complete)
        (summary.*take)(*table);
    if (table)
        freeTable(table);
    return complete;
}

} // namespace

NetworkReader::NetworkReader(int adapter)
    : adapter_(adapter)
{
    published_.size = sizeof published_;
    published_.state = ORB_NETWORK_NOTHING;
    published_.orbital_position = ORB_NOT_REPORTED_I32;
    thread_ = std::thread([this] { run(); });
}

NetworkReader::~NetworkReader()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        stopRequested_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NetworkReader::tuned(uint64_t generation)
{
    std::lock_guard lock(mutex_);
    generation_ = generation;
    currentGeneration_ = generation;
    published_ = NetworkSummary().block(ORB_NETWORK_READING);
}

void NetworkReader::locked(uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || lockedGeneration_ == generation)
            return;
        lockedGeneration_ = generation;
        published_ = NetworkSummary().block(ORB_NETWORK_READING);
    }
    wake_.notify_all();
}

void NetworkReader::noLock(uint64_t generation)
{
    std::lock_guard lock(mutex_);
    if (generation == generation_ && lockedGeneration_ != generation)
        published_ = NetworkSummary().block(ORB_NETWORK_NOTHING);
}

OrbNetwork NetworkReader::snapshot() const
{
    std::lock_guard lock(mutex_);
    return published_;
}

bool NetworkReader::current(uint64_t generation) const
{
    return !stopRequested_ && currentGeneration_ == generation;
}

void NetworkReader::publish(uint64_t generation, const NetworkSummary& summary, uint32_t state)
{
    std::lock_guard lock(mutex_);
    if (generation == generation_)
        published_ = summary.block(state);
}

void NetworkReader::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || lockedGeneration_ != servedGeneration_; });
        if (stopping_)
            return;
        const uint64_t generation = lockedGeneration_;
        servedGeneration_ = generation;
        lock.unlock();
        readTables(generation);
        lock.lock();
    }
}

void NetworkReader::readTables(uint64_t generation)
{
    // A parameter block of its own: the charsets (DVB text to UTF-8) and the
    // log function, shared with no other thread.
    DummyParms parms(dvb_fe_dummy());
    if (!parms) {
        publish(generation, NetworkSummary(), ORB_NETWORK_NOTHING);
        return;
    }
    parms->logfunc = quietLog;

    const auto deadline = std::chrono::steady_clock::now() + kTableDeadline;
    NetworkSummary summary;
    bool haveNit = false;
    bool haveSdt = false;
    const auto inTime = [&] { return current(generation) && std::chrono::steady_clock::now() < deadline; };
    while (inTime()) {
        const Demux demux(adapter_);
        if (demux.fd() < 0) {
            std::this_thread::sleep_for(std::chrono::seconds(kSectionWaitSeconds));
            continue;
        }
        // The SDT repeats every 2 s at most, the NIT every 10 s; both are asked
        // for in turns so that neither holds up the other.
        while (inTime() && !(haveNit && haveSdt)) {
            if (!haveSdt) {
                haveSdt = readTable<dvb_table_sdt>(parms.get(), demux.fd(), DVB_TABLE_SDT, DVB_TABLE_SDT_PID,
                                                   dvb_table_sdt_free, summary, &NetworkSummary::takeSdt);
                if (haveSdt)
                    publish(generation, summary, haveNit ? ORB_NETWORK_COMPLETE : ORB_NETWORK_READING);
            }
            if (!haveNit && inTime()) {
                haveNit = readTable<dvb_table_nit>(parms.get(), demux.fd(), DVB_TABLE_NIT, DVB_TABLE_NIT_PID,
                                                   dvb_table_nit_free, summary, &NetworkSummary::takeNit);
                if (haveNit)
                    publish(generation, summary, haveSdt ? ORB_NETWORK_COMPLETE : ORB_NETWORK_READING);
            }
        }
        break;
    }
    if (!current(generation) || (haveNit && haveSdt))
        return;
    // Out of time: what arrived is all there is.
    publish(generation, summary, haveNit || haveSdt ? ORB_NETWORK_COMPLETE : ORB_NETWORK_NOTHING);
}

} // namespace skydll
