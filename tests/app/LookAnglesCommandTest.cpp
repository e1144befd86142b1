// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/GeographicTools.h"

#include "app/LookAnglesCommand.h"
#include "common/GpsFake.h"

#include <QRegularExpression>
#include "settings/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Output
{
    int status = -1;
    QString out;
    QString err;
};

class LookAnglesCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = std::make_unique<QSettings>(dir.filePath(QStringLiteral("orbelon.conf")), QSettings::IniFormat);
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("orbelon.conf")));
    }

    Output run(const QString &satellite, const QString &at, const QByteArray &zone = "Etc/UTC")
    {
        Output o;
        QTextStream out(&o.out), err(&o.err);
        o.status = runLookAngles(satellite, at, out, err, *settings, zone, scanTables);
        return o;
    }

    // The figure after "label: ", as printed (one decimal).
    static double figure(const QString &text, const QString &label)
    {
        const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(": (-?\\d+\\.\\d)\u00B0"));
        const QRegularExpressionMatch m = re.match(text);
        EXPECT_TRUE(m.hasMatch()) << label.toStdString() << " in " << text.toStdString();
        return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
    }

    QTemporaryDir dir;
    // The scan tables whose satellites are known by name.
    QString scanTables = QStringLiteral(ORBELON_SCANTABLE_FIXTURES "/dvb-s");
    // The file as a user edits it, and the program's view of it.
    std::unique_ptr<QSettings> file;
    std::unique_ptr<Settings> settings;
};

TEST_F(LookAnglesCommand, PrintsTheAnglesGeographicLibsToolsGive)
{
    const struct
    {
        const char *satellite;
        const char *at;
        double latitude, longitude, position;
    } cases[] = {
        {"42E", "41.02,28.97", 41.02, 28.97, 42.0},
        {"Turksat 1C", "41.02,28.97", 41.02, 28.97, 42.0},
        {"30W", "51.5,-0.13", 51.5, -0.13, -30.0},
        {"Astra 19.2E", "-33.92,18.42", -33.92, 18.42, 19.2},
        {"Eutelsat5_5.0W", "33.9S,151.2E", -33.9, 151.2, -5.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.satellite);
        const Output o = run(QString::fromLatin1(c.satellite), QString::fromLatin1(c.at));
        const auto want = geotools::expected(c.latitude, c.longitude, {c.position});
        ASSERT_EQ(want.size(), 1u);
        // Below the horizon the figures come with the verdict and status 1.
        ASSERT_EQ(o.status, want[0].elevation < 0 ? 1 : 0) << o.err.toStdString();
        EXPECT_EQ(o.err.isEmpty(), want[0].elevation >= 0) << o.err.toStdString();
        EXPECT_LE(geotools::angleDifference(figure(o.out, QStringLiteral("Azimuth")), want[0].azimuth), 0.051);
        EXPECT_NEAR(figure(o.out, QStringLiteral("Elevation")), want[0].elevation, 0.051);
        EXPECT_NEAR(figure(o.out, QStringLiteral("LNB skew")), want[0].skew, 0.051);
        EXPECT_TRUE(o.out.contains(QStringLiteral("true north")));
        EXPECT_EQ(o.out.contains(QStringLiteral("below the horizon")), want[0].elevation < 0);
    }
}

TEST_F(LookAnglesCommand, PrintsTheMotorAngleAndItsGoToCommand)
{
    const struct
    {
        const char *satellite;
        const char *at;
        const char *angle;
        const char *command;
    } cases[] = {
        {"38.4E", "41,29", "Motor angle: 10.6\u00B0 east\n", "Go to angle: E0 31 6E E0 AA\n"},
        {"5W", "41,29", "Motor angle: 38.0\u00B0 west\n", "Go to angle: E0 31 6E D2 60\n"},
        // In the south the motor faces north: east is sent as D.
        {"156E", "-33.87,151.21", "Motor angle: 5.5\u00B0 east\n", "Go to angle: E0 31 6E D0 58\n"},
        {"19.2E", "52,19.2", "Motor angle: 0.0\u00B0\n", "Go to angle: E0 31 6E E0 00\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.satellite);
        const Output o = run(QString::fromLatin1(c.satellite), QString::fromLatin1(c.at));
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(QString::fromUtf8(c.angle))) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains(QString::fromLatin1(c.command))) << o.out.toStdString();
    }
    // Below the horizon no motor turns there.
    const Output below = run(QStringLiteral("42E"), QStringLiteral("-33.87,151.21"));
    EXPECT_FALSE(below.out.contains(QStringLiteral("Motor angle")));
}

TEST_F(LookAnglesCommand, AtGpsTakesTheReceiversPlaceOrSaysWhyNot)
{
    {
        GpsFake gps(QStringLiteral(ORBELON_GPS_FIXTURES "/fix-istanbul.nmea"));
        ASSERT_TRUE(gps.isReady()) << gps.output().toStdString();
        const Output o = run(QStringLiteral("42E"), QStringLiteral("GPS"));
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(QStringLiteral("Place: 41.02\u00B0N 28.98\u00B0E"))) << o.out.toStdString();
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("orbelon: place from GPS: 3D fix, 8 satellites")))
            << o.err.toStdString();
    }
    setenv("ORBELON_GPSD", qPrintable(QStringLiteral("127.0.0.1:%1").arg(GpsFake::freePort())), 1);
    const Output o = run(QStringLiteral("42E"), QStringLiteral("gps"));
    unsetenv("ORBELON_GPSD");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("orbelon: no place from GPS: gpsd does not answer at 127.0.0.1:")))
        << o.err.toStdString();
}

TEST_F(LookAnglesCommand, ASatelliteBelowTheHorizonIsSaidSoWithStatusOne)
{
    // Turksat's 42E seen from Sydney: the arc rises there, this satellite does not.
    const Output o = run(QStringLiteral("42E"), QStringLiteral("-33.87,151.21"));
    EXPECT_EQ(o.status, 1);
    EXPECT_LT(figure(o.out, QStringLiteral("Elevation")), 0.0);
    EXPECT_TRUE(o.out.contains(QStringLiteral("(below the horizon)")));
    EXPECT_EQ(o.err, QStringLiteral("orbelon: 42.0\u00B0E does not rise here: it stays below the horizon\n"));

    // Near the pole no part of the arc rises: said in the Pointing window's words, as a message.
    for (const char *satellite : {"42E", "Turksat 1C", "Astra 19.2E"}) {
        const Output polar = run(QString::fromLatin1(satellite), QStringLiteral("85,10"));
        EXPECT_EQ(polar.status, 1) << satellite;
        EXPECT_TRUE(polar.out.contains(QStringLiteral("(below the horizon)"))) << polar.out.toStdString();
        EXPECT_EQ(polar.err, QStringLiteral("orbelon: no geostationary satellite rises here\n")) << satellite;
    }
}

TEST_F(LookAnglesCommand, APositionAloneOrAKnownNameButNotAnUnknownNameWithAPosition)
{
    const struct
    {
        const char *satellite;
        const char *shown; // the "Satellite:" line
    } known[] = {
        {"13.0E", "Satellite: 13.0\u00B0E"},
        {"13e", "Satellite: 13.0\u00B0E"},
        {"Hotbird 1-5", "Satellite: Hotbird 1-5 at 13.0\u00B0E"},
        // A scan table's satellite, by the name the main window lists or by its file's.
        {"Astra 19.2E", "Satellite: Astra 19.2E at 19.2\u00B0E"},
        {"astra-19.2e", "Satellite: astra-19.2e at 19.2\u00B0E"},
        {"SES3_C 103.0W", "Satellite: SES3_C 103.0W at 103.0\u00B0W"},
    };
    for (const auto &c : known) {
        const Output o = run(QString::fromLatin1(c.satellite), QStringLiteral("41,29"));
        EXPECT_NE(o.status, 2) << c.satellite << ": " << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith(QString::fromUtf8(c.shown) + u'\n')) << o.out.toStdString();
    }

    const struct
    {
        const char *satellite;
        const char *hint; // ends the complaint
    } unknown[] = {
        {"Banana 13.0E", "; for the position alone, give 13.0E\n"},
        {"Hotbird 1-5 13.0E", "; for the position alone, give 13.0E\n"},
        // A known satellite's name with another position is no name either.
        {"Astra 28.2E", "; for the position alone, give 28.2E\n"},
        {"Thor-0.8W", "; for the position alone, give 0.8W\n"},
        {"Banana", "such as 'Astra 19.2E'\n"},
    };
    for (const auto &c : unknown) {
        const Output o = run(QString::fromLatin1(c.satellite), QStringLiteral("41,29"));
        EXPECT_EQ(o.status, 2) << c.satellite;
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("orbelon: unknown satellite '%1'").arg(QLatin1String(c.satellite))))
            << o.err.toStdString();
        EXPECT_TRUE(o.err.endsWith(QLatin1String(c.hint))) << o.err.toStdString();
    }
}

TEST_F(LookAnglesCommand, RefusesInputItCannotUse)
{
    for (const auto &[satellite, at] :
         {std::pair{"Turksat", "41,29"}, std::pair{"42", "41,29"}, std::pair{"190E", "41,29"}, std::pair{"42E", "41"},
          std::pair{"42E", "91,29"}, std::pair{"42E", "north,east"}}) {
        const Output o = run(QString::fromLatin1(satellite), QString::fromLatin1(at));
        EXPECT_EQ(o.status, 2) << satellite << " at " << at;
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("orbelon: "))) << o.err.toStdString();
    }
    EXPECT_TRUE(run(QStringLiteral("Turksat"), QStringLiteral("41,29")).err.contains(QStringLiteral("'Turksat'")));
    EXPECT_TRUE(run(QStringLiteral("42E"), QStringLiteral("41")).err.contains(QStringLiteral("LAT,LON")));
}

TEST_F(LookAnglesCommand, UsesTheStoredPlaceThenTheTimeZoneThenAsks)
{
    const Output none = run(QStringLiteral("42E"), QString(), "Etc/UTC");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("--at")));

    const Output guessed = run(QStringLiteral("42E"), QString(), "Europe/Istanbul");
    ASSERT_EQ(guessed.status, 0) << guessed.err.toStdString();
    EXPECT_TRUE(guessed.err.contains(QStringLiteral("approximate")));
    EXPECT_TRUE(guessed.err.contains(QStringLiteral("Europe/Istanbul")));
    const Output exact = run(QStringLiteral("42E"), QStringLiteral("41.0167,28.9667"));
    EXPECT_EQ(figure(guessed.out, QStringLiteral("Azimuth")), figure(exact.out, QStringLiteral("Azimuth")));

    file->setValue(QStringLiteral("location/latitude"), 51.5);
    file->setValue(QStringLiteral("location/longitude"), -0.13);
    const Output stored = run(QStringLiteral("42E"), QString(), "Europe/Istanbul");
    ASSERT_EQ(stored.status, 0);
    EXPECT_TRUE(stored.err.isEmpty());
    const Output london = run(QStringLiteral("42E"), QStringLiteral("51.5,-0.13"));
    EXPECT_EQ(stored.out, london.out);
}

} // namespace
