#pragma once

#include <QString>

class Settings;
class QTextStream;

// "--look-angles SATELLITE [--at LAT,LON]": prints azimuth (true north),
// elevation and LNB skew for a satellite given by orbital position ("42E",
// "30W", "19.2E") or by name (built-in or scan-table display name), at the
// given place, else the stored location, else the time zone's reference city
// (saying on err that it is approximate). Returns 0, or 2 after a message on
// err for input it cannot use.
int runLookAngles(const QString &satellite, const QString &at, QTextStream &out, QTextStream &err);

// The same with the settings and the time zone given, for tests.
int runLookAngles(const QString &satellite, const QString &at, QTextStream &out, QTextStream &err,
                  const Settings &settings, const QByteArray &zoneId);
