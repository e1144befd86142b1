// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// Where to point a dish at a geostationary satellite, on the WGS84 ellipsoid.
struct LookAngles
{
    double azimuth = 0;   // degrees from true north, clockwise, 0..360
    double elevation = 0; // degrees above the local horizontal plane
    double skew = 0;      // LNB rotation in degrees, -90..90, see DishAngles::compute
    double rangeKm = 0;   // distance dish to satellite
    bool belowHorizon = false;
};

class DishAngles
{
public:
    DishAngles() = delete;

    // Geostationary radius: the satellite sits on this circle in the
    // equatorial plane at its longitude.
    static constexpr double geostationaryRadiusKm = 42164.17;

    // The dish at (latitude, longitude, height 0), degrees north and east.
    //
    // Skew: the satellite's vertical polarisation is parallel to the Earth's
    // axis. Projected onto the plane across the line of sight it makes this
    // angle with the dish's local vertical projected onto the same plane,
    // positive clockwise as seen from behind the dish looking at the
    // satellite. Rotating the LNB by the skew (clockwise from behind when
    // positive) aligns it. In the northern hemisphere a satellite east of the
    // dish's longitude gives a negative skew (counter-clockwise from behind):
    // the published formula atan(sin(satLon - dishLon) / tan(lat)) gives the
    // same size with the opposite sign, being stated as seen from the front.
    static LookAngles compute(double latitude, double longitude, double satellitePosition);

    // The satellite longitudes seen at or above the horizon from the place,
    // west end first (both degrees east, -180..180 after wrapping); nullopt
    // when no part of the arc rises (near the poles).
    struct Arc
    {
        double westEnd = 0;
        double eastEnd = 0;
    };
    static std::optional<Arc> visibleArc(double latitude, double longitude);
};
