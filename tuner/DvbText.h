// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::size_t RawAdapterNameSize = 40; // count byte and up to 39 text bytes

// DVB text decoding of the adapter name. Inline so the decoder builds on its own (fuzzing).

using CharTable = std::array<std::uint8_t, 256>;

// ISO/IEC 8859-5 to Windows-1251 for the Russian letters and ASCII; all else a blank.
inline constexpr CharTable cyrillicCharTable = [] {
    CharTable table{};
    for (int b = 0; b < 256; ++b) {
        std::uint8_t out = 0x20;
        if (b >= 0x20 && b <= 0x7E)
            out = static_cast<std::uint8_t>(b);
        else if (b == 0xA1)
            out = 0xA8;
        else if (b >= 0xB0 && b <= 0xEF)
            out = static_cast<std::uint8_t>(b + 0x10);
        else if (b == 0xF1)
            out = 0xB8;
        table[static_cast<std::size_t>(b)] = out;
    }
    return table;
}();

// Indexed by a control byte 0..31; only selector 1 (ISO/IEC 8859-5) has a table.
inline constexpr std::array<const CharTable *, 32> dvbCharTables = [] {
    std::array<const CharTable *, 32> tables{};
    tables[1] = &cyrillicCharTable;
    return tables;
}();

// Decodes a count-prefixed DVB text: byte 0 the count, then the text. At most
// the 39 bytes after the count are read, whatever the count says.
inline std::string decodeDvbText(std::span<const std::uint8_t, RawAdapterNameSize> source)
{
    std::string result;
    const CharTable *table = nullptr;
    const std::size_t count = std::min<std::size_t>(source[0], RawAdapterNameSize - 1);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::uint8_t b = source[i];
        if (b == 0)
            break;
        if (b < 0x20)
            table = dvbCharTables[b];
        else if (b >= 0x80 && b <= 0x9F)
            continue;
        else
            result.push_back(static_cast<char>(table != nullptr ? (*table)[b] : b));
    }
    return result;
}

// Zero-fills the field, then stores as much of the decoded text as fits.
inline void decodeDvbTextToField(std::span<const std::uint8_t, RawAdapterNameSize> source, std::span<char> field)
{
    std::fill(field.begin(), field.end(), '\0');
    const std::string text = decodeDvbText(source);
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}
