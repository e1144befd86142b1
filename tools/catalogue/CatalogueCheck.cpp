// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the catalogue compiled into the program against what the program and
// its users rely on: which satellites, their counts, entry forms, polarity
// letters, ranges, and the entries known by id. Runs as a test over the real
// build; generate_catalogue.py beside it writes resources/catalogue.txt.

#include "classic/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Form { kHz, MHzPadded, MHz };

struct Satellite
{
    int k;
    const char *name;
    int count;
    Form form;
    std::map<char, int> polarities;
    std::uint32_t minFrequency, maxFrequency;
    std::uint32_t minSymbolRate, maxSymbolRate;
};

const Satellite kSatellites[] = {
    {1, "Sirius 2/3", 49, Form::kHz, {{'H', 29}, {'V', 20}}, 11721000, 12735000, 2847000, 27500000},
    {2, "Eutelsat W3A", 92, Form::kHz, {{'H', 53}, {'V', 39}}, 10873000, 12720000, 2139000, 30000000},
    {3, "Eutelsat W1", 70, Form::MHzPadded, {{'H', 35}, {'V', 35}}, 10960, 12739, 2170, 33300},
    {4, "Hotbird 1-5", 95, Form::kHz, {{'H', 48}, {'V', 47}}, 10719000, 12731000, 5632000, 29900000},
    {5, "Eutelsat W2", 80, Form::MHzPadded, {{'H', 49}, {'V', 31}}, 10957, 12725, 2500, 30000},
    {6, "Astra 1A-H, 2C", 71, Form::kHz, {{'H', 32}, {'V', 39}}, 10772000, 12729000, 22000000, 27500000},
    {7, "Arabsat 2A, 3A", 39, Form::MHzPadded, {{'H', 24}, {'V', 15}}, 3786, 12073, 2200, 27500},
    {8,
     "Eutelsat Sesat, Eutelsat W4",
     56,
     Form::MHzPadded,
     {{'H', 30}, {'V', 15}, {'L', 7}, {'R', 4}},
     10957,
     12707,
     2500,
     27500},
    {9, "Turksat 1C", 148, Form::MHz, {{'H', 51}, {'V', 97}}, 10953, 12747, 2000, 27283},
    {10, "Hispasat 1A, 1B, 1C", 85, Form::MHzPadded, {{'H', 42}, {'V', 43}}, 11463, 12687, 3514, 30000},
};

const std::set<int> kEmptyCodeRate = {9031, 9125};
const std::set<std::string> kCodeRates = {"12", "23", "34", "56", "78"};

std::string load(std::uint32_t id)
{
    std::array<char, 256> buffer;
    const int count = StringTable::program().loadString(id, buffer);
    return std::string(buffer.data(), static_cast<std::size_t>(count));
}

struct Entry
{
    std::uint32_t frequency;
    char polarity;
    std::string symbolRateField;
    std::uint32_t symbolRate;
    bool hasCodeRate;
    std::string codeRate;
};

// Splits an entry in the satellite's form; false when it is not in that form.
bool split(const std::string &text, Form form, Entry &e)
{
    static const std::regex kHz(R"(^(\d+),([A-Z]),(\d+)$)");
    static const std::regex padded(R"(^(\d+),([A-Z]),( \d{4}|\d{5}),(\d*)$)");
    static const std::regex plain(R"(^(\d+),([A-Z]),(\d+),(\d*)$)");
    std::smatch m;
    const std::regex &re = form == Form::kHz ? kHz : form == Form::MHzPadded ? padded : plain;
    if (!std::regex_match(text, m, re))
        return false;
    e.frequency = static_cast<std::uint32_t>(std::stoul(m[1]));
    e.polarity = m[2].str()[0];
    e.symbolRateField = m[3];
    e.symbolRate = static_cast<std::uint32_t>(std::stoul(m[3]));
    e.hasCodeRate = form != Form::kHz;
    e.codeRate = e.hasCodeRate ? m[4].str() : std::string();
    return true;
}

TEST(CatalogueCheck, HoldsExactly805StringsAllInsideTheSatellites)
{
    int strings = 0;
    for (std::uint32_t id = 0; id <= UINT16_MAX; ++id) {
        const std::string text = load(id);
        if (text.empty())
            continue;
        ++strings;
        const bool inside = std::any_of(std::begin(kSatellites), std::end(kSatellites), [&](const Satellite &s) {
            const std::uint32_t base = static_cast<std::uint32_t>(s.k) * 1000;
            return id >= base && id <= base + static_cast<std::uint32_t>(s.count) + 1;
        });
        EXPECT_TRUE(inside) << "stray string at " << id << ": " << text;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }))
            << "non-ASCII text at " << id;
    }
    EXPECT_EQ(strings, 805);
    EXPECT_EQ(load(11000), "");
}

TEST(CatalogueCheck, EachSatelliteMatchesItsDescription)
{
    for (const Satellite &s : kSatellites) {
        SCOPED_TRACE(s.name);
        const std::uint32_t base = static_cast<std::uint32_t>(s.k) * 1000;
        EXPECT_EQ(load(base), s.name);
        EXPECT_EQ(load(base + 1), std::to_string(s.count));

        std::map<char, int> polarities;
        std::uint32_t minF = UINT32_MAX, maxF = 0, minS = UINT32_MAX, maxS = 0;
        std::set<std::pair<std::uint32_t, char>> seen;
        for (int i = 0; i < s.count; ++i) {
            const std::uint32_t id = base + 2 + static_cast<std::uint32_t>(i);
            const std::string text = load(id);
            SCOPED_TRACE(testing::Message() << id << " \"" << text << '"');
            Entry e;
            ASSERT_TRUE(split(text, s.form, e)) << "not in the satellite's form";
            EXPECT_LE(text.size(), 19u);
            ++polarities[e.polarity];
            EXPECT_TRUE(seen.insert({e.frequency, e.polarity}).second) << "transponder listed twice";
            minF = std::min(minF, e.frequency);
            maxF = std::max(maxF, e.frequency);
            minS = std::min(minS, e.symbolRate);
            maxS = std::max(maxS, e.symbolRate);
            if (e.hasCodeRate) {
                if (kEmptyCodeRate.count(static_cast<int>(id))) {
                    EXPECT_EQ(e.codeRate, "");
                } else {
                    EXPECT_TRUE(kCodeRates.count(e.codeRate)) << "code rate " << e.codeRate;
                }
            }
            if (s.form == Form::MHzPadded) {
                EXPECT_EQ(e.symbolRateField.size(), 5u);
            }
        }
        EXPECT_EQ(polarities, s.polarities);
        EXPECT_EQ(minF, s.minFrequency);
        EXPECT_EQ(maxF, s.maxFrequency);
        EXPECT_EQ(minS, s.minSymbolRate);
        EXPECT_EQ(maxS, s.maxSymbolRate);
        for (std::uint32_t id = base + static_cast<std::uint32_t>(s.count) + 2; id < base + 1000; ++id)
            EXPECT_EQ(load(id), "") << "string beyond the count at " << id;
    }
}

TEST(CatalogueCheck, KnownEntriesSitAtTheirIds)
{
    const std::map<std::uint32_t, std::string> known = {
        {1002, "11721000,H,17140000"}, {3071, "12739,V, 5632,34"}, {9002, "10953,H,3600,34"},
        {9031, "11159,V,2596,"},       {9125, "12623,V,2278,"},    {8032, "12073,L,27500,34"},
        {8039, "12245,R,27500,34"},    {7038, "3786,V, 4500,78"},  {10086, "12671,V,28126,56"},
        {8002, "10958,H, 6111,34"},    {9149, "12747,V,2941,34"},
    };
    for (const auto &[id, text] : known)
        EXPECT_EQ(load(id), text) << "at " << id;
}

TEST(CatalogueCheck, OnlyTheTwoKnownEntriesLeaveTheCodeRateEmpty)
{
    std::set<int> empty;
    for (const Satellite &s : kSatellites) {
        if (s.form == Form::kHz)
            continue;
        for (int i = 0; i < s.count; ++i) {
            const int id = s.k * 1000 + 2 + i;
            const std::string text = load(static_cast<std::uint32_t>(id));
            if (!text.empty() && text.back() == ',')
                empty.insert(id);
        }
    }
    EXPECT_EQ(empty, kEmptyCodeRate);
}

TEST(CatalogueCheck, ArabsatHoldsFourCBandEntries)
{
    std::set<int> cBand;
    for (int id = 7002; id <= 7040; ++id) {
        Entry e;
        ASSERT_TRUE(split(load(static_cast<std::uint32_t>(id)), Form::MHzPadded, e)) << id;
        if (e.frequency < 4100)
            cBand.insert(id);
    }
    EXPECT_EQ(cBand, (std::set<int>{7025, 7038, 7039, 7040}));
}

TEST(CatalogueCheck, LongestStringIsASatelliteNameOf27Characters)
{
    std::size_t longest = 0;
    std::string which;
    for (const Satellite &s : kSatellites) {
        for (int i = 0; i < s.count + 2; ++i) {
            const std::string text = load(static_cast<std::uint32_t>(s.k * 1000 + i));
            if (text.size() > longest) {
                longest = text.size();
                which = text;
            }
        }
    }
    EXPECT_EQ(longest, 27u);
    EXPECT_EQ(which, "Eutelsat Sesat, Eutelsat W4");
}

} // namespace
