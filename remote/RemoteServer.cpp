#include "remote/RemoteServer.h"

#include "remote/AccessToken.h"
#include "remote/ReadingJson.h"
#include "remote/RemotePage.h"
#include "remote/RequestGuard.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRemote, "orbelon.remote")

namespace {

// A phone only listens; anything it sends beyond pongs is small or dropped.
constexpr qint64 MaxIncomingBytes = 1024;
// A request head must be complete within this time (or the idle time, if shorter).
constexpr int MaxHeadWaitMs = 10000;

QSettings orbelonSettings()
{
    return QSettings(QStringLiteral("Orbelon"), QStringLiteral("orbelon"));
}

bool isPrivateIPv4(const QHostAddress &a)
{
    return a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
           || a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12)
           || a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16);
}

int addressRank(const QHostAddress &a)
{
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
        return isPrivateIPv4(a) ? 0 : 1;
    return a.isUniqueLocalUnicast() ? 2 : 3;
}

QHttpServerResponse closing(QHttpServerResponse &&response)
{
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("Connection", "close");
    return std::move(response);
}

} // namespace

RemoteServer::RemoteServer(QObject *parent)
    : QObject(parent)
{
    m_pingTimer.setInterval(5000);
    connect(&m_pingTimer, &QTimer::timeout, this, &RemoteServer::pingClients);
}

// Made on the first start only: building them loads the network stack and its
// TLS backend (some megabytes), which a program with the readout off never needs.
void RemoteServer::createServers()
{
    if (m_http)
        return;
    m_http = new QHttpServer(this);
    m_webSockets = new QWebSocketServer(QStringLiteral("Orbelon"), QWebSocketServer::NonSecureMode, this);
    // The guard has checked the token already; the routes check it again so
    // that no path to content exists without it.
    const auto authorised = [this](const QHttpServerRequest &request) {
        return AccessToken::matches(m_token, request.query().queryItemValue(QStringLiteral("token")).toLatin1());
    };
    m_http->route(QStringLiteral("/"), [authorised](const QHttpServerRequest &request) {
        if (!authorised(request))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
        return closing(QHttpServerResponse("text/html; charset=utf-8", remotePageHtml()));
    });
    m_http->route(QStringLiteral("/api/reading"), [this, authorised](const QHttpServerRequest &request) {
        if (!authorised(request))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Forbidden);
        return closing(QHttpServerResponse(currentReading()));
    });

    m_webSockets->setMaxPendingConnections(MaxClients);
    m_webSockets->setHandshakeTimeout(10000);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &RemoteServer::acceptWebSockets);
}

RemoteServer::~RemoteServer()
{
    stop();
}

bool RemoteServer::start(quint16 port, const QHostAddress &address)
{
    stop();
    token();
    createServers();
    auto *guard = new RequestGuard(this);
    guard->setMaxConnections(MaxClients);
    guard->setToken(m_token);
    guard->setHeadTimeoutMs(std::min(m_idleTimeoutMs, MaxHeadWaitMs));
    if (!guard->listen(address, port)) {
        m_errorString = tr("Cannot serve on port %1: %2").arg(port).arg(guard->errorString());
        qCWarning(lcRemote).noquote() << m_errorString;
        delete guard;
        emit errorOccurred(m_errorString);
        return false;
    }
    connect(guard, &RequestGuard::webSocketRequested, this, &RemoteServer::takeWebSocket);
    m_http->bind(guard);
    m_guard = guard;
    m_errorString.clear();
    m_pingTimer.start();
    qCInfo(lcRemote) << "serving on port" << m_guard->serverPort();
    emit runningChanged(true);
    return true;
}

void RemoteServer::stop()
{
    if (!m_guard)
        return;
    const bool hadClients = !m_clients.isEmpty();
    m_pingTimer.stop();
    // The WebSockets go before the sockets under them.
    for (QWebSocket *client : std::exchange(m_clients, {})) {
        client->disconnect(this);
        client->abort();
        delete client;
    }
    m_guard->close();
    m_guard->dropAll();
    delete m_guard;
    m_guard = nullptr;
    setClientsChanged(hadClients);
    emit runningChanged(false);
}

bool RemoteServer::isRunning() const
{
    return m_guard != nullptr;
}

quint16 RemoteServer::port() const
{
    return m_guard ? m_guard->serverPort() : 0;
}

QByteArray RemoteServer::token()
{
    if (m_token.isEmpty()) {
        QSettings settings = orbelonSettings();
        const QByteArray stored = settings.value(QStringLiteral("remote/token")).toString().toLatin1();
        if (AccessToken::isWellFormed(stored)) {
            m_token = stored;
        } else {
            m_token = AccessToken::generate();
            settings.setValue(QStringLiteral("remote/token"), QString::fromLatin1(m_token));
        }
    }
    return m_token;
}

void RemoteServer::regenerateToken()
{
    m_token = AccessToken::generate();
    QSettings settings = orbelonSettings();
    settings.setValue(QStringLiteral("remote/token"), QString::fromLatin1(m_token));
    if (m_guard) {
        const bool hadClients = !m_clients.isEmpty();
        m_guard->setToken(m_token);
        for (QWebSocket *client : std::exchange(m_clients, {})) {
            client->disconnect(this);
            client->abort();
            client->deleteLater();
        }
        m_guard->dropAll();
        setClientsChanged(hadClients);
    }
    emit tokenChanged();
}

QStringList RemoteServer::urls()
{
    if (!m_guard)
        return {};
    QList<QHostAddress> addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Browsers do not take zone ids in links, so link-local addresses are useless on a phone.
            if (ip.isLoopback() || ip.isLinkLocal() || ip.isNull() || ip.isMulticast())
                continue;
            if (!addresses.contains(ip))
                addresses.append(ip);
        }
    }
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const QHostAddress &a, const QHostAddress &b) { return addressRank(a) < addressRank(b); });
    QStringList result;
    const QString tail = QStringLiteral(":%1/?token=%2").arg(port()).arg(QString::fromLatin1(token()));
    for (const QHostAddress &ip : addresses) {
        const QString host = ip.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + ip.toString() + QLatin1Char(']')
                                 : ip.toString();
        result.append(QStringLiteral("http://") + host + tail);
    }
    return result;
}

void RemoteServer::publish(const Reading &reading, const NetworkIdentity &network, const PeakHold &peak)
{
    m_reading = reading;
    m_network = network;
    m_peak = peak;
    m_haveReading = true;
    if (m_clients.isEmpty())
        return;
    const QString message = QString::fromUtf8(QJsonDocument(currentReading()).toJson(QJsonDocument::Compact));
    for (QWebSocket *client : std::as_const(m_clients))
        client->sendTextMessage(message);
}

QJsonObject RemoteServer::currentReading() const
{
    if (!m_haveReading)
        return emptyReadingJson();
    return readingJson(m_reading, m_network, m_peak, QDateTime::currentMSecsSinceEpoch());
}

int RemoteServer::connectionCount() const
{
    return m_guard ? m_guard->connectionCount() : 0;
}

void RemoteServer::setIdleTimeoutMs(int ms)
{
    m_idleTimeoutMs = ms;
    m_pingTimer.setInterval(std::max(10, ms / 6));
    if (m_guard)
        m_guard->setHeadTimeoutMs(std::min(m_idleTimeoutMs, MaxHeadWaitMs));
}

void RemoteServer::takeWebSocket(QTcpSocket *socket)
{
    m_webSockets->handleConnection(socket);
}

void RemoteServer::acceptWebSockets()
{
    const bool hadClients = !m_clients.isEmpty();
    while (QWebSocket *client = m_webSockets->nextPendingConnection()) {
        client->setParent(this);
        client->setMaxAllowedIncomingFrameSize(MaxIncomingBytes);
        client->setMaxAllowedIncomingMessageSize(MaxIncomingBytes);
        client->setProperty("lastHeardMs", QDateTime::currentMSecsSinceEpoch());
        connect(client, &QWebSocket::disconnected, this, [this, client] { dropClient(client); });
        connect(client, &QWebSocket::pong, this,
                [client] { client->setProperty("lastHeardMs", QDateTime::currentMSecsSinceEpoch()); });
        // The page fetched the current reading already; the next publish follows within 100 ms.
        m_clients.append(client);
    }
    setClientsChanged(hadClients);
}

void RemoteServer::dropClient(QWebSocket *client)
{
    const bool hadClients = !m_clients.isEmpty();
    if (m_clients.removeOne(client)) {
        client->disconnect(this);
        client->deleteLater();
    }
    setClientsChanged(hadClients);
}

void RemoteServer::pingClients()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (QWebSocket *client : QList<QWebSocket *>(m_clients)) {
        if (now - client->property("lastHeardMs").toLongLong() > m_idleTimeoutMs) {
            qCInfo(lcRemote) << "dropping a silent client";
            client->abort();
            dropClient(client);
        } else {
            client->ping();
        }
    }
}

void RemoteServer::setClientsChanged(bool hadClients)
{
    emit clientCountChanged(int(m_clients.size()));
    if (hadClients != !m_clients.isEmpty())
        emit fastReadingsWantedChanged(!m_clients.isEmpty());
}
