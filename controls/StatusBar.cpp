// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StatusBar.h"

#include <QLabel>

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
    , text_(new QLabel(this))
{
    setSizeGripEnabled(true);
    text_->setTextFormat(Qt::PlainText);
    addWidget(text_, 1);
}

QString StatusBar::simpleText() const
{
    return text_->text();
}

void StatusBar::setSimpleText(const QString &text)
{
    text_->setText(text);
}
