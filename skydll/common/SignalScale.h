// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace skydll {

// Relative scale 0..65535 to percent.
uint8_t percentFromRelative(uint64_t value);

// Thousandths of a dBm to percent: -65 dBm is 12.5 %, -25 dBm is 88 %, linear
// between and beyond, clamped to 0..100.
uint8_t percentFromMilliDbm(int64_t value);

// The same scale read backwards, unclamped: the level in thousandths of a dBm
// that a strength in percent stands for.
int32_t milliDbmForPercent(double percent);

// A bit error rate (a fraction of bits) as errors per 10^9 bits, saturating at
// 2^32-1; a negative or non-finite rate is unknown and gives 2^32-1 as well.
uint32_t errorsPerBillion(double rate);

} // namespace skydll
