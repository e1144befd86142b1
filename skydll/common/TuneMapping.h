// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tuner/SkyDllApi.h"

#include <array>
#include <cstdint>
#include <optional>

namespace skydll {

enum class DiseqcStep { None, BurstA, BurstB, CommittedSwitch };

// What a tuning request asks of the frontend and the LNB.
struct TuneSettings
{
    uint32_t intermediateKHz = 0;
    uint32_t symbolRate = 0; // symbols per second
    uint32_t fec = 0;        // the Linux fe_code_rate number
    bool voltage18 = false;  // horizontal 18 V, vertical 13 V
    bool highBand = false;   // 22 kHz tone on
    DiseqcStep diseqc = DiseqcStep::None;
    bool dvbS2 = false;
    std::array<uint8_t, 4> committedSwitch{};
};

// The Linux fe_code_rate numbers, kept here so that this unit needs no DVB header.
inline constexpr uint32_t kFec1_2 = 1;
inline constexpr uint32_t kFec2_3 = 2;
inline constexpr uint32_t kFec3_4 = 3;
inline constexpr uint32_t kFec5_6 = 5;
inline constexpr uint32_t kFec7_8 = 7;
inline constexpr uint32_t kFecAuto = 9;

// Symbol rates below 1,000,000 are taken as thousands of symbols per second.
// Empty when the rate is negative or does not fit 32 bits.
std::optional<uint32_t> symbolRateInSymbols(int32_t symbolRate);

// |Frequency - LOF| in kHz; empty when it does not fit 32 bits.
std::optional<uint32_t> intermediateFrequencyKHz(const TTunerParams &request);

// Empty when the request cannot be expressed to a frontend at all, or names a
// delivery system other than unspecified, DVB-S or DVB-S2.
std::optional<TuneSettings> mapTuneRequest(const TTunerParams &request);

// Whether OrbAdapterSweepStart takes the range: stop >= start, a step of at
// least ORB_SWEEP_MIN_STEP_KHZ and at most ORB_SWEEP_MAX_STEPS steps.
bool isValidSweepRange(uint32_t startKHz, uint32_t stopKHz, uint32_t stepKHz);
// The steps of a valid range, both ends counted.
uint32_t sweepStepCount(uint32_t startKHz, uint32_t stopKHz, uint32_t stepKHz);

// The tuning request a sweep step at frequencyKHz makes through the sweep's
// lnb block (its LOF, switch, polarity and DiSEqC; its other fields ignored).
TTunerParams sweepStepRequest(const TTunerParams &lnb, uint32_t frequencyKHz, uint32_t symbolRate);

} // namespace skydll
