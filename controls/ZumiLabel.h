#pragma once

#include "platform/Colors.h"

#include <QString>
#include <QWidget>

class TCanvas;

// One-line caption drawn over a copy of itself: offset by one pixel in
// HighlightColor (lowered, raised) or by ShadowOffset in ShadowColor
// (shadowed). Setters change nothing when given the stored value.
class TZumiLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint HighlightColor READ HighlightColor WRITE setHighlightColor)
    Q_PROPERTY(uint ShadowColor READ ShadowColor WRITE setShadowColor)
    Q_PROPERTY(int ShadowOffset READ ShadowOffset WRITE setShadowOffset)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(TTextVAlign VAlign READ VAlign WRITE setVAlign)
    Q_PROPERTY(TTextHAlign HAlign READ HAlign WRITE setHAlign)
    Q_PROPERTY(T3DTextStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(uint Color READ Color WRITE setColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(uint FontColor READ FontColor WRITE setFontColor)
public:
    enum TTextVAlign { vaTop, vaCenter, vaBottom };
    Q_ENUM(TTextVAlign)
    enum TTextHAlign { haLeft, haCenter, haRight };
    Q_ENUM(TTextHAlign)
    enum T3DTextStyle { plsNormal, plsLowered, plsRaised, plsShadowed };
    Q_ENUM(T3DTextStyle)

    explicit TZumiLabel(QWidget *parent = nullptr);

    TColor HighlightColor() const { return highlightColor_; }
    void setHighlightColor(TColor value);
    TColor ShadowColor() const { return shadowColor_; }
    void setShadowColor(TColor value);
    int ShadowOffset() const { return shadowOffset_; }
    void setShadowOffset(int value);
    QString Caption() const { return caption_; }
    void setCaption(const QString &value);
    bool Transparent() const { return transparent_; }
    void setTransparent(bool value);
    TTextVAlign VAlign() const { return vAlign_; }
    void setVAlign(TTextVAlign value);
    TTextHAlign HAlign() const { return hAlign_; }
    void setHAlign(TTextHAlign value);
    T3DTextStyle Style() const { return style_; }
    using QWidget::setStyle;
    void setStyle(T3DTextStyle value);
    TColor Color() const { return color_; }
    void setColor(TColor value);
    // While set, the label is kept at its caption's text size plus 4 pixels.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    // Colour of the caption (the font's colour).
    TColor FontColor() const { return fontColor_; }
    void setFontColor(TColor value);

    // Paint events received so far, for tests that check when a setter repaints.
    int paintCount() const { return paintCount_; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void Paint(TCanvas &canvas);

private:
    void FitToCaption();

    bool transparent_ = false;
    bool autoSize_ = true;
    TColor color_ = clBtnFace;
    QString caption_ = QStringLiteral("ZUMI3D Label");
    TColor shadowColor_ = clGray;
    int shadowOffset_ = 2;
    TColor highlightColor_ = clWhite;
    TTextVAlign vAlign_ = vaTop;
    TTextHAlign hAlign_ = haLeft;
    T3DTextStyle style_ = plsRaised;
    TColor fontColor_ = clWindowText;
    int paintCount_ = 0;
};
