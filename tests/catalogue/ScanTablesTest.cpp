#include "catalogue/ScanTables.h"

#include "catalogue/Transponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(ORBELON_SCANTABLE_FIXTURES "/dvb-s");

TEST(ScanTables, LoadsAFolderEastToWestWithEntriesAndProblems)
{
    const ScanTables::Load load = ScanTables::load(kFixtures);

    QStringList names;
    QList<double> positions;
    for (const ScanTableSatellite &s : load.satellites) {
        names << s.name;
        positions << s.position;
    }
    EXPECT_EQ(names, (QStringList{"Intelsat 18 180.0E", "Turksat 42.0E", "Astra 19.2E", "EutelsatW2 16E", "Thor 1.0W",
                                  "Eutelsat5_5.0W", "SES3_C 103.0W", "NSS 9 177.0W"}));
    EXPECT_EQ(positions, (QList<double>{180.0, 42.0, 19.2, 16.0, -1.0, -5.0, -103.0, -177.0}));
    ASSERT_EQ(load.satellites.size(), 8);
    EXPECT_EQ(load.satellites[1].fileName, QStringLiteral("Turksat-42.0E"));

    // Whole MHz, kS/s, the code rate's digits; kHz when not a whole MHz; ",S2"
    // for DVB-S2; a repeated transponder once; other systems and a frequency
    // below 1 GHz left out.
    EXPECT_EQ(load.satellites[0].entries(), QStringList{"3880,H,27690,12"});
    EXPECT_EQ(load.satellites[1].entries(),
              (QStringList{"10968,V,4557,34", "11054,H,30000,,S2", "10714250,H,27500,56"}));
    EXPECT_EQ(load.satellites[2].entries(), QStringList{"12187500,L,2601,910,S2"});
    EXPECT_EQ(load.satellites[3].entries(), QStringList{"11012,V,30000,"});
    EXPECT_EQ(load.satellites[5].entries(), QStringList{"11591,R,20000,"});
    EXPECT_EQ(load.satellites[6].entries(), QStringList{"3760,H,30000,34"});
    EXPECT_EQ(load.satellites[7].entries(), QStringList{"4155,V,512,78"});

    ASSERT_EQ(load.problems.size(), 2) << load.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(load.problems.contains(
        QStringLiteral("Broken-13.0E:7: POLARIZATION 'DIAGONAL' is not HORIZONTAL, VERTICAL, LEFT or RIGHT")));
    EXPECT_TRUE(load.problems.contains(QStringLiteral("NoPosition: no orbital position at the end of the file name")));
    // A transponder left out is no refused file: the rest of the file is used.
    EXPECT_EQ(load.skipped,
              QStringList{QStringLiteral("SES3_C-103.0W:8: FREQUENCY 4090 kHz is below 1 GHz; transponder left out")});
}

TEST(ScanTables, EntriesReadBackThroughTheCatalogueEntryParser)
{
    const ScanTables::Load load = ScanTables::load(kFixtures);
    ASSERT_FALSE(load.satellites.isEmpty());
    const ScanTableSatellite &turksat = load.satellites[1];
    const Transponder a = parseTransponder(turksat.entries()[0].toStdString());
    EXPECT_EQ(a.frequency, 10968000u);
    EXPECT_EQ(a.polarity, 1);
    EXPECT_EQ(a.symbolRate, 4557u);
    const Transponder b = parseTransponder(turksat.entries()[2].toStdString());
    EXPECT_EQ(b.frequency, 10714250u);
    EXPECT_EQ(b.polarity, 0);
    EXPECT_EQ(b.symbolRate, 27500u);
}

TEST(ScanTables, MissingOrEmptyFolderGivesNothing)
{
    const ScanTables::Load missing = ScanTables::load(QStringLiteral("/nonexistent/dvb-s"));
    EXPECT_TRUE(missing.satellites.isEmpty());
    EXPECT_TRUE(missing.problems.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScanTables::Load empty = ScanTables::load(dir.path());
    EXPECT_TRUE(empty.satellites.isEmpty());
    EXPECT_TRUE(empty.problems.isEmpty());
}

TEST(ScanTables, UnreadableAndOversizedFilesAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile big(dir.filePath(QStringLiteral("Big-1.0E")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(5 * 1024 * 1024));
    big.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder-2.0E")));
    QStringList problems;
    EXPECT_FALSE(ScanTables::loadFile(big.fileName(), problems).has_value());
    EXPECT_FALSE(ScanTables::loadFile(dir.filePath(QStringLiteral("Gone-3.0E")), problems).has_value());
    // A device has no size to check: reading stops at the limit.
    const QString zero = dir.filePath(QStringLiteral("Zero-4.0E"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    EXPECT_FALSE(ScanTables::loadFile(zero, problems).has_value());
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Big-1.0E: too large")));
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("Gone-3.0E: cannot be read")));
    EXPECT_TRUE(problems[2].startsWith(QStringLiteral("Zero-4.0E: too large")));
    // A folder inside is not a file; the big one is refused.
    QFile::remove(zero);
    const ScanTables::Load load = ScanTables::load(dir.path());
    EXPECT_TRUE(load.satellites.isEmpty());
    EXPECT_EQ(load.problems.size(), 1);
}

// Debian's own tables: every file loads or is reported, in order, and every
// entry reads back as the channel it came from.
TEST(ScanTables, DebianScanTablesRoundTrip)
{
    const QDir dir(ScanTables::defaultFolder());
    if (!dir.exists())
        GTEST_SKIP() << "dtv-scan-tables is not installed";
    const ScanTables::Load load = ScanTables::load();
    const qsizetype files = dir.entryList(QDir::Files).size();
    ASSERT_GT(files, 0);
    qsizetype refused = 0;
    for (const QString &p : load.problems)
        refused += p.contains(QLatin1String("left out")) ? 0 : 1;
    EXPECT_EQ(load.satellites.size() + refused, files);
    // The Debian 12 tables hold no malformed file.
    EXPECT_EQ(refused, 0) << load.problems.join(QLatin1Char('\n')).toStdString();

    for (qsizetype i = 1; i < load.satellites.size(); ++i)
        EXPECT_GE(load.satellites[i - 1].position, load.satellites[i].position);

    for (const ScanTableSatellite &s : load.satellites) {
        QFile file(dir.filePath(s.fileName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const ScanTableParser::Result parsed =
            ScanTableParser::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        ASSERT_TRUE(parsed.ok());
        QStringList expected;
        for (const ScanTableChannel &c : parsed.channels) {
            const auto text = ScanTables::entry(c);
            if (!text)
                continue;
            const Transponder t = parseTransponder(text->toStdString());
            EXPECT_EQ(t.frequency, c.frequencyKhz) << text->toStdString();
            EXPECT_EQ(t.polarity, c.polarization == 'V' ? 1 : 0);
            EXPECT_EQ(t.symbolRate, (c.symbolRate + 500) / 1000) << text->toStdString();
            EXPECT_EQ(text->endsWith(QLatin1String(",S2")), c.deliverySystem == ScanTableChannel::DeliverySystem::DvbS2);
            if (!expected.contains(*text))
                expected << *text;
        }
        EXPECT_EQ(s.entries(), expected) << s.fileName.toStdString();
    }
}

} // namespace
