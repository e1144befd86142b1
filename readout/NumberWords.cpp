// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/NumberWords.h"

#include <algorithm>
#include <cstddef>

namespace {

// Indexed by the digit; there is no word for 0.
constexpr const char *UnitWords[10] = {"",     "BIR ",  "IKI ",  "UC ",    "DORT ",
                                       "BES ", "ALTI ", "YEDI ", "SEKIZ ", "DOKUZ "};
constexpr const char *TensWords[10] = {"",      "ON ",    "YIRMI ",  "OTUZ ",   "KIRK ",
                                       "ELLI ", "ATMIS ", "YETMIS ", "SEKSEN ", "DOKSAN "};

constexpr const char *Hundred = "YUZ ";
constexpr const char *Thousand = "BIN ";
constexpr const char *Million = "MILYON ";
constexpr const char *Milliard = "MILYAR ";
constexpr const char *Trillion = "Trilyon ";
constexpr const char Zero[] = "S\xFD"
                              "f\xFD"
                              "r ";

constexpr std::size_t LastSpokenPosition = 15;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isZeroText(const std::string &text)
{
    if (text.empty())
        return true;
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return end == 1 && text[0] == '0';
}

} // namespace

std::string turkishNumberWords(const std::string &digits)
{
    if (isZeroText(digits))
        return Zero;
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return {};

    const std::size_t length = digits.size();
    // Positions count from the right; one beyond the left end is a zero digit.
    const auto digitAt = [&](std::size_t position) { return position > length ? 0 : digits[length - position] - '0'; };

    std::string words;
    for (std::size_t position = std::min(length, LastSpokenPosition); position >= 1; --position) {
        const int d = digitAt(position);
        if (d == 0) {
            switch (position) {
            case 13:
                words += Trillion;
                break;
            case 10:
            case 7:
            case 4:
                if (digitAt(position + 1) != 0 || digitAt(position + 2) != 0)
                    words += position == 10 ? Milliard : position == 7 ? Million : Thousand;
                break;
            default:
                break;
            }
            continue;
        }
        switch (position) {
        case 1:
            words += UnitWords[d];
            break;
        case 2:
        case 5:
        case 8:
        case 11:
        case 14:
            words += TensWords[d];
            break;
        case 3:
        case 6:
        case 9:
        case 12:
        case 15:
            if (d != 1)
                words += UnitWords[d];
            words += Hundred;
            break;
        case 4:
            if (d != 1)
                words += UnitWords[d];
            words += Thousand;
            break;
        case 7:
            words += UnitWords[d];
            words += Million;
            break;
        case 10:
            words += UnitWords[d];
            words += Milliard;
            break;
        case 13:
            words += UnitWords[d];
            words += Trillion;
            break;
        default:
            break;
        }
    }
    return words;
}
