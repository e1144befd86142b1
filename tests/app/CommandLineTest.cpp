// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int status = 0;
    QString out;
    QString err;
    int adapter = 0;
};

Outcome read(const QStringList &arguments)
{
    Outcome r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    CommandLine commandLine;
    r.status = commandLine.read(QStringList{QStringLiteral("orbelon")} + arguments, out, err);
    r.adapter = commandLine.adapter();
    return r;
}

TEST(CommandLine, NoOptionsRunTheWindowOnAdapterZero)
{
    const Outcome r = read({});
    EXPECT_EQ(r.status, CommandLine::RunWindow);
    EXPECT_EQ(r.adapter, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CommandLine, AdapterNumberIsTaken)
{
    for (const QStringList &args :
         {QStringList{QStringLiteral("--adapter"), QStringLiteral("3")}, QStringList{QStringLiteral("--adapter=3")}}) {
        const Outcome r = read(args);
        EXPECT_EQ(r.status, CommandLine::RunWindow) << r.err.toStdString();
        EXPECT_EQ(r.adapter, 3);
    }
}

TEST(CommandLine, QtWindowSystemOptionsAreLeftToTheApplication)
{
    const Outcome r = read({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--adapter"),
                            QStringLiteral("1"), QStringLiteral("-style=fusion"), QStringLiteral("-reverse")});
    EXPECT_EQ(r.status, CommandLine::RunWindow) << r.err.toStdString();
    EXPECT_EQ(r.adapter, 1);
}

TEST(CommandLine, BadUsageSaysWhatIsWrongAndEndsWithStatusTwo)
{
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--bogus")}, "bogus"},
        {{QStringLiteral("--adapter")}, "adapter"},
        {{QStringLiteral("--adapter"), QStringLiteral("one")}, "'one'"},
        {{QStringLiteral("--adapter"), QStringLiteral("-1")}, "'-1'"},
        {{QStringLiteral("--adapter"), QStringLiteral("256")}, "'256'"},
        {{QStringLiteral("stray")}, "'stray'"},
        {{QStringLiteral("--at"), QStringLiteral("41,29")}, "--look-angles"},
        {{QStringLiteral("--look-angles"), QStringLiteral("nowhere")}, "unknown satellite"},
        {{QStringLiteral("--look-angles"), QStringLiteral("42E"), QStringLiteral("--at"), QStringLiteral("north")},
         "not a place"},
    };
    for (const auto &c : cases) {
        const Outcome r = read(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    const Outcome r = read({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    for (const char *option : {"--help", "--version", "--adapter <N>", "--look-angles <SATELLITE>", "--at <LAT,LON|gps>"})
        EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: orbelon"))) << r.out.toStdString();
}

TEST(CommandLine, VersionNamesTheTunerLibraryItWouldLoad)
{
    // The test runs with the simulated card's folder on LD_LIBRARY_PATH.
    const Outcome r = read({QStringLiteral("--version")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Orbelon ") + CommandLine::version() + u'\n'));
    EXPECT_TRUE(r.out.contains(QStringLiteral("/skydll/sim/libSkyDll.so"))) << r.out.toStdString();
}

TEST(CommandLine, ValuesAreCheckedBeforeTheVersionIsPrinted)
{
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--adapter"), QStringLiteral("x"), QStringLiteral("--version")}, "--adapter 'x'"},
        {{QStringLiteral("--version"), QStringLiteral("--adapter=256")}, "--adapter '256'"},
        {{QStringLiteral("--version"), QStringLiteral("--look-angles"), QStringLiteral("Banana 13.0E")},
         "unknown satellite 'Banana 13.0E'"},
        {{QStringLiteral("--version"), QStringLiteral("--look-angles"), QStringLiteral("42E"), QStringLiteral("--at"),
          QStringLiteral("north")},
         "not a place"},
        {{QStringLiteral("--version"), QStringLiteral("--identify"), QStringLiteral("Banana 13.0E")},
         "unknown satellite 'Banana 13.0E'"},
    };
    for (const auto &c : cases) {
        const Outcome r = read(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orbelon: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    // Good values change nothing.
    const Outcome r = read({QStringLiteral("--adapter"), QStringLiteral("2"), QStringLiteral("--version")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Orbelon ")));
}

TEST(CommandLine, IdentifyTakesOneSatelliteOrNoneAndNothingElse)
{
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--identify"), QStringLiteral("19.2E"), QStringLiteral("23.5E")},
         "unexpected argument '23.5E'"},
        {{QStringLiteral("--identify"), QStringLiteral("Nowhere")}, "unknown satellite 'Nowhere'"},
        {{QStringLiteral("--identify"), QStringLiteral("19.2E"), QStringLiteral("--at"), QStringLiteral("41,29")},
         "--at goes with --look-angles"},
        {{QStringLiteral("--identify"), QStringLiteral("--look-angles"), QStringLiteral("19.2E")},
         "--identify and --look-angles go one at a time"},
        {{QStringLiteral("19.2E")}, "unexpected argument '19.2E'"},
    };
    for (const auto &c : cases) {
        const Outcome r = read(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

TEST(CommandLine, LookAnglesPrintsWithoutAWindow)
{
    const Outcome r =
        read({QStringLiteral("--look-angles"), QStringLiteral("42E"), QStringLiteral("--at"), QStringLiteral("41,29")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Azimuth: 160.6"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Elevation: 40.8"))) << r.out.toStdString();

    // Below the horizon: status 1.
    const Outcome below = read({QStringLiteral("--look-angles"), QStringLiteral("42E"), QStringLiteral("--at"),
                                QStringLiteral("-33.87,151.21")});
    EXPECT_EQ(below.status, 1) << below.err.toStdString();
    EXPECT_TRUE(below.err.contains(QStringLiteral("does not rise here"))) << below.err.toStdString();
}

} // namespace
