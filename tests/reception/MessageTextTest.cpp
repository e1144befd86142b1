// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/MessageText.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageText, ASentenceBecomesAClause)
{
    const struct
    {
        const char *sentence;
        const char *clause;
    } cases[] = {
        {"The range 12750\u201310700 MHz ends below where it starts.",
         "the range 12750\u201310700 MHz ends below where it starts"},
        {"Choose the C-Band LNB: with the Ku-Band LNB (oscillator 9750 MHz), 3760 MHz gives an intermediate "
         "frequency of 5990 MHz, outside the tuner's 950\u20132150 MHz.",
         "choose the C-Band LNB: with the Ku-Band LNB (oscillator 9750 MHz), 3760 MHz gives an intermediate "
         "frequency of 5990 MHz, outside the tuner's 950\u20132150 MHz"},
        {"A step of 0.5 MHz is below the smallest the card takes, 1 MHz.",
         "a step of 0.5 MHz is below the smallest the card takes, 1 MHz"},
        {"Unknown option 'bogus'.", "unknown option 'bogus'"},
        {"No DVB adapter 7: this machine has adapter 0.", "no DVB adapter 7: this machine has adapter 0"},
        // Already a clause, a figure first, an abbreviation or a word with capitals inside: as they are.
        {"no card is ready (see the log at start-up)", "no card is ready (see the log at start-up)"},
        {"42.0\u00B0E does not rise here.", "42.0\u00B0E does not rise here"},
        {"LNB oscillators of 0 MHz.", "LNB oscillators of 0 MHz"},
        {"SetChannel failed.", "SetChannel failed"},
        {"SkyStar2 failed....", "SkyStar2 failed...."},
        {"  The blanks go.  ", "the blanks go"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(asClause(QString::fromUtf8(c.sentence)).toStdString(), c.clause) << c.sentence;
}

} // namespace
