// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ScanTableParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const ScanTableParser::Result r = ScanTableParser::parse(text);
    std::size_t lines = 1;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    // A refusal names a line of the text and says why, and keeps no channel.
    if (!r.ok()
        && (r.errorLine < 1 || static_cast<std::size_t>(r.errorLine) > lines || r.error.empty() || !r.channels.empty()))
        std::abort();
    for (const ScanTableChannel &c : r.channels) {
        if (c.line < 1 || static_cast<std::size_t>(c.line) > lines || c.frequencyKhz == 0 || c.symbolRate == 0)
            std::abort();
        if (c.polarization != 'H' && c.polarization != 'V' && c.polarization != 'L' && c.polarization != 'R')
            std::abort();
    }
    // Accepted text has at least one section.
    if (r.ok() && r.channels.empty())
        std::abort();
    return 0;
}
