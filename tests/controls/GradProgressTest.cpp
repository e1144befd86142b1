#include "controls/GradProgress.h"
#include "platform/Colors.h"

#include "ControlsTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

int RoundHalfAway(double v)
{
    return int(std::lround(v));
}

// The ramp's colour at column x of a bar filled to column a, worked out
// independently of the control.
QColor RampAt(int x, int a, TColor start, TColor end)
{
    const int t = RoundHalfAway(255.0 * x / a);
    auto channel = [t](TColor s, TColor e, int shift) {
        const int sc = int(s >> shift & 0xFF);
        const int ec = int(e >> shift & 0xFF);
        return sc + RoundHalfAway(double(t) * (ec - sc) / 255.0);
    };
    return QColor(channel(start, end, 0), channel(start, end, 8), channel(start, end, 16));
}

class GradProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_.resize(500, 100);
        gauge_ = new TGradProgress(&host_);
        gauge_->setGeometry(0, 0, 433, 25);
        ASSERT_TRUE(ShowExposed(&host_));
    }

    TGradProgress *Make(int w, int h)
    {
        auto *gauge = new TGradProgress(&host_);
        gauge->setGeometry(0, 40, w, h);
        gauge->show();
        return gauge;
    }

    QColor Back() const { return ToQColor(clBtnFace, gauge_->palette()); }

    // What the percentage text should look like: the image without it, with
    // the text drawn centred in the inner area in the gauge's font.
    static QImage WithText(const QImage &base, TGradProgress *gauge, const QString &text)
    {
        QImage image = base.copy();
        const int b = gauge->BevelWidth();
        const QRect inner(b + 1, b + 1, gauge->width() - 2 * b - 1, gauge->height() - 2 * b - 1);
        QPainter painter(&image);
        painter.setClipRect(inner);
        painter.setFont(gauge->font());
        painter.setPen(ToQColor(gauge->FontColor(), gauge->palette()));
        painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
        return image;
    }

    // The gauge's image with ShowPercent on compared with its image with
    // ShowPercent off plus the given text.
    static void ExpectPercent(TGradProgress *gauge, const QString &text)
    {
        gauge->setShowPercent(false);
        const QImage base = Grab(gauge);
        gauge->setShowPercent(true);
        const QImage shown = Grab(gauge);
        EXPECT_EQ(shown, WithText(base, gauge, text)) << text.toStdString();
        EXPECT_NE(shown, base) << "no text drawn";
    }

    QWidget host_;
    TGradProgress *gauge_ = nullptr;
};

TEST_F(GradProgressTest, PropertiesHaveTheirConstructorValuesUnderTheirNames)
{
    TGradProgress fresh;
    EXPECT_EQ(fresh.size(), QSize(150, 16));
    EXPECT_EQ(fresh.property("BevelStyle").toInt(), int(TGradProgress::bsLowered));
    EXPECT_EQ(fresh.property("BevelWidth").toInt(), 1);
    EXPECT_EQ(fresh.property("StartColor").toUInt(), clBlue);
    EXPECT_EQ(fresh.property("EndColor").toUInt(), clRed);
    EXPECT_EQ(fresh.property("BackColor").toUInt(), clBtnFace);
    EXPECT_EQ(fresh.property("Position").toInt(), 0);
    EXPECT_EQ(fresh.property("MaxValue").toInt(), 100);
    EXPECT_EQ(fresh.property("Step").toInt(), 1);
    EXPECT_EQ(fresh.property("ShowPercent").toBool(), true);
    EXPECT_EQ(fresh.property("FontColor").toUInt(), clWhite);
    EXPECT_EQ(fresh.font().pixelSize(), 13);
    EXPECT_EQ(fresh.font().family(), QStringLiteral("Default"));
    EXPECT_FALSE(fresh.font().bold());
    EXPECT_FALSE(fresh.font().italic());

    // Stored layouts set them by name.
    EXPECT_TRUE(fresh.setProperty("BevelStyle", QVariant::fromValue(TGradProgress::bsRaised)));
    EXPECT_EQ(fresh.BevelStyle(), TGradProgress::bsRaised);
    EXPECT_TRUE(fresh.setProperty("BackColor", QVariant(uint(0x80000010))));
    EXPECT_EQ(fresh.BackColor(), clBtnShadow);
    EXPECT_TRUE(fresh.setProperty("Position", 30));
    EXPECT_EQ(fresh.Position(), 30);
}

TEST_F(GradProgressTest, HalfwayOn433PixelsFillsTo217WithTheRampEndingInEndColor)
{
    gauge_->setPosition(50);
    const QImage image = Grab(gauge_);
    const int a = 217;
    // Rows 2 and 23 are the inner area's first and last, clear of the text.
    for (int y : {2, 23}) {
        for (int x : {2, 3, 50, 100, 108, 109, 150, 200, 216, 217})
            EXPECT_EQ(image.pixelColor(x, y), RampAt(x, a, clBlue, clRed)) << x << "," << y;
        EXPECT_EQ(image.pixelColor(a, y), QColor(255, 0, 0));
        for (int x = a + 1; x <= 431; ++x)
            ASSERT_EQ(image.pixelColor(x, y), Back()) << x << "," << y;
    }
    ExpectPercent(gauge_, QStringLiteral("50%"));
}

struct FillCase
{
    int position;
    int a;
};

void PrintTo(const FillCase &k, std::ostream *os)
{
    *os << "Position " << k.position << " -> a " << k.a;
}

class GradProgressFill : public GradProgressTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(GradProgressFill, RampStopsAtColumnAInEndColor)
{
    const FillCase k = GetParam();
    gauge_->setPosition(k.position);
    const QImage image = Grab(gauge_);
    for (int x = 2; x <= std::min(k.a, 431); ++x)
        ASSERT_EQ(image.pixelColor(x, 2), RampAt(x, k.a, clBlue, clRed)) << "column " << x;
    if (k.a <= 431) {
        EXPECT_EQ(image.pixelColor(k.a, 2), QColor(255, 0, 0));
        for (int x = k.a + 1; x <= 431; ++x)
            ASSERT_EQ(image.pixelColor(x, 2), Back()) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, GradProgressFill,
                         ::testing::Values(FillCase{1, 4}, FillCase{37, 160}, FillCase{75, 325},
                                           FillCase{99, 429}, FillCase{100, 433}));

TEST_F(GradProgressTest, PercentageComesFromTheFilledWidth)
{
    ExpectPercent(gauge_, QStringLiteral("0%"));
    gauge_->setPosition(37);
    ExpectPercent(gauge_, QStringLiteral("37%"));
    gauge_->setPosition(100);
    ExpectPercent(gauge_, QStringLiteral("100%"));

    // On 40 pixels, Position 4 fills round(1.6) = 2 columns: 5%; Position 1 fills none: 0%.
    TGradProgress *small = Make(40, 20);
    small->setPosition(4);
    ExpectPercent(small, QStringLiteral("5%"));
    small->setPosition(1);
    ExpectPercent(small, QStringLiteral("0%"));
}

TEST_F(GradProgressTest, WrongPercentageWouldBeSeen)
{
    gauge_->setPosition(50);
    const QImage shown = Grab(gauge_);
    gauge_->setShowPercent(false);
    const QImage base = Grab(gauge_);
    EXPECT_NE(shown, WithText(base, gauge_, QStringLiteral("49%")));
    EXPECT_NE(shown, WithText(base, gauge_, QStringLiteral("51%")));
}

TEST_F(GradProgressTest, AtZeroTheInnerAreaIsBackColorExceptTheText)
{
    auto countForeign = [this](const QImage &image) {
        int n = 0;
        for (int y = 2; y <= 23; ++y)
            for (int x = 2; x <= 431; ++x)
                n += image.pixelColor(x, y) != Back();
        return n;
    };
    EXPECT_GT(countForeign(Grab(gauge_)), 20);
    gauge_->setShowPercent(false);
    EXPECT_EQ(countForeign(Grab(gauge_)), 0);
}

struct BevelCase
{
    int w;
    int h;
    int b;
    TGradProgress::TBevelStyle style;
};

void PrintTo(const BevelCase &k, std::ostream *os)
{
    *os << k.w << "x" << k.h << " bevel " << k.b << (k.style == TGradProgress::bsRaised ? " raised" : " lowered");
}

class GradProgressBevel : public GradProgressTest, public ::testing::WithParamInterface<BevelCase>
{
};

TEST_P(GradProgressBevel, BandsAreBPlusOneUpperLeftAndBLowerRight)
{
    const BevelCase k = GetParam();
    TGradProgress *gauge = Make(k.w, k.h);
    gauge->setBevelWidth(k.b);
    ASSERT_EQ(gauge->BevelWidth(), k.b);
    gauge->setBevelStyle(k.style);
    gauge->setPosition(50);
    const QImage image = Grab(gauge);
    const QColor white(255, 255, 255);
    const QColor gray(128, 128, 128);
    const QColor upperLeft = k.style == TGradProgress::bsRaised ? white : gray;
    const QColor lowerRight = k.style == TGradProgress::bsRaised ? gray : white;
    const int w = k.w;
    const int h = k.h;
    const int b = k.b;
    for (int y = 0; y < h; ++y) {
        // Across the middle rows: b + 1 upper-left pixels, then b lower-right ones.
        if (y > b && y < h - b) {
            for (int x = 0; x <= b; ++x)
                ASSERT_EQ(image.pixelColor(x, y), upperLeft) << x << "," << y;
            for (int x = w - b; x < w; ++x)
                ASSERT_EQ(image.pixelColor(x, y), lowerRight) << x << "," << y;
        }
        for (int x = 0; x < w; ++x) {
            if (x > b && x < w - b && y > b && y < h - b)
                continue; // inner area
            // The bevel's lines, each without its end point: upper-left rows
            // and columns i = 0..b, lower-right columns and rows W-j, H-j for
            // j = 1..b.
            bool lower = false;
            for (int j = 1; j <= b; ++j)
                lower = lower || (x == w - j && y >= j && y <= h - j) || (y == h - j && x >= j && x <= w - j);
            bool upper = false;
            for (int i = 0; i <= b; ++i)
                upper = upper || (y == i && x >= i && x <= w - i - 1) || (x == i && y >= i && y <= h - i - 1);
            ASSERT_TRUE(upper || lower) << x << "," << y;
            const QColor expected = lower ? lowerRight : upperLeft;
            ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, GradProgressBevel,
                         ::testing::Values(BevelCase{433, 25, 1, TGradProgress::bsLowered},
                                           BevelCase{433, 25, 1, TGradProgress::bsRaised},
                                           BevelCase{60, 20, 3, TGradProgress::bsLowered},
                                           BevelCase{40, 30, 10, TGradProgress::bsRaised}));

TEST_F(GradProgressTest, PositionOutsideZeroToMaxValueIsIgnoredWithoutARepaint)
{
    gauge_->setPosition(50);
    const QImage before = Grab(gauge_);
    for (int value : {-1, 101, 50, -1000, 1 << 30}) {
        const int paints = gauge_->paintCount();
        gauge_->setPosition(value);
        EXPECT_EQ(gauge_->Position(), 50) << value;
        EXPECT_EQ(gauge_->paintCount(), paints) << value;
    }
    EXPECT_EQ(Grab(gauge_), before);
}

TEST_F(GradProgressTest, SettersThatChangeWhatIsShownPaintAtOnceAndOnlyOnAChange)
{
    struct Change
    {
        const char *name;
        QVariant value;
    };
    const Change changes[] = {
        {"BevelStyle", QVariant::fromValue(TGradProgress::bsRaised)},
        {"BevelWidth", 3},
        {"StartColor", uint(0x00FF00)},
        {"EndColor", uint(0x00FFFF)},
        {"BackColor", uint(clBtnShadow)},
        {"MaxValue", 200},
        {"Position", 10},
        {"Position", 200},
        {"ShowPercent", false},
    };
    for (const Change &change : changes) {
        const int paints = gauge_->paintCount();
        ASSERT_TRUE(gauge_->setProperty(change.name, change.value)) << change.name;
        EXPECT_EQ(gauge_->property(change.name), change.value) << change.name;
        EXPECT_EQ(gauge_->paintCount(), paints + 1) << change.name << " changed";
        gauge_->setProperty(change.name, change.value);
        EXPECT_EQ(gauge_->paintCount(), paints + 1) << change.name << " set again";
    }
}

TEST_F(GradProgressTest, StepIsStoredWithoutARepaint)
{
    const int paints = gauge_->paintCount();
    gauge_->setStep(7);
    EXPECT_EQ(gauge_->Step(), 7);
    EXPECT_EQ(gauge_->paintCount(), paints);
}

TEST_F(GradProgressTest, StepitMovesByStepOnlyWithinRange)
{
    gauge_->setPosition(98);
    gauge_->setStep(5);
    int paints = gauge_->paintCount();
    gauge_->Stepit();
    EXPECT_EQ(gauge_->Position(), 98);
    EXPECT_EQ(gauge_->paintCount(), paints);

    gauge_->setStep(2);
    gauge_->Stepit();
    EXPECT_EQ(gauge_->Position(), 100);
    EXPECT_EQ(gauge_->paintCount(), paints + 1);

    gauge_->setStep(-30);
    ASSERT_TRUE(QMetaObject::invokeMethod(gauge_, "Stepit"));
    EXPECT_EQ(gauge_->Position(), 70);
    gauge_->setStep(-71);
    gauge_->Stepit();
    EXPECT_EQ(gauge_->Position(), 70);
}

TEST_F(GradProgressTest, BevelWidthThatLeavesLessThanFourPixelsIsRefusedButRepaints)
{
    TGradProgress *narrow = Make(12, 16);
    const QImage before = Grab(narrow);
    for (int value : {5, 0, 11, -1}) {
        const int paints = narrow->paintCount();
        narrow->setBevelWidth(value);
        EXPECT_EQ(narrow->BevelWidth(), 1) << value;
        EXPECT_EQ(narrow->paintCount(), paints + 1) << value;
        EXPECT_EQ(Grab(narrow), before) << value;
    }
    // 2 x 4 = 12 - 4: just fits.
    int paints = narrow->paintCount();
    narrow->setBevelWidth(4);
    EXPECT_EQ(narrow->BevelWidth(), 4);
    EXPECT_EQ(narrow->paintCount(), paints + 1);
    narrow->setBevelWidth(4);
    EXPECT_EQ(narrow->paintCount(), paints + 1);
}

TEST_F(GradProgressTest, LoweringMaxValueBelowPositionPullsPositionDown)
{
    gauge_->setPosition(60);
    const int paints = gauge_->paintCount();
    gauge_->setMaxValue(40);
    EXPECT_EQ(gauge_->Position(), 40);
    EXPECT_EQ(gauge_->paintCount(), paints + 1);
    const QImage image = Grab(gauge_);
    EXPECT_EQ(image.pixelColor(431, 2), RampAt(431, 433, clBlue, clRed));
    ExpectPercent(gauge_, QStringLiteral("100%"));

    gauge_->setMaxValue(80);
    EXPECT_EQ(gauge_->Position(), 40);
    EXPECT_EQ(Grab(gauge_).pixelColor(217, 2), QColor(255, 0, 0));
}

TEST_F(GradProgressTest, MaxValueZeroOrNegativeShowsAnEmptyBarAndZeroPercent)
{
    const QImage empty = Grab(gauge_); // Position 0 of 100
    gauge_->setPosition(50);

    gauge_->setMaxValue(0);
    EXPECT_EQ(gauge_->Position(), 0);
    EXPECT_EQ(Grab(gauge_), empty);

    gauge_->setMaxValue(-5);
    EXPECT_EQ(gauge_->Position(), -5);
    EXPECT_EQ(Grab(gauge_), empty);
    gauge_->setPosition(3);
    EXPECT_EQ(gauge_->Position(), -5);

    // Raising MaxValue again leaves the negative Position: still empty.
    gauge_->setMaxValue(100);
    EXPECT_EQ(gauge_->Position(), -5);
    EXPECT_EQ(Grab(gauge_), empty);
    ExpectPercent(gauge_, QStringLiteral("0%"));
}

TEST_F(GradProgressTest, RampColoursAreRawBytesNeverSystemColours)
{
    gauge_->setStartColor(clBtnFace);
    gauge_->setEndColor(0x0000000F);
    gauge_->setPosition(50);
    gauge_->setShowPercent(false);
    const QImage image = Grab(gauge_);
    for (int x = 2; x <= 217; ++x)
        ASSERT_EQ(image.pixelColor(x, 12), QColor(15, 0, 0)) << x;
    EXPECT_EQ(image.pixelColor(218, 12), Back());
}

TEST_F(GradProgressTest, BackColorAndFontColorResolveSystemColours)
{
    QPalette palette = gauge_->palette();
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Dark, QColor(40, 50, 60));
    gauge_->setPalette(palette);
    gauge_->setBackColor(clBtnShadow);
    gauge_->setShowPercent(false);
    EXPECT_EQ(Grab(gauge_).pixelColor(300, 12), QColor(40, 50, 60));
    gauge_->setFontColor(clBtnFace);
    gauge_->setShowPercent(true);
    ExpectPercent(gauge_, QStringLiteral("0%"));
}

} // namespace
