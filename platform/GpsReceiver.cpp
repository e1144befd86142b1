// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GpsReceiver.h"

#include "platform/Module.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <gps.h>

#include <cerrno>
#include <cmath>
#include <mutex>

Q_LOGGING_CATEGORY(lcGps, "orbelon.gps")

namespace {

constexpr const char *LibraryName = "libgps.so.28";

struct Library
{
    Module module;
    decltype(&gps_open) open = nullptr;
    decltype(&gps_close) close = nullptr;
    decltype(&gps_read) read = nullptr;
    decltype(&gps_waiting) waiting = nullptr;
    decltype(&gps_stream) stream = nullptr;
    decltype(&gps_errstr) errstr = nullptr;
    QString error;
};

// Loaded once and kept: gps calls come from whichever thread asks.
Library &library()
{
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!lib.module.load(LibraryName, Module::Residence::UntilExit)) {
            lib.error = QStringLiteral("the gpsd client library cannot be loaded (package libgps28): %1")
                            .arg(QString::fromStdString(lib.module.error()));
            return;
        }
        lib.open = lib.module.function<decltype(lib.open)>("gps_open");
        lib.close = lib.module.function<decltype(lib.close)>("gps_close");
        lib.read = lib.module.function<decltype(lib.read)>("gps_read");
        lib.waiting = lib.module.function<decltype(lib.waiting)>("gps_waiting");
        lib.stream = lib.module.function<decltype(lib.stream)>("gps_stream");
        lib.errstr = lib.module.function<decltype(lib.errstr)>("gps_errstr");
        if (!lib.open || !lib.close || !lib.read || !lib.waiting || !lib.stream || !lib.errstr)
            lib.error = QStringLiteral("the gpsd client library %1 lacks a function Orbelon calls")
                            .arg(QString::fromStdString(lib.module.path()));
    });
    return lib;
}

bool inRange(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
           && std::abs(longitude) <= 180.0;
}

} // namespace

std::pair<QString, QString> GpsReceiver::server(QString *error)
{
    const QString fallbackHost = QStringLiteral("localhost");
    const QString fallbackPort = QStringLiteral(DEFAULT_GPSD_PORT);
    const QString value = qEnvironmentVariable(ServerVariable).trimmed();
    if (value.isEmpty())
        return {fallbackHost, fallbackPort};
    // HOST:PORT, [IPv6]:PORT, HOST alone, or a bare IPv6 address.
    QString host = value;
    QString port = fallbackPort;
    if (value.startsWith(u'[')) {
        const int close = value.indexOf(u']');
        host = close > 0 ? value.mid(1, close - 1) : QString();
        const QString rest = close > 0 ? value.mid(close + 1) : QString();
        if (!rest.isEmpty())
            port = rest.startsWith(u':') ? rest.mid(1) : QString();
    } else if (value.count(u':') == 1) {
        const int colon = value.indexOf(u':');
        host = value.left(colon);
        port = value.mid(colon + 1);
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    if (host.isEmpty() || !ok || number < 1 || number > 65535) {
        if (error)
            *error = QStringLiteral("%1=%2 is not HOST:PORT; asking %3:%4")
                         .arg(QLatin1String(ServerVariable), value, fallbackHost, fallbackPort);
        return {fallbackHost, fallbackPort};
    }
    return {host, QString::number(number)};
}

GpsReceiver::Result GpsReceiver::read(int timeoutMs, const std::atomic<bool> *cancel)
{
    Library &lib = library();
    if (!lib.error.isEmpty())
        return {std::nullopt, lib.error};
    const auto [host, port] = server();
    const QString where = host + u':' + port;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray portBytes = port.toUtf8();

    gps_data_t data{};
    if (lib.open(hostBytes.constData(), portBytes.constData(), &data) != 0)
        return {std::nullopt,
                QStringLiteral("gpsd does not answer at %1 (%2)").arg(where, QString::fromUtf8(lib.errstr(errno)))};
    lib.stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr);

    Result result;
    int visible = 0;
    int used = -1;
    bool anyDevice = false;
    // The first 2D fix may come before the receiver reports its height: a
    // little longer for a 3D one.
    constexpr qint64 betterFixMs = 2000;
    qint64 firstFixAt = -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        qint64 left = timeoutMs - clock.elapsed();
        if (firstFixAt >= 0)
            left = std::min(left, firstFixAt + betterFixMs - clock.elapsed());
        if (left <= 0)
            break;
        if (cancel && cancel->load()) {
            result.fix.reset();
            result.error = QStringLiteral("asking gpsd was cancelled");
            break;
        }
        if (!lib.waiting(&data, int(std::min<qint64>(left, 500) * 1000)))
            continue;
        if (lib.read(&data, nullptr, 0) == -1) {
            if (!result.fix)
                result.error = QStringLiteral("gpsd at %1 closed the connection").arg(where);
            break;
        }
        if ((data.set & DEVICELIST_SET) && data.devices.ndevices > 0)
            anyDevice = true;
        if (data.set & SATELLITE_SET) {
            anyDevice = true;
            visible = std::max(visible, data.satellites_visible);
            if (data.satellites_used > 0)
                used = data.satellites_used;
        }
        if (!(data.set & MODE_SET))
            continue;
        anyDevice = true;
        if (data.fix.mode < MODE_2D)
            continue;
        if (!inRange(data.fix.latitude, data.fix.longitude)) {
            result.fix.reset();
            result.error = QStringLiteral("gpsd gave a position out of range (%1, %2)")
                               .arg(data.fix.latitude)
                               .arg(data.fix.longitude);
            break;
        }
        Fix fix;
        fix.latitude = data.fix.latitude;
        fix.longitude = data.fix.longitude;
        fix.threeD = data.fix.mode >= MODE_3D;
        if (std::isfinite(data.fix.eph) && data.fix.eph > 0)
            fix.errorMetres = data.fix.eph;
        else if (std::isfinite(data.fix.epx) && std::isfinite(data.fix.epy))
            fix.errorMetres = std::max(data.fix.epx, data.fix.epy);
        result.fix = fix;
        if (firstFixAt < 0)
            firstFixAt = clock.elapsed();
        if (fix.threeD && used > 0)
            break;
    }
    if (result.fix && used > 0)
        result.fix->satellitesUsed = used;
    lib.stream(&data, WATCH_DISABLE, nullptr);
    lib.close(&data);
    if (!result.fix && result.error.isEmpty()) {
        const double seconds = timeoutMs / 1000.0;
        if (!anyDevice)
            result.error =
                QStringLiteral("gpsd at %1 has no GPS receiver attached (waited %2 s)").arg(where).arg(seconds);
        else
            result.error = QStringLiteral("gpsd at %1 has no fix yet (waited %2 s; %3 satellites in view)")
                               .arg(where)
                               .arg(seconds)
                               .arg(visible);
    }
    qCDebug(lcGps) << "gpsd" << where << (result.fix ? "fix" : qPrintable(result.error));
    return result;
}

QString GpsReceiver::describe(const Fix &fix)
{
    QString text = fix.threeD ? QStringLiteral("3D fix") : QStringLiteral("2D fix");
    if (fix.satellitesUsed > 0)
        text += QStringLiteral(", %1 satellites").arg(fix.satellitesUsed);
    if (fix.errorMetres)
        text += QStringLiteral(", about ±%1 m").arg(std::lround(*fix.errorMetres));
    return text;
}
