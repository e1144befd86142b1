#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// The conversion error raised when a field that must hold a whole number does not.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict integer reading for handler input: optional leading blanks, an optional
// sign, decimal digits, within the signed 32-bit range. Anything else throws
// EConvertError naming the text.
std::int32_t StrToInt(const QString &text);
