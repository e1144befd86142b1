// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Turkish number words for the decimal text of a non-negative whole number:
// upper-case ASCII words, each followed by one blank ("YETMIS IKI " for 72).
// The empty text and "0" (trailing blanks or control characters allowed) give
// the zero word, which is the CP1254 bytes of "Sıfır ". Digits from the
// sixteenth position (from the right) on write nothing. A text holding any
// other character than the digits 0..9 has no words: the result is empty.
std::string turkishNumberWords(const std::string &digits);
