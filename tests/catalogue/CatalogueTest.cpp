// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Catalogue.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Compiled by MakeStringTable from empty.txt beside this file.
extern const StringTable CatalogueEmptyStrings;

namespace {

const char *const kSatellites[] = {
    "Sirius 2/3",  "Eutelsat W3A",        "Eutelsat W1",    "Hotbird 1-5",
    "Eutelsat W2", "Astra 1A-H, 2C",      "Arabsat 2A, 3A", "Eutelsat Sesat, Eutelsat W4",
    "Turksat 1C",  "Hispasat 1A, 1B, 1C",
};

struct Item
{
    std::string text;
    int base;
    bool operator==(const Item &) const = default;
};

std::vector<Item> items(const QComboBox &box)
{
    std::vector<Item> out;
    for (int i = 0; i < box.count(); ++i) {
        const QVariant data = box.itemData(i);
        EXPECT_EQ(data.typeId(), QMetaType::Int);
        out.push_back({box.itemText(i).toStdString(), data.toInt()});
    }
    return out;
}

std::vector<Item> catalogueItems()
{
    std::vector<Item> out;
    int base = 1000;
    for (const char *name : kSatellites) {
        out.push_back({name, base});
        base += 1000;
    }
    return out;
}

TEST(ResourceLocalizer, LoadSatellitesListsTheCatalogueWithBases)
{
    QComboBox box;
    box.setEditable(true);
    Catalogue::loadSatellites(&box);
    EXPECT_EQ(items(box), catalogueItems());
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), QString());
}

TEST(ResourceLocalizer, LoadSatellitesReplacesExistingItems)
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({QStringLiteral("old 1"), QStringLiteral("old 2")});
    box.setCurrentIndex(1);
    Catalogue::loadSatellites(&box);
    Catalogue::loadSatellites(&box);
    EXPECT_EQ(items(box), catalogueItems());
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(ResourceLocalizer, EmptyTableLeavesTheBoxEmpty)
{
    QComboBox box;
    box.addItem(QStringLiteral("old"), 5);
    Catalogue::loadSatellites(&box, CatalogueEmptyStrings);
    EXPECT_EQ(box.count(), 0);
}

TEST(ResourceLocalizer, FirstMissingOrEmptyNameEndsTheList)
{
    static constexpr StringTable::Entry gap[] = {
        {1000, "A"}, {1001, "1"}, {2000, "B"}, {3001, "count without a name"}, {4000, "D"}};
    static constexpr StringTable::Entry empty[] = {{1000, "A"}, {2000, ""}, {3000, "C"}};
    static constexpr StringTable::Entry noFirst[] = {{999, "x"}, {1001, "y"}, {2000, "B"}};
    const struct
    {
        const char *name;
        StringTable table;
        std::vector<Item> expected;
    } cases[] = {
        {"gap", StringTable(gap), {{"A", 1000}, {"B", 2000}}},
        {"empty name", StringTable(empty), {{"A", 1000}}},
        {"nothing at 1000", StringTable(noFirst), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox box;
        Catalogue::loadSatellites(&box, c.table);
        EXPECT_EQ(items(box), c.expected);
    }
}

TEST(ResourceLocalizer, ListEndsAtTheLastSixteenBitId)
{
    // Names at every thousand up to 65000: the next base, 66000, is no id.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int k = 1; k <= 65; ++k)
            n.push_back("S" + std::to_string(k));
        return n;
    }();
    static const std::vector<StringTable::Entry> entries = [] {
        std::vector<StringTable::Entry> e{{464, "66000 cut to 16 bits"}};
        for (std::size_t i = 0; i < names.size(); ++i)
            e.push_back({static_cast<std::uint16_t>((i + 1) * 1000), names[i]});
        return e;
    }();
    QComboBox box;
    Catalogue::loadSatellites(&box, StringTable(entries));
    ASSERT_EQ(box.count(), 65);
    EXPECT_EQ(box.itemText(64), QStringLiteral("S65"));
    EXPECT_EQ(box.itemData(64).toInt(), 65000);
}

TEST(ResourceLocalizer, GetEntryReadsBasePlusIndex)
{
    const struct
    {
        std::int32_t base;
        std::int32_t index;
        const char *text;
    } cases[] = {
        {9000, 0, "Turksat 1C"},
        {9000, 1, "148"},
        {9000, 2, "10953,H,3600,34"},
        {9000, 149, "12747,V,2941,34"},
        {9000, 150, ""},
        {1000, 0, "Sirius 2/3"},
        {1000, 2, "11721000,H,17140000"},
        {8000, 2, "10958,H, 6111,34"},
        {10000, 86, "12671,V,28126,56"},
        {10000, 87, ""},
        {0, 0, ""},
        {-1000, 2000, "Sirius 2/3"},
        {2000, -1000, "Sirius 2/3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " + " << c.index);
        EXPECT_EQ(Catalogue::entry(c.base, c.index), QString::fromLatin1(c.text));
    }
}

TEST(ResourceLocalizer, GetEntryOutsideSixteenBitIdsIsEmpty)
{
    static constexpr StringTable::Entry entries[] = {{0, "zero"}, {464, "low bits of 66000"}, {65535, "top"}};
    const StringTable table(entries);
    const struct
    {
        std::int32_t base;
        std::int32_t index;
        const char *text;
    } cases[] = {
        {65000, 535, "top"},
        {65000, 536, ""},
        {66000, 0, ""},
        {0, 0, "zero"},
        {-1, 0, ""},
        {INT32_MAX, 1, ""},
        {INT32_MIN, -1, ""},
        {INT32_MIN, INT32_MIN, ""},
        {INT32_MAX, INT32_MIN + 1, "zero"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " + " << c.index);
        EXPECT_EQ(Catalogue::entry(c.base, c.index, table), QString::fromLatin1(c.text));
    }
}

TEST(ResourceLocalizer, GetEntryCutsTo255Characters)
{
    static const std::string longText(300, 'x');
    static const StringTable::Entry entries[] = {{1000, longText}, {1001, "\xfd"}};
    const StringTable table(entries);
    EXPECT_EQ(Catalogue::entry(1000, 0, table), QString(255, QLatin1Char('x')));
    EXPECT_EQ(Catalogue::entry(1000, 1, table), QString(QChar(0xfd)));
}

} // namespace
