// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// gpsd's own test tool playing an NMEA log to a private gpsd on a free port,
// and ORBELON_GPSD naming it, for as long as the object lives.

#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdlib>

class GpsFake
{
public:
    // log: an NMEA file, played over and over, a sentence every 0.1 s.
    explicit GpsFake(const QString &log)
    {
        port_ = freePort();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("gpsfake"),
                       {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("0.1"),
                        QStringLiteral("-P"), QString::number(port_), log});
        if (!process_.waitForStarted(5000))
            return;
        // Ready once gpsd has the receiver attached: gpsfake starts gpsd first and
        // adds its device afterwards, which on a busy machine can take a while.
        QTcpSocket probe;
        const auto gone = [this] { return process_.state() != QProcess::Running; };
        const bool connected = QTest::qWaitFor(
            [&] {
                if (probe.state() == QAbstractSocket::UnconnectedState)
                    probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
                return gone() || probe.state() == QAbstractSocket::ConnectedState;
            },
            30000);
        if (connected && !gone()) {
            probe.write("?WATCH={\"enable\":true,\"json\":true};\n");
            QByteArray lines;
            ready_ = QTest::qWaitFor(
                [&] {
                    lines += probe.readAll();
                    // A device listed, added, or already reporting.
                    return (lines.contains("\"class\":\"DEVICES\"") && lines.contains("\"path\":"))
                           || lines.contains("\"class\":\"DEVICE\"") || lines.contains("\"class\":\"TPV\"");
                },
                30000);
        }
        setenv("ORBELON_GPSD", qPrintable(address()), 1);
    }
    ~GpsFake()
    {
        unsetenv("ORBELON_GPSD");
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    GpsFake(const GpsFake &) = delete;
    GpsFake &operator=(const GpsFake &) = delete;

    bool isReady() const { return ready_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

    // A port nobody listens on (for "gpsd is not running").
    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

private:
    QProcess process_;
    quint16 port_ = 0;
    bool ready_ = false;
};
