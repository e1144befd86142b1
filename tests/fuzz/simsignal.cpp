// SPDX-License-Identifier: GPL-3.0-or-later
#include "skydll/sim/SimSignal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// The simulated card's ORBELON_SIM_SIGNAL text on any bytes: an accepted text
// has at least one reading and no more than its items, and writing the readings
// back out reads back the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto readings = skydll::sim::parseSignalSequence(text);
    if (!readings)
        return 0;
    std::size_t items = 1;
    for (const char c : text)
        items += c == ';';
    if (readings->empty() || readings->size() > items)
        std::abort();

    std::string written;
    for (const auto &r : *readings)
        written += std::to_string(r.strength) + ',' + std::to_string(r.ber) + ';';
    const auto again = skydll::sim::parseSignalSequence(written);
    if (!again || again->size() != readings->size())
        std::abort();
    for (std::size_t i = 0; i < readings->size(); ++i) {
        if ((*again)[i].strength != (*readings)[i].strength || (*again)[i].ber != (*readings)[i].ber)
            std::abort();
    }
    return 0;
}
