// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated card's signal model and the parser of ORBELON_SIM_SIGNAL.

#include "skydll/sim/SimSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <ostream>
#include <vector>

using namespace skydll::sim;

namespace {

constexpr uint32_t kNoLock = std::numeric_limits<uint32_t>::max();

struct ParseCase
{
    const char *name;
    const char *text;
    std::optional<std::vector<std::pair<int, uint32_t>>> readings;
};

// Test names and failure messages show the case name, not the bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimSignalParse : public ::testing::TestWithParam<ParseCase>
{ };

TEST_P(SimSignalParse, ReadsPairsOrRejectsTheWhole)
{
    const ParseCase &c = GetParam();
    const auto parsed = parseSignalSequence(c.text);
    ASSERT_EQ(parsed.has_value(), c.readings.has_value()) << c.text;
    if (!parsed)
        return;
    ASSERT_EQ(parsed->size(), c.readings->size());
    for (size_t i = 0; i < parsed->size(); ++i) {
        EXPECT_EQ((*parsed)[i].strength, (*c.readings)[i].first) << i;
        EXPECT_EQ((*parsed)[i].ber, (*c.readings)[i].second) << i;
    }
}

using Pairs = std::vector<std::pair<int, uint32_t>>;

INSTANTIATE_TEST_SUITE_P(
    Texts, SimSignalParse,
    ::testing::Values(
        ParseCase{"OnePair", "50,100", Pairs{{50, 100}}},
        ParseCase{"ThreePairs", "10,4294967295;55,50000;150,0", Pairs{{10, 4294967295u}, {55, 50000}, {150, 0}}},
        ParseCase{"BlanksAndTrailingSeparator", " 5 , 7 ; 8,9;", Pairs{{5, 7}, {8, 9}}},
        ParseCase{"EmptyItemsSkipped", "255,0;;0,1", Pairs{{255, 0}, {0, 1}}}, ParseCase{"Empty", "", std::nullopt},
        ParseCase{"OnlySeparator", ";", std::nullopt}, ParseCase{"NoBer", "50", std::nullopt},
        ParseCase{"EmptyBer", "50,", std::nullopt}, ParseCase{"EmptyStrength", ",50", std::nullopt},
        ParseCase{"StrengthAbove255", "256,1", std::nullopt}, ParseCase{"BerAbove32Bits", "1,4294967296", std::nullopt},
        ParseCase{"Negative", "-1,1", std::nullopt}, ParseCase{"NotANumber", "a,1", std::nullopt},
        ParseCase{"ThreeNumbers", "1,2,3", std::nullopt}, ParseCase{"BadLaterItem", "50,100;x", std::nullopt},
        ParseCase{"BlankInsideNumber", "5 0,1", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimSignal, SweepPeaksNearNinetyEveryTwentySeconds)
{
    std::vector<double> peaks;
    double previous = sweepStrength(0, 0);
    bool rising = false;
    for (int step = 1; step <= 600; ++step) {
        const double t = step * 0.1;
        const double value = sweepStrength(t, 0);
        EXPECT_LE(std::abs(value - previous), 5.0) << "smooth at " << t << " s";
        if (rising && value < previous)
            peaks.push_back(t - 0.1);
        rising = value > previous;
        previous = value;
    }
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_NEAR(peaks[0], 10.0, 0.11);
    EXPECT_NEAR(peaks[1] - peaks[0], 20.0, 0.11);
    EXPECT_NEAR(peaks[2] - peaks[1], 20.0, 0.11);
    EXPECT_NEAR(sweepStrength(10, 0), 90.0, 0.01);
    EXPECT_NEAR(sweepStrength(30, 0), 90.0, 0.01);
}

TEST(SimSignal, FloorNearTenAwayFromThePeak)
{
    for (double t : {0.0, 1.0, 2.0, 19.0, 20.0, 21.0, 39.5}) {
        EXPECT_NEAR(sweepStrength(t, 0), 10.0, 0.5) << t;
        EXPECT_NEAR(sweepStrength(t, 1), 12.0, 0.5) << t;
        EXPECT_NEAR(sweepStrength(t, -1), 8.0, 0.5) << t;
    }
}

TEST(SimSignal, SweepStaysWithinPercentRange)
{
    for (int step = 0; step <= 400; ++step) {
        for (double noise : {-1.0, -0.3, 0.0, 0.7, 1.0, 5.0, -5.0}) {
            const double value = sweepStrength(step * 0.1, noise);
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 100.0);
        }
    }
    EXPECT_GE(sweepStrength(-3, 0), 0.0);
}

TEST(SimSignal, BerFollowsStrength)
{
    EXPECT_EQ(berForStrength(0), kNoLock);
    EXPECT_EQ(berForStrength(29.9), kNoLock);
    EXPECT_EQ(berForStrength(30), 10000000u); // 10^-2
    EXPECT_EQ(berForStrength(50), 100000u);   // 10^-4
    EXPECT_EQ(berForStrength(60), 10000u);    // 10^-5
    EXPECT_EQ(berForStrength(70), 1000u);     // 10^-6
    EXPECT_EQ(berForStrength(90), 10u);
    uint32_t previous = kNoLock;
    for (int s = 30; s <= 100; ++s) {
        if (s <= 90)
            EXPECT_LT(berForStrength(s), previous) << s;
        else
            EXPECT_LE(berForStrength(s), previous) << s;
        previous = berForStrength(s);
    }
}

// The program's quality table applied to the sweep: every level shows up as
// the dish passes the satellite.
TEST(SimSignal, SweepReachesEveryQualityLevel)
{
    std::set<int> levels;
    for (int step = 0; step <= 200; ++step) {
        const double rate = berForStrength(sweepStrength(step * 0.1, 0)) / 1e9;
        levels.insert(rate < 1e-6 ? 75 : rate < 1e-5 ? 50 : rate < 1e-4 ? 25 : 0);
    }
    EXPECT_EQ(levels, (std::set<int>{0, 25, 50, 75}));
}

} // namespace
