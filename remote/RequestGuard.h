// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The listening socket of the remote readout. It reads each request head
// itself (without consuming it) and lets only bounded, authorised GET
// requests through: plain requests go to the pending queue that Qt's HTTP
// server takes them from, WebSocket upgrades leave by webSocketRequested.
// Everything else gets a bare status line and the connection is closed.
//
// Connections whose head has not yet shown the token have a small budget of
// their own, so that idle or refused ones never take the places of token
// holders: a newcomer past it drops the connection that has waited longest,
// from its own address first.
class RequestGuard : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxConnections = 20;
    // Connections still to show their head, in all and from one address (an
    // IPv4 address, or an IPv6 /64 network).
    static constexpr int MaxWaitingHeads = 10;
    static constexpr int MaxWaitingHeadsPerAddress = 4;
    // Refusals after one logged are counted and logged together at most this often.
    static constexpr int RefusalNoteIntervalMs = 10000;

    explicit RequestGuard(QObject *parent = nullptr);

    // The token each request must carry; an empty token lets nothing in.
    void setToken(const QByteArray &token);
    // Connections let in with the token: requests being answered, WebSockets.
    void setMaxConnections(int count) { maxConnections_ = count; }
    // How long a connection may take to send its head.
    void setHeadTimeoutMs(int ms) { headTimeoutMs_ = ms; }
    // How long a plain request let in may take to be answered.
    void setResponseTimeoutMs(int ms) { responseTimeoutMs_ = ms; }

    // Open connections: waiting for a head, answering, or upgraded to WebSocket.
    int connectionCount() const;
    // Drops every connection that came through here, WebSockets included.
    void dropAll();

signals:
    void webSocketRequested(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void examine(QTcpSocket *socket);
    void refuse(QTcpSocket *socket, int status);
    void handOverHttp(QTcpSocket *socket);
    void makeRoomFor(QTcpSocket *newcomer);
    int admittedCount() const;
    void noteRefusal(const char *reason);
    void noteRefusalsSince();

    QByteArray token_;
    int maxConnections_ = DefaultMaxConnections;
    int headTimeoutMs_ = 10000;
    QList<QPointer<QTcpSocket>> sockets_;
    // The connections of sockets_ not let in (yet), oldest first.
    QList<QPointer<QTcpSocket>> waiting_;
    int responseTimeoutMs_ = 10000;
    QTimer refusalNote_;
    int refusalsUnnoted_ = 0;
};
