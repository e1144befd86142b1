// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/QrCode.h"

#include <gtest/gtest.h>

namespace {

const QString Link = QStringLiteral("http://192.168.1.20:8731/?token=0123456789abcdef0123456789abcdef");

// The 7x7 finder pattern: dark ring, light ring, dark 3x3 core.
bool finderAt(const QList<QList<bool>> &m, int top, int left)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int ring = std::min({x, y, 6 - x, 6 - y});
            if (m[top + y][left + x] != (ring != 1))
                return false;
        }
    }
    return true;
}

TEST(QrCode, ModulesFormAValidSymbolWithThreeFinders)
{
    const QList<QList<bool>> m = QrCode::modules(Link);
    ASSERT_FALSE(m.isEmpty());
    const int n = int(m.size());
    EXPECT_EQ((n - 17) % 4, 0) << n;
    EXPECT_GE(n, 29);
    for (const auto &row : m)
        ASSERT_EQ(row.size(), n);
    EXPECT_TRUE(finderAt(m, 0, 0));
    EXPECT_TRUE(finderAt(m, 0, n - 7));
    EXPECT_TRUE(finderAt(m, n - 7, 0));
    EXPECT_FALSE(finderAt(m, n - 7, n - 7));
    // Timing pattern between the top finders alternates.
    for (int x = 8; x < n - 8; ++x)
        EXPECT_EQ(m[6][x], x % 2 == 0) << x;
}

TEST(QrCode, ImageScalesTheModulesInsideAWhiteQuietZone)
{
    const QList<QList<bool>> m = QrCode::modules(Link);
    const int scale = 5;
    const QImage image = QrCode::image(Link, scale);
    const int n = int(m.size());
    ASSERT_EQ(image.width(), (n + 8) * scale);
    ASSERT_EQ(image.height(), image.width());
    for (int i = 0; i < image.width(); ++i) {
        for (int q = 0; q < 4 * scale; ++q) {
            ASSERT_EQ(image.pixel(i, q), qRgb(255, 255, 255));
            ASSERT_EQ(image.pixel(q, i), qRgb(255, 255, 255));
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const QRgb expected = m[y][x] ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            ASSERT_EQ(image.pixel((x + 4) * scale + 2, (y + 4) * scale + 2), expected) << x << "," << y;
        }
    }
}

TEST(QrCode, TextBeyondTheLargestSymbolGivesNoImage)
{
    EXPECT_TRUE(QrCode::image(QString(4000, QLatin1Char('x'))).isNull());
    EXPECT_TRUE(QrCode::modules(QString(4000, QLatin1Char('x'))).isEmpty());
}

} // namespace
