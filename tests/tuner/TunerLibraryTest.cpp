// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Module.h"
#include "tuner/DvbText.h"
#include "tuner/TunerLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::array<std::uint8_t, RawAdapterNameSize> raw(const Bytes &bytes)
{
    std::array<std::uint8_t, RawAdapterNameSize> area{};
    std::copy(bytes.begin(), bytes.end(), area.begin());
    return area;
}

std::string text(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(CyrillicCharTable, MapsEveryByteByRange)
{
    struct Row
    {
        int first, last, out;
        bool follows;
    };
    const Row rows[] = {
        {0x00, 0x1F, 0x20, false}, {0x20, 0x7E, 0x20, true},  {0x7F, 0xA0, 0x20, false},
        {0xA1, 0xA1, 0xA8, false}, {0xA2, 0xAF, 0x20, false}, {0xB0, 0xEF, 0xC0, true},
        {0xF0, 0xF0, 0x20, false}, {0xF1, 0xF1, 0xB8, false}, {0xF2, 0xFF, 0x20, false},
    };
    int next = 0;
    for (const Row &row : rows) {
        ASSERT_EQ(row.first, next);
        for (int b = row.first; b <= row.last; ++b)
            EXPECT_EQ(cyrillicCharTable[b], row.follows ? row.out + (b - row.first) : row.out) << "byte " << b;
        next = row.last + 1;
    }
    EXPECT_EQ(next, 256);
}

TEST(DvbCharTables, OnlySelectorOneHasATable)
{
    for (std::size_t i = 0; i < dvbCharTables.size(); ++i)
        EXPECT_EQ(dvbCharTables[i], i == 1 ? &cyrillicCharTable : nullptr) << "selector " << i;
}

struct DecodeCase
{
    const char *what;
    Bytes source;
    Bytes expected;
};

class DecodeDvbTextCases : public ::testing::TestWithParam<DecodeCase>
{ };

TEST_P(DecodeDvbTextCases, Decodes)
{
    EXPECT_EQ(decodeDvbText(raw(GetParam().source)), text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DecodeDvbTextCases,
    ::testing::Values(
        DecodeCase{"count zero", {0, 'A', 'B'}, {}},
        DecodeCase{"plain text", {8, 'S', 'k', 'y', 'S', 't', 'a', 'r', '2'}, {'S', 'k', 'y', 'S', 't', 'a', 'r', '2'}},
        DecodeCase{"count shorter than text", {2, 'A', 'B', 'C'}, {'A', 'B'}},
        DecodeCase{"zero byte ends the text", {5, 'A', 'B', 0, 'C', 'D'}, {'A', 'B'}},
        DecodeCase{"0x80 to 0x9F dropped", {6, 'A', 0x80, 0x8A, 0x9F, 'B', 0x86}, {'A', 'B'}},
        DecodeCase{"control bytes add nothing", {5, 0x05, 'A', 0x1F, 0x10, 'B'}, {'A', 'B'}},
        DecodeCase{"no selector copies high bytes",
                   {6, 0xA0, 0xA5, 0xB0, 0xF1, 0xFF, 0x7F},
                   {0xA0, 0xA5, 0xB0, 0xF1, 0xFF, 0x7F}},
        DecodeCase{"selector 1 maps through the table",
                   {9, 0x01, 0xB0, 0xEF, 0xF1, 0xA1, 0xA5, 0x7F, 'Z', 'a'},
                   {0xC0, 0xFF, 0xB8, 0xA8, 0x20, 0x20, 'Z', 'a'}},
        DecodeCase{"selection switches back and forth",
                   {9, 0x01, 0xB0, 0x02, 0xB0, 0x01, 0xB0, 0x1F, 0xB0, 0x01},
                   {0xC0, 0xB0, 0xC0, 0xB0}},
        DecodeCase{"0x80 to 0x9F dropped under the table", {4, 0x01, 0x8A, 0xB1, 0x9F}, {0xC1}}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Bytes past the 40-byte area hold a marker that must never be read.
std::array<std::uint8_t, RawAdapterNameSize + 1> overlongArea(std::uint8_t count)
{
    std::array<std::uint8_t, RawAdapterNameSize + 1> area{};
    area[0] = count;
    for (std::size_t i = 1; i < RawAdapterNameSize; ++i)
        area[i] = static_cast<std::uint8_t>('a' + (i - 1) % 26);
    area[RawAdapterNameSize] = 'Z';
    return area;
}

TEST(DecodeDvbText, ReadsAtMostTheThirtyNineBytesAfterTheCount)
{
    for (const int count : {39, 40, 41, 128, 255}) {
        const auto area = overlongArea(static_cast<std::uint8_t>(count));
        const std::string decoded =
            decodeDvbText(std::span<const std::uint8_t, RawAdapterNameSize>(area.data(), RawAdapterNameSize));
        EXPECT_EQ(decoded.size(), 39u) << "count " << count;
        EXPECT_EQ(decoded.find('Z'), std::string::npos) << "count " << count;
        EXPECT_EQ(decoded.substr(0, 3), "abc");
    }
}

struct FieldCase
{
    const char *what;
    Bytes source;
    std::size_t size;
    Bytes expected; // the whole field
};

class DecodeDvbTextToFieldCases : public ::testing::TestWithParam<FieldCase>
{ };

TEST_P(DecodeDvbTextToFieldCases, FillsTheFieldAndNothingBeyond)
{
    const FieldCase &c = GetParam();
    constexpr char sentinel = '\xCC';
    std::vector<char> buffer(c.size + 8, sentinel);
    decodeDvbTextToField(raw(c.source), std::span<char>(buffer.data(), c.size));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.size)), text(c.expected));
    for (std::size_t i = c.size; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], sentinel) << "byte " << i << " past the field";
}

Bytes letters(std::size_t n)
{
    Bytes bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>('A' + i % 26));
    return bytes;
}

Bytes counted(std::uint8_t count, const Bytes &textBytes)
{
    Bytes bytes{count};
    bytes.insert(bytes.end(), textBytes.begin(), textBytes.end());
    return bytes;
}

Bytes padded(Bytes bytes, std::size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DecodeDvbTextToFieldCases,
    ::testing::Values(
        FieldCase{"empty name leaves zeros", {0, 'X'}, 29, Bytes(29, 0)},
        FieldCase{"short name zero filled", counted(4, {'C', 'a', 'r', 'd'}), 29, padded({'C', 'a', 'r', 'd'}, 29)},
        FieldCase{"28 characters keep one zero", counted(28, letters(28)), 29, padded(letters(28), 29)},
        FieldCase{"29 characters no terminator", counted(29, letters(29)), 29, letters(29)},
        FieldCase{"39 characters cut to 29", counted(39, letters(39)), 29, letters(29)},
        FieldCase{"count 255 cut to 29", counted(255, letters(39)), 29, letters(29)},
        FieldCase{"dropped bytes do not count", counted(6, {0x01, 0xB0, 0x80, 0x02, 'x', 'y'}), 4, {0xC0, 'x', 'y', 0}},
        FieldCase{"field of size 0", counted(3, {'a', 'b', 'c'}), 0, {}}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(QualityFromBer, ThresholdsAreExactAndStrict)
{
    struct Row
    {
        std::uint32_t ber;
        std::uint8_t quality;
    };
    const Row rows[] = {
        {0, 75},      {999, 75},    // below 10^-6
        {1'000, 50},  {9'999, 50},  // 10^-6 exactly, below 10^-5
        {10'000, 25}, {99'999, 25}, // 10^-5 exactly, below 10^-4
        {100'000, 0}, {1'000'000'000, 0}, {SKY_BER_UNKNOWN, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(qualityFromBer(row.ber), row.quality) << "BER " << row.ber;
}

class SearchPathEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char *value = std::getenv("LD_LIBRARY_PATH"))
            saved = value;
    }
    void TearDown() override
    {
        if (saved)
            setenv("LD_LIBRARY_PATH", saved->c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
    }
    std::optional<std::string> saved;
};

TEST_F(SearchPathEnvironment, RelativeOrEmptyEntriesAreUnsafe)
{
    struct Row
    {
        std::optional<std::string> value;
        std::string unsafe;
    };
    const Row rows[] = {
        {std::nullopt, ""},
        {"", ""},
        {"/opt/sky", ""},
        {"/opt/sky:/usr/lib/sky", ""},
        {"$ORIGIN/lib:${ORIGIN}", ""},
        {".", "\".\""},
        {"/opt/sky:", "\"\""},
        {":/opt/sky", "\"\""},
        {"/opt/sky::/usr/lib", "\"\""},
        {"/opt/sky;lib", "\"lib\""},
        {"/opt/sky:sky/lib:/usr/lib", "\"sky/lib\""},
        {"$LIB", "\"$LIB\""},
        {"$ORIGINAL/lib", "\"$ORIGINAL/lib\""},
    };
    for (const Row &row : rows) {
        if (row.value)
            setenv("LD_LIBRARY_PATH", row.value->c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        EXPECT_EQ(Module::unsafeSearchPath(), row.unsafe) << "LD_LIBRARY_PATH=" << row.value.value_or("(unset)");
    }
}

TEST_F(SearchPathEnvironment, AnUnsafeSearchPathStillLoadsFromAbsoluteFolders)
{
    // libc.so.6 is always found by the loader, in a system folder.
    unsetenv("LD_LIBRARY_PATH");
    Module module;
    ASSERT_TRUE(module.load("libc.so.6"));
    EXPECT_TRUE(module.error().empty());
    EXPECT_TRUE(module.unload());
    setenv("LD_LIBRARY_PATH", "/usr/lib:", 1);
    ASSERT_TRUE(module.load("libc.so.6")) << module.error();
    EXPECT_TRUE(module.path().starts_with('/')) << module.path();
    EXPECT_TRUE(module.unload());
    EXPECT_FALSE(module.load("libOrbelonNowhere.so"));
    EXPECT_NE(module.error().find("working directory is never searched"), std::string::npos) << module.error();
}

TEST(Module, AcceptsOnlyBareNames)
{
    Module module;
    for (const char *name : {"", "/lib/x86_64-linux-gnu/libc.so.6", "./libc.so.6", "x86_64-linux-gnu/libc.so.6"}) {
        EXPECT_FALSE(module.load(name)) << name;
        EXPECT_FALSE(module.isLoaded()) << name;
    }
}

TEST_F(SearchPathEnvironment, ModuleResolvesSymbolsAndReleases)
{
    unsetenv("LD_LIBRARY_PATH");
    Module module;
    EXPECT_EQ(module.symbol("strlen"), nullptr);
    EXPECT_FALSE(module.unload());
    ASSERT_TRUE(module.load("libc.so.6"));
    using Strlen = std::size_t (*)(const char *);
    const auto length = module.function<Strlen>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("tuner"), 5u);
    EXPECT_EQ(module.symbol("NoSuchEntryPoint"), nullptr);

    Module moved(std::move(module));
    EXPECT_FALSE(module.isLoaded());
    EXPECT_TRUE(moved.isLoaded());
    EXPECT_EQ(module.symbol("strlen"), nullptr);
    EXPECT_TRUE(moved.unload());
    EXPECT_FALSE(moved.unload());
    EXPECT_EQ(moved.symbol("strlen"), nullptr);
}

} // namespace
