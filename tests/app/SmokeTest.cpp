// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>
TEST(Smoke, ApplicationRuns)
{
    EXPECT_NE(QApplication::instance(), nullptr);
}
