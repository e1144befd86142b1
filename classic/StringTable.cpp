// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/StringTable.h"

#include <algorithm>

// Defined in the source that the build generates from resources/catalogue.txt.
extern const StringTable OrbelonProgramStrings;

const StringTable &StringTable::program()
{
    return OrbelonProgramStrings;
}

int StringTable::loadString(std::uint32_t id, std::span<char> buffer) const
{
    if (buffer.empty())
        return 0;
    buffer[0] = '\0';
    if (id > UINT16_MAX)
        return 0;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry &e, std::uint32_t key) { return e.id < key; });
    if (it == entries_.end() || it->id != id)
        return 0;
    const std::size_t count = std::min(it->text.size(), buffer.size() - 1);
    std::copy_n(it->text.data(), count, buffer.data());
    buffer[count] = '\0';
    return static_cast<int>(count);
}
