// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

class Settings;

// Where the dish stands: stored by the user, or the reference city of the
// system time zone as a first guess.
class Location
{
public:
    enum class Source {
        None,     // nothing known: ask the user
        Settings, // location/latitude and location/longitude
        TimeZone, // the zone's reference city from tzdata; approximate
    };

    Location() = default;
    Location(double latitude, double longitude, Source source, QString zoneId = {});

    bool isValid() const { return source_ != Source::None; }
    bool isApproximate() const { return source_ == Source::TimeZone; }
    Source source() const { return source_; }
    double latitude() const { return latitude_; }   // degrees, north positive
    double longitude() const { return longitude_; } // degrees, east positive
    QString zoneId() const { return zoneId_; }      // the zone guessed from, if any

    // The stored place if there is one, else the time zone's reference city,
    // else an invalid location.
    static Location current();
    static Location current(const Settings &settings, const QByteArray &zoneId,
                            const QString &zoneTablesFolder = zoneInfoFolder());

    // The stored place (both keys present and in range) or nothing.
    static std::optional<Location> stored(const Settings &settings);
    static void store(Settings &settings, double latitude, double longitude);

    // The reference city of a tz zone from zone1970.tab, then zone.tab, with
    // backward links ("Turkey" -> "Europe/Istanbul") followed through
    // tzdata.zi. UTC and the Etc/ zones have no place.
    static std::optional<Location> fromTimeZone(const QByteArray &zoneId,
                                                const QString &zoneTablesFolder = zoneInfoFolder());

    // The system's zone: QTimeZone's, else $TZ, else /etc/timezone. Empty when unknown.
    static QByteArray systemZoneId();
    static QString zoneInfoFolder();

    // ISO 6709 as tzdata writes it: "+4101+02858" (DDMM+DDDMM) or
    // "+404251-0740023" (DDMMSS+DDDMMSS). Returns latitude, longitude.
    static std::optional<std::pair<double, double>> parseIso6709(QStringView text);

    // "LAT,LON" in decimal degrees, north and east positive ("41.02,28.97",
    // "-33.9, 151.2"); a trailing N/S or E/W instead of the sign is accepted.
    static std::optional<std::pair<double, double>> parseLatLon(QStringView text);


private:
    double latitude_ = 0;
    double longitude_ = 0;
    Source source_ = Source::None;
    QString zoneId_;
};
