// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/ToneScale.h"

#include <algorithm>
#include <cmath>

namespace ToneScale {

double hertzForPercent(double percent)
{
    const double p = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    return LowestHz * std::pow(HighestHz / LowestHz, p / 100.0);
}

double percentForCnr(double cnrDb)
{
    const double db = std::isnan(cnrDb) ? 0.0 : cnrDb;
    return std::clamp(db / CnrForFullScaleDb * 100.0, 0.0, 100.0);
}

} // namespace ToneScale
