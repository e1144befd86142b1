// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/Location.h"

#include "settings/Settings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kFixtures = QStringLiteral(ORBELON_GEO_FIXTURES "/zoneinfo");

struct IsoCase
{
    const char *text;
    bool valid;
    double latitude;
    double longitude;
};

void PrintTo(const IsoCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class ParseIso6709 : public testing::TestWithParam<IsoCase>
{ };

TEST_P(ParseIso6709, ReadsDegreesMinutesAndSeconds)
{
    const IsoCase &c = GetParam();
    const auto got = Location::parseIso6709(QString::fromLatin1(c.text));
    ASSERT_EQ(got.has_value(), c.valid);
    if (!got)
        return;
    EXPECT_NEAR(got->first, c.latitude, 1e-9);
    EXPECT_NEAR(got->second, c.longitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIso6709,
    testing::Values(IsoCase{"+4101+02858", true, 41 + 1 / 60.0, 28 + 58 / 60.0},
                    IsoCase{"+404251-0740023", true, 40 + 42 / 60.0 + 51 / 3600.0, -(74 + 0 / 60.0 + 23 / 3600.0)},
                    IsoCase{"-3352+15113", true, -(33 + 52 / 60.0), 151 + 13 / 60.0},
                    IsoCase{"-0010-07830", true, -(0 + 10 / 60.0), -(78 + 30 / 60.0)},
                    IsoCase{"+4101+0285", false, 0, 0}, IsoCase{"+4161+02858", false, 0, 0},
                    IsoCase{"+9101+02858", false, 0, 0}, IsoCase{"+4101+18101", false, 0, 0},
                    IsoCase{"4101+02858", false, 0, 0}, IsoCase{"+4101x02858", false, 0, 0}, IsoCase{"", false, 0, 0},
                    IsoCase{"+4101+02858+", false, 0, 0}, IsoCase{"+41a1+02858", false, 0, 0}));

TEST(LocationFromTimeZone, IstanbulFromTheRealTzdata)
{
    const auto place = Location::fromTimeZone("Europe/Istanbul");
    ASSERT_TRUE(place.has_value()) << "tzdata is not installed";
    EXPECT_NEAR(place->latitude(), 41.02, 0.005);
    EXPECT_NEAR(place->longitude(), 28.97, 0.005);
    EXPECT_TRUE(place->isApproximate());
    EXPECT_EQ(place->source(), Location::Source::TimeZone);
    EXPECT_EQ(place->zoneId(), QStringLiteral("Europe/Istanbul"));
}

TEST(LocationFromTimeZone, FollowsLinksAndFallsBackToZoneTab)
{
    for (const char *zone : {"Europe/Istanbul", "Turkey", "Asia/Istanbul"}) {
        const auto place = Location::fromTimeZone(zone, kFixtures);
        ASSERT_TRUE(place.has_value()) << zone;
        EXPECT_NEAR(place->latitude(), 41 + 1 / 60.0, 1e-9);
        EXPECT_EQ(place->zoneId(), QString::fromLatin1(zone));
    }
    const auto ljubljana = Location::fromTimeZone("Europe/Ljubljana", kFixtures);
    ASSERT_TRUE(ljubljana.has_value());
    EXPECT_NEAR(ljubljana->longitude(), 14 + 31 / 60.0, 1e-9);
    const auto newYork = Location::fromTimeZone("America/New_York", kFixtures);
    ASSERT_TRUE(newYork.has_value());
    EXPECT_LT(newYork->longitude(), -74.0);
}

TEST(LocationFromTimeZone, NothingForUtcUnknownBrokenOrLoopingZones)
{
    for (const char *zone : {"", "UTC", "Etc/UTC", "Mars/Olympus", "Broken/Latitude", "Broken/Short", "Broken/Text",
                             "Loop/A", "Europe/Istanbul\n../../etc/passwd"}) {
        EXPECT_FALSE(Location::fromTimeZone(zone, kFixtures).has_value()) << zone;
    }
    EXPECT_FALSE(Location::fromTimeZone("Europe/Istanbul", QStringLiteral("/nonexistent")).has_value());
    EXPECT_FALSE(Location::fromTimeZone("Etc/UTC").has_value());
}

class LocationSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = std::make_unique<QSettings>(dir.filePath(QStringLiteral("orbelon.conf")), QSettings::IniFormat);
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("orbelon.conf")));
    }

    QTemporaryDir dir;
    // The file as a user edits it, and the program's view of it.
    std::unique_ptr<QSettings> file;
    std::unique_ptr<Settings> settings;
};

TEST_F(LocationSettings, StoredPlaceComesFirst)
{
    Location::store(*settings, -33.87, 151.21);
    settings->sync();
    const QSettings reread(dir.filePath(QStringLiteral("orbelon.conf")), QSettings::IniFormat);
    EXPECT_DOUBLE_EQ(reread.value(QStringLiteral("location/latitude")).toDouble(), -33.87);
    const Location place = Location::current(Settings(dir.filePath(QStringLiteral("orbelon.conf"))),
                                             "Europe/Istanbul", kFixtures);
    EXPECT_EQ(place.source(), Location::Source::Settings);
    EXPECT_FALSE(place.isApproximate());
    EXPECT_DOUBLE_EQ(place.latitude(), -33.87);
    EXPECT_DOUBLE_EQ(place.longitude(), 151.21);
}

TEST_F(LocationSettings, TimeZoneWhenNothingIsStoredNoneWhenNothingIsKnown)
{
    const Location guessed = Location::current(*settings, "Turkey", kFixtures);
    EXPECT_TRUE(guessed.isValid());
    EXPECT_TRUE(guessed.isApproximate());
    EXPECT_NEAR(guessed.longitude(), 28 + 58 / 60.0, 1e-9);

    const Location none = Location::current(*settings, "Etc/UTC", kFixtures);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.source(), Location::Source::None);
}

TEST_F(LocationSettings, UnreadableOrOutOfRangeStoredValuesAreIgnored)
{
    const struct
    {
        QVariant latitude, longitude;
    } cases[] = {
        {QStringLiteral("north"), 28.97}, {41.0, QVariant()},           {91.0, 28.0}, {41.0, -180.5},
        {QStringLiteral("nan"), 1.0},     {QStringLiteral("inf"), 1.0},
    };
    for (const auto &c : cases) {
        file->clear();
        file->setValue(QStringLiteral("location/latitude"), c.latitude);
        if (c.longitude.isValid())
            file->setValue(QStringLiteral("location/longitude"), c.longitude);
        EXPECT_FALSE(Location::stored(*settings).has_value()) << c.latitude.toString().toStdString();
        const Location place = Location::current(*settings, "Europe/Istanbul", kFixtures);
        EXPECT_TRUE(place.isApproximate());
    }
}

struct LatLonCase
{
    const char16_t *text;
    bool valid;
    double latitude;
    double longitude;
};

void PrintTo(const LatLonCase &c, std::ostream *os)
{
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class ParseLatLon : public testing::TestWithParam<LatLonCase>
{ };

TEST_P(ParseLatLon, ReadsSignedOrLetteredDegrees)
{
    const LatLonCase &c = GetParam();
    const auto got = Location::parseLatLon(QString::fromUtf16(c.text));
    ASSERT_EQ(got.has_value(), c.valid);
    if (!got)
        return;
    EXPECT_DOUBLE_EQ(got->first, c.latitude);
    EXPECT_DOUBLE_EQ(got->second, c.longitude);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLatLon,
    testing::Values(LatLonCase{u"41.02,28.97", true, 41.02, 28.97}, LatLonCase{u"-33.9, 151.2", true, -33.9, 151.2},
                    LatLonCase{u"33.9S,151.2E", true, -33.9, 151.2}, LatLonCase{u"51.5 N, 0.13 W", true, 51.5, -0.13},
                    LatLonCase{u"41.02\u00B0N,28.97\u00B0E", true, 41.02, 28.97}, LatLonCase{u"0,0", true, 0, 0},
                    LatLonCase{u"90,-180", true, 90, -180}, LatLonCase{u"90.1,0", false, 0, 0},
                    LatLonCase{u"0,180.5", false, 0, 0}, LatLonCase{u"41.02", false, 0, 0},
                    LatLonCase{u"41,28,3", false, 0, 0}, LatLonCase{u"-41S,28", false, 0, 0},
                    LatLonCase{u"41E,28N", false, 0, 0}, LatLonCase{u"nan,1", false, 0, 0},
                    LatLonCase{u"inf,1", false, 0, 0}, LatLonCase{u",", false, 0, 0}, LatLonCase{u"", false, 0, 0},
                    LatLonCase{u"4l.0,28", false, 0, 0}, LatLonCase{u"1e1,2", false, 0, 0}));

} // namespace
