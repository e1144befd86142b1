// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/NumberWords.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Every result is empty or a run of words each ending in one blank, built only
// from the word tables' letters, and digit-only input never has an empty result
// unless it is all zeros.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string words = turkishNumberWords(text);

    if (!words.empty() && words.back() != ' ')
        std::abort();
    if (words.find("  ") != std::string::npos || (!words.empty() && words.front() == ' '))
        std::abort();
    const std::string zero = "S\xFD"
                             "f\xFD"
                             "r ";
    if (words != zero) {
        for (const char c : words) {
            if (c != ' ' && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
                std::abort();
        }
    }
    // Fifteen positions of at most two words each, plus the scale words.
    if (words.size() > 15 * 16)
        std::abort();

    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
    if (!digits && !text.empty() && words != zero && !words.empty())
        std::abort();
    if (digits && words.empty() && text.find_first_not_of('0') != std::string::npos
        && text.size() - text.find_first_not_of('0') <= 15)
        std::abort();
    return 0;
}
