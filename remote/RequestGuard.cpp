// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RequestGuard.h"

#include "remote/AccessToken.h"
#include "remote/RequestHead.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <unistd.h>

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
// The timer is found again by this name among the socket's direct children, so no separate map
// from socket to timer is kept.
const char DeadlineName[] = "orbelon-deadline";

// An aborted socket counts as gone at once, though deleteLater has yet to clear the pointer.
bool isLive(const QPointer<QTcpSocket> &socket)
{
    return socket && socket->state() != QAbstractSocket::UnconnectedState;
}

// One address for the per-address budget: IPv6 hosts get a /64 network each.
QByteArray addressKey(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // An IPv4 client on a dual-stack socket shows up as ::ffff:a.b.c.d. Without this branch all
    // such clients would share the same first eight bytes, and so one budget.
    if (isIPv4)
        return QByteArray::number(ipv4);
    const Q_IPV6ADDR ipv6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(ipv6.c), 8);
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
    setMaxPendingConnections(1000);
    refusalNote_.setSingleShot(true);
    refusalNote_.setInterval(RefusalNoteIntervalMs);
    connect(&refusalNote_, &QTimer::timeout, this, &RequestGuard::noteRefusalsSince);
}

void RequestGuard::setToken(const QByteArray &token)
{
    // Only heads examined from now on are compared with it; connections already let in stay open
    // until dropAll().
    token_ = token;
}

int RequestGuard::connectionCount() const
{
    int count = 0;
    for (const QPointer<QTcpSocket> &socket : sockets_) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            ++count;
    }
    return count;
}

void RequestGuard::dropAll()
{
    // The list is emptied before the loop, because abort() emits disconnected at once and slots
    // run from it must not meet a list being walked.
    const QList<QPointer<QTcpSocket>> sockets = std::exchange(sockets_, {});
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (socket)
            socket->abort();
    }
}

void RequestGuard::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        qCWarning(lcRequestGuard) << "cannot take the connection:" << socket->errorString();
        ::close(int(descriptor));
        delete socket;
        return;
    }
    // Pruning has to come before makeRoomFor, which dereferences each entry of waiting_ without a
    // check.
    sockets_.removeIf([](const QPointer<QTcpSocket> &s) { return !isLive(s); });
    waiting_.removeIf([](const QPointer<QTcpSocket> &s) { return !isLive(s); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The newcomer is appended only after this, so it neither counts against the budget nor can be
    // picked as the one to drop.
    makeRoomFor(socket);
    sockets_.append(socket);
    waiting_.append(socket);
    // Never buffer more than a head can be; a full buffer without a head end is refused.
    socket->setReadBufferSize(RequestHead::MaxBytes + 1);
    // As a child of the socket the timer dies with it, so the captured pointer cannot outlive its
    // object.
    auto *deadline = new QTimer(socket);
    deadline->setObjectName(DeadlineName);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { refuse(socket, 408); });
    deadline->start(headTimeoutMs_);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { examine(socket); });
}

void RequestGuard::examine(QTcpSocket *socket)
{
    // Peeking leaves the head in the buffer for whoever takes the socket over. Each arrival of
    // bytes parses it again from the start.
    const RequestHead head = RequestHead::parse(socket->peek(RequestHead::MaxBytes + 1));
    if (head.state == RequestHead::State::Incomplete)
        return;
    if (head.state == RequestHead::State::Invalid) {
        refuse(socket, head.errorStatus);
        return;
    }
    // No body and no second request behind this one.
    if (socket->bytesAvailable() > head.length) {
        refuse(socket, 400);
        return;
    }
    // The token is checked before method and path, so a well-formed request without it gets 403
    // whatever it asks for.
    if (!head.hasToken || !AccessToken::matches(token_, head.token)) {
        refuse(socket, 403);
        return;
    }
    if (head.method != "GET") {
        refuse(socket, 405);
        return;
    }
    if (head.webSocketUpgrade && head.path != "/ws") {
        refuse(socket, 404);
        return;
    }
    // Clients other than browsers usually send no Origin and pass; an Origin of "null" fails the
    // comparison.
    if (head.webSocketUpgrade && head.hasOrigin && !originNamesThisServer(head, socket->localPort())) {
        refuse(socket, 403);
        return;
    }
    // The socket is still in waiting_ and so not counted itself: with a limit of 20, the 21st is
    // refused.
    if (admittedCount() >= maxConnections_) {
        noteRefusal("every place for a token holder is taken");
        refuse(socket, 503);
        return;
    }
    waiting_.removeOne(socket);
    if (head.webSocketUpgrade) {
        // The new owner decides when the socket is deleted, and neither examine nor the head
        // timeout may touch it any more. It remains in sockets_, so it still takes a place and
        // dropAll() reaches it.
        disconnect(socket, nullptr, this, nullptr);
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        delete socket->findChild<QTimer *>(DeadlineName, Qt::FindDirectChildrenOnly);
        // Zero lifts the limit, which was sized for a head and not for WebSocket messages.
        socket->setReadBufferSize(0);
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
    // Connected before newConnection is emitted, so this slot runs ahead of any the HTTP server
    // adds. The flag makes it ignore the readyRead emitted by hand below; it is shared because the
    // slot outlives this function.
    connect(socket, &QTcpSocket::readyRead, this, [socket, handingOver] {
        if (*handingOver)
            return;
        socket->readAll();
        socket->disconnectFromHost();
    });
    addPendingConnection(socket);
    emit newConnection();
    // The head already waits in the socket's buffer; the server reads on readyRead.
    emit socket->readyRead();
    *handingOver = false;
    // Closing waits for bytes already queued for writing, so an answer written during the signal
    // above is still sent.
    socket->disconnectFromHost();
    // The same timer now limits the answer. It aborts instead of refusing, since a 408 could land
    // in the middle of a response.
    if (auto *deadline = socket->findChild<QTimer *>(DeadlineName, Qt::FindDirectChildrenOnly)) {
        disconnect(deadline, nullptr, this, nullptr);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(responseTimeoutMs_);
    }
}

void RequestGuard::makeRoomFor(QTcpSocket *newcomer)
{
    const QByteArray key = addressKey(newcomer->peerAddress());
    QTcpSocket *oldest = nullptr;
    const char *reason = nullptr;
    int fromThere = 0;
    for (const QPointer<QTcpSocket> &socket : std::as_const(waiting_)) {
        // Entries are in order of arrival, so the first match is the oldest from this address.
        if (addressKey(socket->peerAddress()) == key && fromThere++ == 0)
            oldest = socket;
    }
    // With four already waiting from this address its oldest goes; otherwise, with ten waiting in
    // all, the front of the list goes.
    if (fromThere >= MaxWaitingHeadsPerAddress) {
        reason = "too many connections from one address without a request";
    } else if (waiting_.size() >= MaxWaitingHeads) {
        oldest = waiting_.first();
        reason = "too many connections without a request";
    } else {
        return;
    }
    noteRefusal(reason);
    waiting_.removeOne(oldest);
    oldest->abort();
}

int RequestGuard::admittedCount() const
{
    int count = 0;
    for (const QPointer<QTcpSocket> &socket : sockets_) {
        // Refused sockets still closing are in waiting_, so they take no place from token holders.
        if (isLive(socket) && !waiting_.contains(socket))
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

void RequestGuard::refuse(QTcpSocket *socket, int status)
{
    // A socket already closing can take no answer.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        return;
    }
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Input is drained because closing with unread bytes can make TCP send a reset, which may cost
    // the peer the status line.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonPhrase(status)
                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    // Ends the connection if the peer does not close its side. With the socket as context, nothing
    // fires once it is deleted.
    QTimer::singleShot(RefusalGraceMs, socket, &QTcpSocket::abort);
    // Deleted later, not now: this may be running from that timer's own timeout.
    if (auto *deadline = socket->findChild<QTimer *>(DeadlineName, Qt::FindDirectChildrenOnly))
        deadline->deleteLater();
}
