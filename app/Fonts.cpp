// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Fonts.h"

#include <QVariant>
#include <QWidget>

namespace {
void apply(QWidget *w)
{
    const QVariant px = w->property("pixelSize");
    if (px.isValid()) {
        QFont f = w->font();
        f.setPixelSize(px.toInt());
        w->setFont(f);
    }
}
} // namespace

void applyStoredFonts(QWidget *root)
{
    apply(root);
    for (QWidget *w : root->findChildren<QWidget *>())
        apply(w);
}
