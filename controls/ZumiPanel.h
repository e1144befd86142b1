#pragma once

#include "platform/Panel.h"

// Panel whose face sits shifted away from a solid shadow rectangle, so the
// shadow shows as a band along two edges.
class TZumiPanel : public TPanel
{
    Q_OBJECT
    Q_PROPERTY(TPanelType PanelType READ PanelType WRITE setPanelType)
    Q_PROPERTY(int XOffSet READ XOffSet WRITE setXOffSet)
    Q_PROPERTY(int YOffSet READ YOffSet WRITE setYOffSet)
    Q_PROPERTY(uint ShadowColor READ ShadowColor WRITE setShadowColor)
public:
    enum TPanelType { Plain, DropShadow };
    Q_ENUM(TPanelType)

    explicit TZumiPanel(QWidget *parent = nullptr);

    // The setters always ask for a repaint, even when the value is unchanged.
    TPanelType PanelType() const { return panelType_; }
    void setPanelType(TPanelType value);
    int XOffSet() const { return xOffSet_; }
    void setXOffSet(int value);
    int YOffSet() const { return yOffSet_; }
    void setYOffSet(int value);
    TColor ShadowColor() const { return shadowColor_; }
    void setShadowColor(TColor value);

protected:
    void Paint(TCanvas &canvas) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Key events the children leave unhandled end here instead of reaching the window.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QColor ParentBackground() const;

    TColor shadowColor_ = clGray;
    TPanelType panelType_ = DropShadow;
    int xOffSet_ = 5;
    int yOffSet_ = 5;
};
