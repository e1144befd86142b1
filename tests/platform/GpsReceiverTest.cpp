// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GpsFake.h"
#include "platform/GpsReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The place from gpsd, against a private gpsd that gpsfake feeds from a log.

namespace {

const QString fixtures = QStringLiteral(ORBELON_GPS_FIXTURES);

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
