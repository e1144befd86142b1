// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalScale.h"

#include <algorithm>
#include <cmath>

namespace skydll {

namespace {

// The SAT>IP level mapping: two points of the line between level and percent.
constexpr double kLowDbm = -65.0;
constexpr double kLowPercent = 12.5;
constexpr double kHighDbm = -25.0;
constexpr double kHighPercent = 88.0;

} // namespace

uint8_t percentFromRelative(uint64_t value)
{
    const uint64_t clamped = std::min<uint64_t>(value, 65535);
    return static_cast<uint8_t>((clamped * 100 + 32767) / 65535);
}

uint8_t percentFromMilliDbm(int64_t value)
{
    const double dbm = double(value) / 1000.0;
    const double percent = kLowPercent + (dbm - kLowDbm) * (kHighPercent - kLowPercent) / (kHighDbm - kLowDbm);
    return static_cast<uint8_t>(std::lround(std::clamp(percent, 0.0, 100.0)));
}

int32_t milliDbmForPercent(double percent)
{
    const double dbm = kLowDbm + (percent - kLowPercent) * (kHighDbm - kLowDbm) / (kHighPercent - kLowPercent);
    return static_cast<int32_t>(std::lround(dbm * 1000.0));
}

uint32_t errorsPerBillion(double rate)
{
    constexpr double kMax = 4294967295.0;
    if (!std::isfinite(rate) || rate < 0)
        return static_cast<uint32_t>(kMax);
    const double scaled = std::round(rate * 1e9);
    return scaled >= kMax ? static_cast<uint32_t>(kMax) : static_cast<uint32_t>(scaled);
}

} // namespace skydll
