#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// Group box holding one radio button per item; itemIndex is the checked item or -1.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList &items);
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    QStringList items_;
    QButtonGroup *group_;
};
