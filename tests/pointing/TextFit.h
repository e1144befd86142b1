// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QWidget;

// The texts shown under root (root included) that do not fit where they are
// drawn, measured with each widget's own font: labels (on one line, or wrapped
// within the label's height), push buttons, check and radio boxes, every item
// of a combo box, line edits, progress bars, group box titles, tab bars, and
// table headers and cells (a cell's column must also be in view). Only widgets
// shown under root count. One line each: "class 'name': text: needs N px, has M".
QStringList clippedTexts(QWidget *root);
