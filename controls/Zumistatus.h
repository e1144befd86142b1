#pragma once

#include <QStatusBar>

class QLabel;

// Status bar showing one text across its whole width.
class TZumiStatusBar : public QStatusBar
{
    Q_OBJECT
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE setSimpleText)
public:
    explicit TZumiStatusBar(QWidget *parent = nullptr);

    QString SimpleText() const;
    void setSimpleText(const QString &text);

private:
    QLabel *text_;
};
