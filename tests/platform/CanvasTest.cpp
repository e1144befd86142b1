#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QColor kBackground(1, 2, 3);
constexpr TColor kPen = 0x0000C0;   // (192, 0, 0)
constexpr TColor kBrush = 0x00C000; // (0, 192, 0)
constexpr TColor kInk = 0xC00000;   // (0, 0, 192)

QImage Paint(int w, int h, const std::function<void(TCanvas &)> &draw)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        TCanvas canvas(&image, QPalette());
        draw(canvas);
    }
    return image;
}

// One character per pixel, one line per row: '.' background, the given
// colours by their letters, '?' anything else.
std::string Map(const QImage &image, const std::map<TColor, char> &legend)
{
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            char ch = c == kBackground ? '.' : '?';
            for (const auto &[colour, letter] : legend)
                if (c == ToQColor(colour, QPalette()))
                    ch = letter;
            out += ch;
        }
        out += '\n';
    }
    return out;
}

QRect InkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kBackground)
                box |= QRect(x, y, 1, 1);
    return box;
}

QFont TestFont(int pixels = 16)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

TEST(Canvas, QtAliasedDrawLineIncludesItsEndPoint)
{
    // The reason LineTo does not use QPainter::drawLine.
    QImage image(10, 3, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(1, 1, 6, 1);
    }
    EXPECT_EQ(image.pixelColor(6, 1), QColor(Qt::black));
}

struct LineCase
{
    QPoint from;
    QPoint to;
    std::vector<QPoint> pixels;
};

void PrintTo(const LineCase &k, std::ostream *os)
{
    *os << "(" << k.from.x() << "," << k.from.y() << ") to (" << k.to.x() << "," << k.to.y() << ")";
}

class CanvasLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(CanvasLine, LeavesOutTheEndPoint)
{
    const LineCase &k = GetParam();
    const QImage image = Paint(12, 12, [&](TCanvas &c) {
        c.Pen.Color = kPen;
        c.MoveTo(k.from.x(), k.from.y());
        c.LineTo(k.to.x(), k.to.y());
        EXPECT_EQ(c.PenPos(), k.to);
    });
    const QColor pen = ToQColor(kPen, QPalette());
    int drawn = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            drawn += image.pixelColor(x, y) == pen;
    EXPECT_EQ(drawn, int(k.pixels.size()));
    for (const QPoint &p : k.pixels)
        EXPECT_EQ(image.pixelColor(p), pen) << p.x() << "," << p.y();
}

INSTANTIATE_TEST_SUITE_P(
    Directions, CanvasLine,
    ::testing::Values(
        LineCase{{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        LineCase{{6, 3}, {2, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        LineCase{{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
        LineCase{{4, 4}, {4, 1}, {{4, 4}, {4, 3}, {4, 2}}},
        LineCase{{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        LineCase{{5, 1}, {1, 5}, {{5, 1}, {4, 2}, {3, 3}, {2, 4}}},
        LineCase{{3, 3}, {3, 3}, {}},
        // a line leaving the image is clipped, not wrapped
        LineCase{{8, 0}, {20, 0}, {{8, 0}, {9, 0}, {10, 0}, {11, 0}}}));

TEST(Canvas, ShallowLineHasOnePixelPerColumnAndNoEndPoint)
{
    const QImage image = Paint(12, 6, [](TCanvas &c) {
        c.Pen.Color = kPen;
        c.MoveTo(1, 1);
        c.LineTo(10, 4);
    });
    const QColor pen = ToQColor(kPen, QPalette());
    EXPECT_EQ(image.pixelColor(1, 1), pen);
    EXPECT_NE(image.pixelColor(10, 4), pen);
    for (int x = 1; x < 10; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 6; ++y)
            inColumn += image.pixelColor(x, y) == pen;
        EXPECT_EQ(inColumn, 1) << "column " << x;
    }
}

TEST(Canvas, PolylineOfLineToDrawsEachCornerOnce)
{
    const QImage image = Paint(6, 5, [](TCanvas &c) {
        c.Pen.Color = kPen;
        c.MoveTo(1, 3);
        c.LineTo(1, 1);
        c.LineTo(4, 1);
        c.LineTo(4, 3);
    });
    EXPECT_EQ(Map(image, {{kPen, 'P'}}),
              "......\n"
              ".PPPP.\n"
              ".P..P.\n"
              ".P....\n"
              "......\n");
}

TEST(Canvas, PenWidthZeroIsOnePixel)
{
    auto line = [](int width) {
        return Paint(8, 5, [width](TCanvas &c) {
            c.Pen.Color = kPen;
            c.Pen.Width = width;
            c.MoveTo(1, 2);
            c.LineTo(7, 2);
            c.MoveTo(3, 0);
            c.LineTo(3, 5);
        });
    };
    const QImage zero = line(0);
    EXPECT_EQ(Map(zero, {{kPen, 'P'}}),
              "...P....\n"
              "...P....\n"
              ".PPPPPP.\n"
              "...P....\n"
              "...P....\n");
    EXPECT_EQ(zero, line(1));
}

TEST(Canvas, RectangleOutlinesInPenFillsInBrushAndExcludesRightAndBottom)
{
    const std::string expected = "........\n"
                                 ".PPPPP..\n"
                                 ".PBBBP..\n"
                                 ".PBBBP..\n"
                                 ".PPPPP..\n"
                                 "........\n";
    for (const QRect corners : {QRect(QPoint(1, 1), QPoint(6, 5)), QRect(QPoint(6, 5), QPoint(1, 1))}) {
        const QImage image = Paint(8, 6, [&](TCanvas &c) {
            c.Pen.Color = kPen;
            c.Brush.Color = kBrush;
            c.Rectangle(corners.left(), corners.top(), corners.right(), corners.bottom());
        });
        EXPECT_EQ(Map(image, {{kPen, 'P'}, {kBrush, 'B'}}), expected);
    }
}

TEST(Canvas, RectangleWithClearBrushLeavesTheInside)
{
    const QImage image = Paint(6, 5, [](TCanvas &c) {
        c.Pen.Color = kPen;
        c.Brush.Color = kBrush;
        c.Brush.Style = TCanvas::bsClear;
        c.Rectangle(0, 0, 5, 4);
    });
    EXPECT_EQ(Map(image, {{kPen, 'P'}, {kBrush, 'B'}}),
              "PPPPP.\n"
              "P...P.\n"
              "P...P.\n"
              "PPPPP.\n"
              "......\n");
}

TEST(Canvas, FillRectExcludesRightAndBottomAndSkipsEmptyAndClear)
{
    const QImage image = Paint(6, 4, [](TCanvas &c) {
        c.Brush.Color = kBrush;
        c.FillRect(TRect{1, 1, 4, 3});
        c.FillRect(TRect{5, 0, 5, 4}); // empty
        c.FillRect(TRect{5, 3, 4, 1}); // inverted
        c.Brush.Color = kPen;
        c.Brush.Style = TCanvas::bsClear;
        c.FillRect(TRect{0, 0, 6, 4});
    });
    EXPECT_EQ(Map(image, {{kBrush, 'B'}, {kPen, 'P'}}),
              "......\n"
              ".BBB..\n"
              ".BBB..\n"
              "......\n");
}

TEST(Canvas, Frame3DDrawsNestedFramesWithBottomColourCorners)
{
    TRect rect{1, 1, 9, 7};
    const QImage image = Paint(10, 8, [&](TCanvas &c) { c.Frame3D(rect, kPen, kBrush, 2); });
    EXPECT_EQ(Map(image, {{kPen, 'T'}, {kBrush, 'B'}}),
              "..........\n"
              ".TTTTTTTB.\n"
              ".TTTTTTBB.\n"
              ".TT....BB.\n"
              ".TT....BB.\n"
              ".TBBBBBBB.\n"
              ".BBBBBBBB.\n"
              "..........\n");
    EXPECT_EQ(rect, (TRect{3, 3, 7, 5}));
}

TEST(Canvas, Frame3DOfWidthZeroDrawsNothingAndKeepsTheRect)
{
    TRect rect{1, 1, 5, 4};
    const QImage image = Paint(6, 5, [&](TCanvas &c) { c.Frame3D(rect, kPen, kBrush, 0); });
    EXPECT_EQ(InkBox(image), QRect());
    EXPECT_EQ(rect, (TRect{1, 1, 5, 4}));
}

TEST(Canvas, CoordinatesAtTheEndsOfTheIntRangeAreClipped)
{
    const QImage image = Paint(6, 5, [](TCanvas &c) {
        c.Pen.Color = kPen;
        c.Brush.Color = kBrush;
        c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        c.MoveTo(INT_MIN, 2);
        c.LineTo(INT_MAX, 2);
        c.MoveTo(4, INT_MAX);
        c.LineTo(4, INT_MIN);
        c.MoveTo(-1000000000, -1000000000);
        c.LineTo(-5, -7);
    });
    EXPECT_EQ(Map(image, {{kPen, 'P'}, {kBrush, 'B'}}),
              "BBBBPB\n"
              "BBBBPB\n"
              "PPPPPP\n"
              "BBBBPB\n"
              "BBBBPB\n");
}

TEST(Canvas, Frame3DWiderThanTheRectEndsAndSaturatesTheRect)
{
    TRect rect{1, 1, 9, 7};
    const QImage image = Paint(10, 8, [&](TCanvas &c) {
        c.Pen.Color = kInk;
        c.Frame3D(rect, kPen, kBrush, INT_MAX);
        EXPECT_EQ(c.Pen.Color, kInk);
    });
    EXPECT_EQ(rect, (TRect{INT_MAX, INT_MAX, 9 - INT_MAX, 7 - INT_MAX}));
    EXPECT_EQ(Map(image, {{kPen, 'T'}, {kBrush, 'B'}}).find('?'), std::string::npos);
}

TEST(Canvas, TextOutPutsTheCellTopLeftAtThePointAndFillsItWithASolidBrush)
{
    int tw = 0;
    int th = 0;
    const QImage solid = Paint(80, 40, [&](TCanvas &c) {
        c.Font.Font = TestFont();
        c.Font.Color = kInk;
        c.Brush.Color = kBrush;
        tw = c.TextWidth(QStringLiteral("Hx"));
        th = c.TextHeight(QStringLiteral("Hx"));
        c.TextOut(7, 5, QStringLiteral("Hx"));
    });
    EXPECT_EQ(InkBox(solid), QRect(7, 5, tw, th));
    bool inkColour = false;
    for (int y = 0; y < solid.height(); ++y)
        for (int x = 0; x < solid.width(); ++x)
            inkColour = inkColour || solid.pixelColor(x, y) == ToQColor(kInk, QPalette());
    EXPECT_TRUE(inkColour);

    const QImage clear = Paint(80, 40, [&](TCanvas &c) {
        c.Font.Font = TestFont();
        c.Font.Color = kInk;
        c.Brush.Style = TCanvas::bsClear;
        c.TextOut(7, 5, QStringLiteral("Hx"));
    });
    const QRect ink = InkBox(clear);
    EXPECT_TRUE(QRect(7, 5, tw, th).contains(ink)) << ink.x() << "," << ink.y();
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_EQ(Map(clear, {{kBrush, 'B'}}).find('B'), std::string::npos);
}

TEST(Canvas, DrawTextCentresASingleLineCell)
{
    const QString text = QStringLiteral("50%");
    const QImage image = Paint(200, 80, [&](TCanvas &c) {
        c.Font.Font = TestFont();
        c.Font.Color = kInk;
        c.Brush.Color = kBrush;
        const int tw = c.TextWidth(text);
        const int th = c.TextHeight(text);
        const TRect rect{10, 10, 10 + tw + 40, 10 + th + 20};
        c.DrawText(text, rect, TCanvas::DT_SINGLELINE | TCanvas::DT_CENTER | TCanvas::DT_VCENTER);
    });
    const QFontMetrics metrics(TestFont());
    EXPECT_EQ(InkBox(image), QRect(30, 20, metrics.horizontalAdvance(text), metrics.height()));
}

TEST(Canvas, DrawTextDefaultsToLeftAndTopAndCentresVerticallyOnlyOnASingleLine)
{
    const QString text = QStringLiteral("Hx");
    const QFontMetrics metrics(TestFont());
    for (unsigned flags : {0u, unsigned(TCanvas::DT_VCENTER)}) {
        const QImage image = Paint(120, 60, [&](TCanvas &c) {
            c.Font.Font = TestFont();
            c.Brush.Color = kBrush;
            c.DrawText(text, TRect{5, 6, 100, 50}, flags);
        });
        EXPECT_EQ(InkBox(image), QRect(5, 6, metrics.horizontalAdvance(text), metrics.height())) << flags;
    }
}

TEST(Canvas, DrawTextClipsToTheRect)
{
    const QImage image = Paint(120, 60, [](TCanvas &c) {
        c.Font.Font = TestFont(30);
        c.Brush.Color = kBrush;
        c.DrawText(QStringLiteral("WWWWWW"), TRect{10, 10, 40, 25},
                   TCanvas::DT_SINGLELINE | TCanvas::DT_CENTER | TCanvas::DT_VCENTER);
    });
    EXPECT_EQ(InkBox(image), QRect(10, 10, 30, 15));
}

TEST(Canvas, DrawTextExpandsTabsOnlyWhenAsked)
{
    auto width = [](unsigned flags) {
        const QImage image = Paint(300, 30, [flags](TCanvas &c) {
            c.Font.Font = TestFont();
            c.Brush.Color = kBrush;
            c.DrawText(QStringLiteral("a\tb"), TRect{0, 0, 300, 30}, TCanvas::DT_SINGLELINE | flags);
        });
        return InkBox(image).width();
    };
    const QFontMetrics metrics(TestFont());
    EXPECT_GT(width(TCanvas::DT_EXPANDTABS), width(0) + 3 * metrics.horizontalAdvance(QLatin1Char(' ')));
}

TEST(Canvas, DrawTextReadsRightToLeftWhenAsked)
{
    auto render = [](const QString &text, unsigned flags) {
        return Paint(120, 30, [&](TCanvas &c) {
            c.Font.Font = TestFont();
            c.Font.Color = kInk;
            c.Brush.Style = TCanvas::bsClear;
            c.DrawText(text, TRect{2, 2, 118, 28}, TCanvas::DT_SINGLELINE | flags);
        });
    };
    // A trailing neutral character takes the paragraph's direction, so it
    // moves to the left end when the paragraph reads right to left.
    EXPECT_EQ(render(QStringLiteral("ab!"), TCanvas::DT_RTLREADING), render(QStringLiteral("!ab"), 0));
    EXPECT_NE(render(QStringLiteral("ab!"), TCanvas::DT_RTLREADING), render(QStringLiteral("ab!"), 0));
}

TEST(Canvas, CopyRectCopiesTheSourceRectangle)
{
    QImage source(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixelColor(x, y, QColor(x * 20, y * 20, 100));
    const QImage image = Paint(16, 8, [&](TCanvas &c) { c.CopyRect(TRect{10, 1, 14, 5}, source, TRect{2, 3, 6, 7}); });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 10 && x < 14 && y >= 1 && y < 5;
            const QColor expected = inside ? source.pixelColor(x - 8, y + 2) : kBackground;
            EXPECT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
        }
}

TEST(Canvas, ColoursResolveAgainstTheGivenPalette)
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(11, 22, 33));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        TCanvas canvas(&image, palette);
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(TRect{0, 0, 2, 2});
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(11, 22, 33));
    EXPECT_EQ(image.pixelColor(2, 2), kBackground);
}

} // namespace
