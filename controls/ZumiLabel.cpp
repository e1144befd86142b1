/*
 * Draws a one-line caption, in most styles over an offset copy that gives it depth. Setters store
 * a changed value and call update(), which schedules a paint; those that affect the text size run
 * FitToCaption first. paintEvent wraps the widget in a canvas, and Paint works out the position
 * from the alignments, draws the copy and puts the caption on top.
 */
#include "controls/ZumiLabel.h"

#include "platform/Canvas.h"

#include <QEvent>
#include <QFontMetrics>

TZumiLabel::TZumiLabel(QWidget *parent) : QWidget(parent)
{
}

void TZumiLabel::setHighlightColor(TColor value)
{
    if (value == highlightColor_)
        return;
    highlightColor_ = value;
    update();
}

void TZumiLabel::setShadowColor(TColor value)
{
    if (value == shadowColor_)
        return;
    shadowColor_ = value;
    update();
}

void TZumiLabel::setShadowOffset(int value)
{
    if (value == shadowOffset_)
        return;
    shadowOffset_ = value;
    update();
}

void TZumiLabel::setCaption(const QString &value)
{
    if (value == caption_)
        return;
    caption_ = value;
    FitToCaption();
    update();
}

void TZumiLabel::setTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    update();
}

void TZumiLabel::setVAlign(TTextVAlign value)
{
    if (value == vAlign_)
        return;
    vAlign_ = value;
    update();
}

void TZumiLabel::setHAlign(TTextHAlign value)
{
    if (value == hAlign_)
        return;
    hAlign_ = value;
    update();
}

void TZumiLabel::setStyle(T3DTextStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    update();
}

void TZumiLabel::setColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    update();
}

void TZumiLabel::setAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    // Switching AutoSize on fits the label at once; switching it off leaves the present size,
    // because FitToCaption then returns early.
    FitToCaption();
    update();
}

void TZumiLabel::setFontColor(TColor value)
{
    if (value == fontColor_)
        return;
    fontColor_ = value;
    update();
}

// The VCL label resizes itself at the start of each paint; here the size
// follows everything it depends on (caption, font, AutoSize) before painting,
// so a paint never changes the geometry it is drawing into.
void TZumiLabel::FitToCaption()
{
    if (!autoSize_)
        return;
    // Text 80 pixels wide in a font 16 pixels high gives a label of 84 by 20.
    const QFontMetrics metrics(font(), this);
    resize(metrics.horizontalAdvance(caption_) + 4, metrics.height() + 4);
}

bool TZumiLabel::event(QEvent *event)
{
    // The constructor does no sizing. Polish arrives before the first show, so the default caption
    // gets its size here.
    if (event->type() == QEvent::Polish)
        FitToCaption();
    return QWidget::event(event);
}

void TZumiLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change alters the text size without passing through a setter of this class.
    if (event->type() == QEvent::FontChange)
        FitToCaption();
}

void TZumiLabel::paintEvent(QPaintEvent *)
{
    ++paintCount_;
    TCanvas canvas(this, palette());
    Paint(canvas);
}

void TZumiLabel::Paint(TCanvas &canvas)
{
    const TRect r{0, 0, width(), height()};
    canvas.Font.Font = font();
    canvas.Font.Color = fontColor_;
    if (!transparent_) {
        canvas.Brush.Color = color_;
        canvas.Brush.Style = TCanvas::bsSolid;
        canvas.FillRect(r);
    }
    canvas.Brush.Style = TCanvas::bsClear;
    const TColor captionColor = canvas.Font.Color;

    const int th = canvas.TextHeight(caption_);
    const int tw = canvas.TextWidth(caption_);
    int y = 0;
    // Both halves are rounded down separately: height 21 and text 15 give 10 - 7 = 3. Text taller
    // than the label gives a negative y, so it overhangs at top and bottom.
    if (vAlign_ == vaCenter)
        y = r.Top + (r.Bottom - r.Top) / 2 - th / 2;
    else if (vAlign_ == vaBottom)
        y = r.Bottom - th;
    int x = 0;
    if (hAlign_ == haCenter)
        x = r.Left + (r.Right - r.Left) / 2 - tw / 2;
    else if (hAlign_ == haRight)
        x = r.Right - tw;

    switch (style_) {
    case plsNormal:
        break;
    case plsLowered:
        canvas.Font.Color = highlightColor_;
        canvas.TextOut(x + 1, y + 1, caption_);
        break;
    case plsRaised:
        canvas.Font.Color = highlightColor_;
        canvas.TextOut(x - 1, y - 1, caption_);
        break;
    case plsShadowed:
        canvas.Font.Color = shadowColor_;
        // The offset can be any int, so the sum is formed in 64 bits where it cannot overflow. A
        // negative offset moves the shadow up and left.
        canvas.TextOut(SaturatedInt(qint64(x) + shadowOffset_), SaturatedInt(qint64(y) + shadowOffset_), caption_);
        break;
    }
    // The copy may have changed the font colour, so the caption's own colour is put back before
    // the final drawing.
    canvas.Font.Color = captionColor;
    canvas.TextOut(x, y, caption_);
}
