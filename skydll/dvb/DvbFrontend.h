#pragma once

#include "TuneMapping.h"
#include "tuner/SkyDllApi.h"

#include <cstdint>
#include <memory>
#include <string>

struct dvb_v5_fe_parms;

namespace skydll {

// One opened DVB-S frontend: /dev/dvb/adapterN/frontend0 through libdvbv5.
// The LNB power is switched off and the device closed when it is destroyed.
class DvbFrontend {
public:
    struct Reading {
        bool valid = false;
        uint32_t status = 0;        // FE_HAS_* bits
        uint8_t strengthPercent = 0;
        uint32_t ber = SKY_BER_UNKNOWN;
    };

    // Empty when the device is missing, busy, refuses, or cannot do DVB-S.
    static std::unique_ptr<DvbFrontend> open(int adapter);

    ~DvbFrontend();
    DvbFrontend(const DvbFrontend&) = delete;
    DvbFrontend& operator=(const DvbFrontend&) = delete;

    // True when the frontend accepted every step.
    bool tune(const TuneSettings& settings);
    Reading read();

    std::string name() const;
    TTunerInfo limits() const;

    const TTunerParams& lastRequest() const { return lastRequest_; }
    void setLastRequest(const TTunerParams& request) { lastRequest_ = request; }

private:
    explicit DvbFrontend(dvb_v5_fe_parms* parms);

    bool sendSecSteps(const TuneSettings& settings);

    dvb_v5_fe_parms* parms_;
    TTunerParams lastRequest_{};
};

} // namespace skydll
