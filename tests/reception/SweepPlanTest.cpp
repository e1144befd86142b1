// SPDX-License-Identifier: GPL-3.0-or-later
// The band sweep's plan (bands, steps, what the LNB can bring to the tuner) and
// the plateaus found in a series.
#include "reception/SweepPlan.h"

#include <gtest/gtest.h>

namespace {

SweepRequest ku(std::uint32_t fromMHz, std::uint32_t toMHz, std::uint32_t stepKHz = 4000)
{
    SweepRequest r;
    r.fromKHz = fromMHz * 1000;
    r.toKHz = toMHz * 1000;
    r.stepKHz = stepKHz;
    return r;
}

SweepRequest cBand(std::uint32_t fromMHz, std::uint32_t toMHz)
{
    SweepRequest r = ku(fromMHz, toMHz);
    r.lof1MHz = 5150;
    r.lof2MHz = 5150;
    r.switchMHz = 0;
    return r;
}

SweepPoint point(std::uint32_t mhz, std::optional<double> level)
{
    SweepPoint p;
    p.frequencyKHz = mhz * 1000;
    p.levelDbm = level;
    return p;
}

} // namespace

TEST(SweepPlan, ARangeAcrossTheSwitchFrequencyIsALowAndAHighBandOnOneGrid)
{
    const SweepPlan plan = planSweep(ku(10700, 12750));
    ASSERT_TRUE(plan.ok()) << plan.problem.toStdString();
    ASSERT_EQ(plan.bands.size(), 2u);
    EXPECT_EQ(plan.bands[0].fromKHz, 10'700'000u);
    EXPECT_EQ(plan.bands[0].toKHz, 11'696'000u);
    EXPECT_EQ(plan.bands[0].lofKHz, 9'750'000);
    EXPECT_FALSE(plan.bands[0].high);
    EXPECT_EQ(plan.bands[1].fromKHz, 11'700'000u);
    EXPECT_EQ(plan.bands[1].toKHz, 12'748'000u);
    EXPECT_EQ(plan.bands[1].lofKHz, 10'600'000);
    EXPECT_TRUE(plan.bands[1].high);
    EXPECT_EQ(plan.steps(), 250u + 263u);
}

TEST(SweepPlan, AGridOffTheSwitchFrequencyStartsTheHighBandAtItsFirstStepAbove)
{
    const SweepPlan plan = planSweep(ku(11690, 11720, 3000));
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.bands.size(), 2u);
    EXPECT_EQ(plan.bands[0].toKHz, 11'699'000u);
    EXPECT_EQ(plan.bands[1].fromKHz, 11'702'000u);
    EXPECT_EQ(plan.bands[1].toKHz, 11'720'000u);
}

TEST(SweepPlan, ARangeOnOneSideOfTheSwitchIsOneBand)
{
    const SweepPlan low = planSweep(ku(10700, 11000));
    ASSERT_EQ(low.bands.size(), 1u);
    EXPECT_EQ(low.bands[0].lofKHz, 9'750'000);
    const SweepPlan c = planSweep(cBand(3400, 4200));
    ASSERT_TRUE(c.ok()) << c.problem.toStdString();
    ASSERT_EQ(c.bands.size(), 1u);
    EXPECT_EQ(c.bands[0].lofKHz, 5'150'000);
    EXPECT_EQ(c.bands[0].steps(), 201u);
}

struct Refusal
{
    const char *name;
    SweepRequest request;
    const char *says;
};

class SweepPlanRefusal : public ::testing::TestWithParam<Refusal>
{ };

TEST_P(SweepPlanRefusal, SaysWhyAndPlansNothing)
{
    const SweepPlan plan = planSweep(GetParam().request);
    EXPECT_FALSE(plan.ok());
    EXPECT_TRUE(plan.bands.empty());
    EXPECT_TRUE(plan.problem.contains(QString::fromUtf8(GetParam().says))) << plan.problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepPlanRefusal,
    ::testing::Values(
        Refusal{"KuRangeThroughCBand", cBand(10700, 12750),
                "10700–12750 MHz through the C-Band LNB (oscillator 5150 MHz) gives no intermediate frequency the "
                "tuner can take (it takes 950–2150 MHz)"},
        Refusal{"PartlyBelowTheTuner", ku(10000, 11600),
                "10000–11600 MHz through the Ku-Band LNB (oscillator 9750 MHz) reaches the tuner only at "
                "10700–11600 MHz"},
        Refusal{"HighBandBeyondTheTuner", ku(11000, 12900),
                "11700–12900 MHz through the Ku-Band LNB (its high band, oscillator 10600 MHz) reaches the tuner "
                "only at 11700–12748 MHz"},
        Refusal{"StepBelowOneMegahertz", ku(10700, 11000, 999), "A step of 0.999 MHz is below the smallest"},
        Refusal{"TooManySteps", ku(7000, 11699, 1000),
                "7000–11699 MHz in steps of 1 MHz is 4700 steps; a sweep takes at most 4096: take a step of 2 MHz"},
        Refusal{"Reversed", ku(11000, 10700), "ends below where it starts"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SweepPlan, AnOscillatorBeyondAnyLnbIsRefused)
{
    SweepRequest r = ku(10700, 11000);
    r.lof1MHz = 3'000'000;
    EXPECT_TRUE(planSweep(r).problem.contains(QStringLiteral("3000000 MHz is not one")));
}

TEST(SweepPeaks, APlateauIsOnePeakAtItsMiddleWithItsHighestLevel)
{
    std::vector<SweepPoint> points;
    for (std::uint32_t f = 11000; f <= 11100; f += 4) {
        const bool on = f >= 11040 && f <= 11064;
        points.push_back(point(f, on ? (f == 11052 ? -39.5 : -40.0) : -70.0));
    }
    const std::vector<SweepPeak> peaks = findPeaks(points);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].fromKHz, 11'040'000u);
    EXPECT_EQ(peaks[0].toKHz, 11'064'000u);
    EXPECT_EQ(peaks[0].centreKHz, 11'052'000u);
    EXPECT_DOUBLE_EQ(peaks[0].levelDbm, -39.5);
}

TEST(SweepPeaks, StepsWithoutALevelAndDipsSeparatePeaksAndSmallBumpsAreNone)
{
    std::vector<SweepPoint> points;
    for (std::uint32_t f = 10700; f <= 10800; f += 2)
        points.push_back(point(f, -70.0 + (f % 4 == 0 ? 1.0 : 0.0))); // ripple below the threshold
    points[10].levelDbm = -50;
    points[11].levelDbm = -50;
    points[12].levelDbm.reset();
    points[13].levelDbm = -52;
    points[30].levelDbm = -60;
    const std::vector<SweepPeak> peaks = findPeaks(points);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].centreKHz, 10'721'000u);
    EXPECT_EQ(peaks[1].centreKHz, 10'726'000u);
    EXPECT_DOUBLE_EQ(peaks[1].levelDbm, -52);
    EXPECT_EQ(peaks[2].centreKHz, 10'760'000u);
    EXPECT_TRUE(findPeaks({}).empty());
    EXPECT_TRUE(findPeaks({point(10700, std::nullopt)}).empty());
}

TEST(SweepText, MegahertzFromKilohertz)
{
    EXPECT_EQ(megahertzText(11'012'500), QStringLiteral("11012.5 MHz"));
    EXPECT_EQ(megahertzRange(10'700'000, 12'750'000), QStringLiteral("10700–12750 MHz"));
    EXPECT_EQ(lnbDescription(9750, 10600, 11700), QStringLiteral("the Ku-Band LNB"));
    EXPECT_EQ(lnbDescription(9750, 10750, 11700), QStringLiteral("the LNB of LOF1 9750, LOF2 10750, switch 11700 MHz"));
}
