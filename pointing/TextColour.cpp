// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointing/TextColour.h"

#include <QPalette>
#include <QWidget>

void setTextColour(QWidget *widget, const QColor &colour)
{
    if (!colour.isValid()) {
        // A palette with nothing set: every colour comes from the parent again.
        widget->setPalette(QPalette());
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
