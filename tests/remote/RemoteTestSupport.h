// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/Reading.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Every test binary keeps its settings (the token) in a folder of its own.
inline void useScratchSettings()
{
    // The static folder is made at the first call and removed when the process ends, so a second
    // call uses the same path again and clear() drops what an earlier test stored there.
    static QTemporaryDir dir;
    // Qt applies this path to QSettings objects made afterwards, so it has to run before the code
    // under test opens its settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings(QStringLiteral("Orbelon"), QStringLiteral("orbelon")).clear();
}

inline QString settingsFile()
{
    return QSettings(QStringLiteral("Orbelon"), QStringLiteral("orbelon")).fileName();
}

// Permission bits as ls shows them (0600 ...).
inline int fileMode(const QString &path)
{
    const QFileInfo info(path);
    int mode = 0;
    const std::pair<QFile::Permission, int> bits[] = {
        {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
        {QFile::ReadGroup, 040},  {QFile::WriteGroup, 020},  {QFile::ExeGroup, 010},
        {QFile::ReadOther, 04},   {QFile::WriteOther, 02},   {QFile::ExeOther, 01}};
    // Each granted permission adds its bit: a file that its owner may read and write, with nothing
    // for group or others, gives 0400 | 0200 = 0600.
    for (const auto &[permission, bit] : bits)
        mode |= info.permission(permission) ? bit : 0;
    return mode;
}

struct HttpReply
{
    int status = 0; // 0: no status line came back
    QByteArray head;
    QByteArray body;
    bool closedByServer = false;
};

// Sends raw bytes and collects everything until the server closes the
// connection (it answers one request per connection) or the time is up.
// from: the local address to send from (another loopback address, 127.0.0.2 ...).
inline HttpReply rawExchange(const QHostAddress &host, quint16 port, const QByteArray &bytes, int timeoutMs = 15000,
                             const QHostAddress &from = QHostAddress())
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    if (!from.isNull() && !socket.bind(from))
        return {};
    socket.connectToHost(host, port);
    // Either state ends the wait, so a refused connection returns at once and not at the timeout;
    // the check after it tells the two apart. A failed bind or connection gives the default reply
    // with status 0.
    if (!QTest::qWaitFor(
            [&] {
                return socket.state() == QAbstractSocket::ConnectedState
                       || socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs)
        || socket.state() != QAbstractSocket::ConnectedState)
        return {};
    socket.write(bytes);
    HttpReply reply;
    reply.closedByServer =
        QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // readyRead collects while the wait runs the event loop; this picks up what is still buffered.
    // After a timeout the partial answer is parsed just the same, with closedByServer false.
    received += socket.readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a blank line everything received counts as the head and the body stays empty.
    reply.head = end < 0 ? received : received.first(end);
    reply.body = end < 0 ? QByteArray() : received.sliced(end + 4);
    // "HTTP/1.1 " is nine bytes, so the code sits at offsets 9 to 11 and twelve bytes must be
    // there: "HTTP/1.1 404" gives 404.
    if (received.startsWith("HTTP/1.1 ") && received.size() >= 12)
        reply.status = received.mid(9, 3).toInt();
    return reply;
}

inline QByteArray getRequest(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: test\r\n\r\n";
}

inline Reading sampleReading(int strength, bool extension = true)
{
    Reading r;
    r.takenAtMs = QDateTime::currentMSecsSinceEpoch();
    r.tuned = true;
    r.extension = extension;
    r.strength = strength;
    r.quality = 75;
    r.status = strength > 30 ? 0x1Fu : 0x03u;
    if (extension) {
        // A strength of 80 gives -40 - 20 * 0.25 = -45 dBm here and 80 / 8 = 10 dB on the next
        // line.
        r.levelDbm = -40.0 - (100 - strength) * 0.25;
        r.cnrDb = strength / 8.0;
        r.ber = 1200;
    }
    return r;
}

inline NetworkIdentity sampleNetwork()
{
    NetworkIdentity n;
    n.state = NetworkIdentity::State::Complete;
    n.name = QStringLiteral("Orbelon test network");
    n.orbitalPosition = 42.0;
    n.onid = 1;
    n.tsid = 2;
    n.services = {QStringLiteral("One"), QStringLiteral("Two")};
    return n;
}
