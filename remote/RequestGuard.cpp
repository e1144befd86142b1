// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RequestGuard.h"

#include "remote/AccessToken.h"
#include "remote/RequestHead.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <memory>

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Takes each incoming connection, peeks at its request head until the parser calls it complete or
// invalid, and then refuses it, passes it to the HTTP server or gives it away as a WebSocket. A
// socket is listed in sockets_ and waiting_ from its arrival; leaving waiting_ in examine is what
// turns it into an admitted one, and a refused socket stays there until it is gone. Both lists
// hold guarded pointers and are pruned when the next connection arrives. One named child timer per
// socket limits first the head, then the answer.
Q_LOGGING_CATEGORY(lcRequestGuard, "orbelon.remote.guard")

namespace {

// Covers the statuses given out by examine, the head timeout and RequestHead::parse; a status not
// listed here goes out as "Error".
const char *reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

constexpr int RefusalGraceMs = 2000;
// After an error other than a temporary one (no descriptor left) Qt stops
// accepting; it is tried again after this long.
constexpr int AcceptRetryMs = 100;
// Connections the kernel keeps for the next turn (capped by net.core.somaxconn).
constexpr int ListenBacklog = 1024;
// Qt's own accept loop stops at this many pending connections; 0 ends a turn.
constexpr int PendingLimit = 1000;

QByteArray statusLine(int status)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonPhrase(status)
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// One address for the per-address budget: IPv6 hosts get a /64 network each.
QByteArray addressKey(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        return QByteArray(reinterpret_cast<const char *>(&v4.sin_addr), 4);
    }
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
        return QByteArray(reinterpret_cast<const char *>(v6.sin6_addr.s6_addr) + 12, 4);
    return QByteArray(reinterpret_cast<const char *>(v6.sin6_addr.s6_addr), 8);
}

// Bytes the kernel holds for a descriptor (looked at, never taken).
int receivedBytes(int descriptor)
{
    int bytes = 0;
    if (::ioctl(descriptor, FIONREAD, &bytes) != 0)
        return 0;
    return bytes;
}

// A browser names the page a WebSocket is opened from: it must be one this
// server gave, at the host and port the request was sent to.
bool originNamesThisServer(const RequestHead &head, quint16 port)
{
    if (!head.origin.startsWith("http://"))
        return false;
    const QByteArray authority = head.origin.sliced(7).toLower();
    if (authority.isEmpty() || authority != head.host.toLower())
        return false;
    const qsizetype colon = authority.lastIndexOf(':');
    // In "[fe80::1]" the last colon lies inside the brackets and is no port separator, so the port
    // is the default of http.
    if (colon < 0 || colon < authority.lastIndexOf(']'))
        return port == 80;
    bool ok = false;
    // A port that does not parse, such as 99999, gives 0 with ok false and is turned down.
    return authority.sliced(colon + 1).toUShort(&ok) == port && ok;
}

} // namespace

RequestGuard::RequestGuard(QObject *parent)
    : QTcpServer(parent)
{
    // Connections wait in the pending queue only while being handed over.
    setMaxPendingConnections(PendingLimit);
    // A flood's bursts wait in the kernel's queue between turns instead of
    // having new connections (a phone's among them) dropped there and tried
    // again a second later.
    setListenBacklogSize(ListenBacklog);
    clock_.start();
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        qCWarning(lcRequestGuard, "cannot watch connections: %s; only whole requests are served", strerror(errno));
    } else {
        waitingNotifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
        connect(waitingNotifier_, &QSocketNotifier::activated, this, &RequestGuard::serveWaiting);
    }
    sweepTimer_.setSingleShot(true);
    connect(&sweepTimer_, &QTimer::timeout, this, &RequestGuard::sweep);
    refusalNote_.setSingleShot(true);
    refusalNote_.setInterval(RefusalNoteIntervalMs);
    connect(&refusalNote_, &QTimer::timeout, this, &RequestGuard::noteRefusalsSince);
    connect(this, &QTcpServer::acceptError, this, [this] {
        noteRefusal("cannot accept connections for now");
        QTimer::singleShot(AcceptRetryMs, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
}

RequestGuard::~RequestGuard()
{
    delete waitingNotifier_;
    for (const Waiting &w : std::as_const(waiting_))
        ::close(w.descriptor);
    if (epoll_ >= 0)
        ::close(epoll_);
}

void RequestGuard::setToken(const QByteArray &token)
{
    // Only heads examined from now on are compared with it; connections already let in stay open
    // until dropAll().
    token_ = token;
}

int RequestGuard::connectionCount() const
{
    int count = int(waiting_.size());
    for (const Connection &c : connections_) {
        if (c.socket && c.socket->state() != QAbstractSocket::UnconnectedState)
            ++count;
    }
    return count;
}

void RequestGuard::dropAll()
{
    for (const Waiting &w : std::exchange(waiting_, {}))
        ::close(w.descriptor);
    const QList<Connection> connections = std::exchange(connections_, {});
    for (const Connection &c : connections) {
        if (c.socket)
            c.socket->abort();
    }
    sweepTimer_.stop();
}

// Called by Qt's accept loop, which takes connections for as long as the
// kernel has any unless the pending limit stops it: a limit of 0 ends the
// turn, and the next turn of the event loop sets it back.
void RequestGuard::incomingConnection(qintptr descriptor)
{
    if (acceptedThisTurn_++ == 0)
        QMetaObject::invokeMethod(this, &RequestGuard::nextTurn, Qt::QueuedConnection);
    if (acceptedThisTurn_ >= MaxAcceptsPerTurn)
        endTurn();
    const int fd = int(descriptor);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
        ::close(fd);
        return;
    }
    qsizetype seen = 0;
    switch (lookAt(fd, &seen)) {
    case Look::Gone:
        ::close(fd);
        return;
    case Look::Answered:
        return;
    case Look::Quiet:
    case Look::Partial:
        break;
    }
    const QByteArray key = addressKey(peer);
    // Closed at once when every place it could have is held by a connection
    // taken this turn. Accepting goes on: holding back would leave a flood
    // from one address to fill the kernel's queue for everyone.
    if (!makeRoomFor(key)) {
        ::close(fd);
        return;
    }
    wait(fd, key, seen);
}

void RequestGuard::endTurn()
{
    setMaxPendingConnections(0);
}

void RequestGuard::nextTurn()
{
    ++turn_;
    acceptedThisTurn_ = 0;
    if (maxPendingConnections() == 0) {
        setMaxPendingConnections(PendingLimit);
        if (isListening())
            resumeAccepting();
    }
}

// What the connection has sent so far, looked at without taking it. A whole
// head is answered here: refused at once, or let in.
RequestGuard::Look RequestGuard::lookAt(int descriptor, qsizetype *seen)
{
    char bytes[RequestHead::MaxBytes + 1];
    const ssize_t received = ::recv(descriptor, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        return Look::Gone;
    if (received < 0)
        return Look::Quiet;
    *seen = received;
    const RequestHead head = RequestHead::parse(QByteArrayView(bytes, received));
    if (head.state == RequestHead::State::Incomplete)
        return Look::Partial;
    if (const int status = verdict(head, received, true))
        refuseAtOnce(descriptor, status);
    else
        letIn(descriptor);
    return Look::Answered;
}

// 0 lets the request in; otherwise the status it is refused with.
int RequestGuard::verdict(const RequestHead &head, qsizetype received, bool needsPlace)
{
    if (head.state == RequestHead::State::Invalid)
        return head.errorStatus;
    // No body and no second request behind this one.
    if (received > head.length)
        return 400;
    if (!head.hasToken || !AccessToken::matches(token_, head.token))
        return 403;
    if (head.method != "GET")
        return 405;
    if (head.webSocketUpgrade && head.path != "/ws")
        return 404;
    if (head.webSocketUpgrade && head.hasOrigin && !originNamesThisServer(head, serverPort()))
        return 403;
    if (needsPlace && admittedCount() >= maxConnections_) {
        noteRefusal("every place for a token holder is taken");
        return 503;
    }
    return 0;
}

void RequestGuard::refuseAtOnce(int descriptor, int status)
{
    // What came is taken first, so that closing ends with a FIN after the
    // status line rather than a reset that could discard it.
    ::recv(descriptor, nullptr, RequestHead::MaxBytes + 1, MSG_TRUNC | MSG_DONTWAIT);
    const QByteArray line = statusLine(status);
    ::send(descriptor, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(descriptor);
}

// A whole head with the token: the connection gets its socket, which reads
// the head (still in the kernel) on the next turn and goes on in examine().
void RequestGuard::letIn(int descriptor)
{
    // Watched by its socket from now on (a new connection was never in the set).
    if (epoll_ >= 0)
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        qCWarning(lcRequestGuard) << "cannot take the connection:" << socket->errorString();
        ::close(descriptor);
        delete socket;
        return;
    }
    socket->setReadBufferSize(RequestHead::MaxBytes + 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { examine(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    forgetClosed();
    const qint64 deadline = clock_.elapsed() + responseTimeoutMs_;
    connections_.append({socket, Stage::LetIn, deadline});
    armSweep(deadline);
}

bool RequestGuard::makeRoomFor(const QByteArray &addressKey)
{
    int fromThere = 0;
    for (const Waiting &w : std::as_const(waiting_))
        fromThere += w.addressKey == addressKey ? 1 : 0;
    const bool fullThere = fromThere >= MaxWaitingHeadsPerAddress;
    if (!fullThere && waiting_.size() < MaxWaitingHeads)
        return true;
    noteRefusal(fullThere ? "too many connections from one address without a request"
                          : "too many connections without a request");
    // Not one taken this turn, nor one with bytes not looked at yet: both are
    // about to be looked at.
    qsizetype quiet = -1;
    qsizetype partial = -1;
    for (qsizetype i = 0; i < waiting_.size() && quiet < 0; ++i) {
        const Waiting &w = waiting_.at(i);
        if (w.turn == turn_ || (fullThere && w.addressKey != addressKey) || receivedBytes(w.descriptor) > w.seen)
            continue;
        if (w.seen == 0)
            quiet = i;
        else if (partial < 0)
            partial = i;
    }
    const qsizetype victim = quiet >= 0 ? quiet : partial;
    if (victim < 0)
        return false;
    closeWaiting(victim);
    return true;
}

void RequestGuard::wait(int descriptor, const QByteArray &addressKey, qsizetype seen)
{
    epoll_event event{};
    // Edge-triggered: every new segment is told once, though nothing is taken.
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = descriptor;
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        ::close(descriptor);
        return;
    }
    const qint64 deadline = clock_.elapsed() + headTimeoutMs_;
    waiting_.append({descriptor, addressKey, deadline, turn_, seen});
    armSweep(deadline);
}

void RequestGuard::closeWaiting(qsizetype index)
{
    ::close(waiting_.takeAt(index).descriptor);
}

// Bytes came, or the peer closed, on some waiting connections: a bounded number per turn.
void RequestGuard::serveWaiting()
{
    epoll_event events[MaxAcceptsPerTurn];
    const int count = ::epoll_wait(epoll_, events, MaxAcceptsPerTurn, 0);
    for (int e = 0; e < count; ++e) {
        const int fd = events[e].data.fd;
        const qsizetype index =
            std::find_if(waiting_.cbegin(), waiting_.cend(), [fd](const Waiting &w) { return w.descriptor == fd; })
            - waiting_.cbegin();
        if (index == waiting_.size())
            continue;
        qsizetype seen = waiting_.at(index).seen;
        switch (lookAt(fd, &seen)) {
        case Look::Gone:
            closeWaiting(index);
            break;
        case Look::Answered:
            waiting_.removeAt(index);
            break;
        case Look::Quiet:
        case Look::Partial:
            waiting_[index].seen = seen;
            break;
        }
    }
}

void RequestGuard::examine(QTcpSocket *socket)
{
    const RequestHead head = RequestHead::parse(socket->peek(RequestHead::MaxBytes + 1));
    if (head.state == RequestHead::State::Incomplete)
        return;
    // Its place was given when it was let in.
    if (const int status = verdict(head, socket->bytesAvailable(), false)) {
        refuse(socket, status);
        return;
    }
    if (head.webSocketUpgrade) {
        disconnect(socket, nullptr, this, nullptr);
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(0);
        setStage(socket, Stage::WebSocket, -1);
        emit webSocketRequested(socket);
        return;
    }
    handOverHttp(socket);
}

void RequestGuard::handOverHttp(QTcpSocket *socket)
{
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // One request per connection: bytes after the first head are dropped
    // before the HTTP server would see them, and the connection closes.
    auto handingOver = std::make_shared<bool>(true);
    connect(socket, &QTcpSocket::readyRead, this, [socket, handingOver] {
        if (*handingOver)
            return;
        socket->readAll();
        socket->disconnectFromHost();
    });
    setStage(socket, Stage::Answering, responseTimeoutMs_);
    addPendingConnection(socket);
    emit newConnection();
    // The head already waits in the socket's buffer; the server reads on readyRead.
    emit socket->readyRead();
    *handingOver = false;
    socket->disconnectFromHost();
}

void RequestGuard::setStage(QTcpSocket *socket, Stage stage, int timeoutMs)
{
    for (Connection &c : connections_) {
        if (c.socket == socket) {
            c.stage = stage;
            c.deadlineMs = timeoutMs < 0 ? -1 : clock_.elapsed() + timeoutMs;
            if (timeoutMs >= 0)
                armSweep(c.deadlineMs);
            return;
        }
    }
}

void RequestGuard::forgetClosed()
{
    connections_.removeIf(
        [](const Connection &c) { return !c.socket || c.socket->state() == QAbstractSocket::UnconnectedState; });
}

void RequestGuard::sweep()
{
    const qint64 now = clock_.elapsed();
    for (qsizetype i = waiting_.size() - 1; i >= 0; --i) {
        if (waiting_.at(i).deadlineMs <= now)
            refuseAtOnce(waiting_.takeAt(i).descriptor, 408);
    }
    forgetClosed();
    QList<QPointer<QTcpSocket>> due;
    for (const Connection &c : std::as_const(connections_)) {
        if (c.deadlineMs >= 0 && c.deadlineMs <= now)
            due.append(c.socket);
    }
    for (const QPointer<QTcpSocket> &socket : due) {
        if (socket)
            socket->abort();
    }
    forgetClosed();
    qint64 earliest = -1;
    for (const Waiting &w : std::as_const(waiting_))
        earliest = earliest < 0 ? w.deadlineMs : std::min(earliest, w.deadlineMs);
    for (const Connection &c : std::as_const(connections_)) {
        if (c.deadlineMs >= 0)
            earliest = earliest < 0 ? c.deadlineMs : std::min(earliest, c.deadlineMs);
    }
    if (earliest >= 0)
        armSweep(earliest);
}

// The one timer is due at the earliest deadline; sweep() sets it for the next.
void RequestGuard::armSweep(qint64 deadlineMs)
{
    const int wait = int(std::max<qint64>(0, deadlineMs - clock_.elapsed()));
    if (!sweepTimer_.isActive() || sweepTimer_.remainingTime() > wait)
        sweepTimer_.start(wait);
}

int RequestGuard::admittedCount() const
{
    int count = 0;
    for (const Connection &c : connections_) {
        if (c.stage != Stage::Refusing && c.socket && c.socket->state() != QAbstractSocket::UnconnectedState)
            ++count;
    }
    return count;
}

// A flood of refusals makes one line, then one every RefusalNoteIntervalMs at most.
void RequestGuard::noteRefusal(const char *reason)
{
    // Of 50 refusals within one interval the first is logged and 49 are counted for
    // noteRefusalsSince.
    if (refusalNote_.isActive()) {
        ++refusalsUnnoted_;
        return;
    }
    qCInfo(lcRequestGuard, "refusing a connection: %s", reason);
    refusalNote_.start();
}

void RequestGuard::noteRefusalsSince()
{
    // A quiet interval leaves the timer stopped, so the next refusal is logged at once.
    if (refusalsUnnoted_ == 0)
        return;
    qCInfo(lcRequestGuard, "refused %d more connections in the last %d s", refusalsUnnoted_,
           RefusalNoteIntervalMs / 1000);
    refusalsUnnoted_ = 0;
    refusalNote_.start();
}

// A request let in but refused after all (more bytes behind its head): the
// status line goes out before the connection closes.
void RequestGuard::refuse(QTcpSocket *socket, int status)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        return;
    }
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
    socket->write(statusLine(status));
    setStage(socket, Stage::Refusing, RefusalGraceMs);
    int refusing = 0;
    for (qsizetype i = connections_.size() - 1; i >= 0; --i) {
        const Connection &c = connections_.at(i);
        if (c.stage == Stage::Refusing && c.socket && ++refusing > MaxRefusing)
            c.socket->abort();
    }
    socket->disconnectFromHost();
}
