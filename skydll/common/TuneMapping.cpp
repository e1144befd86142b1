// SPDX-License-Identifier: GPL-3.0-or-later
#include "TuneMapping.h"

#include <limits>

namespace skydll {

namespace {

constexpr int64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

uint32_t fecFor(int32_t fec)
{
    switch (fec) {
    case 1:
        return kFec1_2;
    case 2:
        return kFec2_3;
    case 3:
        return kFec3_4;
    case 4:
        return kFec5_6;
    case 5:
        return kFec7_8;
    // 6 is "Auto"; the program sends 0 before any FEC was chosen, and the
    // demodulator can find the rate itself, so anything else is auto too.
    default:
        return kFecAuto;
    }
}

} // namespace

std::optional<uint32_t> symbolRateInSymbols(int32_t symbolRate)
{
    int64_t rate = symbolRate;
    if (rate < 1000000)
        rate *= 1000;
    if (rate < 0 || rate > kMaxU32)
        return std::nullopt;
    return static_cast<uint32_t>(rate);
}

std::optional<uint32_t> intermediateFrequencyKHz(const TTunerParams &request)
{
    int64_t difference = int64_t(request.Frequency) - int64_t(request.LOF);
    if (difference < 0)
        difference = -difference;
    if (difference > kMaxU32)
        return std::nullopt;
    return static_cast<uint32_t>(difference);
}

std::optional<TuneSettings> mapTuneRequest(const TTunerParams &request)
{
    const auto intermediate = intermediateFrequencyKHz(request);
    const auto symbolRate = symbolRateInSymbols(request.SymbolRate);
    if (!intermediate || !symbolRate || request.DeliverySystem > SKY_DELSYS_DVBS2)
        return std::nullopt;

    TuneSettings settings;
    settings.intermediateKHz = *intermediate;
    settings.symbolRate = *symbolRate;
    settings.fec = fecFor(request.FEC);
    settings.dvbS2 = request.DeliverySystem == SKY_DELSYS_DVBS2;
    settings.voltage18 = request.Polarity != 1;
    settings.highBand = request.LOFSwitch > 0 && request.Frequency / 1000 >= request.LOFSwitch;

    switch (request.DiSEqC) {
    case 1:
        settings.diseqc = DiseqcStep::BurstA;
        break;
    case 2:
        settings.diseqc = DiseqcStep::BurstB;
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Committed switch, "write N0": data bits option, position, polarisation, band.
        const int index = request.DiSEqC - 3;
        const bool positionB = index & 1;
        const bool optionB = index & 2;
        settings.diseqc = DiseqcStep::CommittedSwitch;
        settings.committedSwitch = {0xE0, 0x10, 0x38,
                                    uint8_t(0xF0 | (optionB ? 8 : 0) | (positionB ? 4 : 0)
                                            | (settings.voltage18 ? 2 : 0) | (settings.highBand ? 1 : 0))};
        break;
    }
    default:
        break;
    }
    return settings;
}

bool isValidSweepRange(uint32_t startKHz, uint32_t stopKHz, uint32_t stepKHz)
{
    if (stopKHz < startKHz || stepKHz < ORB_SWEEP_MIN_STEP_KHZ)
        return false;
    return uint64_t(stopKHz - startKHz) / stepKHz + 1 <= ORB_SWEEP_MAX_STEPS;
}

uint32_t sweepStepCount(uint32_t startKHz, uint32_t stopKHz, uint32_t stepKHz)
{
    return (stopKHz - startKHz) / stepKHz + 1;
}

TTunerParams sweepStepRequest(const TTunerParams &lnb, uint32_t frequencyKHz, uint32_t symbolRate)
{
    TTunerParams request{};
    request.Frequency = frequencyKHz;
    request.LOF = lnb.LOF;
    request.LOFSwitch = lnb.LOFSwitch;
    request.Polarity = lnb.Polarity;
    request.DiSEqC = lnb.DiSEqC;
    request.SymbolRate = int32_t(symbolRate);
    return request;
}

} // namespace skydll
