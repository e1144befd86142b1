#pragma once

#include "platform/Colors.h"

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPoint>
#include <QRect>

class QImage;
class QPaintDevice;
class QString;

// A rectangle as GDI holds it: right and bottom are exclusive.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    qint64 Width() const { return qint64(Right) - Left; }
    qint64 Height() const { return qint64(Bottom) - Top; }
    // Cut to coordinates far beyond any device, so the size cannot overflow.
    QRect toQRect() const;
    friend bool operator==(const TRect &, const TRect &) = default;
};

// GDI drawing semantics on an aliased QPainter, for controls that paint the
// way the VCL ones do. Coordinates are device pixels. Lines leave out their
// end point, Rectangle and FillRect leave out right and bottom, and colours
// are TColor values resolved against the palette given at construction.
class TCanvas
{
public:
    enum TBrushStyle { bsSolid, bsClear };
    enum TDrawTextFlag : unsigned {
        DT_CENTER = 0x1,
        DT_VCENTER = 0x4,
        DT_SINGLELINE = 0x20,
        DT_EXPANDTABS = 0x40,
        DT_RTLREADING = 0x20000,
    };

    // Width 0 and 1 are the one-pixel pen; wider pens are not provided and
    // draw one pixel too (no control here uses one).
    struct TPen
    {
        TColor Color = clBlack;
        int Width = 1;
    };
    struct TBrush
    {
        TColor Color = clWhite;
        TBrushStyle Style = bsSolid;
    };
    struct TFont
    {
        QFont Font;
        TColor Color = clWindowText;
    };

    TCanvas(QPaintDevice *device, const QPalette &palette);
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    QColor ToQColor(TColor color) const;

    QPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y);
    // Draws from the pen position to (x, y) without the pixel at (x, y).
    void LineTo(int x, int y);
    // Outline in the pen, inside in the brush (unless clear).
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(const TRect &rect);
    // width nested one-pixel frames: top and left edges in top, bottom and
    // right edges plus each frame's top-right and bottom-left pixel in bottom.
    // Shrinks rect by width on every side; leaves the pen as it was.
    void Frame3D(TRect &rect, TColor top, TColor bottom, int width);

    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;
    // Text with its cell's top-left corner at (x, y); a solid brush fills the cell.
    void TextOut(int x, int y, const QString &text);
    // Text in rect, clipped to it, with DT_* flags; the default is left and top.
    void DrawText(const QString &text, const TRect &rect, unsigned flags);
    // Copies src of source onto dest, stretching when the sizes differ.
    void CopyRect(const TRect &dest, const QImage &source, const TRect &src);

private:
    // Fills [left, right) x [top, bottom); 64-bit so that callers' +1 and -1
    // at the ends of the int range cannot overflow.
    void Pixels(qint64 left, qint64 top, qint64 right, qint64 bottom, TColor color);
    QFontMetrics Metrics() const;

    QPainter painter_;
    QPalette palette_;
    QPoint penPos_;
};

// v cut to the int range.
int SaturatedInt(qint64 v);

// a * b / c over a 64-bit product, rounded to nearest with halves away from
// zero; -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);
