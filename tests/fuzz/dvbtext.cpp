// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuner/DvbText.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// Input: one byte choosing the field size, then the raw name area (cut or
// zero-padded to its 40 bytes). Both the area and the field are exact-size
// heap blocks, so any read past the area or write past the field is caught.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t fieldSize = data[0] % 48;
    ++data;
    --size;

    const auto area = std::make_unique<std::uint8_t[]>(RawAdapterNameSize);
    std::memcpy(area.get(), data, std::min(size, RawAdapterNameSize));
    const std::span<const std::uint8_t, RawAdapterNameSize> source(area.get(), RawAdapterNameSize);

    const std::string text = decodeDvbText(source);
    if (text.size() > std::min<std::size_t>(source[0], RawAdapterNameSize - 1))
        std::abort();
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || (b >= 0x80 && b <= 0x9F))
            std::abort();
    }

    const auto field = std::make_unique<char[]>(fieldSize);
    decodeDvbTextToField(source, std::span<char>(field.get(), fieldSize));
    const std::size_t kept = std::min(text.size(), fieldSize);
    if (std::memcmp(field.get(), text.data(), kept) != 0)
        std::abort();
    for (std::size_t i = kept; i < fieldSize; ++i) {
        if (field[i] != '\0')
            std::abort();
    }
    return 0;
}
