// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeographicTools.h"

#include "geo/DishAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

struct Place
{
    const char *name;
    double latitude;
    double longitude;
};

void PrintTo(const Place &p, std::ostream *os)
{
    *os << p.name;
}

// Both hemispheres, near the equator, and near the edge of visibility.
const Place kPlaces[] = {
    {"Istanbul", 41.02, 28.97},   {"London", 51.5, -0.13},     {"Sydney", -33.87, 151.21},
    {"Quito", -0.18, -78.47},     {"Singapore", 1.35, 103.82}, {"Cape Town", -33.92, 18.42},
    {"Reykjavik", 64.13, -21.9},  {"Ushuaia", -54.8, -68.3},   {"Longyearbyen", 78.22, 15.65},
    {"Anchorage", 61.22, -149.9}, {"Equator", 0.0, 40.0},
};

// East and west of every place, some of them below its horizon.
const double kSatellites[] = {42.0, 19.2, 13.0, -30.0, 75.0, -97.0, 156.0, 180.0, -0.8, 110.5, -61.0};

class DishAnglesAgainstGeographicLibTools : public testing::TestWithParam<Place>
{ };

TEST_P(DishAnglesAgainstGeographicLibTools, AgreeWithin005Degrees)
{
    const Place &place = GetParam();
    const std::vector<double> positions(std::begin(kSatellites), std::end(kSatellites));
    const std::vector<geotools::Expected> want = geotools::expected(place.latitude, place.longitude, positions);
    ASSERT_EQ(want.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE("satellite at " + std::to_string(positions[i]));
        const LookAngles got = DishAngles::compute(place.latitude, place.longitude, positions[i]);
        EXPECT_LT(geotools::angleDifference(got.azimuth, want[i].azimuth), 0.05)
            << got.azimuth << " vs " << want[i].azimuth;
        EXPECT_GE(got.azimuth, 0.0);
        EXPECT_LT(got.azimuth, 360.0);
        EXPECT_NEAR(got.elevation, want[i].elevation, 0.05);
        EXPECT_EQ(got.belowHorizon, want[i].elevation < 0);
        EXPECT_LT(std::abs(std::remainder(got.skew - want[i].skew, 180.0)), 0.05) << got.skew << " vs " << want[i].skew;
        EXPECT_GT(got.skew, -90.0);
        EXPECT_LE(got.skew, 90.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DishAnglesAgainstGeographicLibTools, testing::ValuesIn(kPlaces));

// The published formula tan(skew) = sin(satLon - dishLon) / tan(lat) for a
// spherical Earth is stated as seen from the front of the dish; ours is seen
// from behind, so the signs are opposite and the sizes nearly equal.
TEST(DishAnglesSkew, IsThePublishedFormulaMirroredAsSeenFromBehind)
{
    constexpr double deg = std::numbers::pi / 180.0;
    const struct
    {
        double latitude, longitude, satellite;
    } cases[] = {
        {41.02, 28.97, 42.0},    {41.02, 28.97, 13.0},    {51.5, -0.13, 28.2},   {51.5, -0.13, -30.0},
        {-33.87, 151.21, 156.0}, {-33.87, 151.21, 122.0}, {-33.92, 18.42, 68.5}, {60.0, 10.0, 5.0},
    };
    for (const auto &c : cases) {
        const double formula =
            std::atan(std::sin((c.satellite - c.longitude) * deg) / std::tan(c.latitude * deg)) / deg;
        const LookAngles a = DishAngles::compute(c.latitude, c.longitude, c.satellite);
        EXPECT_NEAR(a.skew, -formula, 0.5) << c.latitude << "," << c.longitude << " -> " << c.satellite;
    }
    // In Europe a satellite to the east needs the LNB turned counter-clockwise from behind.
    EXPECT_LT(DishAngles::compute(41.02, 28.97, 42.0).skew, -5.0);
    EXPECT_GT(DishAngles::compute(41.02, 28.97, 13.0).skew, 5.0);
    // South of the equator the same side turns the other way.
    EXPECT_GT(DishAngles::compute(-33.92, 18.42, 68.5).skew, 5.0);
}

TEST(DishAnglesSkew, IsZeroOnTheDishMeridian)
{
    EXPECT_NEAR(DishAngles::compute(41.0, 42.0, 42.0).skew, 0.0, 1e-9);
    EXPECT_NEAR(DishAngles::compute(-30.0, -30.0, -30.0).skew, 0.0, 1e-9);
    // Straight overhead the skew has no reference; it must still be a number.
    EXPECT_EQ(DishAngles::compute(0.0, 42.0, 42.0).skew, 0.0);
    EXPECT_NEAR(DishAngles::compute(0.0, 42.0, 42.0).elevation, 90.0, 1e-9);
}

TEST(DishAnglesVisibleArc, EndsWhereTheElevationReachesZero)
{
    for (const Place &place : kPlaces) {
        SCOPED_TRACE(place.name);
        const auto arc = DishAngles::visibleArc(place.latitude, place.longitude);
        ASSERT_TRUE(arc.has_value());
        EXPECT_NEAR(DishAngles::compute(place.latitude, place.longitude, arc->westEnd).elevation, 0.0, 0.01);
        EXPECT_NEAR(DishAngles::compute(place.latitude, place.longitude, arc->eastEnd).elevation, 0.0, 0.01);
        // Both ends lie on the expected sides of the place, within a quarter turn.
        const double west = std::remainder(arc->westEnd - place.longitude, 360.0);
        const double east = std::remainder(arc->eastEnd - place.longitude, 360.0);
        EXPECT_LT(west, 0.0);
        EXPECT_GT(east, 0.0);
        EXPECT_GT(west, -90.0);
        EXPECT_LT(east, 90.0);
        // A satellite half a degree inside either end is up, half a degree outside is down.
        EXPECT_FALSE(DishAngles::compute(place.latitude, place.longitude, arc->westEnd + 0.5).belowHorizon);
        EXPECT_TRUE(DishAngles::compute(place.latitude, place.longitude, arc->westEnd - 0.5).belowHorizon);
        EXPECT_FALSE(DishAngles::compute(place.latitude, place.longitude, arc->eastEnd - 0.5).belowHorizon);
        EXPECT_TRUE(DishAngles::compute(place.latitude, place.longitude, arc->eastEnd + 0.5).belowHorizon);
    }
}

TEST(DishAnglesVisibleArc, NoneNearThePoles)
{
    EXPECT_FALSE(DishAngles::visibleArc(85.0, 0.0).has_value());
    EXPECT_FALSE(DishAngles::visibleArc(-84.0, 120.0).has_value());
    EXPECT_TRUE(DishAngles::compute(85.0, 0.0, 0.0).belowHorizon);
}

} // namespace
