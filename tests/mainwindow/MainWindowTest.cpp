#include "MainWindowHarness.h"

#include "common/PulseSink.h"

#include "controls/GradProgress.h"
#include "controls/ZumiPanel.h"
#include "tuner/SkyStar2.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void pick(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void pickText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    pick(box, index);
}

void type(QComboBox *box, const QString &text)
{
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(MainWindow, StartsOnTheNinthSatelliteWithTheTunerBound)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    EXPECT_EQ(ui.ComboBox1->count(), 10);
    EXPECT_EQ(ui.ComboBox1->currentIndex(), 8);
    EXPECT_EQ(ui.ComboBox1->currentText(), QStringLiteral("Turksat 1C"));
    EXPECT_EQ(ui.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(ui.ComboBox2->currentText(), QStringLiteral("10953,H,3600,34"));
    EXPECT_EQ(ui.Edit4->text(), QStringLiteral("10953000"));
    EXPECT_EQ(ui.ComboBox4->currentText(), QStringLiteral("H"));
    EXPECT_EQ(ui.Edit5->text(), QStringLiteral("3600"));
    EXPECT_EQ(ui.ComboBox5->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(ui.ComboBox3->currentText(), QStringLiteral("None"));
    EXPECT_EQ(ui.ComboBox6->currentText(), QStringLiteral("Ku-Band"));
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("9750"));
    EXPECT_EQ(ui.Edit2->text(), QStringLiteral("11700"));
    EXPECT_EQ(ui.Edit3->text(), QStringLiteral("10600"));

    EXPECT_EQ(h.logMessages(), QStringList{QStringLiteral("SkyStar2 is successful...")});
    EXPECT_TRUE(ui.Button1->isEnabled());
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Tune"));
    EXPECT_FALSE(ui.Button3->isEnabled());
    EXPECT_TRUE(ui.Button2->isEnabled());
    EXPECT_TRUE(h.form->Exit1->isEnabled());
    EXPECT_FALSE(h.form->Timer1->isActive());
    EXPECT_EQ(h.form->Timer1->interval(), 1000);
    EXPECT_EQ(ui.GradProgress1->Position(), 0);
    EXPECT_EQ(ui.GradProgress2->Position(), 0);
    EXPECT_TRUE(ui.ZumiStatusBar1->SimpleText().isEmpty());
    EXPECT_EQ(ui.RadioGroup1->ItemIndex(), 0);
    EXPECT_TRUE(ui.CheckBox1->isChecked());
    EXPECT_EQ(ui.ScrollBar1->value(), 50);
    EXPECT_EQ(ui.GroupBox4->title(), QStringLiteral("Signal&&Quality"));
    EXPECT_EQ(ui.ZumiPanel1->PanelType(), TZumiPanel::DropShadow);
    EXPECT_EQ(ui.GradProgress1->font().pixelSize(), 13);
    EXPECT_EQ(ui.Edit4->font().pixelSize(), 12);
    EXPECT_EQ(ui.Label1->font().pixelSize(), 11);
    EXPECT_TRUE(ui.Label1->font().bold());
    EXPECT_TRUE(SkyStar2Bound());

    QStringList menu;
    for (QAction *a : h.form->PopupMenu1->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Hakkında"), QStringLiteral("-"), QStringLiteral("Exit")}));
}

TEST(MainWindow, TuneHasTheFocusWhenShown)
{
    MainWindowHarness h;
    h.form->show();
    h.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.form.get()));
    EXPECT_EQ(QApplication::focusWidget(), h.ui().Button1);
}

TEST(WithoutTuner, WindowComesUpWithTuneDisabledAndTwoLogRows)
{
    MainWindowHarness h;
    EXPECT_FALSE(SkyStar2Bound());
    EXPECT_FALSE(h.ui().Button1->isEnabled());
    EXPECT_EQ(h.logMessages(), (QStringList{QString(), QStringLiteral("SkyStar2 failed....")}));
    // The rest of the window works.
    pickText(h.ui().ComboBox1, QStringLiteral("Sirius 2/3"));
    EXPECT_EQ(h.ui().Edit4->text(), QStringLiteral("11721000"));
}

TEST(MainWindow, ChoosingASatelliteFillsItsTransponders)
{
    const struct {
        const char *satellite;
        int count;
        const char *entry, *frequency, *polarity, *symbolRate;
    } cases[] = {
        {"Eutelsat Sesat, Eutelsat W4", 56, "10958,H, 6111,34", "10958000", "H", "6111"},
        {"Sirius 2/3", -1, "11721000,H,17140000", "11721000", "H", "17140000"},
    };
    MainWindowHarness h;
    auto &ui = h.ui();
    pick(ui.ComboBox5, 2);
    for (const auto &c : cases) {
        pickText(ui.ComboBox1, QString::fromLatin1(c.satellite));
        if (c.count >= 0)
            EXPECT_EQ(ui.ComboBox2->count(), c.count);
        EXPECT_EQ(ui.ComboBox2->currentIndex(), 0);
        EXPECT_EQ(ui.ComboBox2->currentText(), QString::fromLatin1(c.entry));
        EXPECT_EQ(ui.Edit4->text(), QString::fromLatin1(c.frequency));
        EXPECT_EQ(ui.ComboBox4->currentText(), QString::fromLatin1(c.polarity));
        EXPECT_EQ(ui.Edit5->text(), QString::fromLatin1(c.symbolRate));
        EXPECT_EQ(SelectedEntry, std::string(c.entry));
        EXPECT_EQ(ui.ComboBox5->currentIndex(), 2) << "the FEC box is never touched";
    }
}

TEST(MainWindow, TypingASatelliteNameThatMatchesNothingEmptiesOnlyTheList)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    type(ui.ComboBox1, QStringLiteral("Turksat 1"));
    EXPECT_EQ(ui.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(ui.ComboBox2->count(), 0);
    EXPECT_EQ(ui.ComboBox2->currentText(), QStringLiteral("10953,H,3600,34"));
    EXPECT_EQ(ui.Edit4->text(), QStringLiteral("10953000"));
    EXPECT_EQ(ui.Edit5->text(), QStringLiteral("3600"));
    // Typing the full name, in any case, selects the satellite again.
    type(ui.ComboBox1, QStringLiteral("turksat 1c"));
    EXPECT_EQ(ui.ComboBox1->currentIndex(), 8);
    EXPECT_GT(ui.ComboBox2->count(), 0);
}

TEST(MainWindow, TypingIntoTheTransponderBoxReparsesAtEveryKey)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    const struct { const char *typed, *frequency, *polarity, *symbolRate; } cases[] = {
        {"1", "0", "H", "1"},
        {"11000,v,27500", "11000000", "V", "27500"},
        {"11000,H", "11000000", "H", "0"},
        {"999999,V,1", "999999000", "V", "1"},
        {"12073,L,27500,34", "12073000", "H", "27500"},
    };
    for (const auto &c : cases) {
        type(ui.ComboBox2, QString::fromLatin1(c.typed));
        EXPECT_EQ(ui.Edit4->text(), QString::fromLatin1(c.frequency)) << c.typed;
        EXPECT_EQ(ui.ComboBox4->currentText(), QString::fromLatin1(c.polarity)) << c.typed;
        EXPECT_EQ(ui.Edit5->text(), QString::fromLatin1(c.symbolRate)) << c.typed;
    }
    EXPECT_EQ(ui.ComboBox5->currentText(), QStringLiteral("Auto"));
}

TEST(MainWindow, ACountThatIsNotANumberIsReportedAndStopsTheHandler)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    // A satellite item whose base holds no catalogue strings: its count reads as "".
    ui.ComboBox1->addItem(QStringLiteral("Nowhere"), 11000);
    pick(ui.ComboBox1, ui.ComboBox1->count() - 1);
    EXPECT_EQ(h.errors, QStringList{QStringLiteral("'' is not a valid integer value.")});
    EXPECT_EQ(ui.ComboBox2->count(), 0);
    EXPECT_EQ(ui.Edit4->text(), QStringLiteral("10953000"));
    EXPECT_EQ(ui.Edit5->text(), QStringLiteral("3600"));
}

TEST(MainWindow, LnbTypePresetsTheOscillatorFields)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    const struct { int index; const char *lof1, *sw, *lof2; } cases[] = {
        {2, "5150", "0", "5150"},
        {1, "0", "11700", "10750"},
        {0, "9750", "11700", "10600"},
    };
    for (const auto &c : cases) {
        pick(ui.ComboBox6, c.index);
        EXPECT_EQ(ui.Edit1->text(), QString::fromLatin1(c.lof1));
        EXPECT_EQ(ui.Edit2->text(), QString::fromLatin1(c.sw));
        EXPECT_EQ(ui.Edit3->text(), QString::fromLatin1(c.lof2));
    }
    ui.Edit1->setText(QStringLiteral("1234"));
    type(ui.ComboBox6, QStringLiteral("Ka-Band")); // no item: fields unchanged
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("1234"));
}

TEST(MainWindow, TuneBuildsTheRequestFromTheFields)
{
    struct Case {
        const char *frequency, *polarity, *symbolRate;
        int fec, diseqc;
        const char *lof1, *sw, *lof2;
        std::uint32_t expFrequency;
        std::int32_t expPolarity, expSymbolRate, expFec, expLof;
        std::uint32_t expSwitch;
        std::int32_t expDiseqc;
    };
    const Case cases[] = {
        // Ku low band, vertical, symbol rate as written.
        {"10953000", "V", "3600", 5, 0, "9750", "11700", "10600", 10953000, 1, 3600, 6, 9750000, 11700, 0},
        // Exactly at the switch: high band; one kHz less: low band.
        {"11700000", "H", "27500", 0, 3, "9750", "11700", "10600", 11700000, 0, 27500, 1, 10600000, 11700, 3},
        {"11699999", "H", "27500", 4, 6, "9750", "11700", "10600", 11699999, 0, 27500, 5, 9750000, 11700, 6},
        // C band: switch 0 always takes LOF 2.
        {"3786000", "V", "4500", 2, 1, "5150", "0", "5150", 3786000, 1, 4500, 3, 5150000, 0, 1},
        // Typed in MHz: 11 is below the switch, LOF 1.
        {"11721", "v", "27500", 1, 2, "9750", "11700", "10600", 11721, 0, 27500, 2, 9750000, 11700, 2},
        // A negative frequency compares as a large unsigned number: LOF 2.
        {"-1", " ", "1", 3, 4, "9750", "11700", "10600", 0xFFFFFFFFu, 0, 1, 4, 10600000, 11700, 4},
        // A negative switch is larger than any frequency: LOF 1; the LOF product wraps in 32 bits.
        {"12000000", "H", "1", 3, 5, "5000000", "-1", "1", 12000000, 0, 1, 4,
         static_cast<std::int32_t>(5000000u * 1000u), 0xFFFFFFFFu, 5},
    };
    MainWindowHarness h;
    auto &ui = h.ui();
    for (const auto &c : cases) {
        ui.Edit4->setText(QString::fromLatin1(c.frequency));
        ui.ComboBox4->setEditText(QString::fromLatin1(c.polarity));
        ui.Edit5->setText(QString::fromLatin1(c.symbolRate));
        ui.ComboBox5->setCurrentIndex(c.fec);
        ui.ComboBox3->setCurrentIndex(c.diseqc);
        ui.Edit1->setText(QString::fromLatin1(c.lof1));
        ui.Edit2->setText(QString::fromLatin1(c.sw));
        ui.Edit3->setText(QString::fromLatin1(c.lof2));
        h.form->Button1Click();
        const TTunerParams &r = TuneRequest();
        EXPECT_EQ(r.Frequency, c.expFrequency) << c.frequency;
        EXPECT_EQ(r.Polarity, c.expPolarity) << c.frequency;
        EXPECT_EQ(r.SymbolRate, c.expSymbolRate) << c.frequency;
        EXPECT_EQ(r.FEC, c.expFec) << c.frequency;
        EXPECT_EQ(r.LOF, c.expLof) << c.frequency;
        EXPECT_EQ(r.LOFSwitch, c.expSwitch) << c.frequency;
        EXPECT_EQ(r.DiSEqC, c.expDiseqc) << c.frequency;
        if (ui.Button1->text() == QLatin1String("Stop"))
            h.form->Button1Click();
    }
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(MainWindow, FecAndDiseqcOutsideTheirItemsKeepThePreviousAttempt)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    ui.ComboBox5->setCurrentIndex(2);
    ui.ComboBox3->setCurrentIndex(4);
    h.form->Button1Click();
    h.form->Button1Click(); // Stop
    ui.ComboBox5->setCurrentIndex(6); // a blank item
    type(ui.ComboBox3, QStringLiteral("Pos C")); // no item selected
    h.form->Button1Click();
    EXPECT_EQ(TuneRequest().FEC, 3);
    EXPECT_EQ(TuneRequest().DiSEqC, 4);
}

TEST(MainWindow, TuneAndStopSwitchTheWindowBetweenIdleAndTuned)
{
    MainWindowHarness h("40,0");
    auto &ui = h.ui();
    h.form->Button1Click();
    EXPECT_EQ(ui.ZumiStatusBar1->SimpleText(), QStringLiteral("Turksat 1C(10953000,H,3600)"));
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Stop"));
    EXPECT_EQ(h.logMessages().first(), QStringLiteral("SetChannel is successful."));
    EXPECT_TRUE(h.form->Timer1->isActive());
    EXPECT_FALSE(ui.Button2->isEnabled());
    EXPECT_FALSE(h.form->Exit1->isEnabled());

    h.form->Timer1Timer();
    EXPECT_EQ(ui.GradProgress1->Position(), 40);
    EXPECT_EQ(ui.GradProgress2->Position(), 75);

    ui.Edit4->setText(QStringLiteral("12000000"));
    const int rows = ui.ListView1->topLevelItemCount();
    h.form->Button1Click();
    EXPECT_EQ(ui.ZumiStatusBar1->SimpleText(), QStringLiteral("Turksat 1C(12000000,H,3600)"));
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Tune"));
    EXPECT_FALSE(h.form->Timer1->isActive());
    EXPECT_EQ(ui.GradProgress1->Position(), 0);
    EXPECT_EQ(ui.GradProgress2->Position(), 0);
    EXPECT_TRUE(ui.Button2->isEnabled());
    EXPECT_TRUE(h.form->Exit1->isEnabled());
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), rows) << "Stop logs nothing";
}

TEST(MainWindow, ARefusedRequestIsLoggedAndLeavesTheWindowIdle)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    ui.Edit4->setText(QStringLiteral("20000000")); // IF far outside what an LNB delivers
    h.form->Button1Click();
    EXPECT_EQ(h.logMessages().first(), QStringLiteral("SetChannel failed."));
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Tune"));
    EXPECT_FALSE(h.form->Timer1->isActive());
    EXPECT_TRUE(ui.Button2->isEnabled());
    EXPECT_TRUE(h.form->Exit1->isEnabled());
}

TEST(MainWindow, AFieldThatIsNotANumberStopsTheAttempt)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    const int rows = ui.ListView1->topLevelItemCount();
    ui.Edit1->setText(QStringLiteral("not used")); // high band: LOF 1 is never read
    ui.Edit4->setText(QStringLiteral("12000000"));
    ui.Edit5->setText(QStringLiteral("27500x"));
    emit ui.Button1->clicked();
    EXPECT_EQ(h.errors, QStringList{QStringLiteral("'27500x' is not a valid integer value.")});
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Tune"));
    EXPECT_TRUE(ui.Button2->isEnabled());
    EXPECT_TRUE(h.form->Exit1->isEnabled());
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), rows);

    h.errors.clear();
    ui.Edit5->setText(QStringLiteral("27500"));
    emit ui.Button1->clicked();
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("Stop"));
}

TEST(MainWindow, LogKeepsTheTenNewestRowsWithOnlyTheTopOneYellow)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    ui.ListView1->clear();
    for (int i = 1; i <= 11; ++i)
        h.form->AddMessage(i == 5 ? QString() : QStringLiteral("message %1").arg(i));
    ASSERT_EQ(ui.ListView1->topLevelItemCount(), 10);
    EXPECT_EQ(ui.ListView1->topLevelItem(0)->text(1), QStringLiteral("message 11"));
    EXPECT_EQ(ui.ListView1->topLevelItem(9)->text(1), QStringLiteral("message 2"));
    EXPECT_EQ(ui.ListView1->topLevelItem(6)->text(1), QString());
    const QString stamp = ui.ListView1->topLevelItem(0)->text(0);
    EXPECT_TRUE(stamp.startsWith(QLatin1Char('[')) && stamp.endsWith(QLatin1Char(']'))) << stamp.toStdString();

    // Drawn: the top row on yellow, the next one not.
    h.form->resize(h.form->size());
    h.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form.get()));
    const QImage shot = ui.ListView1->viewport()->grab().toImage();
    const QRect top = ui.ListView1->visualItemRect(ui.ListView1->topLevelItem(0));
    const QRect second = ui.ListView1->visualItemRect(ui.ListView1->topLevelItem(1));
    // In the "Messages" column, right of the short texts.
    const QPoint probeTop(300, top.center().y());
    const QPoint probeSecond(300, second.center().y());
    EXPECT_EQ(shot.pixelColor(probeTop), QColor(255, 255, 0));
    EXPECT_NE(shot.pixelColor(probeSecond), QColor(255, 255, 0));
}

TEST(MainWindow, AboutShowsAboveAllWindowsAndItsCloseBoxOnlyHidesIt)
{
    MainWindowHarness h;
    TfrmAbout *about = h.about.get();
    EXPECT_FALSE(about->isVisible());
    emit h.form->Hakknda1->triggered();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("SkyStar2"));
    h.form->Hakknda1Click(); // again: only to the front
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->close());
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(h.about.get(), about);
    h.form->Hakknda1Click();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->ui.ZumiLabel2->Caption(), QStringLiteral("Orbelon v0.1  "));
}

TEST(MainWindow, OnlyThePanelsAndTheStatusBarFollowAResize)
{
    MainWindowHarness h;
    auto &ui = h.ui();
    h.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form.get()));
    h.form->resize(555, 413);
    QList<QWidget *> fixed;
    for (QWidget *w : ui.ZumiPanel1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        fixed << w;
    fixed << ui.GradProgress1 << ui.Edit4 << ui.ComboBox1;
    QList<QRect> before;
    for (QWidget *w : fixed)
        before << w->geometry();
    EXPECT_EQ(ui.ZumiPanel1->geometry(), QRect(10, 10, 535, 372));
    EXPECT_EQ(ui.ZumiStatusBar1->geometry(), QRect(0, 392, 555, 21));

    h.form->resize(700, 500);
    EXPECT_EQ(ui.Panel1->geometry(), QRect(0, 0, 700, 479));
    EXPECT_EQ(ui.ZumiPanel1->geometry(), QRect(10, 10, 680, 459));
    EXPECT_EQ(ui.ZumiStatusBar1->geometry(), QRect(0, 479, 700, 21));
    for (int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(fixed[i]->geometry(), before[i]) << fixed[i]->objectName().toStdString();
}

TEST(MainWindow, ClosingReleasesTheTunerAndAllWaysCloseThroughIt)
{
    for (int way = 0; way < 3; ++way) {
        MainWindowHarness h;
        h.form->show();
        ASSERT_TRUE(SkyStar2Bound());
        bool closed = false;
        QObject::connect(h.form.get(), &TfrmMain::Closed, [&closed] { closed = true; });
        if (way == 0)
            emit h.ui().Button2->clicked();
        else if (way == 1)
            emit h.form->Exit1->triggered();
        else
            h.form->close();
        EXPECT_TRUE(closed) << way;
        EXPECT_FALSE(h.form->isVisible()) << way;
        EXPECT_FALSE(SkyStar2Bound()) << way;
    }
}

TEST(MainWindow, LogStampLeavesOutTheTimeAtMidnightOnly)
{
    const QDate day(2026, 12, 15);
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(day, QLocale::ShortFormat);
    EXPECT_EQ(TfrmMain::LogStamp(QDateTime(day, QTime(0, 0, 0))), QLatin1Char('[') + date + QLatin1Char(']'));
    const QString oneSecond = TfrmMain::LogStamp(QDateTime(day, QTime(0, 0, 1)));
    EXPECT_TRUE(oneSecond.startsWith(QLatin1Char('[') + date + QLatin1Char(' '))) << oneSecond.toStdString();
    EXPECT_TRUE(oneSecond.contains(QStringLiteral("01"))) << oneSecond.toStdString();
    const QString afternoon = TfrmMain::LogStamp(QDateTime(day, QTime(14, 5, 9)));
    EXPECT_TRUE(afternoon.contains(QStringLiteral("14")) && afternoon.contains(QStringLiteral("05"))
                && afternoon.contains(QStringLiteral("09")))
        << afternoon.toStdString();
}

TEST(MainWindow, VolumeBarAndCheckBoxDriveTheSpeakers)
{
    if (pulsesink::name().isEmpty())
        GTEST_SKIP() << "no PulseAudio test sink (ORBELON_TEST_SINK unset; scripts/test starts one)";
    pulsesink::set(QStringLiteral("65535"), QStringLiteral("0"), true);
    MainWindowHarness h;
    // While the window is built the stored values reach the mixer: 22 %, centred, sound on.
    EXPECT_EQ(pulsesink::volume(), std::make_pair(14417u, 14417u));
    EXPECT_FALSE(pulsesink::muted());
    EXPECT_EQ(h.ui().ScrollBar1->value(), 50) << "the bar keeps its stored position";

    h.ui().ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h.ui().ScrollBar1->setValue(50);
    EXPECT_EQ(pulsesink::volume(), std::make_pair(32767u, 32767u));
    QTest::mouseClick(h.ui().CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(h.ui().CheckBox1->isChecked());
    EXPECT_TRUE(pulsesink::muted());
    QTest::mouseClick(h.ui().CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(pulsesink::muted());
}
