// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// The conversion error raised when a field that must hold a whole number does not.
class ConvertError : public std::runtime_error
{
public:
    explicit ConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict integer reading for handler input: optional leading blanks, an optional
// sign, decimal digits, within the signed 32-bit range. Anything else throws
// ConvertError naming the text.
std::int32_t strToInt(const QString &text);
