#include "MainWindowHarness.h"

#include "controls/GradProgress.h"
#include "tuner/SkyStar2.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

const std::string kZero = "S\xFD"
                          "f\xFD"
                          "r";

// Runs one tick and lets its spoken sequence finish.
void tickAndFinish(MainWindowHarness &h)
{
    h.form->Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&h] { return !h.form->TickRunning(); }, 5000));
}

} // namespace

TEST(Announcer, SpeaksTheStrengthAsClipNames)
{
    const struct { int value; Names names; } cases[] = {
        {0, {kZero}},
        {7, {"YEDI"}},
        {10, {"ON"}},
        {72, {"YETMIS", "IKI"}},
        {100, {"YUZ"}},
        {105, {"YUZ", "BES"}},
        {111, {"YUZ", "ON BIR"}},
        {200, {"IKI", "YUZ"}},
        {255, {"IKI", "YUZ ELLI BES"}},
    };
    std::string signal;
    for (const auto &c : cases)
        signal += std::to_string(c.value) + ",0;";
    MainWindowHarness h(signal.c_str());
    h.form->Button1Click();
    ASSERT_EQ(h.ui().Button1->text(), QStringLiteral("Stop"));
    h.form->Timer1->stop(); // ticks are driven by hand here
    int shown = 0;
    for (const auto &c : cases) {
        h.sound->played.clear();
        tickAndFinish(h);
        EXPECT_EQ(h.sound->names(), c.names) << c.value;
        // The gauge refuses values above its MaxValue and keeps the last one it took.
        if (c.value <= 100)
            shown = c.value;
        EXPECT_EQ(h.ui().GradProgress1->Position(), shown) << c.value;
    }
}

TEST(Announcer, QualityIsSpokenWhenQIsChosenAndNothingNamedWithoutAChoice)
{
    // BER 5000 per 10^9 bits: quality 50.
    MainWindowHarness h("33,5000");
    h.form->Button1Click();
    h.form->Timer1->stop();
    h.ui().RadioGroup1->setItemIndex(1);
    tickAndFinish(h);
    EXPECT_EQ(h.sound->names(), (Names{"ELLI"}));
    EXPECT_EQ(h.ui().GradProgress1->Position(), 33);
    EXPECT_EQ(h.ui().GradProgress2->Position(), 50);

    h.sound->played.clear();
    h.ui().RadioGroup1->setItemIndex(-1);
    tickAndFinish(h);
    EXPECT_EQ(h.sound->names(), (Names{""}));
}

TEST(Announcer, SecondWordFollowsAfter1500msAndTheTickEnds750msLater)
{
    MainWindowHarness h("72,0;13,0");
    h.form->Button1Click();
    h.form->Timer1->stop();
    QElapsedTimer clock;
    clock.start();
    h.form->Timer1Timer();
    ASSERT_EQ(h.sound->names(), (Names{"YETMIS"}));
    EXPECT_TRUE(h.form->TickRunning());

    // A tick due meanwhile is dropped: it neither measures nor plays.
    h.form->Timer1Timer();
    EXPECT_EQ(h.sound->names(), (Names{"YETMIS"}));

    ASSERT_TRUE(QTest::qWaitFor([&h] { return h.sound->played.size() == 2; }, 3000));
    const qint64 gap = h.sound->played[1].second - h.sound->played[0].second;
    EXPECT_GE(gap, 1500);
    EXPECT_LT(gap, 1500 + 250);
    EXPECT_EQ(h.sound->played[1].first, "IKI");
    EXPECT_TRUE(h.form->TickRunning());
    ASSERT_TRUE(QTest::qWaitFor([&h] { return !h.form->TickRunning(); }, 3000));
    EXPECT_GE(clock.elapsed(), 1500 + 750);

    // The next tick reads the next value: the dropped one consumed nothing.
    h.sound->played.clear();
    tickAndFinish(h);
    EXPECT_EQ(h.sound->names(), (Names{"ON", "UC"}));
}

TEST(Announcer, WindowKeepsAnsweringWhileASequenceRuns)
{
    MainWindowHarness h("72,0");
    h.form->Button1Click();
    h.form->Timer1->stop();
    h.form->Timer1Timer();
    ASSERT_TRUE(h.form->TickRunning());
    // A handler runs in the middle of the sequence: the event loop is not blocked.
    bool handled = false;
    QTimer::singleShot(100, [&handled] { handled = true; });
    QTest::qWait(300);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(h.form->TickRunning());
}

TEST(Announcer, StopInTheMiddleLetsTheSequenceFinish)
{
    MainWindowHarness h("72,0");
    h.form->Button1Click();
    h.form->Timer1Timer();
    h.form->Button1Click(); // Stop
    EXPECT_FALSE(h.form->Timer1->isActive());
    EXPECT_EQ(h.ui().GradProgress1->Position(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&h] { return !h.form->TickRunning(); }, 5000));
    EXPECT_EQ(h.sound->names(), (Names{"YETMIS", "IKI"}));
}

TEST(Announcer, ClosingCancelsWhatIsPendingAndNoTunerCallFollows)
{
    MainWindowHarness h("72,0");
    h.form->Button1Click();
    h.form->Timer1Timer();
    h.form->close();
    EXPECT_FALSE(SkyStar2Bound());
    EXPECT_FALSE(h.form->Timer1->isActive());
    QTest::qWait(2500);
    EXPECT_EQ(h.sound->names(), (Names{"YETMIS"}));
    // A tick that still arrives after closing does nothing.
    h.form->Timer1Timer();
    EXPECT_EQ(h.sound->names(), (Names{"YETMIS"}));
}

TEST(Announcer, TheRunningTimerDrivesTicksOnItsOwn)
{
    MainWindowHarness h("7,0");
    h.form->Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&h] { return h.sound->played.size() >= 2; }, 3500));
    EXPECT_EQ(h.sound->names()[0], "YEDI");
    EXPECT_EQ(h.sound->names()[1], "YEDI");
}

TEST(Announcer, AnErrorInATickIsReportedAndTheNextTickFollows)
{
    MainWindowHarness h("72,0;13,0");
    h.form->Button1Click();
    h.form->Timer1->stop();
    h.sound->failNext = true;
    ErrorReport::Guard([&h] { h.form->Timer1Timer(); }); // as the timer connection delivers it
    EXPECT_EQ(h.errors, QStringList{QStringLiteral("sound device gone")});
    EXPECT_FALSE(h.form->TickRunning());
    tickAndFinish(h);
    EXPECT_EQ(h.sound->names(), (Names{"ON", "UC"}));
}
