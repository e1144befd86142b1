// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classic/StringTable.h"

#include <QString>

#include <cstdint>

class QComboBox;

// Reads the satellite catalogue from the program's string table. Satellite k
// owns the ids from its base k * 1000: the name at base, the entry count as
// text at base + 1, the entries from base + 2 on. Class-level only.
class Catalogue
{
public:
    Catalogue() = delete;

    // Replaces the box's items with one item per satellite: the name, with the
    // base as the item's data (an int). The first base holding no string or
    // an empty one ends the list. Leaves no item selected.
    static void loadSatellites(QComboBox *list, const StringTable &table = StringTable::program());

    // The string at id base + index (index 0 the name, 1 the count, 2 + i
    // entry i), or the empty string when that id holds none.
    static QString entry(std::int32_t base, std::int32_t index, const StringTable &table = StringTable::program());

    static constexpr int BufferSize = 256;
};
