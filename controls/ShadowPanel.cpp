// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ShadowPanel.h"

#include <QKeyEvent>

ShadowPanel::ShadowPanel(QWidget *parent)
    : Panel(parent)
{
    setBevelInner(BevelCut::NoBevel);
    setBorderWidth(10);
    setCaption(QString());
}

void ShadowPanel::setPanelType(PanelType value)
{
    panelType_ = value;
    update();
}

void ShadowPanel::setXOffset(int value)
{
    xOffset_ = value;
    update();
}

void ShadowPanel::setYOffset(int value)
{
    yOffset_ = value;
    update();
}

void ShadowPanel::setShadowColor(ColorRef value)
{
    shadowColor_ = value;
    update();
}

QColor ShadowPanel::parentBackground() const
{
    const QWidget *parent = parentWidget();
    if (const auto *panel = qobject_cast<const Panel *>(parent))
        return toQColor(panel->color(), panel->palette());
    if (parent)
        return parent->palette().color(parent->backgroundRole());
    return palette().color(backgroundRole());
}

void ShadowPanel::paint(Canvas &canvas)
{
    const Rect client = clientRect();
    canvas.brush.style = Canvas::BrushStyle::SolidBrush;

    const QColor background = parentBackground();
    canvas.brush.color = colorFromRgb(background.red(), background.green(), background.blue());
    canvas.fillRect(client);

    Rect face = client;
    if (panelType_ == PanelType::DropShadow) {
        const qint64 x = xOffset_;
        const qint64 y = yOffset_;
        const Rect shadow{saturatedInt(client.left + x), saturatedInt(client.top + y),
                          saturatedInt(client.left + x + width()), saturatedInt(client.top + y + height())};
        canvas.brush.color = shadowColor_;
        canvas.fillRect(shadow);
        if (x >= 0)
            face.right = saturatedInt(client.right - x);
        else
            face.left = saturatedInt(client.left - x);
        if (y >= 0)
            face.bottom = saturatedInt(client.bottom - y);
        else
            face.top = saturatedInt(client.top - y);
    }
    canvas.brush.color = color();
    canvas.fillRect(face);

    ColorRef top;
    ColorRef bottom;
    if (bevelOuter() != BevelCut::NoBevel) {
        bevelColors(bevelOuter(), top, bottom);
        canvas.frame3D(face, top, bottom, bevelWidth());
    }
    canvas.frame3D(face, color(), color(), borderWidth());
    if (bevelInner() != BevelCut::NoBevel) {
        bevelColors(bevelInner(), top, bottom);
        canvas.frame3D(face, top, bottom, bevelWidth());
    }
    drawCaption(canvas, face);
}

bool ShadowPanel::event(QEvent *event)
{
    if (event->type() == parentColorChangedEvent()) {
        Panel::event(event);
        update();
        return true;
    }
    return Panel::event(event);
}

void ShadowPanel::changeEvent(QEvent *event)
{
    Panel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void ShadowPanel::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void ShadowPanel::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}
