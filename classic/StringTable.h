// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A read-only table of numbered 8-bit strings compiled into the program, read
// with the rules of a Windows string resource. Ids are unsigned 16-bit; any
// larger id holds no string.
class StringTable
{
public:
    struct Entry
    {
        std::uint16_t id;
        std::string_view text;
    };

    // entries must be sorted by id without duplicates (the table compiler,
    // tools/catalogue/MakeStringTable.cpp, writes them so).
    constexpr explicit StringTable(std::span<const Entry> entries)
        : entries_(entries)
    { }

    // The table built from resources/catalogue.txt.
    static const StringTable &program();

    // Copies the string with this id, cut to buffer.size() - 1 characters, into
    // buffer with a terminating zero and returns the number of characters
    // copied; 0 when the id holds no string or an empty one, or the buffer is
    // empty.
    int loadString(std::uint32_t id, std::span<char> buffer) const;

private:
    std::span<const Entry> entries_;
};
