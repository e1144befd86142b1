// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tone readout's scale: a figure in percent sets the pitch on a logarithmic
// scale, so equal steps of the figure sound as equal musical steps.
namespace ToneScale {

inline constexpr double LowestHz = 200.0;   // at 0 %
inline constexpr double HighestHz = 2000.0; // at 100 %
// C/N in dB to percent: 0 dB (or less) is 0 %, 15 dB (or more) is 100 %,
// linear between; 15 dB is a comfortable DVB-S2 margin, so the pitch keeps
// rising while the dish is fine-tuned on a locked signal.
inline constexpr double CnrForFullScaleDb = 15.0;

// f = 200 Hz * 10^(p / 100); p is clamped to 0..100 (NaN counts as 0).
double hertzForPercent(double percent);

// Percent 0..100 for a C/N in dB, clamped (NaN counts as 0 dB).
double percentForCnr(double cnrDb);

} // namespace ToneScale
