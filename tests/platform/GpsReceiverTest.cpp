// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GpsFake.h"
#include "common/HostileGpsd.h"
#include "platform/GpsReceiver.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <optional>
#include <thread>

// The place from gpsd, against a private gpsd that gpsfake feeds from a log,
// and against a gpsd that misbehaves.

namespace {

const QString fixtures = QStringLiteral(ORBELON_GPS_FIXTURES);

// read(), given a minute to return: a reader stuck in a loop cannot be ended,
// so the binary ends with it rather than hang.
GpsReceiver::Result readWithin(int timeoutMs, const std::atomic<bool> *cancel = nullptr)
{
    auto pending = std::async(std::launch::async, [=] { return GpsReceiver::read(timeoutMs, cancel); });
    if (pending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "GpsReceiver::read(%d) has not returned after 60 s\n", timeoutMs);
        std::fflush(stderr);
        std::_Exit(1);
    }
    return pending.get();
}

QByteArray devices(int count, int pathLength)
{
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        list += (i ? "," : "") + QByteArray("{\"class\":\"DEVICE\",\"path\":\"/dev/") + QByteArray(pathLength, 'x')
                + QByteArray::number(i)
                + "\",\"driver\":\"NMEA0183\",\"activated\":\"2024-01-01T00:00:00.000Z\",\"flags\":1,\"native\":0,"
                  "\"bps\":4800,\"parity\":\"N\",\"stopbits\":1,\"cycle\":1.00}";
    }
    return "{\"class\":\"DEVICES\",\"devices\":[" + list + "]}\r\n";
}

QByteArray sky(int used)
{
    QByteArray satellites;
    for (int i = 1; i <= used; ++i)
        satellites += (i > 1 ? "," : "") + QByteArray("{\"PRN\":") + QByteArray::number(i) + ",\"used\":true}";
    return "{\"class\":\"SKY\",\"device\":\"/dev/ttyS0\",\"satellites\":[" + satellites + "]}\r\n";
}

QByteArray tpv(const QByteArray &fields)
{
    return "{\"class\":\"TPV\",\"device\":\"/dev/ttyS0\"," + fields + "}\r\n";
}

TEST(GpsReceiver, TakesThePlaceAndTheFixQualityFromGpsd)
{
    GpsFake gps(fixtures + QStringLiteral("/fix-istanbul.nmea"));
    ASSERT_TRUE(gps.isReady()) << gps.output().toStdString();
    const GpsReceiver::Result result = GpsReceiver::read(15000);
    ASSERT_TRUE(result.fix) << result.error.toStdString();
    // 4101.2340 N, 02858.5360 E in the log.
    EXPECT_NEAR(result.fix->latitude, 41.0 + 1.234 / 60, 1e-6);
    EXPECT_NEAR(result.fix->longitude, 28.0 + 58.536 / 60, 1e-6);
    EXPECT_TRUE(result.fix->threeD);
    EXPECT_EQ(result.fix->satellitesUsed, 8);
    EXPECT_TRUE(GpsReceiver::describe(*result.fix).startsWith(QStringLiteral("3D fix, 8 satellites")))
        << GpsReceiver::describe(*result.fix).toStdString();
}

TEST(GpsReceiver, AReceiverWithoutAFixIsSaidSo)
{
    GpsFake gps(fixtures + QStringLiteral("/no-fix.nmea"));
    ASSERT_TRUE(gps.isReady()) << gps.output().toStdString();
    const GpsReceiver::Result result = GpsReceiver::read(2000);
    EXPECT_FALSE(result.fix);
    EXPECT_TRUE(result.error.contains(QStringLiteral("has no fix yet (waited 2 s;"))) << result.error.toStdString();
}

TEST(GpsReceiver, NoGpsdIsSaidSoAndACancelEndsTheWait)
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(GpsFake::freePort());
    setenv("ORBELON_GPSD", qPrintable(address), 1);
    const GpsReceiver::Result result = GpsReceiver::read(2000);
    EXPECT_FALSE(result.fix);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("gpsd does not answer at ") + address))
        << result.error.toStdString();

    GpsFake gps(fixtures + QStringLiteral("/no-fix.nmea"));
    ASSERT_TRUE(gps.isReady());
    std::atomic<bool> cancel = false;
    std::thread later([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const GpsReceiver::Result cancelled = GpsReceiver::read(60'000, &cancel);
    later.join();
    EXPECT_EQ(cancelled.error, QStringLiteral("asking gpsd was cancelled"));
}

// What a broken or hostile peer gets: a plain answer within the time limit,
// never a signal, a loop or a fix that is none.
TEST(GpsReceiver, APeerThatMisbehavesGetsAPlainAnswerInTime)
{
    const QByteArray greeting = HostileGpsd::greeting();
    const struct
    {
        const char *what;
        QByteArray script;
        HostileGpsd::Then then;
        int timeoutMs;
        const char *error; // after "gpsd at ADDRESS " (or "ADDRESS ")
    } cases[] = {
        {"closes after its greeting", greeting, HostileGpsd::Then::Close, 10'000, "closed the connection"},
        {"lists six devices", greeting + devices(6, 5), HostileGpsd::Then::Stay, 1500,
         "has no fix yet (waited 1.5 s; 0 satellites in view)"},
        {"names a device of 5000 characters", greeting + devices(1, 5000), HostileGpsd::Then::Stay, 1500,
         "has no fix yet (waited 1.5 s; 0 satellites in view)"},
        {"sends the device list without end", greeting + devices(5, 1000), HostileGpsd::Then::Repeat, 1500,
         "has no fix yet (waited 1.5 s; 0 satellites in view)"},
        {"sends a line that never ends", greeting + QByteArray(1 << 20, 'x'), HostileGpsd::Then::Stay, 10'000,
         "sent a line of more than 65536 bytes, which gpsd never does"},
        {"reports mode 99 with a place", greeting + sky(8) + tpv(R"("mode":99,"lat":41.0,"lon":29.0)"),
         HostileGpsd::Then::Stay, 1500, "has no fix yet (waited 1.5 s; 8 satellites in view)"},
        {"reports mode 2 without a place", greeting + tpv(R"("mode":2)"), HostileGpsd::Then::Stay, 1500,
         "has no fix yet (waited 1.5 s; 0 satellites in view)"},
        {"says nothing", QByteArray(), HostileGpsd::Then::Stay, 1500, "sent nothing (waited 1.5 s)"},
        {"greets as another server", "SSH-2.0-OpenSSH_9.2p1\r\n", HostileGpsd::Then::Stay, 10'000,
         "is not gpsd: it did not greet as gpsd does"},
    };
    for (const auto &c : cases) {
        HostileGpsd gpsd(c.script, c.then);
        ASSERT_TRUE(gpsd.isListening());
        const GpsReceiver::Result result = readWithin(c.timeoutMs);
        EXPECT_FALSE(result.fix) << c.what;
        const QString prefix = QString::fromLatin1(c.error).startsWith(QLatin1String("is not"))
                                   ? gpsd.address() + u' '
                                   : QStringLiteral("gpsd at ") + gpsd.address() + u' ';
        EXPECT_EQ(result.error.toStdString(), (prefix + QLatin1String(c.error)).toStdString()) << c.what;
        EXPECT_EQ(gpsd.connections(), 1) << c.what;
    }
}

// The fix's kind is gpsd's mode; its error estimate is shown only when it can be true.
TEST(GpsReceiver, OnlyModesTwoAndThreeAreFixesAndAnAbsurdErrorIsLeftOut)
{
    const struct
    {
        QByteArray fields;
        bool fix;
        bool threeD;
        std::optional<double> errorMetres;
        const char *described;
    } cases[] = {
        {R"("mode":3,"lat":41.5,"lon":-29.25,"eph":4.4)", true, true, 4.4, "3D fix, 4 satellites, about ±4 m"},
        {R"("mode":2,"lat":41.5,"lon":-29.25,"epx":3.0,"epy":7.6)", true, false, 7.6,
         "2D fix, 4 satellites, about ±8 m"},
        {R"("mode":3,"lat":41.5,"lon":-29.25,"eph":1e300)", true, true, std::nullopt, "3D fix, 4 satellites"},
        {R"("mode":3,"lat":41.5,"lon":-29.25,"eph":-5,"epx":1e300,"epy":2)", true, true, std::nullopt,
         "3D fix, 4 satellites"},
        {R"("mode":3,"lat":41.5,"lon":-29.25,"eph":0)", true, true, std::nullopt, "3D fix, 4 satellites"},
        {R"("mode":99,"lat":41.5,"lon":-29.25,"eph":4.4)", false, false, std::nullopt, ""},
        {R"("mode":1,"lat":41.5,"lon":-29.25)", false, false, std::nullopt, ""},
        {R"("mode":"3","lat":41.5,"lon":-29.25)", false, false, std::nullopt, ""},
        {R"("mode":3,"lat":"41.5","lon":-29.25)", false, false, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        HostileGpsd gpsd(HostileGpsd::greeting() + sky(4) + tpv(c.fields), HostileGpsd::Then::Stay);
        const GpsReceiver::Result result = readWithin(1500);
        ASSERT_EQ(bool(result.fix), c.fix) << c.fields.constData() << ": " << result.error.toStdString();
        // The fake reads on its own thread, maybe after the reader has gone.
        (void)QTest::qWaitFor([&] { return gpsd.received().size() >= 35; }, 30'000);
        EXPECT_TRUE(gpsd.received().startsWith(R"(?WATCH={"enable":true,"json":true};)"))
            << gpsd.received().constData();
        if (!c.fix) {
            EXPECT_TRUE(result.error.contains(QStringLiteral("has no fix yet (waited 1.5 s; 4 satellites in view)")))
                << c.fields.constData() << ": " << result.error.toStdString();
            continue;
        }
        EXPECT_DOUBLE_EQ(result.fix->latitude, 41.5);
        EXPECT_DOUBLE_EQ(result.fix->longitude, -29.25);
        EXPECT_EQ(result.fix->threeD, c.threeD) << c.fields.constData();
        EXPECT_EQ(result.fix->errorMetres, c.errorMetres) << c.fields.constData();
        EXPECT_EQ(GpsReceiver::describe(*result.fix).toStdString(), c.described) << c.fields.constData();
    }
}

TEST(GpsReceiver, TheDescriptionGivesOnlyAnErrorThatCanBeTrue)
{
    const struct
    {
        double errorMetres;
        const char *described;
    } cases[] = {
        {4.4, "3D fix, about ±4 m"},
        {19'999'999.0, "3D fix, about ±19999999 m"},
        {20'000'001.0, "3D fix"},
        {1e300, "3D fix"},
        {-1e300, "3D fix"},
        {-3, "3D fix"},
        {std::numeric_limits<double>::infinity(), "3D fix"},
        {std::numeric_limits<double>::quiet_NaN(), "3D fix"},
    };
    for (const auto &c : cases) {
        GpsReceiver::Fix fix;
        fix.threeD = true;
        fix.errorMetres = c.errorMetres;
        EXPECT_EQ(GpsReceiver::describe(fix).toStdString(), c.described) << c.errorMetres;
    }
}

TEST(GpsReceiver, ACancelEndsTheWaitOnAPeerThatNeverStopsTalking)
{
    std::atomic<bool> cancel = false;
    HostileGpsd gpsd(HostileGpsd::greeting() + devices(5, 100), HostileGpsd::Then::Repeat,
                     [&cancel](const QByteArray &received) {
                         if (received.contains("?WATCH"))
                             cancel = true;
                     });
    const GpsReceiver::Result result = readWithin(600'000, &cancel);
    EXPECT_FALSE(result.fix);
    EXPECT_EQ(result.error.toStdString(), "asking gpsd was cancelled");
}

TEST(GpsReceiver, TheServerComesFromTheEnvironmentOrTheDefault)
{
    const struct
    {
        const char *value;
        const char *host;
        const char *port;
        bool ok;
    } cases[] = {
        {"", "localhost", "2947", true},          {"gps.example:3000", "gps.example", "3000", true},
        {"[::1]:2948", "::1", "2948", true},      {"gpsbox", "gpsbox", "2947", true},
        {"gpsbox:0", "localhost", "2947", false}, {"gpsbox:http", "localhost", "2947", false},
        {":2947", "localhost", "2947", false},
    };
    for (const auto &c : cases) {
        setenv("ORBELON_GPSD", c.value, 1);
        QString error;
        const auto [host, port] = GpsReceiver::server(&error);
        EXPECT_EQ(host, QLatin1String(c.host)) << c.value;
        EXPECT_EQ(port, QLatin1String(c.port)) << c.value;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.value;
    }
    unsetenv("ORBELON_GPSD");
}

} // namespace
