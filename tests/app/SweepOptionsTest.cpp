// SPDX-License-Identifier: GPL-3.0-or-later
// The --sweep values as typed: what each gives, and the complaint naming a bad one.
#include "app/SweepCommand.h"
#include "app/SweepOptions.h"

#include <gtest/gtest.h>

namespace {

struct Accepted
{
    const char *name;
    SweepOptionTexts texts;
    std::uint32_t fromKHz, toKHz, stepKHz;
    std::int32_t lof1MHz, lof2MHz;
    std::uint32_t switchMHz;
    bool vertical;
};

struct Refused
{
    const char *name;
    SweepOptionTexts texts;
    const char *complaint;
};

SweepOptionTexts texts(const char *range, const char *polarity, const char *step = "", const char *lnb = "")
{
    return {QString::fromUtf8(range), QString::fromUtf8(polarity), QString::fromUtf8(step), QString::fromUtf8(lnb)};
}

class SweepOptionsAccepted : public ::testing::TestWithParam<Accepted>
{ };
class SweepOptionsRefused : public ::testing::TestWithParam<Refused>
{ };

} // namespace

TEST_P(SweepOptionsAccepted, GiveTheRequest)
{
    const Accepted &a = GetParam();
    QString error;
    const std::optional<SweepRequest> r = parseSweepOptions(a.texts, error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(r->fromKHz, a.fromKHz);
    EXPECT_EQ(r->toKHz, a.toKHz);
    EXPECT_EQ(r->stepKHz, a.stepKHz);
    EXPECT_EQ(r->lof1MHz, a.lof1MHz);
    EXPECT_EQ(r->lof2MHz, a.lof2MHz);
    EXPECT_EQ(r->switchMHz, a.switchMHz);
    EXPECT_EQ(r->vertical, a.vertical);
}

INSTANTIATE_TEST_SUITE_P(Table, SweepOptionsAccepted,
                         ::testing::Values(Accepted{"Defaults", texts("10700-12750", "H"), 10'700'000, 12'750'000, 4000,
                                                    9750, 10600, 11700, false},
                                           Accepted{"VerticalLowerCase", texts("10700-11700", "v"), 10'700'000,
                                                    11'700'000, 4000, 9750, 10600, 11700, true},
                                           Accepted{"DecimalsAndSpaces", texts(" 11012.5 - 11100.25 ", "V", "2.5"),
                                                    11'012'500, 11'100'250, 2500, 9750, 10600, 11700, true},
                                           Accepted{"CBandLnb", texts("3400-4200", "H", "1", "5150,5150,0"), 3'400'000,
                                                    4'200'000, 1000, 5150, 5150, 0, false},
                                           Accepted{"OwnLnb", texts("10700-12750", "H", "8", "9750, 10750, 11700"),
                                                    10'700'000, 12'750'000, 8000, 9750, 10750, 11700, false},
                                           Accepted{"OneStep", texts("11052-11052", "H"), 11'052'000, 11'052'000, 4000,
                                                    9750, 10600, 11700, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(SweepOptionsRefused, NameTheValue)
{
    QString error;
    EXPECT_FALSE(parseSweepOptions(GetParam().texts, error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().complaint))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepOptionsRefused,
    ::testing::Values(
        Refused{"NoRange", texts("10700", "H"), "--sweep '10700' is not a range: give FROM-TO"},
        Refused{"Words", texts("low-high", "H"), "--sweep 'low-high' is not a range"},
        Refused{"NegativeStart", texts("-10700-12750", "H"), "--sweep '-10700-12750' is not a range"},
        Refused{"TooManyDecimals", texts("10700.1234-12750", "H"), "--sweep '10700.1234-12750' is not a range"},
        Refused{"BeyondAnyBand", texts("10700-200000", "H"), "--sweep '10700-200000' is not a range"},
        Refused{"Reversed", texts("12750-10700", "H"), "--sweep '12750-10700': the range 12750–10700 MHz ends below"},
        Refused{"Polarity", texts("10700-12750", "L"), "--polarity 'L' is not a polarisation: give H"},
        Refused{"EmptyPolarity", texts("10700-12750", ""), "--polarity '' is not a polarisation"},
        Refused{"StepWord", texts("10700-12750", "H", "fast"), "--step 'fast' is not a step"},
        Refused{"StepTooSmall", texts("10700-12750", "H", "0.5"),
                "--step '0.5' is below the smallest step the card takes, 1 MHz"},
        Refused{"StepZero", texts("10700-12750", "H", "0"), "--step '0' is below the smallest step"},
        Refused{"TooManySteps", texts("3000-8000", "H", "1", "5150,5150,0"),
                "--sweep '3000-8000': 3000–8000 MHz in steps of 1 MHz is 5001 steps"},
        Refused{"LnbTwoValues", texts("10700-12750", "H", "", "9750,10600"), "--lnb '9750,10600' is not an LNB"},
        Refused{"LnbDecimal", texts("10700-12750", "H", "", "9750.5,10600,11700"),
                "--lnb '9750.5,10600,11700' is not an LNB"},
        Refused{"KuThroughCBand", texts("10700-12750", "H", "", "5150,5150,0"),
                "--sweep '10700-12750': 10700–12750 MHz through the C-Band LNB (oscillator 5150 MHz) gives no "
                "intermediate frequency"},
        Refused{"CBandThroughKu", texts("3400-4200", "V"),
                "--sweep '3400-4200': 3400–4200 MHz through the Ku-Band LNB (oscillator 9750 MHz) gives no "
                "intermediate frequency"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SweepCsv, RowsAsDocumented)
{
    SweepPoint p;
    p.frequencyKHz = 11'052'000;
    p.levelDbm = -35.04;
    p.strength = 72;
    p.locked = true;
    EXPECT_EQ(sweepCsvRow(p), QStringLiteral("11052,-35.0,72,1"));
    p.frequencyKHz = 11'012'500;
    p.levelDbm.reset();
    p.strength = 0;
    p.locked = false;
    EXPECT_EQ(sweepCsvRow(p), QStringLiteral("11012.5,,0,0"));
}
