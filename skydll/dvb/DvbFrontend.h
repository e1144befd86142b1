// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skydll/common/TuneMapping.h"
#include "tuner/SkyDllApi.h"

#include <cstdint>
#include <memory>
#include <string>

struct dvb_v5_fe_parms;

namespace skydll {

class ReceptionMonitor;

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

    // True when the frontend accepted every step.
    bool tune(const TuneSettings &settings);
    Reading read();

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

    bool sendSecSteps(const TuneSettings &settings);

    int adapter_;
    dvb_v5_fe_parms *parms_;
    TTunerParams lastRequest_{};
    bool tunedOnce_ = false;
    std::unique_ptr<ReceptionMonitor> monitor_;
};

} // namespace skydll
