#include "app/LookAnglesCommand.h"

#include "geo/DishAngles.h"
#include "geo/Location.h"
#include "settings/Settings.h"
#include "geo/SatellitePositions.h"

#include <QTextStream>

#include <cmath>

namespace {

QString degrees(double value)
{
    // No "-0.0" for a value that rounds to zero.
    const double rounded = std::round(value * 10) / 10;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1) + QChar(u'\u00B0');
}

QString place(double latitude, double longitude)
{
    const auto part = [](double v, QChar positive, QChar negative) {
        return QString::number(std::abs(v), 'f', 2) + QChar(u'\u00B0') + (v < 0 ? negative : positive);
    };
    return part(latitude, u'N', u'S') + QLatin1Char(' ') + part(longitude, u'E', u'W');
}

} // namespace

int runLookAngles(const QString &satellite, const QString &at, QTextStream &out, QTextStream &err)
{
    const Settings settings;
    return runLookAngles(satellite, at, out, err, settings, Location::systemZoneId());
}

int runLookAngles(const QString &satellite, const QString &at, QTextStream &out, QTextStream &err,
                  const Settings &settings, const QByteArray &zoneId)
{
    const std::optional<double> position = SatellitePositions::find(satellite);
    if (!position) {
        err << "orbelon: unknown satellite '" << satellite
            << "': give an orbital position such as 42E, 30W or 19.2E, or a catalogue name\n";
        err.flush();
        return 2;
    }

    Location location;
    if (!at.trimmed().isEmpty()) {
        const auto latLon = Location::parseLatLon(at);
        if (!latLon) {
            err << "orbelon: --at '" << at
                << "' is not a place: give LAT,LON in degrees, north and east positive (41.02,28.97)\n";
            err.flush();
            return 2;
        }
        location = Location(latLon->first, latLon->second, Location::Source::Settings);
    } else {
        location = Location::current(settings, zoneId);
        if (!location.isValid()) {
            err << "orbelon: no location known: give --at LAT,LON (degrees, north and east positive)\n";
            err.flush();
            return 2;
        }
        if (location.isApproximate()) {
            err << "orbelon: no location set; using the reference city of the time zone " << location.zoneId() << " ("
                << place(location.latitude(), location.longitude())
                << "), so the angles are approximate; give --at LAT,LON for exact ones\n";
            err.flush();
        }
    }

    const LookAngles a = DishAngles::compute(location.latitude(), location.longitude(), *position);
    // 359.96 is shown as 0.0, not 360.0.
    const double azimuth = std::fmod(std::round(a.azimuth * 10) / 10, 360.0);
    if (SatellitePositions::parsePosition(satellite))
        out << "Satellite: " << SatellitePositions::format(*position) << '\n';
    else
        out << "Satellite: " << satellite.trimmed() << " at " << SatellitePositions::format(*position) << '\n';
    out << "Place: " << place(location.latitude(), location.longitude()) << '\n'
        << "Azimuth: " << degrees(azimuth) << " (true north)\n"
        << "Elevation: " << degrees(a.elevation);
    if (a.belowHorizon)
        out << " (below the horizon)";
    out << '\n' << "LNB skew: " << degrees(a.skew) << " (positive: clockwise seen from behind the dish)\n";
    out.flush();
    return 0;
}
