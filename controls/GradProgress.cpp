#include "controls/GradProgress.h"

#include "platform/Canvas.h"

#include <QFont>
#include <QImage>

TGradProgress::TGradProgress(QWidget *parent) : QWidget(parent)
{
    resize(150, 16);
    // Size 10 in points is 13 pixels at the 96 dpi the layouts were made for.
    QFont f(QStringLiteral("Default"));
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    setFont(f);
    SplitColors();
}

void TGradProgress::SplitColors()
{
    startRed_ = int(startColor_ & 0xFF);
    startGreen_ = int(startColor_ >> 8 & 0xFF);
    startBlue_ = int(startColor_ >> 16 & 0xFF);
    deltaRed_ = int(endColor_ & 0xFF) - startRed_;
    deltaGreen_ = int(endColor_ >> 8 & 0xFF) - startGreen_;
    deltaBlue_ = int(endColor_ >> 16 & 0xFF) - startBlue_;
}

void TGradProgress::setBevelStyle(TBevelStyle value)
{
    if (value == bevelStyle_)
        return;
    bevelStyle_ = value;
    repaint();
}

void TGradProgress::setBevelWidth(int value)
{
    if (value == bevelWidth_)
        return;
    if (value >= 1 && value <= 10 && 2 * value <= width() - 4)
        bevelWidth_ = value;
    repaint();
}

void TGradProgress::setStartColor(TColor value)
{
    if (value == startColor_)
        return;
    startColor_ = value;
    SplitColors();
    repaint();
}

void TGradProgress::setEndColor(TColor value)
{
    if (value == endColor_)
        return;
    endColor_ = value;
    SplitColors();
    repaint();
}

void TGradProgress::setBackColor(TColor value)
{
    if (value == backColor_)
        return;
    backColor_ = value;
    repaint();
}

void TGradProgress::setPosition(int value)
{
    if (value == position_ || value > maxValue_ || value < 0)
        return;
    position_ = value;
    repaint();
}

void TGradProgress::setMaxValue(int value)
{
    if (value == maxValue_)
        return;
    maxValue_ = value;
    if (maxValue_ < position_)
        position_ = maxValue_;
    repaint();
}

void TGradProgress::setShowPercent(bool value)
{
    if (value == showPercent_)
        return;
    showPercent_ = value;
    repaint();
}

void TGradProgress::setFontColor(TColor value)
{
    if (value == fontColor_)
        return;
    fontColor_ = value;
    update();
}

void TGradProgress::Stepit()
{
    setPosition(position_ + step_);
}

int TGradProgress::FilledWidth() const
{
    // A MaxValue of 0 or below (and the negative Position it may leave behind)
    // shows an empty bar rather than a width from a failed or negative scale.
    if (maxValue_ <= 0 || position_ <= 0)
        return 0;
    return MulDiv(position_, width(), maxValue_);
}

void TGradProgress::paintEvent(QPaintEvent *)
{
    ++paintCount_;
    TCanvas canvas(this, palette());
    Paint(canvas);
}

void TGradProgress::Paint(TCanvas &canvas)
{
    const int w = width();
    const int h = height();
    const int b = bevelWidth_;

    const TColor upperLeft = bevelStyle_ == bsRaised ? clWhite : clGray;
    const TColor lowerRight = bevelStyle_ == bsRaised ? clGray : clWhite;
    canvas.Pen.Width = 0;
    canvas.Pen.Color = upperLeft;
    for (int i = 0; i <= b; ++i) {
        canvas.MoveTo(i, i);
        canvas.LineTo(w - i, i);
        canvas.MoveTo(i, i);
        canvas.LineTo(i, h - i);
    }
    canvas.Pen.Color = lowerRight;
    for (int i = 1; i <= b; ++i) {
        canvas.MoveTo(w - i, h - i);
        canvas.LineTo(w - i, i - 1);
        canvas.MoveTo(w - i, h - i);
        canvas.LineTo(i - 1, h - i);
    }

    const int a = FilledWidth();
    const TRect inner{b + 1, b + 1, w - b, h - b};
    if (inner.Right <= 0 || inner.Bottom <= 0)
        return;

    // The inner area is composed off screen in the control's own coordinates
    // and copied in one block.
    QImage bitmap(inner.Right, inner.Bottom, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        TCanvas off(&bitmap, palette());
        off.Pen.Width = 0;
        if (a >= 1) {
            for (int x = 0; x <= a; ++x) {
                const int t = MulDiv(255, x, a);
                off.Pen.Color = ColorFromRgb(startRed_ + MulDiv(t, deltaRed_, 255),
                                             startGreen_ + MulDiv(t, deltaGreen_, 255),
                                             startBlue_ + MulDiv(t, deltaBlue_, 255));
                off.MoveTo(x, inner.Top);
                off.LineTo(x, inner.Bottom);
            }
        }
        off.Brush.Color = backColor_;
        off.Rectangle(a, b, w, h);
        off.Brush.Style = TCanvas::bsClear;
        if (showPercent_) {
            off.Font.Color = fontColor_;
            off.Font.Font = font();
            off.DrawText(QString::number(MulDiv(a, 100, w)) + QLatin1Char('%'), inner,
                         TCanvas::DT_SINGLELINE | TCanvas::DT_VCENTER | TCanvas::DT_CENTER);
        }
    }
    canvas.CopyRect(inner, bitmap, inner);
}
