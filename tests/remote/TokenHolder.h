// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

// A phone with the token asking 127.0.0.1:port one request after the other,
// from a loopback address of its own, on a thread of its own: how long each
// answer took is its own clock's, whatever the server's event loop does.
class TokenHolder
{
public:
    struct Answer
    {
        int status = 0;       // 0: no status line within the time allowed
        qint64 ms = 0;        // from connecting until the server closed
        qint64 startedMs = 0; // when it was sent, from start()
    };

    TokenHolder(quint16 port, const QByteArray &request, int fromHost = 1, int timeoutMs = 5000);
    ~TokenHolder();
    TokenHolder(const TokenHolder &) = delete;
    TokenHolder &operator=(const TokenHolder &) = delete;

    // One request; pauseMs between the end of one and the start of the next.
    void start(int pauseMs = 0);
    // Waits for the request under way.
    void stop();
    QList<Answer> answers() const;

    // One request, timed, on the caller's thread.
    static Answer ask(quint16 port, const QByteArray &request, int fromHost, int timeoutMs);

private:
    quint16 port_;
    QByteArray request_;
    int fromHost_;
    int timeoutMs_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QList<Answer> answers_;
};
