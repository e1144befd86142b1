#include "platform/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Fixture {
    QComboBox box;
    int changes = 0;
    Fixture()
    {
        box.addItems({"1/2", "Auto", "Ku-Band", " "});
        makeTypingComboBox(&box, [this] { ++changes; });
    }
};
} // namespace

TEST(VclComboBox, TypedTextSelectsTheEqualItemOrNone)
{
    Fixture f;
    f.box.setCurrentIndex(0);
    f.box.lineEdit()->clear();
    QTest::keyClicks(f.box.lineEdit(), QStringLiteral("ku-band"));
    EXPECT_EQ(f.box.currentIndex(), 2);
    EXPECT_EQ(f.box.currentText(), QStringLiteral("ku-band")); // the typed text is kept
    QTest::keyClicks(f.box.lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(f.box.currentIndex(), -1);
    EXPECT_EQ(f.box.currentText(), QStringLiteral("ku-bandx"));
    EXPECT_EQ(f.changes, 8); // one change per keystroke
}

TEST(VclComboBox, ChangesFromCodeRaiseNoEvent)
{
    Fixture f;
    f.box.setCurrentIndex(1);
    f.box.setEditText(QStringLiteral("typed by code"));
    f.box.clear();
    f.box.addItem(QStringLiteral("again"));
    EXPECT_EQ(f.changes, 0);
}

TEST(VclComboBox, PickingAnItemRaisesTheEvent)
{
    Fixture f;
    emit f.box.activated(1);
    EXPECT_EQ(f.changes, 1);
}
