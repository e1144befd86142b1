// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>

// A TCP connection to a peer that speaks in lines and may be hostile: every
// call returns by its deadline (or within 0.1 s of *cancel becoming true), the
// pending data never exceeds the longest line allowed, and a write to a closed
// connection is an error, never a signal. Blocking: call it off the
// user-interface thread. The host name is looked up with the system's
// resolver, which has its own time limits.
class TcpLineClient
{
public:
    explicit TcpLineClient(qsizetype maxLineBytes, const std::atomic<bool> *cancel = nullptr);
    ~TcpLineClient();
    TcpLineClient(const TcpLineClient &) = delete;
    TcpLineClient &operator=(const TcpLineClient &) = delete;

    enum class Status {
        Done,      // connected, written, or a line read
        TimedOut,  // the deadline passed first
        Cancelled, // *cancel became true
        Closed,    // the peer closed or reset the connection
        TooLong,   // a line longer than maxLineBytes: the connection is no use any more
        Failed,    // anything else; error() says what
    };

    Status connectTo(const QString &host, const QString &port, QDeadlineTimer deadline);
    Status write(const QByteArray &bytes, QDeadlineTimer deadline);
    // The next line without its "\n" (and "\r\n"); at most maxLineBytes before
    // the "\n", a "\r" included. A last line that the peer does not end is dropped.
    Status readLine(QByteArray *line, QDeadlineTimer deadline);
    void close();

    // Why the last call failed or could not connect, in the system's words.
    const QString &error() const { return error_; }

private:
    // Waits for events on the socket; Done when one came.
    Status wait(short events, QDeadlineTimer deadline);

    qsizetype maxLineBytes_;
    const std::atomic<bool> *cancel_;
    int fd_ = -1;
    QByteArray buffer_;   // received, not yet returned: at most maxLineBytes_ + 1
    qsizetype start_ = 0; // the first byte of buffer_ not yet returned
    bool peerClosed_ = false;
    QString error_;
};
