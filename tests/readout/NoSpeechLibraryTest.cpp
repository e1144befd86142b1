// SPDX-License-Identifier: GPL-3.0-or-later
// Without libespeak-ng the program runs on: no languages beyond Turkish, and a
// chosen language falls back to the built-in clips with one line saying why.
// The test's LD_LIBRARY_PATH leads the loader to a file that is no library.
#include "platform/SpeechSynth.h"
#include "readout/SpokenFigures.h"
#include "readout/SpokenLanguages.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LogLine
{
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<LogLine> logged;
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (QString::fromLatin1(context.category).startsWith(QStringLiteral("orbelon.voice")))
        logged.push_back({type, QString::fromLatin1(context.category), text});
}

TEST(NoSpeechLibrary, OnlyTurkishIsOfferedAndAChosenLanguageSaysWhyOnce)
{
    QString why;
    EXPECT_TRUE(SpeechSynth::voices(&why).empty());
    EXPECT_TRUE(why.contains(QStringLiteral("libespeak-ng cannot be loaded"))) << why.toStdString();

    const std::vector<SpokenLanguages::Language> offered = SpokenLanguages::available();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].code, SpokenLanguages::BuiltIn);

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    SpokenFigures figures;
    figures.build(QStringLiteral("en"));
    const bool done = QTest::qWaitFor([&] { return figures.state() != SpokenFigures::State::Building; }, 30000);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    EXPECT_EQ(figures.state(), SpokenFigures::State::Failed);
    EXPECT_EQ(figures.figure(72), nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, QtWarningMsg);
    EXPECT_TRUE(logged[0].text.contains(QStringLiteral("libespeak-ng"))) << logged[0].text.toStdString();
    EXPECT_TRUE(logged[0].text.contains(QStringLiteral("Turkish"))) << logged[0].text.toStdString();
}

} // namespace
