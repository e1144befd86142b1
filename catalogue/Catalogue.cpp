// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Catalogue.h"

#include <QComboBox>

#include <array>

namespace {

// The table holds 8-bit text (the catalogue is ASCII); Latin-1 turns each
// byte into one character, so the 255-character cut stays a character count.
QString readString(const StringTable &table, std::int64_t id)
{
    if (id < 0 || id > UINT16_MAX)
        return {};
    std::array<char, Catalogue::BufferSize> buffer;
    const int count = table.loadString(static_cast<std::uint32_t>(id), buffer);
    if (count == 0)
        return {};
    return QString::fromLatin1(buffer.data());
}

} // namespace

void Catalogue::loadSatellites(QComboBox *list, const StringTable &table)
{
    list->clear();
    for (std::int64_t id = 1000;; id += 1000) {
        const QString name = readString(table, id);
        if (name.isEmpty())
            break;
        list->addItem(name, static_cast<int>(id));
    }
    // Qt selects the first item added to an empty box; the list alone changes here.
    list->setCurrentIndex(-1);
}

QString Catalogue::entry(std::int32_t base, std::int32_t index, const StringTable &table)
{
    return readString(table, std::int64_t{base} + index);
}
