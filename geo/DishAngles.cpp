// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/DishAngles.h"

#include <GeographicLib/Geocentric.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

constexpr double kDeg = std::numbers::pi / 180.0;

double dot(const Vec &a, const Vec &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec cross(const Vec &a, const Vec &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec minus(const Vec &a, const Vec &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec scaled(const Vec &a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

// The part of v across the unit vector d.
Vec across(const Vec &v, const Vec &d)
{
    return minus(v, scaled(d, dot(v, d)));
}

double wrapLongitude(double lon)
{
    lon = std::remainder(lon, 360.0);
    return lon == -180.0 ? 180.0 : lon;
}

} // namespace

LookAngles DishAngles::compute(double latitude, double longitude, double satellitePosition)
{
    const GeographicLib::Geocentric &earth = GeographicLib::Geocentric::WGS84();
    Vec dish{};
    std::vector<double> m(9); // columns: east, north, up in geocentric axes
    earth.Forward(latitude, longitude, 0.0, dish[0], dish[1], dish[2], m);

    const double r = geostationaryRadiusKm * 1000.0;
    const Vec satellite{r * std::cos(satellitePosition * kDeg), r * std::sin(satellitePosition * kDeg), 0.0};
    const Vec los = minus(satellite, dish);
    const double range = std::sqrt(dot(los, los));

    const Vec east{m[0], m[3], m[6]};
    const Vec north{m[1], m[4], m[7]};
    const Vec up{m[2], m[5], m[8]};
    const double e = dot(los, east), n = dot(los, north), u = dot(los, up);

    LookAngles a;
    a.rangeKm = range / 1000.0;
    a.azimuth = std::atan2(e, n) / kDeg;
    if (a.azimuth < 0)
        a.azimuth += 360.0;
    a.elevation = std::atan2(u, std::hypot(e, n)) / kDeg;
    a.belowHorizon = a.elevation < 0;

    const Vec d = scaled(los, 1.0 / range);
    const Vec polarisation = across(Vec{0.0, 0.0, 1.0}, d);
    const Vec vertical = across(up, d);
    // Looking along d, a right-handed turn about d is clockwise.
    double skew = std::atan2(dot(cross(vertical, polarisation), d), dot(vertical, polarisation)) / kDeg;
    // A polarisation plane is the same after half a turn.
    if (skew > 90.0)
        skew -= 180.0;
    else if (skew <= -90.0)
        skew += 180.0;
    // Straight overhead the dish's vertical has no direction across the line of sight.
    if (dot(vertical, vertical) < 1e-18)
        skew = 0;
    a.skew = skew;
    return a;
}

std::optional<DishAngles::Arc> DishAngles::visibleArc(double latitude, double longitude)
{
    const auto elevationAt = [&](double offset) {
        return compute(latitude, longitude, wrapLongitude(longitude + offset)).elevation;
    };
    if (elevationAt(0) < 0)
        return std::nullopt;
    // The elevation falls as the satellite moves away from the dish's meridian.
    const auto edge = [&](double side) {
        double inside = 0, outside = 90.0 * side;
        for (int i = 0; i < 50; ++i) {
            const double mid = (inside + outside) / 2;
            (elevationAt(mid) >= 0 ? inside : outside) = mid;
        }
        return inside;
    };
    return Arc{wrapLongitude(longitude + edge(-1.0)), wrapLongitude(longitude + edge(1.0))};
}
