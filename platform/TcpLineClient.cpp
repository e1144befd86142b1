// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TcpLineClient.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Long enough to check a cancel flag often, short enough not to matter.
constexpr qint64 PollSliceMs = 100;
constexpr qsizetype ReadChunk = 64 * 1024;

} // namespace

TcpLineClient::TcpLineClient(qsizetype maxLineBytes, const std::atomic<bool> *cancel)
    : maxLineBytes_(std::max<qsizetype>(maxLineBytes, 1))
    , cancel_(cancel)
{ }

TcpLineClient::~TcpLineClient()
{
    close();
}

void TcpLineClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    start_ = 0;
    peerClosed_ = false;
}

TcpLineClient::Status TcpLineClient::wait(short events, QDeadlineTimer deadline)
{
    for (;;) {
        if (cancel_ && cancel_->load())
            return Status::Cancelled;
        const qint64 left = deadline.remainingTime(); // -1: no deadline
        if (left == 0)
            return Status::TimedOut;
        pollfd request{fd_, events, 0};
        const int ready = ::poll(&request, 1, int(left < 0 ? PollSliceMs : std::min(left, PollSliceMs)));
        // An error or hang-up counts as ready too: the next send or recv says which.
        if (ready > 0)
            return Status::Done;
        if (ready < 0 && errno != EINTR) {
            error_ = systemError(errno);
            return Status::Failed;
        }
    }
}

TcpLineClient::Status TcpLineClient::connectTo(const QString &host, const QString &port, QDeadlineTimer deadline)
{
    close();
    error_.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int looked = ::getaddrinfo(host.toUtf8().constData(), port.toUtf8().constData(), &hints, &found);
    if (looked != 0) {
        error_ = looked == EAI_SYSTEM ? systemError(errno) : QString::fromLocal8Bit(::gai_strerror(looked));
        return Status::Failed;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo *address = found; address; address = address->ai_next) {
        fd_ = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd_ < 0) {
            error_ = systemError(errno);
            continue;
        }
        if (::connect(fd_, address->ai_addr, address->ai_addrlen) == 0)
            return Status::Done;
        if (errno != EINPROGRESS) {
            error_ = systemError(errno);
            close();
            continue;
        }
        const Status waited = wait(POLLOUT, deadline);
        if (waited == Status::Done) {
            int failure = 0;
            socklen_t length = sizeof failure;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
                failure = errno;
            if (failure == 0)
                return Status::Done;
            error_ = systemError(failure);
        }
        close();
        // Out of time (or cancelled): no time left for the next address either.
        if (waited != Status::Done)
            return waited;
    }
    if (error_.isEmpty())
        error_ = systemError(EADDRNOTAVAIL);
    return Status::Failed;
}

TcpLineClient::Status TcpLineClient::write(const QByteArray &bytes, QDeadlineTimer deadline)
{
    if (fd_ < 0) {
        error_ = systemError(ENOTCONN);
        return Status::Failed;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE.
        const ssize_t sent = ::send(fd_, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (sent >= 0) {
            written += sent;
            continue;
        }
        const int failure = errno;
        if (failure == EINTR)
            continue;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            const Status waited = wait(POLLOUT, deadline);
            if (waited != Status::Done)
                return waited;
            continue;
        }
        error_ = systemError(failure);
        return failure == EPIPE || failure == ECONNRESET ? Status::Closed : Status::Failed;
    }
    return Status::Done;
}

TcpLineClient::Status TcpLineClient::readLine(QByteArray *line, QDeadlineTimer deadline)
{
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n', start_);
        if (end >= 0) {
            qsizetype stop = end;
            if (stop > start_ && buffer_.at(stop - 1) == '\r')
                --stop;
            *line = buffer_.mid(start_, stop - start_);
            start_ = end + 1;
            return Status::Done;
        }
        if (peerClosed_)
            return Status::Closed;
        if (fd_ < 0) {
            error_ = systemError(ENOTCONN);
            return Status::Failed;
        }
        // What is left is the start of one line: kept, and never more than a line may hold.
        buffer_.remove(0, start_);
        start_ = 0;
        if (buffer_.size() > maxLineBytes_)
            return Status::TooLong;
        const qsizetype room = std::min(maxLineBytes_ + 1 - buffer_.size(), ReadChunk);
        const qsizetype kept = buffer_.size();
        buffer_.resize(kept + room);
        const ssize_t received = ::recv(fd_, buffer_.data() + kept, size_t(room), 0);
        const int failure = errno;
        buffer_.resize(kept + std::max<ssize_t>(received, 0));
        if (received > 0)
            continue;
        if (received == 0) {
            peerClosed_ = true;
            return Status::Closed;
        }
        if (failure == EINTR)
            continue;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            const Status waited = wait(POLLIN, deadline);
            if (waited != Status::Done)
                return waited;
            continue;
        }
        error_ = systemError(failure);
        if (failure == ECONNRESET) {
            peerClosed_ = true;
            return Status::Closed;
        }
        return Status::Failed;
    }
}
