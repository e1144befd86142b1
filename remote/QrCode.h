// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QString>

// A QR code of a short text (a link), black modules on white with the
// four-module quiet zone that readers need.
class QrCode
{
public:
    // moduleSize: pixels per module. A null image when the text cannot be
    // encoded (too long, or the library fails).
    static QImage image(const QString &text, int moduleSize = 6);

    // The modules without quiet zone, row by row, true for black; empty on failure.
    static QList<QList<bool>> modules(const QString &text);
};
