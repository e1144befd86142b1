// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QWidget;

// Colours a widget's text through its palette; an invalid colour gives it back
// its parent's. Not a style sheet: one set and taken away again leaves the
// widget with the application's font instead of the window's.
void setTextColour(QWidget *widget, const QColor &colour = QColor());
