// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ScanTables.h"

#include "catalogue/Transponder.h"

#include "catalogue/ScanTableLoader.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

const QString kFixtures = QStringLiteral(ORBELON_SCANTABLE_FIXTURES "/dvb-s");

// The debug lines of the scan tables' logging category while it lives.
class ScanTablesDebugLog
{
public:
    ScanTablesDebugLog()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("orbelon.scantables.debug=true"));
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtDebugMsg && qstrcmp(context.category, "orbelon.scantables") == 0)
                lines() << text;
        });
    }
    ~ScanTablesDebugLog()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// A folder holding one good table and every kind of entry that is no table
// file: a folder, a link loop, a link to nothing, a pipe, a hidden file and a
// table whose name is not UTF-8.
struct FolderWithOddEntries
{
    FolderWithOddEntries()
    {
        const QDir folder(dir.path());
        EXPECT_TRUE(QFile::copy(kFixtures + QStringLiteral("/Turksat-42.0E"), folder.filePath("Good-42.0E")));
        EXPECT_TRUE(folder.mkdir(QStringLiteral("Folder-2.0E")));
        EXPECT_TRUE(QFile::link(folder.filePath("Loop-3.0E"), folder.filePath("Loop-3.0E")));
        EXPECT_TRUE(QFile::link(folder.filePath("Nowhere"), folder.filePath("Gone-4.0E")));
        EXPECT_EQ(::mkfifo(QFile::encodeName(folder.filePath("Pipe-5.0E")).constData(), 0600), 0);
        EXPECT_TRUE(QFile::copy(kFixtures + QStringLiteral("/Turksat-42.0E"), folder.filePath(".Hidden-7.0E")));
        std::ofstream(notUtf8.constData()) << "[A]\nDELIVERY_SYSTEM = DVBS\nFREQUENCY = 11000000\n"
                                              "POLARIZATION = VERTICAL\nSYMBOL_RATE = 27500000\n";
        EXPECT_EQ(::access(notUtf8.constData(), R_OK), 0);
    }
    // Qt could not remove it by its decoded name.
    ~FolderWithOddEntries() { ::unlink(notUtf8.constData()); }

    QTemporaryDir dir;
    const QByteArray notUtf8 = QFile::encodeName(dir.path()) + "/Bad\xff-6.0E";
};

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

TEST(ScanTables, EveryEntryLeftOutIsNamedWithItsReasonAtDebugLevel)
{
    FolderWithOddEntries odd;
    ASSERT_TRUE(odd.dir.isValid());
    const ScanTablesDebugLog log;
    const ScanTables::Load load = ScanTables::load(odd.dir.path());

    ASSERT_EQ(load.satellites.size(), 1);
    EXPECT_EQ(load.satellites[0].fileName, QStringLiteral("Good-42.0E"));
    // No file was refused: none of them is a table file.
    EXPECT_TRUE(load.problems.isEmpty()) << load.problems.join(QLatin1Char('\n')).toStdString();

    const QString bad = QStringLiteral("Bad") + QChar(QChar::ReplacementCharacter) + QStringLiteral("-6.0E");
    const QStringList expected = {
        QStringLiteral(".Hidden-7.0E: a hidden entry (left out)"),
        bad + QStringLiteral(": its name is not valid UTF-8 (left out)"),
        QStringLiteral("Folder-2.0E: a folder (left out)"),
        QStringLiteral("Gone-4.0E: a symbolic link that leads nowhere (No such file or directory) (left out)"),
        QStringLiteral("Loop-3.0E: a symbolic link that leads nowhere (Too many levels of symbolic links) (left out)"),
        QStringLiteral("Pipe-5.0E: a pipe, socket or device, not a file (left out)"),
    };
    for (const QString &line : expected)
        EXPECT_TRUE(log.lines().contains(line)) << line.toStdString() << " not in\n"
                                                << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(ScanTables, EntriesLeftOutAreCountedInOneLine)
{
    FolderWithOddEntries odd;
    ASSERT_TRUE(odd.dir.isValid());
    const ScanTables::Load load = ScanTables::load(odd.dir.path());
    EXPECT_EQ(load.folder, odd.dir.path());
    EXPECT_EQ(load.ignored.size(), 6) << load.ignored.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(load.ignoredSummary(), QStringLiteral("Scan tables: 6 entries of %1 are no table files and were left out "
                                                    "(QT_LOGGING_RULES=orbelon.scantables.debug=true tells why)")
                                         .arg(odd.dir.path()));

    QTemporaryDir one;
    ASSERT_TRUE(QDir(one.path()).mkdir(QStringLiteral("Folder-2.0E")));
    EXPECT_EQ(ScanTables::load(one.path()).ignoredSummary(),
              QStringLiteral("Scan tables: 1 entry of %1 is no table file and was left out "
                             "(QT_LOGGING_RULES=orbelon.scantables.debug=true tells why)")
                  .arg(one.path()));
    EXPECT_EQ(ScanTables::load(kFixtures).ignoredSummary(), QString());
}

TEST(ScanTables, TheEnvironmentNamesTheFolder)
{
    const QByteArray before = qgetenv("ORBELON_SCAN_TABLES");
    qputenv("ORBELON_SCAN_TABLES", QFile::encodeName(kFixtures));
    EXPECT_EQ(ScanTables::defaultFolder(), kFixtures);
    const ScanTables::Load load = ScanTables::load();
    EXPECT_EQ(load.satellites.size(), 8);
    EXPECT_EQ(load.problems.size(), 2);
    {
        // The program's reader takes its folder from there too.
        ScanTableLoader loader;
        EXPECT_EQ(loader.folder(), kFixtures);
        qsizetype satellites = -1;
        QObject::connect(&loader, &ScanTableLoader::loaded,
                         [&satellites](const ScanTables::Load &l) { satellites = l.satellites.size(); });
        loader.start();
        EXPECT_TRUE(QTest::qWaitFor([&satellites] { return satellites >= 0; }, 10000));
        EXPECT_EQ(satellites, 8);
    }

    // A folder the user named that is not there is said so.
    qputenv("ORBELON_SCAN_TABLES", "/nonexistent/tables");
    EXPECT_EQ(ScanTables::load().problems,
              QStringList{QStringLiteral("/nonexistent/tables (ORBELON_SCAN_TABLES): no such folder")});

    qunsetenv("ORBELON_SCAN_TABLES");
    EXPECT_EQ(ScanTables::defaultFolder(), QStringLiteral("/usr/share/dvb/dvb-s"));
    if (!before.isEmpty())
        qputenv("ORBELON_SCAN_TABLES", before);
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
