// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace skydll::sim {

struct SignalReading
{
    uint8_t strength = 0; // percent; values above 100 pass through
    uint32_t ber = 0;     // errors per 10^9 bits
};

inline constexpr double kSweepPeriodSeconds = 20.0;
inline constexpr double kPeakStrength = 90.0;
inline constexpr double kFloorStrength = 10.0;
inline constexpr double kLockThreshold = 30.0;

// "strength,ber;strength,ber;...": empty items are skipped; empty result when
// an item is malformed or out of range, or when there is no item at all.
std::optional<std::vector<SignalReading>> parseSignalSequence(std::string_view text);

// The dish turned steadily across the satellite: strength in percent, seconds
// after tuning, with a peak of kPeakStrength once per kSweepPeriodSeconds (the
// first after half a period) over a floor of kFloorStrength. noise is -1..1 and
// moves the value by up to two points; the result stays within 0..100.
double sweepStrength(double seconds, double noise);

// Errors per 10^9 bits for a strength: no lock (2^32-1) below kLockThreshold,
// then falling tenfold every 10 points, 10^-2 at the threshold.
uint32_t berForStrength(double strength);

} // namespace skydll::sim
