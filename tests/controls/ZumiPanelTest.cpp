#include "controls/ZumiPanel.h"
#include "platform/Colors.h"

#include "ControlsTestSupport.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>

namespace {

constexpr TColor kFace = 0x00C000;
constexpr TColor kShadow = 0x0000C0;
constexpr TColor kParent = 0x00FFFF;

class ZumiPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent_.resize(200, 150);
        parent_.setBevelOuter(TPanel::bvNone);
        parent_.setColor(kParent);
        panel_ = new TZumiPanel(&parent_);
        panel_->setGeometry(10, 10, 100, 60);
        panel_->setColor(kFace);
        panel_->setShadowColor(kShadow);
        sentinel_ = new Sentinel(&parent_);
        ASSERT_TRUE(ShowExposed(&parent_));
    }

    QColor Colour(TColor c) const { return ToQColor(c, panel_->palette()); }

    // Bounding box of the pixels inside rect that are not the face colour.
    static QRect Ink(const QImage &image, const QRect &rect, const QColor &face)
    {
        QRect box;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) != face)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    TPanel parent_;
    TZumiPanel *panel_ = nullptr;
    Sentinel *sentinel_ = nullptr;
};

TEST_F(ZumiPanelTest, PropertiesHaveTheirConstructorValuesUnderTheirNames)
{
    TZumiPanel fresh;
    EXPECT_EQ(fresh.property("PanelType").toInt(), int(TZumiPanel::DropShadow));
    EXPECT_EQ(fresh.property("XOffSet").toInt(), 5);
    EXPECT_EQ(fresh.property("YOffSet").toInt(), 5);
    EXPECT_EQ(fresh.property("ShadowColor").toUInt(), clGray);
    EXPECT_EQ(fresh.property("BevelOuter").toInt(), int(TPanel::bvRaised));
    EXPECT_EQ(fresh.property("BevelInner").toInt(), int(TPanel::bvNone));
    EXPECT_EQ(fresh.property("BevelWidth").toInt(), 1);
    EXPECT_EQ(fresh.property("BorderWidth").toInt(), 10);
    EXPECT_EQ(fresh.property("Color").toUInt(), clBtnFace);
    EXPECT_EQ(fresh.property("Caption").toString(), QString());

    EXPECT_TRUE(fresh.setProperty("PanelType", QVariant::fromValue(TZumiPanel::Plain)));
    EXPECT_EQ(fresh.PanelType(), TZumiPanel::Plain);
    EXPECT_TRUE(fresh.setProperty("BevelOuter", QVariant::fromValue(TPanel::bvLowered)));
    EXPECT_EQ(fresh.BevelOuter(), TPanel::bvLowered);
    EXPECT_TRUE(fresh.setProperty("XOffSet", -3));
    EXPECT_EQ(fresh.XOffSet(), -3);
}

struct ShadowCase
{
    TZumiPanel::TPanelType type;
    int x;
    int y;
};

void PrintTo(const ShadowCase &k, std::ostream *os)
{
    *os << (k.type == TZumiPanel::Plain ? "Plain " : "DropShadow ") << k.x << "," << k.y;
}

class ZumiPanelShadow : public ZumiPanelTest, public ::testing::WithParamInterface<ShadowCase>
{
};

TEST_P(ZumiPanelShadow, FaceShadowAndUncoveredCornersLieWhereTheOffsetsPutThem)
{
    const ShadowCase k = GetParam();
    panel_->setBevelOuter(TPanel::bvNone);
    panel_->setPanelType(k.type);
    panel_->setXOffSet(k.x);
    panel_->setYOffSet(k.y);
    const QImage image = Grab(panel_);
    const int w = 100;
    const int h = 60;
    QRect face(0, 0, w, h);
    if (k.type == TZumiPanel::DropShadow) {
        face = QRect(QPoint(k.x >= 0 ? 0 : -k.x, k.y >= 0 ? 0 : -k.y),
                     QPoint((k.x >= 0 ? w - k.x : w) - 1, (k.y >= 0 ? h - k.y : h) - 1));
    }
    const QRect shadow(k.x, k.y, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QColor expected = Colour(kParent);
            if (face.contains(x, y))
                expected = Colour(kFace);
            else if (k.type == TZumiPanel::DropShadow && shadow.contains(x, y))
                expected = Colour(kShadow);
            ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Offsets, ZumiPanelShadow,
                         ::testing::Values(ShadowCase{TZumiPanel::DropShadow, 5, 5},
                                           ShadowCase{TZumiPanel::DropShadow, 0, 0},
                                           ShadowCase{TZumiPanel::DropShadow, -5, -5},
                                           ShadowCase{TZumiPanel::DropShadow, -5, 3},
                                           ShadowCase{TZumiPanel::DropShadow, 12, 0},
                                           ShadowCase{TZumiPanel::Plain, 5, 5},
                                           ShadowCase{TZumiPanel::Plain, -7, 9}));

TEST_F(ZumiPanelTest, OffsetsAtTheEndsOfTheIntRangePutTheShadowOutOfSight)
{
    for (int offset : {INT_MAX, INT_MIN}) {
        panel_->setXOffSet(offset);
        panel_->setYOffSet(offset);
        const QImage image = Grab(panel_);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixelColor(x, y), Colour(kShadow)) << offset << ": " << x << "," << y;
    }
}

TEST_F(ZumiPanelTest, PositiveOffsetsLeaveTheParentInTwoCornerSquares)
{
    panel_->setBevelOuter(TPanel::bvNone);
    const QImage image = Grab(panel_);
    EXPECT_EQ(image.pixelColor(95, 0), Colour(kParent));  // top right
    EXPECT_EQ(image.pixelColor(99, 4), Colour(kParent));
    EXPECT_EQ(image.pixelColor(0, 55), Colour(kParent));  // bottom left
    EXPECT_EQ(image.pixelColor(4, 59), Colour(kParent));
    EXPECT_EQ(image.pixelColor(95, 5), Colour(kShadow));  // the L band
    EXPECT_EQ(image.pixelColor(5, 55), Colour(kShadow));
    EXPECT_EQ(image.pixelColor(94, 54), Colour(kFace));
}

TEST_F(ZumiPanelTest, BevelsFrameTheShiftedFace)
{
    panel_->setXOffSet(-5);
    panel_->setYOffSet(-5);
    panel_->setBevelInner(TPanel::bvLowered);
    const QImage image = Grab(panel_);
    const QColor light = Colour(clBtnHighlight);
    const QColor dark = Colour(clBtnShadow);
    ASSERT_NE(light, dark);
    // Outer raised bevel on the face [5, 100) x [5, 60).
    EXPECT_EQ(image.pixelColor(5, 5), light);
    EXPECT_EQ(image.pixelColor(50, 5), light);
    EXPECT_EQ(image.pixelColor(5, 30), light);
    EXPECT_EQ(image.pixelColor(99, 5), dark);   // top-right corner
    EXPECT_EQ(image.pixelColor(5, 59), dark);   // bottom-left corner
    EXPECT_EQ(image.pixelColor(99, 30), dark);
    EXPECT_EQ(image.pixelColor(50, 59), dark);
    EXPECT_EQ(image.pixelColor(4, 30), Colour(kShadow));
    // Border of 10 in the face colour, then the lowered inner bevel on [16, 89) x [16, 49).
    EXPECT_EQ(image.pixelColor(6, 6), Colour(kFace));
    EXPECT_EQ(image.pixelColor(15, 30), Colour(kFace));
    EXPECT_EQ(image.pixelColor(16, 16), dark);
    EXPECT_EQ(image.pixelColor(50, 16), dark);
    EXPECT_EQ(image.pixelColor(88, 16), light);
    EXPECT_EQ(image.pixelColor(16, 48), light);
    EXPECT_EQ(image.pixelColor(88, 30), light);
    EXPECT_EQ(image.pixelColor(17, 17), Colour(kFace));
}

TEST_F(ZumiPanelTest, CaptionIsCentredOnTheFace)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    panel_->setFont(font);
    panel_->setFontColor(clBlack);
    panel_->setCaption(QStringLiteral("HH"));
    panel_->setBevelOuter(TPanel::bvNone);
    panel_->setBorderWidth(0);
    const QFontMetrics metrics(font);
    const int h = metrics.height();

    auto check = [&](TZumiPanel::TPanelType type, int faceRight) {
        panel_->setPanelType(type);
        const QImage image = Grab(panel_);
        const QRect ink = Ink(image, QRect(0, 0, faceRight, 55), Colour(kFace));
        EXPECT_FALSE(ink.isEmpty());
        // "HH" has equal side bearings, so its ink is centred as its cell is.
        EXPECT_LE(std::abs(ink.left() + ink.right() + 1 - faceRight), 1) << ink.left() << ".." << ink.right();
        const int top = (0 + 55 - h) / 2;
        EXPECT_GE(ink.top(), top);
        EXPECT_LT(ink.bottom(), top + h);
        return ink;
    };
    panel_->setXOffSet(20);
    const QRect shadowed = check(TZumiPanel::DropShadow, 80);
    const QRect plain = check(TZumiPanel::Plain, 100);
    EXPECT_EQ(plain.left() - shadowed.left(), 10);
}

TEST_F(ZumiPanelTest, SettersAskForARepaintEvenWithTheSameValue)
{
    ASSERT_TRUE(sentinel_->Flush());
    int paints = panel_->paintCount();
    ASSERT_TRUE(sentinel_->Flush());
    EXPECT_EQ(panel_->paintCount(), paints) << "nothing asked, nothing painted";

    const std::function<void()> setters[] = {
        [this] { panel_->setPanelType(panel_->PanelType()); },
        [this] { panel_->setXOffSet(panel_->XOffSet()); },
        [this] { panel_->setYOffSet(panel_->YOffSet()); },
        [this] { panel_->setShadowColor(panel_->ShadowColor()); },
    };
    for (const auto &set : setters) {
        paints = panel_->paintCount();
        set();
        ASSERT_TRUE(sentinel_->Flush());
        EXPECT_GT(panel_->paintCount(), paints);
    }
}

TEST_F(ZumiPanelTest, ShadowColorChangeShowsOnScreen)
{
    panel_->setShadowColor(0xFF00FF);
    ASSERT_TRUE(sentinel_->Flush());
    EXPECT_EQ(Screen(&parent_).pixelColor(10 + 97, 10 + 30), QColor(255, 0, 255));
}

TEST_F(ZumiPanelTest, ParentColourChangeRepaintsTheUncoveredCorners)
{
    ASSERT_TRUE(sentinel_->Flush());
    EXPECT_EQ(Screen(&parent_).pixelColor(10 + 97, 10 + 1), Colour(kParent));
    const int paints = panel_->paintCount();
    parent_.setColor(0xFF0000);
    ASSERT_TRUE(sentinel_->Flush());
    EXPECT_GT(panel_->paintCount(), paints);
    EXPECT_EQ(Screen(&parent_).pixelColor(10 + 97, 10 + 1), QColor(0, 0, 255));
    EXPECT_EQ(Screen(&parent_).pixelColor(10 + 1, 10 + 57), QColor(0, 0, 255));
}

TEST(ZumiPanel, CornersFollowAPlainParentsPalette)
{
    QWidget parent;
    parent.resize(120, 80);
    auto *panel = new TZumiPanel(&parent);
    panel->setGeometry(0, 0, 100, 60);
    auto *sentinel = new Sentinel(&parent);
    sentinel->move(110, 70);
    ASSERT_TRUE(ShowExposed(&parent));
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 250));
    parent.setPalette(palette);
    ASSERT_TRUE(sentinel->Flush());
    EXPECT_EQ(Screen(&parent).pixelColor(97, 1), QColor(1, 2, 250));
}

class KeyRecorder : public QWidget
{
    Q_OBJECT
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        ++keys;
        event->accept();
    }
};

int KeysReachingTheWindow(TPanel *panel)
{
    KeyRecorder window;
    panel->setParent(&window);
    QWidget child(panel);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&child, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&child, &release);
    panel->setParent(nullptr);
    return window.keys;
}

TEST(ZumiPanel, ChildKeyEventsStopAtThePanel)
{
    TPanel plain;
    EXPECT_EQ(KeysReachingTheWindow(&plain), 2) << "a plain panel passes them on";
    TZumiPanel zumi;
    EXPECT_EQ(KeysReachingTheWindow(&zumi), 0);
}

} // namespace

#include "ZumiPanelTest.moc"
