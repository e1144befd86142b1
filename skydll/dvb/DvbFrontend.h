// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skydll/common/TuneMapping.h"
#include "tuner/SkyDllApi.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct dvb_v5_fe_parms;
struct dtv_stats;

namespace skydll {

class DvbSweep;
class ReceptionMonitor;

// A signal-strength statistic as percent (relative or dBm scale) and, on the
// dBm scale, as the level in 0.001 dBm; anything else is neither.
void strengthFromStat(const dtv_stats &stat, uint8_t &percent, int32_t &levelMilliDbm);

// One opened DVB-S frontend: /dev/dvb/adapterN/frontend0 through libdvbv5.
// The LNB power is switched off and the device closed when it is destroyed.
class DvbFrontend
{
public:
    struct Reading
    {
        bool valid = false;
        uint32_t status = 0; // FE_HAS_* bits
        uint8_t strengthPercent = 0;
        uint32_t ber = SKY_BER_UNKNOWN;
        int32_t levelMilliDbm = ORB_NOT_REPORTED_I32;
        int32_t cnrMilliDb = ORB_NOT_REPORTED_I32;
        bool hasBlockErrors = false;
        uint64_t blockErrors = 0; // the driver's running count
    };

    // One reading of the statistics through any opened libdvbv5 frontend.
    static Reading readFrom(dvb_v5_fe_parms *parms);

    // Empty when the device is missing, busy, refuses, or cannot do DVB-S.
    static std::unique_ptr<DvbFrontend> open(int adapter);

    ~DvbFrontend();
    DvbFrontend(const DvbFrontend &) = delete;
    DvbFrontend &operator=(const DvbFrontend &) = delete;

    // True when the frontend accepted every step. Ends a running sweep.
    bool tune(const TuneSettings &settings);
    // After a sweep, until the next tune, the card is untuned and answers so
    // without touching the device.
    Reading read();

    // LNB supply and 22 kHz tone, then the burst or the committed switch, then the band's tone.
    static bool sendSecSteps(dvb_v5_fe_parms *parms, const TuneSettings &settings);

    // Starts a sweep on a thread of its own, ending the one before; false for
    // a range OrbAdapterSweepStart refuses or when the frontend cannot be read.
    bool startSweep(const TTunerParams &lnb, uint32_t startKHz, uint32_t stopKHz, uint32_t stepKHz);
    // As OrbAdapterSweepRead: -1 when no sweep was started.
    int32_t readSweep(OrbSweepPoint *points, int32_t capacity, int32_t *done);

    // Queues one DiSEqC master command (3..6 bytes) for the frontend's command
    // thread, ending a running sweep; false for any other length. It goes out
    // with the LNB supply on and the tone off, the tone restored after.
    bool sendDiseqc(const uint8_t *message, int32_t length);

    int adapter() const { return adapter_; }

    std::string name() const;
    TTunerInfo limits() const;

    const TTunerParams &lastRequest() const { return lastRequest_; }
    // Also tells the extension's monitor, when it runs, about the new tune.
    void setLastRequest(const TTunerParams &request);

    // Started on the first use of the extension, so that the ten entry points
    // alone touch the device exactly as before.
    ReceptionMonitor &monitor();

private:
    DvbFrontend(int adapter, dvb_v5_fe_parms *parms);

    void endSweep();
    uint32_t sweepSymbolRate() const;

    struct DiseqcCommand
    {
        std::array<uint8_t, ORB_DISEQC_MAX_LENGTH> bytes{};
        unsigned length = 0;
    };
    enum class Supply { Unknown, V13, V18 };
    // What the last tune or sweep left on the LNB line, for a command to restore.
    struct SecState
    {
        Supply supply = Supply::Unknown;
        bool tone = false;
    };
    void runCommands();
    void sendCommand(const DiseqcCommand &command, SecState state);
    // Waits until every queued command has gone out.
    void finishCommands();

    int adapter_;
    dvb_v5_fe_parms *parms_;
    TTunerParams lastRequest_{};
    bool tunedOnce_ = false;
    bool untuned_ = false; // a sweep took the tuner, and no tune came since
    std::unique_ptr<ReceptionMonitor> monitor_;
    std::unique_ptr<DvbSweep> sweep_; // destroyed first: its thread uses parms_

    SecState sec_; // written on the caller's thread only
    std::mutex commandsMutex_;
    std::condition_variable commandsWake_;
    std::deque<DiseqcCommand> commands_;
    bool commandRunning_ = false;
    bool commandsStopping_ = false;
    std::thread commandThread_; // started with the first command
};

} // namespace skydll
