// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/ToneScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

struct Case
{
    double in;
    double out;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.in << "_gives_" << c.out;
}

class PercentToHertz : public ::testing::TestWithParam<Case>
{ };

TEST_P(PercentToHertz, IsLogarithmicFrom200To2000)
{
    EXPECT_NEAR(ToneScale::hertzForPercent(GetParam().in), GetParam().out, 1e-9 * GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Scale, PercentToHertz,
                         ::testing::Values(Case{0, 200}, Case{100, 2000}, Case{50, 200 * std::sqrt(10.0)},
                                           Case{30, 200 * std::pow(10.0, 0.3)}, Case{-20, 200}, Case{140, 2000},
                                           Case{std::numeric_limits<double>::quiet_NaN(), 200}));

TEST(PercentToHertz, EqualStepsAreEqualRatios)
{
    const double low = ToneScale::hertzForPercent(10) / ToneScale::hertzForPercent(0);
    const double high = ToneScale::hertzForPercent(100) / ToneScale::hertzForPercent(90);
    EXPECT_NEAR(low, high, 1e-12);
}

class CnrToPercent : public ::testing::TestWithParam<Case>
{ };

TEST_P(CnrToPercent, MapsZeroTo15DbOntoTheScale)
{
    EXPECT_NEAR(ToneScale::percentForCnr(GetParam().in), GetParam().out, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Scale, CnrToPercent,
                         ::testing::Values(Case{0, 0}, Case{15, 100}, Case{7.5, 50}, Case{3, 20}, Case{-4, 0},
                                           Case{22, 100}, Case{std::numeric_limits<double>::quiet_NaN(), 0}));

} // namespace
