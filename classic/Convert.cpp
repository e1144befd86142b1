// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/Convert.h"

ConvertError::ConvertError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

std::int32_t strToInt(const QString &text)
{
    const auto fail = [&text]() { return ConvertError(QStringLiteral("'%1' is not a valid integer value.").arg(text)); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        throw fail();
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw fail();
        value = value * 10 + (c.unicode() - '0');
        if (value > std::int64_t{INT32_MAX} + 1)
            throw fail();
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        throw fail();
    return static_cast<std::int32_t>(value);
}
