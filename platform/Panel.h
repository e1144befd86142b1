#pragma once

#include "platform/Canvas.h"
#include "platform/Colors.h"

#include <QEvent>
#include <QString>
#include <QWidget>

// The VCL panel: outer bevel, border, inner bevel, a face in Color and a
// centred caption, painted through TCanvas. Its contents margins are the
// border and bevels, so a layout inside keeps clear of them as aligned VCL
// children do; children placed by geometry are not moved.
class TPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(uint Color READ Color WRITE setColor)
    Q_PROPERTY(uint FontColor READ FontColor WRITE setFontColor)
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)

    explicit TPanel(QWidget *parent = nullptr);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void setBevelInner(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int value);
    QString Caption() const { return caption_; }
    void setCaption(const QString &value);
    TColor Color() const { return color_; }
    void setColor(TColor value);
    TColor FontColor() const { return fontColor_; }
    void setFontColor(TColor value);

    // Paint events received so far, for tests that check when a setter repaints.
    int paintCount() const { return paintCount_; }

    // Sent to every child widget when a panel's Color changes.
    static QEvent::Type ParentColorChangedEvent();

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void Paint(TCanvas &canvas);

    TRect ClientRect() const { return TRect{0, 0, width(), height()}; }
    static void BevelColors(TBevelCut bevel, TColor &top, TColor &bottom);
    // Caption centred in rect at the height of "W", as the VCL panel draws it.
    void DrawCaption(TCanvas &canvas, TRect rect);

private:
    void Realign();

    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    QString caption_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clWindowText;
    int paintCount_ = 0;
};
