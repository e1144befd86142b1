// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PrintableText.h"

QString printableText(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            c = QLatin1Char('?');
            break;
        default:
            break;
        }
    }
    return shown;
}
