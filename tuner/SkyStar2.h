#pragma once

#include "tuner/SkyDllApi.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The SkyStar2 unit: binds libSkyDll.so, opens adapter 0, keeps its handle and
// decoded name, and makes the tuning and measurement calls. All state is the
// unit's own static storage; everything runs on the user-interface thread.

inline constexpr std::size_t RawAdapterNameSize = SKY_ADAPTER_NAME_SIZE;
inline constexpr std::size_t AdapterNameSize = 29;

// Loads the library and opens adapter 0; true when it is bound. Starts from the
// unit's initial state (no library, handle 0, empty name, zero blocks). A
// library lacking any entry point the program calls is released at once and
// counts as not loaded, so no call ever goes through an empty slot.
bool InitSkyStar2();

// Clears the entry points and releases the library; true when the loader
// reports the release. False when nothing was bound.
bool DoneSkyStar2();

// Whether the entry points are set, i.e. between a successful InitSkyStar2 and DoneSkyStar2.
bool SkyStar2Bound();

// The decoded adapter name: zero bytes fill what the name leaves free, and a
// name of 29 characters or more fills the field with no terminating zero.
const std::array<char, AdapterNameSize> &AdapterName();
// Its characters up to the first zero byte, at most 29.
std::string AdapterNameText();

// The handle adapter 0 was given by the library; 0 before binding.
std::int32_t AdapterHandle();

// The unit's request block, zero at start and kept between attempts.
TTunerParams &TuneRequest();

// Sends a copy of the block to adapter 0. The result is true when the tuning
// FAILED (the library answered above 0, or nothing is bound) and false on success.
bool SetChannel(TTunerParams params);

// One measurement: strength as the library reports it, quality 0, 25, 50 or 75.
// Both are 0 and nothing is called while the library is not bound.
void GetSignalInfo(std::uint8_t &strength, std::uint8_t &quality);

// Quality from the bit error rate in errors per 10^9 bits: rate below 10^-6
// gives 75, below 10^-5 50, below 10^-4 25, else 0 (comparisons exact).
std::uint8_t QualityFromBer(std::uint32_t ber);

// DVB text decoding. Kept inline here so the decoder builds on its own.

using CharTable = std::array<std::uint8_t, 256>;

// ISO/IEC 8859-5 to Windows-1251 for the Russian letters and ASCII; all else a blank.
inline constexpr CharTable CyrillicCharTable = [] {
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
inline constexpr std::array<const CharTable *, 32> DvbCharTables = [] {
    std::array<const CharTable *, 32> tables{};
    tables[1] = &CyrillicCharTable;
    return tables;
}();

// Decodes a count-prefixed DVB text: byte 0 the count, then the text. At most
// the 39 bytes after the count are read, whatever the count says.
inline std::string DecodeDvbText(std::span<const std::uint8_t, RawAdapterNameSize> source)
{
    std::string result;
    const CharTable *table = nullptr;
    const std::size_t count = std::min<std::size_t>(source[0], RawAdapterNameSize - 1);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::uint8_t b = source[i];
        if (b == 0)
            break;
        if (b < 0x20)
            table = DvbCharTables[b];
        else if (b >= 0x80 && b <= 0x9F)
            continue;
        else
            result.push_back(static_cast<char>(table != nullptr ? (*table)[b] : b));
    }
    return result;
}

// Zero-fills the field, then stores as much of the decoded text as fits.
inline void DecodeDvbTextToField(std::span<const std::uint8_t, RawAdapterNameSize> source,
                                 std::span<char> field)
{
    std::fill(field.begin(), field.end(), '\0');
    const std::string text = DecodeDvbText(source);
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}
