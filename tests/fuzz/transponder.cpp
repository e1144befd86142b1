// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Transponder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Transponder t = parseTransponder(text);
    if (t.polarity != 0 && t.polarity != 1)
        std::abort();
    // Without a comma there is no frequency field.
    if (text.find(',') == std::string_view::npos && t.frequency != 0)
        std::abort();
    return 0;
}
