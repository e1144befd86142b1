#include "controls/Zumistatus.h"

#include <QLabel>

TZumiStatusBar::TZumiStatusBar(QWidget *parent)
    : QStatusBar(parent)
    , text_(new QLabel(this))
{
    setSizeGripEnabled(true);
    text_->setTextFormat(Qt::PlainText);
    addWidget(text_, 1);
}

QString TZumiStatusBar::SimpleText() const
{
    return text_->text();
}

void TZumiStatusBar::setSimpleText(const QString &text)
{
    text_->setText(text);
}
