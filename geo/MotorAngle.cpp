// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/MotorAngle.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// Tenths of a degree in sixteenths, as positioners read them.
constexpr std::array<std::uint8_t, 10> tenthInSixteenths{0, 2, 3, 5, 6, 8, 10, 11, 13, 14};

double wrapped(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

} // namespace

double MotorAngle::exact(double latitude, double longitude, double satellitePosition)
{
    const double d = wrapped(satellitePosition - longitude) * degree;
    const double k = earthRadiusKm / geostationaryRadiusKm;
    return std::atan2(std::sin(d), std::cos(d) - k * std::cos(latitude * degree)) / degree;
}

double MotorAngle::compute(double latitude, double longitude, double satellitePosition)
{
    return std::round(exact(latitude, longitude, satellitePosition) * 10.0) / 10.0;
}

std::optional<double> MotorAngle::satelliteAt(double latitude, double longitude, double angle)
{
    // exact() grows with the longitude difference over the visible arc, which
    // lies within 81.3 degrees of the site's meridian: bisection.
    const double limit = std::acos(earthRadiusKm / geostationaryRadiusKm) / degree;
    double low = -limit;
    double high = limit;
    if (angle < exact(latitude, longitude, longitude + low) || angle > exact(latitude, longitude, longitude + high))
        return std::nullopt;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        if (exact(latitude, longitude, longitude + mid) < angle)
            low = mid;
        else
            high = mid;
    }
    return wrapped(longitude + (low + high) / 2);
}

std::optional<std::array<std::uint8_t, 5>> MotorAngle::goToCommand(double angle, double latitude)
{
    const long tenths = std::lround(std::abs(angle) * 10.0);
    if (!std::isfinite(angle) || tenths > long(maxAngle * 10))
        return std::nullopt;
    const bool east = angle >= 0 || tenths == 0;
    const bool southern = latitude < 0;
    const std::uint8_t direction = (east != southern) ? 0xE : 0xD;
    const auto whole = std::uint8_t(tenths / 10);
    const std::uint8_t tenth = tenthInSixteenths[std::size_t(tenths % 10)];
    return std::array<std::uint8_t, 5>{0xE0, 0x31, 0x6E, std::uint8_t(direction << 4 | whole >> 4),
                                       std::uint8_t((whole & 0x0F) << 4 | tenth)};
}

std::optional<double> MotorAngle::angleOfCommand(const std::uint8_t *bytes, int length, double latitude)
{
    if (bytes == nullptr || length != 5 || bytes[0] != 0xE0 || bytes[1] != 0x31 || bytes[2] != 0x6E)
        return std::nullopt;
    const int direction = bytes[3] >> 4;
    if (direction != 0xE && direction != 0xD)
        return std::nullopt;
    const int whole = (bytes[3] & 0x0F) << 4 | bytes[4] >> 4;
    const int sixteenths = bytes[4] & 0x0F;
    // The nearest tenth: positioners are sent only the table's values, but read any.
    int tenth = 0;
    for (int i = 1; i < 10; ++i)
        if (std::abs(tenthInSixteenths[std::size_t(i)] - sixteenths)
            < std::abs(tenthInSixteenths[std::size_t(tenth)] - sixteenths))
            tenth = i;
    const double size = whole + tenth / 10.0;
    const bool east = (direction == 0xE) != (latitude < 0);
    return east ? size : -size;
}

std::string MotorAngle::hex(const std::uint8_t *bytes, int length)
{
    std::string text;
    char two[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        if (i > 0)
            text += ' ';
        text += two;
    }
    return text;
}
