#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

TCanvas::TCanvas(QPaintDevice *device, const QPalette &palette)
    : painter_(device), palette_(palette)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

QColor TCanvas::ToQColor(TColor color) const
{
    return ::ToQColor(color, palette_);
}

void TCanvas::Pixels(int left, int top, int right, int bottom, TColor color)
{
    if (right > left && bottom > top)
        painter_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(color));
}

void TCanvas::MoveTo(int x, int y)
{
    penPos_ = QPoint(x, y);
}

void TCanvas::LineTo(int x, int y)
{
    const int x0 = penPos_.x();
    const int y0 = penPos_.y();
    penPos_ = QPoint(x, y);
    if (y0 == y) {
        if (x > x0)
            Pixels(x0, y, x, y + 1, Pen.Color);
        else
            Pixels(x + 1, y, x0 + 1, y + 1, Pen.Color);
        return;
    }
    if (x0 == x) {
        if (y > y0)
            Pixels(x, y0, x + 1, y, Pen.Color);
        else
            Pixels(x, y + 1, x + 1, y0 + 1, Pen.Color);
        return;
    }
    // Bresenham, stopping before the end point.
    const QColor colour = ToQColor(Pen.Color);
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    int px = x0;
    int py = y0;
    while (px != x || py != y) {
        painter_.fillRect(QRect(px, py, 1, 1), colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right == left || bottom == top)
        return;
    if (Brush.Style == bsSolid)
        Pixels(left + 1, top + 1, right - 1, bottom - 1, Brush.Color);
    Pixels(left, top, right, top + 1, Pen.Color);
    Pixels(left, bottom - 1, right, bottom, Pen.Color);
    Pixels(left, top + 1, left + 1, bottom - 1, Pen.Color);
    Pixels(right - 1, top + 1, right, bottom - 1, Pen.Color);
}

void TCanvas::FillRect(const TRect &rect)
{
    if (Brush.Style == bsSolid)
        Pixels(rect.Left, rect.Top, rect.Right, rect.Bottom, Brush.Color);
}

void TCanvas::Frame3D(TRect &rect, TColor top, TColor bottom, int width)
{
    // Each frame is the polyline bottom-left, top-left, top-right in the top
    // colour, then top-right, bottom-right, one left of bottom-left in the
    // bottom colour, on the rectangle's last row and column.
    int l = rect.Left;
    int t = rect.Top;
    int r = rect.Right - 1;
    int b = rect.Bottom - 1;
    for (int i = 0; i < width; ++i) {
        Pixels(l, t + 1, l + 1, b + 1, top);  // left edge, up to but not on the top-left pixel
        Pixels(l, t, r, t + 1, top);          // top edge from top-left, short of top-right
        Pixels(r, t, r + 1, b, bottom);       // right edge from top-right, short of bottom-right
        Pixels(l, b, r + 1, b + 1, bottom);   // bottom edge from bottom-right to bottom-left
        ++l;
        ++t;
        --r;
        --b;
    }
    if (width > 0) {
        rect.Left += width;
        rect.Top += width;
        rect.Right -= width;
        rect.Bottom -= width;
    }
}

QFontMetrics TCanvas::Metrics() const
{
    return QFontMetrics(Font.Font, painter_.device());
}

int TCanvas::TextWidth(const QString &text) const
{
    return Metrics().horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString &) const
{
    return Metrics().height();
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    const QFontMetrics metrics = Metrics();
    if (Brush.Style == bsSolid)
        Pixels(x, y, x + metrics.horizontalAdvance(text), y + metrics.height(), Brush.Color);
    painter_.setFont(Font.Font);
    painter_.setPen(ToQColor(Font.Color));
    painter_.drawText(QPoint(x, y + metrics.ascent()), text);
}

void TCanvas::DrawText(const QString &text, const TRect &rect, unsigned flags)
{
    if (text.isEmpty())
        return;
    int qtFlags = (flags & DT_CENTER) ? int(Qt::AlignHCenter) : int(Qt::AlignLeft | Qt::AlignAbsolute);
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
        qtFlags |= Qt::AlignVCenter;
    else
        qtFlags |= Qt::AlignTop;
    if (flags & DT_SINGLELINE)
        qtFlags |= Qt::TextSingleLine;
    if (flags & DT_EXPANDTABS)
        qtFlags |= Qt::TextExpandTabs;

    const QRect box = rect.toQRect();
    painter_.save();
    painter_.setLayoutDirection((flags & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    painter_.setFont(Font.Font);
    painter_.setPen(ToQColor(Font.Color));
    painter_.setClipRect(box, Qt::IntersectClip);
    if (Brush.Style == bsSolid)
        painter_.fillRect(painter_.boundingRect(box, qtFlags, text), ToQColor(Brush.Color));
    painter_.drawText(box, qtFlags, text);
    painter_.restore();
}

void TCanvas::CopyRect(const TRect &dest, const QImage &source, const TRect &src)
{
    const QPainter::CompositionMode mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(dest.toQRect(), source, src.toQRect());
    painter_.setCompositionMode(mode);
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * std::int64_t(b);
    const bool negative = (product < 0) != (c < 0);
    // |product| <= 2^62 and |c| <= 2^31, so twice the product plus c fits in 64 unsigned bits.
    const std::uint64_t n = product < 0 ? std::uint64_t(0) - std::uint64_t(product) : std::uint64_t(product);
    const std::uint64_t d = c < 0 ? std::uint64_t(0) - std::uint64_t(std::int64_t(c)) : std::uint64_t(c);
    const std::uint64_t q = (2 * n + d) / (2 * d);
    if (negative) {
        if (q > std::uint64_t(std::numeric_limits<int>::max()) + 1)
            return -1;
        return int(-std::int64_t(q));
    }
    if (q > std::uint64_t(std::numeric_limits<int>::max()))
        return -1;
    return int(q);
}
