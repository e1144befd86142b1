// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/Convert.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The rule stated plainly: leading blanks, one optional sign, then only decimal
// digits (at least one), within the signed 32-bit range.
std::optional<std::int32_t> reference(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::string digits;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        digits += static_cast<char>(text[i].unicode());
    }
    if (digits.empty())
        return std::nullopt;
    if (negative)
        digits.insert(digits.begin(), '-');
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

// Typed text (as UTF-8) through the strict integer conversion: it accepts
// exactly what the rule accepts, with the same value, and otherwise throws.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<std::int32_t> expected = reference(text);
    try {
        const std::int32_t value = strToInt(text);
        if (!expected || *expected != value)
            std::abort();
    } catch (const ConvertError &e) {
        if (expected)
            std::abort();
        // The message names the text (a C string inside: up to a NUL character).
        if (!e.message().contains(text.left(text.indexOf(QChar(u'\0')))))
            std::abort();
    }
    return 0;
}
