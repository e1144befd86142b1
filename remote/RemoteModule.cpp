// The web readout's module: the server behind the RemoteBackend interface.
#include "remote/RemoteBackend.h"
#include "remote/RemoteReadout.h"
#include "remote/RemoteServer.h"

#include <QHostAddress>

static_assert(RemoteReadout::DefaultPort == RemoteServer::DefaultPort);

namespace {

class ServerBackend final : public RemoteBackend
{
public:
    explicit ServerBackend(Listener *listener)
        : listener_(listener)
    {
        QObject::connect(&server_, &RemoteServer::runningChanged, [listener](bool on) { listener->runningChanged(on); });
        QObject::connect(&server_, &RemoteServer::errorOccurred,
                         [listener](const QString &message) { listener->errorOccurred(message); });
        QObject::connect(&server_, &RemoteServer::fastReadingsWantedChanged,
                         [listener](bool wanted) { listener->fastReadingsWantedChanged(wanted); });
        QObject::connect(&server_, &RemoteServer::clientCountChanged,
                         [listener](int count) { listener->clientCountChanged(count); });
        QObject::connect(&server_, &RemoteServer::tokenChanged, [listener] { listener->tokenChanged(); });
    }

    bool start(quint16 port, const QString &address) override
    {
        badAddress_.clear();
        if (address.isEmpty())
            return server_.start(port);
        const QHostAddress host(address);
        if (host.isNull()) {
            // A null address would mean every address: refuse it instead.
            server_.stop();
            badAddress_ = QStringLiteral("\"%1\" is not a network address").arg(address);
            listener_->errorOccurred(badAddress_);
            return false;
        }
        return server_.start(port, host);
    }
    void stop() override { server_.stop(); }
    bool isRunning() const override { return server_.isRunning(); }
    quint16 port() const override { return server_.port(); }
    QString errorString() const override { return badAddress_.isEmpty() ? server_.errorString() : badAddress_; }
    QByteArray token() override { return server_.token(); }
    void regenerateToken() override { server_.regenerateToken(); }
    QStringList urls() override { return server_.urls(); }
    void publish(const Reading &reading, const NetworkIdentity &network, const PeakHold &peak) override
    {
        server_.publish(reading, network, peak);
    }
    bool wantsFastReadings() const override { return server_.wantsFastReadings(); }
    int clientCount() const override { return server_.clientCount(); }

private:
    Listener *listener_;
    QString badAddress_;
    RemoteServer server_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) RemoteBackend *orbelonMakeRemoteBackend(
    RemoteBackend::Listener *listener)
{
    return new ServerBackend(listener);
}
