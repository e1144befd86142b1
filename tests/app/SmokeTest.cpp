#include <QApplication>
#include <gtest/gtest.h>
TEST(Smoke, ApplicationRuns)
{
    EXPECT_NE(QApplication::instance(), nullptr);
}
