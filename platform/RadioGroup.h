#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// Group box holding one radio button per item; ItemIndex is the checked item or -1.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return items_; }
    void setItems(const QStringList &items);
    int ItemIndex() const;
    void setItemIndex(int index);

signals:
    void Click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    QStringList items_;
    QButtonGroup *group_;
};
