// SPDX-License-Identifier: GPL-3.0-or-later
// The readout as the program holds it, with its module loaded for real.
#include "RemoteTestSupport.h"

#include "remote/RemoteReadout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

// Runs the readout with a real server on the loopback address and asks it over HTTP, as a phone
// would. The fixture turns the settings to a scratch place before each test, and settings() opens
// the store that holds the token, so what is stored can be compared with what is served. Each test
// starts on port 0, which lets the system pick a free port, so the port has to be asked for after
// the start. Spies are made before the calls whose signals they count.
class RemoteReadoutTest : public ::testing::Test
{
protected:
    void SetUp() override { useScratchSettings(); }
    static QSettings settings() { return QSettings(QStringLiteral("Orbelon"), QStringLiteral("orbelon")); }
};

TEST_F(RemoteReadoutTest, AServerStartedLaterBeginsWithTheLastReading)
{
    RemoteReadout readout;
    // Both readings come before any server exists. The 64 expected below, rather than 40, shows
    // that the newest one is held and handed over at the start.
    readout.publish(sampleReading(40), sampleNetwork(), PeakHold{});
    readout.publish(sampleReading(64), sampleNetwork(), PeakHold{});
    QSignalSpy running(&readout, &RemoteReadout::runningChanged);
    ASSERT_TRUE(readout.start(0, QStringLiteral("127.0.0.1"))) << readout.errorString().toStdString();
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(running.first().first().toBool());
    EXPECT_TRUE(readout.isRunning());
    EXPECT_NE(readout.port(), 0);

    const HttpReply reply =
        rawExchange(QHostAddress::LocalHost, readout.port(), getRequest("/api/reading?token=" + readout.token()));
    ASSERT_EQ(reply.status, 200);
    const QJsonObject json = QJsonDocument::fromJson(reply.body).object();
    EXPECT_EQ(json.value("strength").toInt(), 64);
    EXPECT_EQ(json.value("network").toObject().value("name").toString(), QStringLiteral("Orbelon test network"));

    readout.stop();
    EXPECT_FALSE(readout.isRunning());
    // The spy counts from its creation: one signal for the start and one for the stop.
    ASSERT_EQ(running.size(), 2);
    EXPECT_FALSE(running.last().first().toBool());
}

TEST_F(RemoteReadoutTest, ANewTokenWhileOffIsTheOneServedLater)
{
    RemoteReadout readout;
    QSignalSpy changed(&readout, &RemoteReadout::tokenChanged);
    readout.regenerateToken();
    EXPECT_EQ(changed.size(), 1);
    // Read through a settings object of its own, so this sees what was stored and not what the
    // readout remembers.
    const QByteArray stored = settings().value("remote/token").toByteArray();
    EXPECT_EQ(stored.size(), 32);

    ASSERT_TRUE(readout.start(0, QStringLiteral("127.0.0.1"))) << readout.errorString().toStdString();
    EXPECT_EQ(readout.token(), stored);
    EXPECT_EQ(rawExchange(QHostAddress::LocalHost, readout.port(), getRequest("/?token=" + stored)).status, 200);

    // Served now: a new token goes through the server, and the old link is refused.
    readout.regenerateToken();
    // One signal for the token made while off and one for this; the start in between adds none.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_NE(readout.token(), stored);
    EXPECT_EQ(settings().value("remote/token").toByteArray(), readout.token());
    EXPECT_EQ(rawExchange(QHostAddress::LocalHost, readout.port(), getRequest("/?token=" + stored)).status, 403);
}

TEST_F(RemoteReadoutTest, ABadAddressServesNowhereRatherThanEverywhere)
{
    RemoteReadout readout;
    ASSERT_TRUE(readout.start(0, QStringLiteral("127.0.0.1"))) << readout.errorString().toStdString();
    QSignalSpy errors(&readout, &RemoteReadout::errorOccurred);
    // The readout is already serving here. A start that fails leaves it stopped; it does not go on
    // at the former address.
    EXPECT_FALSE(readout.start(0, QStringLiteral("not an address")));
    EXPECT_FALSE(readout.isRunning());
    EXPECT_TRUE(readout.errorString().contains(QLatin1String("not an address"))) << readout.errorString().toStdString();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().first().toString(), readout.errorString());

    // The next good start clears the error.
    ASSERT_TRUE(readout.start(0, QStringLiteral("127.0.0.1"))) << readout.errorString().toStdString();
    EXPECT_TRUE(readout.errorString().isEmpty());
}

} // namespace
