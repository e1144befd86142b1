// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/MessageText.h"

QString asClause(const QString &sentence)
{
    QString text = sentence.trimmed();
    // One full stop; an ellipsis stays.
    if (text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..")))
        text.chop(1);
    qsizetype end = 0;
    while (end < text.size() && text[end].isLetterOrNumber())
        ++end;
    bool plain = end > 0 && text[0].isUpper();
    for (qsizetype i = 1; plain && i < end; ++i)
        plain = text[i].isLower();
    if (plain)
        text[0] = text[0].toLower();
    return text;
}
