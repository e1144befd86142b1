/*
 * Paints a panel in layers: the parent's background over the whole area, an optional shadow, the
 * face, then the bevels, border and caption. Since the parent's colour is copied into the
 * painting, the panel must repaint when that colour or its own palette changes, which event and
 * changeEvent see to.
 */
#include "controls/ZumiPanel.h"

#include <QKeyEvent>

TZumiPanel::TZumiPanel(QWidget *parent) : TPanel(parent)
{
    setBevelInner(bvNone);
    setBorderWidth(10);
    setCaption(QString());
}

void TZumiPanel::setPanelType(TPanelType value)
{
    panelType_ = value;
    update();
}

void TZumiPanel::setXOffSet(int value)
{
    xOffSet_ = value;
    update();
}

void TZumiPanel::setYOffSet(int value)
{
    yOffSet_ = value;
    update();
}

void TZumiPanel::setShadowColor(TColor value)
{
    shadowColor_ = value;
    update();
}

QColor TZumiPanel::ParentBackground() const
{
    const QWidget *parent = parentWidget();
    // A TPanel parent keeps its colour in its own property, so that is asked first; other parents
    // are read through their palette, and a panel without a parent uses its own.
    if (const auto *panel = qobject_cast<const TPanel *>(parent))
        return ToQColor(panel->Color(), panel->palette());
    if (parent)
        return parent->palette().color(parent->backgroundRole());
    return palette().color(backgroundRole());
}

void TZumiPanel::Paint(TCanvas &canvas)
{
    const TRect client = ClientRect();
    canvas.Brush.Style = TCanvas::bsSolid;

    const QColor background = ParentBackground();
    canvas.Brush.Color = ColorFromRgb(background.red(), background.green(), background.blue());
    canvas.FillRect(client);

    TRect face = client;
    if (panelType_ == DropShadow) {
        // Widened to 64 bits so that extreme offsets cannot overflow the sums below.
        const qint64 x = xOffSet_;
        const qint64 y = yOffSet_;
        const TRect shadow{SaturatedInt(client.Left + x), SaturatedInt(client.Top + y),
                           SaturatedInt(client.Left + x + width()), SaturatedInt(client.Top + y + height())};
        canvas.Brush.Color = shadowColor_;
        canvas.FillRect(shadow);
        // For a client area of 100 by 60 and offsets of 5, the shadow runs from 5,5 to 105,65 and
        // the face from 0,0 to 95,55, leaving a band at the right and bottom. Negative offsets
        // move the band to the left and top.
        if (x >= 0)
            face.Right = SaturatedInt(client.Right - x);
        else
            face.Left = SaturatedInt(client.Left - x);
        if (y >= 0)
            face.Bottom = SaturatedInt(client.Bottom - y);
        else
            face.Top = SaturatedInt(client.Top - y);
    }
    canvas.Brush.Color = Color();
    canvas.FillRect(face);

    TColor top;
    TColor bottom;
    if (BevelOuter() != bvNone) {
        BevelColors(BevelOuter(), top, bottom);
        canvas.Frame3D(face, top, bottom, BevelWidth());
    }
    // Drawn in the face colour, so the border does not stand out between the bevels.
    canvas.Frame3D(face, Color(), Color(), BorderWidth());
    if (BevelInner() != bvNone) {
        BevelColors(BevelInner(), top, bottom);
        canvas.Frame3D(face, top, bottom, BevelWidth());
    }
    DrawCaption(canvas, face);
}

bool TZumiPanel::event(QEvent *event)
{
    if (event->type() == ParentColorChangedEvent()) {
        TPanel::event(event);
        update();
        return true;
    }
    return TPanel::event(event);
}

void TZumiPanel::changeEvent(QEvent *event)
{
    TPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void TZumiPanel::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void TZumiPanel::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}
