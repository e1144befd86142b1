// SPDX-License-Identifier: GPL-3.0-or-later
#include "TokenHolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int host, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl((127u << 24) | quint32(host));
    return a;
}

// Waits for events on fd until the deadline; false when it passed.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

TokenHolder::TokenHolder(quint16 port, const QByteArray &request, int fromHost, int timeoutMs)
    : port_(port)
    , request_(request)
    , fromHost_(fromHost)
    , timeoutMs_(timeoutMs)
{ }

TokenHolder::~TokenHolder()
{
    stop();
}

void TokenHolder::start(int pauseMs)
{
    thread_ = std::thread([this, pauseMs] {
        const Clock::time_point began = Clock::now();
        while (!stopping_) {
            const qint64 startedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
            Answer answer = ask(port_, request_, fromHost_, timeoutMs_);
            answer.startedMs = startedMs;
            {
                const std::lock_guard lock(mutex_);
                answers_.append(answer);
            }
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(pauseMs);
            while (!stopping_ && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pauseMs, 10)));
        }
    });
}

void TokenHolder::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

QList<TokenHolder::Answer> TokenHolder::answers() const
{
    const std::lock_guard lock(mutex_);
    return answers_;
}

TokenHolder::Answer TokenHolder::ask(quint16 port, const QByteArray &request, int fromHost, int timeoutMs)
{
    const Clock::time_point begin = Clock::now();
    const Clock::time_point deadline = begin + std::chrono::milliseconds(timeoutMs);
    Answer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return answer;
    const sockaddr_in from = loopback(fromHost, 0);
    const sockaddr_in server = loopback(1, port);
    QByteArray received;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) == 0
        && (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0 || errno == EINPROGRESS)
        && waitFor(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0 && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            char buffer[4096];
            while (waitFor(fd, POLLIN, deadline)) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, n);
            }
        }
    }
    ::close(fd);
    answer.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    if (received.startsWith("HTTP/1.1 ") && received.size() >= 12)
        answer.status = received.mid(9, 3).toInt();
    return answer;
}
