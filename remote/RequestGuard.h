// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;
class RequestHead;

// The listening socket of the remote readout. It reads each request head
// itself (without consuming it) and lets only bounded, authorised GET
// requests through: plain requests go to the pending queue that Qt's HTTP
// server takes them from, WebSocket upgrades leave by webSocketRequested.
// Everything else gets a bare status line and the connection is closed.
//
// A flood of connections must not stop the event loop that also serves the
// gauges and the sound, so the work is bounded before any Qt object exists.
// At most MaxAcceptsPerTurn connections are taken from the kernel per turn of
// the event loop; the rest wait there for the next turn. A connection is
// looked at as a bare descriptor: one already closed is closed, one whose head
// is there is answered (refused at once, or let in), and one still to send
// its head waits as a bare descriptor too, watched with the others by one
// epoll set, until its head comes or its deadline passes. Only connections
// let in get a socket object. Every deadline is kept by one timer.
//
// Connections still to show their head have a budget of their own, so that
// idle or refused ones never take the places of token holders: a newcomer
// past it drops the connection that has waited longest, from its own address
// first, one that has sent nothing before one with part of a head, and never
// one taken in the same turn. When none can go the newcomer is closed.
class RequestGuard : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxConnections = 20;
    // Connections still to show their head, in all and from one address (an
    // IPv4 address, or an IPv6 /64 network).
    static constexpr int MaxWaitingHeads = 128;
    static constexpr int MaxWaitingHeadsPerAddress = 8;
    static constexpr int MaxAcceptsPerTurn = 64;
    // Requests refused after they were let in, still sending their status
    // line; past it the oldest is cut off.
    static constexpr int MaxRefusing = 8;
    // Refusals after one logged are counted and logged together at most this often.
    static constexpr int RefusalNoteIntervalMs = 10000;

    explicit RequestGuard(QObject *parent = nullptr);
    ~RequestGuard() override;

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
    // A connection still to show its head: a bare descriptor.
    struct Waiting
    {
        int descriptor = -1;
        QByteArray addressKey;
        qint64 deadlineMs = 0; // on clock_
        quint64 turn = 0;
        qsizetype seen = 0; // bytes of its head looked at so far
    };
    enum class Stage { LetIn, Answering, Refusing, WebSocket };
    // A connection let in, with a socket object.
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        Stage stage = Stage::LetIn;
        qint64 deadlineMs = -1; // on clock_; -1: none
    };
    enum class Look { Gone, Quiet, Partial, Answered };

    void endTurn();
    void nextTurn();
    Look lookAt(int descriptor, qsizetype *seen);
    int verdict(const RequestHead &head, qsizetype received, bool needsPlace);
    void refuseAtOnce(int descriptor, int status);
    void letIn(int descriptor);
    bool makeRoomFor(const QByteArray &addressKey);
    void wait(int descriptor, const QByteArray &addressKey, qsizetype seen);
    void closeWaiting(qsizetype index);
    void serveWaiting();
    void examine(QTcpSocket *socket);
    void refuse(QTcpSocket *socket, int status);
    void handOverHttp(QTcpSocket *socket);
    void setStage(QTcpSocket *socket, Stage stage, int timeoutMs);
    void forgetClosed();
    void sweep();
    void armSweep(qint64 deadlineMs);
    int admittedCount() const;
    void noteRefusal(const char *reason);
    void noteRefusalsSince();

    QByteArray token_;
    int maxConnections_ = DefaultMaxConnections;
    int headTimeoutMs_ = 10000;
    int responseTimeoutMs_ = 10000;
    // Both oldest first.
    QList<Waiting> waiting_;
    QList<Connection> connections_;
    int epoll_ = -1;
    QSocketNotifier *waitingNotifier_ = nullptr;
    QElapsedTimer clock_;
    QTimer sweepTimer_;
    quint64 turn_ = 0;
    int acceptedThisTurn_ = 0;
    QTimer refusalNote_;
    int refusalsUnnoted_ = 0;
};
