// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStatusBar>

class QLabel;

// Status bar showing one text across its whole width.
class StatusBar : public QStatusBar
{
    Q_OBJECT
    Q_PROPERTY(QString simpleText READ simpleText WRITE setSimpleText)
public:
    explicit StatusBar(QWidget *parent = nullptr);

    QString simpleText() const;
    void setSimpleText(const QString &text);

private:
    QLabel *text_;
};
