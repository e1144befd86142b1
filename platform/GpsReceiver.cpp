// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GpsReceiver.h"

#include "platform/TcpLineClient.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// Debug lines only when asked for (QT_LOGGING_RULES=orbelon.gps.debug=true):
// what the user needs to know is in the result.
Q_LOGGING_CATEGORY(lcGps, "orbelon.gps", QtInfoMsg)

namespace {

constexpr const char *DefaultPort = "2947";
// More than any receiver tracks: a larger count is not a count.
constexpr int MaxSatellites = 1000;

bool inRange(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
           && std::abs(longitude) <= 180.0;
}

bool plausibleError(double metres)
{
    return std::isfinite(metres) && metres > 0 && metres <= GpsReceiver::MaxErrorMetres;
}

// A non-negative whole number that can be a count of satellites, or -1.
int satelliteCount(const QJsonValue &value)
{
    const int count = value.isDouble() ? value.toInt(-1) : -1;
    return count >= 0 && count <= MaxSatellites ? count : -1;
}

std::optional<double> horizontalError(const QJsonObject &tpv)
{
    const double eph = tpv.value(QLatin1String("eph")).toDouble(qQNaN());
    if (plausibleError(eph))
        return eph;
    const double epx = tpv.value(QLatin1String("epx")).toDouble(qQNaN());
    const double epy = tpv.value(QLatin1String("epy")).toDouble(qQNaN());
    if (plausibleError(epx) && plausibleError(epy))
        return std::max(epx, epy);
    return std::nullopt;
}

} // namespace

std::pair<QString, QString> GpsReceiver::server(QString *error)
{
    const QString fallbackHost = QStringLiteral("localhost");
    const QString fallbackPort = QLatin1String(DefaultPort);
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
    using Status = TcpLineClient::Status;
    const auto [host, port] = server();
    const QString where = host + u':' + port;
    const double seconds = timeoutMs / 1000.0;
    const QDeadlineTimer deadline(timeoutMs);
    const auto finish = [&where](Result result) {
        qCDebug(lcGps).noquote() << "gpsd at" << where << "->" << (result.fix ? describe(*result.fix) : result.error);
        return result;
    };
    const QString cancelled = QStringLiteral("asking gpsd was cancelled");

    TcpLineClient gpsd(MaxLineBytes, cancel);
    Status status = gpsd.connectTo(host, port, deadline);
    if (status == Status::Cancelled)
        return finish({std::nullopt, cancelled});
    if (status == Status::TimedOut)
        return finish(
            {std::nullopt, QStringLiteral("gpsd does not answer at %1 (nothing within %2 s)").arg(where).arg(seconds)});
    if (status != Status::Done)
        return finish({std::nullopt, QStringLiteral("gpsd does not answer at %1 (%2)").arg(where, gpsd.error())});
    // Asked at once, as gpsd's own client does: gpsd reads it after its greeting.
    status = gpsd.write(QByteArrayLiteral("?WATCH={\"enable\":true,\"json\":true};\n"), deadline);

    Result result;
    bool greeted = false;
    int visible = 0;
    int used = -1;
    bool anyDevice = false;
    // The first 2D fix may come before the receiver reports its height: a
    // little longer for a 3D one.
    constexpr qint64 betterFixMs = 2000;
    QDeadlineTimer until = deadline;
    bool done = false;
    while (status == Status::Done && !done) {
        // A peer that never stops talking is not waited on by readLine: checked here.
        if (cancel && cancel->load()) {
            status = Status::Cancelled;
            break;
        }
        if (until.hasExpired()) {
            status = Status::TimedOut;
            break;
        }
        QByteArray line;
        status = gpsd.readLine(&line, until);
        if (status != Status::Done)
            break;
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        const QString kind = message.value(QLatin1String("class")).toString();
        if (!greeted) {
            if (kind != QLatin1String("VERSION")) {
                result.error = QStringLiteral("%1 is not gpsd: it did not greet as gpsd does").arg(where);
                break;
            }
            greeted = true;
        } else if (kind == QLatin1String("DEVICES")) {
            if (!message.value(QLatin1String("devices")).toArray().isEmpty())
                anyDevice = true;
        } else if (kind == QLatin1String("SKY")) {
            anyDevice = true;
            const QJsonArray satellites = message.value(QLatin1String("satellites")).toArray();
            int seen = int(std::min<qsizetype>(satellites.size(), MaxSatellites));
            int inUse = int(std::count_if(satellites.begin(), satellites.end(), [](const QJsonValue &s) {
                return s.toObject().value(QLatin1String("used")).toBool();
            }));
            // Newer gpsd counts them itself.
            if (const int n = satelliteCount(message.value(QLatin1String("nSat"))); n >= 0)
                seen = n;
            if (const int n = satelliteCount(message.value(QLatin1String("uSat"))); n >= 0)
                inUse = n;
            visible = std::max(visible, seen);
            if (inUse > 0)
                used = std::min(inUse, MaxSatellites);
        } else if (kind == QLatin1String("TPV")) {
            anyDevice = true;
            // 2 and 3 are fixes; 0 and 1 are none, and anything else is not gpsd's.
            const int mode = message.value(QLatin1String("mode")).toInt(0);
            const QJsonValue latitude = message.value(QLatin1String("lat"));
            const QJsonValue longitude = message.value(QLatin1String("lon"));
            if ((mode != 2 && mode != 3) || !latitude.isDouble() || !longitude.isDouble())
                continue;
            if (!inRange(latitude.toDouble(), longitude.toDouble())) {
                result.fix.reset();
                result.error = QStringLiteral("gpsd gave a position out of range (%1, %2)")
                                   .arg(latitude.toDouble())
                                   .arg(longitude.toDouble());
                break;
            }
            Fix fix;
            fix.latitude = latitude.toDouble();
            fix.longitude = longitude.toDouble();
            fix.threeD = mode == 3;
            fix.errorMetres = horizontalError(message);
            if (!result.fix) {
                const QDeadlineTimer better(betterFixMs);
                if (better.deadline() < until.deadline())
                    until = better;
            }
            result.fix = fix;
            done = fix.threeD && used > 0;
        }
    }
    gpsd.close();

    if (status == Status::Cancelled) {
        result.fix.reset();
        result.error = cancelled;
    }
    if (result.fix) {
        result.error.clear();
        if (used > 0)
            result.fix->satellitesUsed = used;
        return finish(result);
    }
    if (!result.error.isEmpty())
        return finish(result);
    switch (status) {
    case Status::Closed:
        result.error = QStringLiteral("gpsd at %1 closed the connection").arg(where);
        break;
    case Status::TooLong:
        result.error = QStringLiteral("gpsd at %1 sent a line of more than %2 bytes, which gpsd never does")
                           .arg(where)
                           .arg(MaxLineBytes);
        break;
    case Status::Failed:
        result.error = QStringLiteral("the connection to gpsd at %1 failed (%2)").arg(where, gpsd.error());
        break;
    default:
        if (!greeted)
            result.error = QStringLiteral("gpsd at %1 sent nothing (waited %2 s)").arg(where).arg(seconds);
        else if (!anyDevice)
            result.error =
                QStringLiteral("gpsd at %1 has no GPS receiver attached (waited %2 s)").arg(where).arg(seconds);
        else
            result.error = QStringLiteral("gpsd at %1 has no fix yet (waited %2 s; %3 satellites in view)")
                               .arg(where)
                               .arg(seconds)
                               .arg(visible);
        break;
    }
    return finish(result);
}

QString GpsReceiver::describe(const Fix &fix)
{
    QString text = fix.threeD ? QStringLiteral("3D fix") : QStringLiteral("2D fix");
    if (fix.satellitesUsed > 0)
        text += QStringLiteral(", %1 satellites").arg(fix.satellitesUsed);
    if (fix.errorMetres && plausibleError(*fix.errorMetres))
        text += QStringLiteral(", about ±%1 m").arg(std::lround(*fix.errorMetres));
    return text;
}
