// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointing/DishAnglesView.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

QImage render(DishAnglesView &view)
{
    view.resize(view.minimumSizeHint());
    return view.grab().toImage();
}

TEST(DishAnglesView, NeedlePointsAlongTheBearing)
{
    DishAnglesView view;
    // On the satellite's meridian in the northern hemisphere: due south.
    view.setLocation(Location(41.0, 42.0, Location::Source::Settings));
    view.setSatellite(QStringLiteral("Turksat 1C"), 42.0);
    ASSERT_TRUE(view.angles().has_value());
    EXPECT_NEAR(view.angles()->azimuth, 180.0, 1e-6);

    const QImage image = render(view);
    const QRectF compass = view.compassRect();
    ASSERT_GT(compass.width(), 60);
    const QPointF c = compass.center();
    const double r = compass.width() / 4;
    EXPECT_TRUE(near(image.pixelColor((c + QPointF(0, r)).toPoint()), DishAnglesView::needleColor()));
    EXPECT_FALSE(near(image.pixelColor((c + QPointF(0, -r)).toPoint()), DishAnglesView::needleColor()));
    EXPECT_FALSE(near(image.pixelColor((c + QPointF(r, 0)).toPoint()), DishAnglesView::needleColor()));

    // West of the meridian from the south: the needle swings to the right of south.
    view.setSatellite(QStringLiteral("Hispasat"), -30.0);
    const double az = view.angles()->azimuth;
    EXPECT_GT(az, 180.0);
    EXPECT_LT(az, 270.0);
    const QImage west = view.grab().toImage();
    const double a = az * std::numbers::pi / 180.0;
    EXPECT_TRUE(
        near(west.pixelColor((c + QPointF(std::sin(a), -std::cos(a)) * r).toPoint()), DishAnglesView::needleColor()));
    EXPECT_FALSE(near(west.pixelColor((c + QPointF(0, r)).toPoint()), DishAnglesView::needleColor()));
}

TEST(DishAnglesView, RendersEveryStateAtItsMinimumSize)
{
    DishAnglesView view;
    QSignalSpy changed(&view, &DishAnglesView::anglesChanged);
    EXPECT_GE(view.minimumSizeHint().width(), 360);
    EXPECT_GE(view.minimumSizeHint().height(), 200);

    // No location: no angles, no needle, the picture still paints.
    const QImage empty = render(view);
    EXPECT_FALSE(view.angles().has_value());
    const QPointF c = view.compassRect().center();
    EXPECT_FALSE(near(empty.pixelColor((c + QPointF(0, view.compassRect().width() / 4)).toPoint()),
                      DishAnglesView::needleColor()));

    view.setSatellite(QStringLiteral("Astra 19.2E"), 19.2);
    EXPECT_FALSE(view.angles().has_value());
    view.setLocation(Location(-33.87, 151.21, Location::Source::TimeZone, QStringLiteral("Australia/Sydney")));
    ASSERT_TRUE(view.angles().has_value());
    EXPECT_TRUE(view.angles()->belowHorizon);
    EXPECT_FALSE(render(view).isNull());
    view.setLocation(Location(85.0, 0.0, Location::Source::Settings)); // no arc at all
    EXPECT_FALSE(render(view).isNull());
    view.clearSatellite();
    EXPECT_FALSE(view.angles().has_value());
    EXPECT_EQ(changed.count(), 4);
}

TEST(DishAnglesView, ChosenSatelliteIsHighlightedOnTheArc)
{
    DishAnglesView view;
    view.setLocation(Location(41.0, 29.0, Location::Source::Settings));
    view.setSatellite(QStringLiteral("Turksat 1C"), 42.0);
    const QImage image = render(view);
    const QRectF arc = view.arcRect();
    int highlighted = 0;
    for (int y = static_cast<int>(arc.top()); y < static_cast<int>(arc.bottom()); ++y) {
        for (int x = static_cast<int>(arc.left()); x < static_cast<int>(arc.right()); ++x)
            highlighted += near(image.pixelColor(x, y), DishAnglesView::needleColor()) ? 1 : 0;
    }
    // A filled dot of radius 5 in the arc band.
    EXPECT_GT(highlighted, 30);
    view.setSatellite(QStringLiteral("Astra"), -120.0); // below this horizon: no dot
    const QImage none = view.grab().toImage();
    int after = 0;
    for (int y = static_cast<int>(arc.top()); y < static_cast<int>(arc.bottom()); ++y) {
        for (int x = static_cast<int>(arc.left()); x < static_cast<int>(arc.right()); ++x)
            after += near(none.pixelColor(x, y), DishAnglesView::needleColor()) ? 1 : 0;
    }
    EXPECT_EQ(after, 0);
}

} // namespace
