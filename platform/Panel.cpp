#include "platform/Panel.h"

#include <QCoreApplication>

#include <algorithm>

TPanel::TPanel(QWidget *parent) : QWidget(parent)
{
    resize(185, 41);
    Realign();
}

QEvent::Type TPanel::ParentColorChangedEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void TPanel::Realign()
{
    qint64 margin = borderWidth_;
    if (bevelOuter_ != bvNone)
        margin += bevelWidth_;
    if (bevelInner_ != bvNone)
        margin += bevelWidth_;
    const int m = int(std::clamp<qint64>(margin, 0, QWIDGETSIZE_MAX));
    setContentsMargins(m, m, m, m);
}

void TPanel::setBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    Realign();
    update();
}

void TPanel::setBevelInner(TBevelCut value)
{
    bevelInner_ = value;
    Realign();
    update();
}

void TPanel::setBevelWidth(int value)
{
    bevelWidth_ = value;
    Realign();
    update();
}

void TPanel::setBorderWidth(int value)
{
    borderWidth_ = value;
    Realign();
    update();
}

void TPanel::setCaption(const QString &value)
{
    if (value == caption_)
        return;
    caption_ = value;
    update();
}

void TPanel::setColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    update();
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        QEvent notice(ParentColorChangedEvent());
        QCoreApplication::sendEvent(child, &notice);
    }
}

void TPanel::setFontColor(TColor value)
{
    if (value == fontColor_)
        return;
    fontColor_ = value;
    update();
}

void TPanel::BevelColors(TBevelCut bevel, TColor &top, TColor &bottom)
{
    if (bevel == bvLowered) {
        top = clBtnShadow;
        bottom = clBtnHighlight;
    } else {
        top = clBtnHighlight;
        bottom = clBtnShadow;
    }
}

void TPanel::paintEvent(QPaintEvent *)
{
    ++paintCount_;
    TCanvas canvas(this, palette());
    Paint(canvas);
}

void TPanel::Paint(TCanvas &canvas)
{
    TRect rect = ClientRect();
    TColor top;
    TColor bottom;
    if (bevelOuter_ != bvNone) {
        BevelColors(bevelOuter_, top, bottom);
        canvas.Frame3D(rect, top, bottom, bevelWidth_);
    }
    canvas.Frame3D(rect, color_, color_, borderWidth_);
    if (bevelInner_ != bvNone) {
        BevelColors(bevelInner_, top, bottom);
        canvas.Frame3D(rect, top, bottom, bevelWidth_);
    }
    canvas.Brush.Color = color_;
    canvas.Brush.Style = TCanvas::bsSolid;
    canvas.FillRect(rect);
    DrawCaption(canvas, rect);
}

void TPanel::DrawCaption(TCanvas &canvas, TRect rect)
{
    canvas.Brush.Style = TCanvas::bsClear;
    canvas.Font.Font = font();
    canvas.Font.Color = fontColor_;
    const int h = canvas.TextHeight(QStringLiteral("W"));
    rect.Top = SaturatedInt((qint64(rect.Top) + rect.Bottom - h) / 2);
    rect.Bottom = SaturatedInt(qint64(rect.Top) + h);
    unsigned flags = TCanvas::DT_EXPANDTABS | TCanvas::DT_VCENTER | TCanvas::DT_CENTER;
    if (layoutDirection() == Qt::RightToLeft)
        flags |= TCanvas::DT_RTLREADING;
    canvas.DrawText(caption_, rect, flags);
}
