// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <optional>
#include <utility>

// The place from a GPS receiver, asked of gpsd in its JSON protocol over TCP.
// A peer that is not gpsd, or a broken one, cannot make read() outlast its
// time limit or hold more than one line of its replies. read() waits for gpsd
// and blocks: call it off the user-interface thread.
class GpsReceiver
{
public:
    GpsReceiver() = delete;

    // gpsd's address as HOST:PORT; localhost:2947 (gpsd's own) when unset.
    static constexpr const char *ServerVariable = "ORBELON_GPSD";
    static constexpr int DefaultTimeoutMs = 10'000;
    // gpsd's replies are at most about 10 KB; a longer line is not gpsd speaking.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;
    // Half the Earth's circumference: no place on it is further off.
    static constexpr double MaxErrorMetres = 20'000'000;

    struct Fix
    {
        double latitude = 0;  // degrees, north positive
        double longitude = 0; // degrees, east positive
        bool threeD = false;  // with height; else a 2D fix
        int satellitesUsed = -1;
        std::optional<double> errorMetres; // horizontal uncertainty, when gpsd estimates one that can be true
    };

    struct Result
    {
        std::optional<Fix> fix;
        QString error; // why there is no fix, in plain words
    };

    // The first fix gpsd reports within timeoutMs; gives up within half a
    // second of *cancel becoming true.
    static Result read(int timeoutMs = DefaultTimeoutMs, const std::atomic<bool> *cancel = nullptr);
    // HOST and PORT of ServerVariable, or the defaults (with a bad value: the defaults and why in error).
    static std::pair<QString, QString> server(QString *error = nullptr);
    // "3D fix, 8 satellites, about ±4 m"; an error that cannot be true is left out.
    static QString describe(const Fix &fix);
};
