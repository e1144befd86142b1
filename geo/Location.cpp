// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/Location.h"

#include "settings/Settings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTimeZone>

#include <cmath>

Q_LOGGING_CATEGORY(lcLocation, "orbelon.location", QtInfoMsg)

namespace {

// Larger than tzdata's files (tzdata.zi is about 110 kB).
constexpr qint64 kMaxTableSize = 2 * 1024 * 1024;

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcLocation) << "cannot read" << path << file.errorString();
        return {};
    }
    return file.read(kMaxTableSize);
}

bool inRange(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90
           && std::abs(longitude) <= 180;
}

// Fixed-width unsigned digits.
std::optional<int> digits(QStringView s)
{
    int value = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "+DDMM", "+DDMMSS", "-DDDMM", "-DDDMMSS" with degreeDigits 2 or 3.
std::optional<double> isoAngle(QStringView s, int degreeDigits)
{
    if (s.size() != 1 + degreeDigits + 2 && s.size() != 1 + degreeDigits + 4)
        return std::nullopt;
    if (s.front() != u'+' && s.front() != u'-')
        return std::nullopt;
    const auto d = digits(s.mid(1, degreeDigits));
    const auto m = digits(s.mid(1 + degreeDigits, 2));
    const auto sec = s.size() > 1 + degreeDigits + 2 ? digits(s.mid(1 + degreeDigits + 2, 2)) : std::optional<int>(0);
    if (!d || !m || !sec || *m >= 60 || *sec >= 60)
        return std::nullopt;
    const double value = *d + *m / 60.0 + *sec / 3600.0;
    return s.front() == u'-' ? -value : value;
}

// The coordinates of zone in a zone1970.tab or zone.tab text.
std::optional<std::pair<double, double>> findZone(const QByteArray &table, const QByteArray &zone)
{
    for (const QByteArray &line : table.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields.at(2).trimmed() != zone)
            continue;
        return Location::parseIso6709(QString::fromLatin1(fields.at(1)));
    }
    return std::nullopt;
}

// The zone a link name stands for, through tzdata.zi's "L TARGET LINK" lines.
QByteArray linkTarget(const QByteArray &zi, const QByteArray &zone)
{
    for (const QByteArray &line : zi.split('\n')) {
        if (!line.startsWith("L "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields.at(2) == zone)
            return fields.at(1);
    }
    return {};
}

// One coordinate of "41.02", "-33.9", "41.02N", "28.97 E", "33.9°S".
std::optional<double> coordinate(QStringView text, QChar positive, QChar negative)
{
    QStringView t = text.trimmed();
    double sign = 1;
    if (!t.isEmpty()) {
        const QChar last = t.back().toUpper();
        if (last == positive || last == negative) {
            sign = last == negative ? -1 : 1;
            t.chop(1);
            t = t.trimmed();
            if (!t.isEmpty() && t.back() == u'\u00B0')
                t.chop(1);
            if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-'))
                return std::nullopt; // a sign and a side letter contradict or repeat
        }
    }
    for (const QChar c : t) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'+' && c != u'-')
            return std::nullopt;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return sign * value;
}

} // namespace

Location::Location(double latitude, double longitude, Source source, QString zoneId)
    : latitude_(latitude)
    , longitude_(longitude)
    , source_(source)
    , zoneId_(std::move(zoneId))
{ }

QString Location::zoneInfoFolder()
{
    return QStringLiteral("/usr/share/zoneinfo");
}

Location Location::current()
{
    const Settings settings;
    return current(settings, systemZoneId());
}

Location Location::current(const Settings &settings, const QByteArray &zoneId, const QString &zoneTablesFolder)
{
    if (const auto place = stored(settings))
        return *place;
    if (const auto place = fromTimeZone(zoneId, zoneTablesFolder))
        return *place;
    return {};
}

std::optional<Location> Location::stored(const Settings &settings)
{
    const std::optional<double> latitude = settings.latitude();
    const std::optional<double> longitude = settings.longitude();
    if (!latitude || !longitude || !inRange(*latitude, *longitude)) {
        if (settings.hasLocation())
            qCWarning(lcLocation) << "stored location unreadable or out of range; ignored";
        return std::nullopt;
    }
    return Location(*latitude, *longitude, Source::Settings);
}

void Location::store(Settings &settings, double latitude, double longitude)
{
    settings.setLocation(latitude, longitude);
}

std::optional<Location> Location::fromTimeZone(const QByteArray &zoneId, const QString &folder)
{
    QByteArray zone = zoneId.trimmed();
    if (zone.isEmpty() || zone.size() > 100)
        return std::nullopt;
    const QByteArray zone1970 = readSmallFile(folder + QLatin1String("/zone1970.tab"));
    const QByteArray zoneTab = readSmallFile(folder + QLatin1String("/zone.tab"));
    QByteArray zi;
    // A link of a link is rare; a loop in a damaged file must still end.
    for (int hop = 0; hop < 4; ++hop) {
        auto place = findZone(zone1970, zone);
        if (!place)
            place = findZone(zoneTab, zone);
        if (place && inRange(place->first, place->second))
            return Location(place->first, place->second, Source::TimeZone, QString::fromLatin1(zoneId.trimmed()));
        if (zi.isEmpty())
            zi = readSmallFile(folder + QLatin1String("/tzdata.zi"));
        zone = linkTarget(zi, zone);
        if (zone.isEmpty())
            break;
    }
    return std::nullopt;
}

QByteArray Location::systemZoneId()
{
    QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty()) {
        zone = qgetenv("TZ");
        if (zone.startsWith(':'))
            zone.remove(0, 1);
        const qsizetype at = zone.indexOf("zoneinfo/");
        if (at >= 0)
            zone.remove(0, at + 9);
    }
    if (zone.isEmpty())
        zone = readSmallFile(QStringLiteral("/etc/timezone")).trimmed();
    return zone;
}

std::optional<std::pair<double, double>> Location::parseIso6709(QStringView text)
{
    const QStringView t = text.trimmed();
    // The longitude's sign starts it, after the latitude's "+DDMM" or "+DDMMSS".
    for (const qsizetype split : {qsizetype(5), qsizetype(7)}) {
        if (t.size() <= split || (t.at(split) != u'+' && t.at(split) != u'-'))
            continue;
        const auto latitude = isoAngle(t.first(split), 2);
        const auto longitude = isoAngle(t.sliced(split), 3);
        if (latitude && longitude && inRange(*latitude, *longitude))
            return std::pair{*latitude, *longitude};
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> Location::parseLatLon(QStringView text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0 || text.indexOf(u',', comma + 1) >= 0)
        return std::nullopt;
    const auto latitude = coordinate(text.first(comma), u'N', u'S');
    const auto longitude = coordinate(text.sliced(comma + 1), u'E', u'W');
    if (!latitude || !longitude || !inRange(*latitude, *longitude))
        return std::nullopt;
    return std::pair{*latitude, *longitude};
}
