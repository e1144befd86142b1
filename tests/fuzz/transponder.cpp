#include "catalogue/Transponder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const TTransponder t = ParseTransponder(text);
    if (t.Polarity != 0 && t.Polarity != 1)
        std::abort();
    // Without a comma there is no frequency field.
    if (text.find(',') == std::string_view::npos && t.Frequency != 0)
        std::abort();
    return 0;
}
