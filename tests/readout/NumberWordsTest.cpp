// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/NumberWords.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

const std::string Zero = "S\xFD"
                         "f\xFD"
                         "r ";

struct Case
{
    std::string input;
    std::string words;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << '"' << c.input << "\" -> \"" << c.words << '"';
}

std::string nines(int count)
{
    return std::string(std::size_t(count), '9');
}

class NumberWords : public ::testing::TestWithParam<Case>
{ };

TEST_P(NumberWords, GivesTheWords)
{
    EXPECT_EQ(turkishNumberWords(GetParam().input), GetParam().words);
}

const std::string NineHundredNinetyNine = "DOKUZ YUZ DOKSAN DOKUZ ";

INSTANTIATE_TEST_SUITE_P(
    Table, NumberWords,
    ::testing::Values(Case{"7", "YEDI "}, Case{"10", "ON "}, Case{"50", "ELLI "}, Case{"72", "YETMIS IKI "},
                      Case{"99", "DOKSAN DOKUZ "}, Case{"100", "YUZ "}, Case{"101", "YUZ BIR "},
                      Case{"123", "YUZ YIRMI UC "}, Case{"200", "IKI YUZ "}, Case{"255", "IKI YUZ ELLI BES "},
                      Case{"1000", "BIN "}, Case{"2000", "IKI BIN "}, Case{"10000", "ON BIN "},
                      Case{"11000", "ON BIN "}, Case{"100000", "YUZ BIN "}, Case{"1000000", "BIR MILYON "},
                      Case{"1001000", "BIR MILYON BIN "}, Case{"30000000", "OTUZ MILYON "},
                      Case{"1000000000", "BIR MILYAR "}, Case{"1000000000000", "BIR Trilyon "},
                      Case{nines(15), NineHundredNinetyNine + "Trilyon " + NineHundredNinetyNine + "MILYAR "
                                          + NineHundredNinetyNine + "MILYON " + NineHundredNinetyNine + "BIN "
                                          + NineHundredNinetyNine},
                      Case{"1000000000000000", "Trilyon "}));

INSTANTIATE_TEST_SUITE_P(Zeros, NumberWords,
                         ::testing::Values(Case{"0", Zero}, Case{"0 ", Zero}, Case{"0   ", Zero}, Case{"0\t\r\n", Zero},
                                           Case{std::string("0\0", 2), Zero}, Case{"", Zero}, Case{"00", ""},
                                           Case{"000", ""}, Case{"000000000000", ""}, Case{"007", "YEDI "},
                                           Case{"0010", "ON "},
                                           // Thirteen zeros or more reach the trillions, whose zero digit
                                           // always writes its scale word.
                                           Case{std::string(13, '0'), "Trilyon "},
                                           Case{std::string(20, '0'), "Trilyon "}));

INSTANTIATE_TEST_SUITE_P(
    Positions, NumberWords,
    ::testing::Values(Case{"60", "ATMIS "}, Case{"111", "YUZ ON BIR "}, Case{"111111", "YUZ ON BIN YUZ ON BIR "},
                      Case{"21000", "YIRMI BIN "}, Case{"100100", "YUZ BIN YUZ "}, Case{"200000", "IKI YUZ BIN "},
                      Case{"2000000", "IKI MILYON "}, Case{"10000000", "ON MILYON "}, Case{"100000000", "YUZ MILYON "},
                      Case{"100000001", "YUZ MILYON BIR "}, Case{"10000000000", "ON MILYAR "},
                      Case{"100000000000", "YUZ MILYAR "}, Case{"100000000000000", "YUZ Trilyon "},
                      Case{"10000000000000", "ON Trilyon "}, Case{"2000000000000", "IKI Trilyon "},
                      Case{"1010101010101", "BIR Trilyon ON MILYAR YUZ BIR MILYON ON BIN YUZ BIR "},
                      Case{"1000001000000", "BIR Trilyon BIR MILYON "}, Case{"9" + std::string(15, '0'), "Trilyon "},
                      Case{nines(16), NineHundredNinetyNine + "Trilyon " + NineHundredNinetyNine + "MILYAR "
                                          + NineHundredNinetyNine + "MILYON " + NineHundredNinetyNine + "BIN "
                                          + NineHundredNinetyNine},
                      Case{"123456789012345678",
                           "DORT YUZ ELLI ALTI Trilyon YEDI YUZ SEKSEN DOKUZ MILYAR ON IKI MILYON UC YUZ "
                           "KIRK BES BIN ALTI YUZ YETMIS SEKIZ "}));

// Anything but the digits 0..9 outside the zero cases has no words.
INSTANTIATE_TEST_SUITE_P(NotDigits, NumberWords,
                         ::testing::Values(Case{" 72", ""}, Case{"72 ", ""}, Case{"7 2", ""}, Case{"-5", ""},
                                           Case{"+5", ""}, Case{"7a", ""}, Case{"abc", ""}, Case{" ", ""},
                                           Case{" 0", ""}, Case{"0 0", ""}, Case{"0\xA0", ""}, Case{"0\xFF", ""},
                                           Case{"72\xFD", ""},
                                           Case{std::string("7\0"
                                                            "2",
                                                            3),
                                                ""},
                                           Case{"/", ""}, Case{":", ""}, Case{"x" + nines(15), ""},
                                           Case{nines(15) + "x", ""}, Case{"\x80\x81", ""}));

// Below a thousand the words follow the plain rule: hundreds (the unit word
// left out for one), then tens, then units.
TEST(NumberWordsBelowThousand, FollowTheHundredsTensUnitsRule)
{
    const std::array<const char *, 10> units = {"",     "BIR ",  "IKI ",  "UC ",    "DORT ",
                                                "BES ", "ALTI ", "YEDI ", "SEKIZ ", "DOKUZ "};
    const std::array<const char *, 10> tens = {"",      "ON ",    "YIRMI ",  "OTUZ ",   "KIRK ",
                                               "ELLI ", "ATMIS ", "YETMIS ", "SEKSEN ", "DOKSAN "};
    for (int n = 1; n < 1000; ++n) {
        const int h = n / 100, t = n / 10 % 10, u = n % 10;
        std::string expected;
        if (h > 1)
            expected += units[std::size_t(h)];
        if (h > 0)
            expected += "YUZ ";
        expected += tens[std::size_t(t)];
        expected += units[std::size_t(u)];
        EXPECT_EQ(turkishNumberWords(std::to_string(n)), expected) << n;
    }
}

} // namespace
