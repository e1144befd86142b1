// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SweepOptions.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The bytes are the four values as typed, separated by newlines:
// FROM-TO, polarity, step, LNB.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const auto part = [&](qsizetype i) { return i < parts.size() ? parts[i] : QString(); };
    QString error;
    const std::optional<SweepRequest> r = parseSweepOptions({part(0), part(1), part(2), part(3)}, error);
    if (!r) {
        // A refusal names the option it refuses.
        if (!error.startsWith(QLatin1String("--")))
            std::abort();
        return 0;
    }
    // Accepted values plan a sweep the card takes: bands in order on one grid,
    // each within the card's step limits.
    const SweepPlan plan = planSweep(*r);
    if (!error.isEmpty() || !plan.ok() || plan.bands.empty() || plan.bands.size() > 2 || r->stepKHz < 1000
        || r->fromKHz > r->toKHz)
        std::abort();
    std::uint32_t previous = 0;
    for (const SweepBand &band : plan.bands) {
        if (band.fromKHz < r->fromKHz || band.toKHz > r->toKHz || band.fromKHz > band.toKHz
            || (band.fromKHz - r->fromKHz) % r->stepKHz != 0 || band.steps() > 4096 || band.steps() == 0
            || (previous != 0 && band.fromKHz <= previous))
            std::abort();
        previous = band.toKHz;
    }
    return 0;
}
