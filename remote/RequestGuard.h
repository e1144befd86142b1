#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// The listening socket of the remote readout. It reads each request head
// itself (without consuming it) and lets only bounded, authorised GET
// requests through: plain requests go to the pending queue that Qt's HTTP
// server takes them from, WebSocket upgrades leave by webSocketRequested.
// Everything else gets a bare status line and the connection is closed.
class RequestGuard : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxConnections = 20;

    explicit RequestGuard(QObject *parent = nullptr);

    // The token each request must carry; an empty token lets nothing in.
    void setToken(const QByteArray &token);
    void setMaxConnections(int count) { maxConnections_ = count; }
    // How long a connection may take to send its head, and to finish a plain request.
    void setHeadTimeoutMs(int ms) { headTimeoutMs_ = ms; }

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

    QByteArray token_;
    int maxConnections_ = DefaultMaxConnections;
    int headTimeoutMs_ = 10000;
    QList<QPointer<QTcpSocket>> sockets_;
};
