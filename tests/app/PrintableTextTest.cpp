// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PrintableText.h"

#include <gtest/gtest.h>

namespace {

struct PrintableCase
{
    const char *name;
    QString text;
    QString shown;
};

void PrintTo(const PrintableCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrintableText : public ::testing::TestWithParam<PrintableCase>
{ };

TEST_P(PrintableText, OnlyWhatATerminalShows)
{
    EXPECT_EQ(printableText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    ::testing::Values(
        PrintableCase{"PlainAndAccented", QStringLiteral("Türksat 4A (42.0°E)"), QStringLiteral("Türksat 4A (42.0°E)")},
        PrintableCase{"EscapeSequences", QStringLiteral("Astra \x1b[2J\x1b[31mRed\x1b]0;title\x07"),
                      QStringLiteral("Astra ?[2J?[31mRed?]0;title?")},
        PrintableCase{"LineBreaksAndTabs", QStringLiteral("a\nb\rc\td"), QStringLiteral("a?b?c?d")},
        PrintableCase{"DeleteAndC1", QStringLiteral("a\x7f") + QChar(0x9b) + QStringLiteral("31m"),
                      QStringLiteral("a??31m")},
        PrintableCase{"ReorderingMarks", QStringLiteral("abc") + QChar(0x202e) + QStringLiteral("fed") + QChar(0x2028),
                      QStringLiteral("abc?fed?")},
        PrintableCase{"LoneSurrogate", QStringLiteral("x") + QChar(0xd800), QStringLiteral("x?")},
        PrintableCase{"Empty", QString(), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
