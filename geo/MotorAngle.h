// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The angle a DiSEqC 1.2 positioner turns to for a satellite ("USALS"): the
// rotation about the mount's polar axis, parallel to the Earth's, away from
// the site's meridian. Plain C++ (no Qt): the simulated card compiles it in.
class MotorAngle
{
public:
    MotorAngle() = delete;

    static constexpr double earthRadiusKm = 6378.137;
    static constexpr double geostationaryRadiusKm = 42164.17;
    // The go-to-angle command carries whole degrees in 8 bits and a tenth.
    static constexpr double maxAngle = 255.9;

    // Degrees, positive toward the east, not rounded; site and satellite in degrees east.
    static double exact(double latitude, double longitude, double satellitePosition);
    // As the motor is told it: rounded to 0.1 degree.
    static double compute(double latitude, double longitude, double satellitePosition);

    // The satellite longitude (degrees east, -180..180) the motor points at when
    // turned by angle at the site: the inverse of exact(). Empty when no
    // satellite of the visible arc lies at that angle.
    static std::optional<double> satelliteAt(double latitude, double longitude, double angle);

    // E0 31 6E and two bytes: a direction nibble (E east, D west; mirrored in
    // the southern hemisphere, where the motor faces north), whole degrees in
    // the next eight bits, the tenth in sixteenths. angle is rounded to 0.1
    // first; empty beyond maxAngle.
    static std::optional<std::array<std::uint8_t, 5>> goToCommand(double angle, double latitude);
    // The angle a go-to command asks for (degrees, positive east), for the
    // simulated motor; empty when bytes is no go-to command.
    static std::optional<double> angleOfCommand(const std::uint8_t *bytes, int length, double latitude);

    // "E0 31 6E E0 AA"
    static std::string hex(const std::uint8_t *bytes, int length);
};
