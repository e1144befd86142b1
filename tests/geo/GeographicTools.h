// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

// GeographicLib's own command-line tools (geographiclib-tools) as an
// independent peer: each call runs the real program on a batch of lines.
namespace geotools {

using Vec = std::array<double, 3>;

inline constexpr double geostationaryRadiusM = 42164170.0;

// Runs program with args on the lines; one output line of three numbers per input line.
inline std::vector<Vec> run(const QString &program, const QStringList &args, const QStringList &lines)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not start (install geographiclib-tools)";
        return {};
    }
    process.write(lines.join(QLatin1Char('\n')).toLatin1() + '\n');
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    std::vector<Vec> out;
    const QStringList outLines =
        QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : outLines) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 3) {
            ADD_FAILURE() << "unexpected output: " << line.toStdString();
            return {};
        }
        out.push_back({f[0].toDouble(), f[1].toDouble(), f[2].toDouble()});
    }
    EXPECT_EQ(out.size(), static_cast<std::size_t>(lines.size()));
    return out;
}

inline QString number(double v)
{
    return QString::number(v, 'f', 6);
}

// Geocentric X Y Z (m) to geodetic lat lon h by "CartConvert -r".
inline std::vector<Vec> geodetic(const std::vector<Vec> &geocentric)
{
    QStringList lines;
    for (const Vec &p : geocentric)
        lines << number(p[0]) + ' ' + number(p[1]) + ' ' + number(p[2]);
    return run(QStringLiteral("CartConvert"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("9")}, lines);
}

// Geodetic points to east, north, up (m) at (lat0, lon0, 0) by "CartConvert -l".
inline std::vector<Vec> localEnu(double lat0, double lon0, const std::vector<Vec> &geodeticPoints)
{
    QStringList lines;
    for (const Vec &p : geodeticPoints)
        lines << QString::number(p[0], 'f', 12) + ' ' + QString::number(p[1], 'f', 12) + ' ' + number(p[2]);
    return run(QStringLiteral("CartConvert"),
               {QStringLiteral("-l"), number(lat0), number(lon0), QStringLiteral("0"), QStringLiteral("-p"),
                QStringLiteral("6")},
               lines);
}

inline Vec geostationary(double position)
{
    const double a = position * std::numbers::pi / 180.0;
    return {geostationaryRadiusM * std::cos(a), geostationaryRadiusM * std::sin(a), 0.0};
}

struct Expected
{
    double azimuth;
    double elevation;
    double skew; // clockwise from behind the dish, from the ENU vectors
};

inline double dot(const Vec &a, const Vec &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Azimuth, elevation and skew for each satellite seen from (lat, lon, 0),
// from the tools' local coordinates: the satellite, and a point 1000 km
// north of it along the Earth's axis for the polarisation direction.
inline std::vector<Expected> expected(double lat, double lon, const std::vector<double> &positions)
{
    std::vector<Vec> geocentric;
    for (const double p : positions) {
        const Vec s = geostationary(p);
        geocentric.push_back(s);
        geocentric.push_back({s[0], s[1], 1.0e6});
    }
    const std::vector<Vec> enu = localEnu(lat, lon, geodetic(geocentric));
    std::vector<Expected> out;
    if (enu.size() != geocentric.size())
        return out;
    constexpr double deg = 180.0 / std::numbers::pi;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec s = enu[2 * i];
        const Vec above = enu[2 * i + 1];
        Expected e{};
        e.azimuth = std::atan2(s[0], s[1]) * deg;
        if (e.azimuth < 0)
            e.azimuth += 360.0;
        e.elevation = std::atan2(s[2], std::hypot(s[0], s[1])) * deg;
        // In ENU: the line of sight d, the polarisation p and the local
        // vertical (0,0,1), both taken across d; the angle from vertical to p,
        // clockwise looking along d is a right-handed turn about d.
        const double n = std::sqrt(dot(s, s));
        const Vec d{s[0] / n, s[1] / n, s[2] / n};
        Vec p{above[0] - s[0], above[1] - s[1], above[2] - s[2]};
        const double pd = dot(p, d);
        p = {p[0] - pd * d[0], p[1] - pd * d[1], p[2] - pd * d[2]};
        const Vec v{-d[2] * d[0], -d[2] * d[1], 1.0 - d[2] * d[2]};
        const Vec vxp{v[1] * p[2] - v[2] * p[1], v[2] * p[0] - v[0] * p[2], v[0] * p[1] - v[1] * p[0]};
        double skew = std::atan2(dot(vxp, d), dot(v, p)) * deg;
        if (skew > 90)
            skew -= 180;
        else if (skew <= -90)
            skew += 180;
        e.skew = skew;
        out.push_back(e);
    }
    return out;
}

inline double angleDifference(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

} // namespace geotools
