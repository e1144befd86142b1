// SPDX-License-Identifier: GPL-3.0-or-later
// The Pointing window's Motor tab on the whole program, against the recording
// tuner library that keeps every master command it is sent.

#include "app/MainWindow.h"
#include "app/Program.h"
#include "geo/MotorAngle.h"
#include "platform/ISound.h"
#include "pointing/MotorPanel.h"
#include "pointing/PointingWindow.h"
#include "reception/Positioner.h"
#include "reception/TuneSession.h"
#include "settings/Settings.h"

#include "TunerTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

class SilentSound : public ISound
{
public:
    void play(const std::string &) override { }
    void setTone(double) override { }
    void beep(BeepKind) override { }
    void setDucking(bool) override { }
    void playSamples(std::shared_ptr<const std::vector<std::int16_t>>, unsigned) override { }
};

class MotorTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        Settings settings;
        settings.setLocation(41.0, 29.0);
        settings.sync();
        ASSERT_TRUE(recorder.open());
        recorder.state->handle = 5;
        program = std::make_unique<Program>(std::make_shared<SilentSound>());
        program->mainWindow().initialise();
        program->mainWindow().finishStartup();
        ASSERT_TRUE(program->session().tuner().hasDiseqc());
        program->showPointingWindow();
        window = program->pointingWindow();
        ASSERT_NE(window, nullptr);
        // Shown, the window has the monitor read ten times a second: the record would fill with readings.
        window->hide();
        window->setSatellite(QStringLiteral("Astra 19.2E"), 19.2);
        program->positioner().setConfirm([this](const QString &question) {
            questions << question;
            return answer;
        });
        recorder.state->callCount = 0;
    }
    void TearDown() override
    {
        if (program)
            program->mainWindow().close();
        program.reset();
    }

    std::vector<std::string> commands() const
    {
        std::vector<std::string> sent;
        for (int i = 0; i < recorder.state->callCount && i < RECORDER_MAX_CALLS; ++i) {
            const RecordedCall &call = recorder.state->calls[i];
            if (std::string(call.name) == "OrbAdapterSendDiseqc")
                sent.push_back(MotorAngle::hex(call.block, call.size));
            else
                sent.emplace_back(call.name);
        }
        return sent;
    }

    bool motorTabVisible() const { return window->tabs->isTabVisible(window->tabs->indexOf(window->motorPanel)); }

    QTemporaryDir config;
    RecorderHandle recorder;
    std::unique_ptr<Program> program;
    PointingWindow *window = nullptr;
    QStringList questions;
    bool answer = false;
};

TEST_F(MotorTab, ShownOnlyWhileTheCheckBoxSaysTheDishIsOnAMotor)
{
    ASSERT_NE(window->motorPanel, nullptr);
    EXPECT_FALSE(window->motorCheck->isChecked());
    EXPECT_FALSE(motorTabVisible());
    window->motorCheck->click();
    EXPECT_TRUE(motorTabVisible());
    EXPECT_TRUE(Settings().motorEnabled());
    window->motorCheck->click();
    EXPECT_FALSE(motorTabVisible());
    EXPECT_FALSE(Settings().motorEnabled());
    EXPECT_EQ(commands(), std::vector<std::string>{}) << "the check box drives nothing";
}

TEST_F(MotorTab, ButtonsSendTheirCommandsAndBadNumbersNothing)
{
    MotorPanel &panel = *window->motorPanel;
    const double angle = MotorAngle::compute(41.0, 29.0, 19.2);
    const auto goTo = MotorAngle::goToCommand(angle, 41.0);
    const std::string goToHex = MotorAngle::hex(goTo->data(), 5);
    EXPECT_TRUE(panel.commandLabel->text().contains(QString::fromStdString(goToHex)))
        << panel.commandLabel->text().toStdString();

    panel.goToButton->click();
    EXPECT_TRUE(panel.positionLabel->text().startsWith(QStringLiteral("Motor at about")))
        << "from an unknown place, only an estimate: " << panel.positionLabel->text().toStdString();
    EXPECT_TRUE(panel.travelLabel->text().startsWith(QStringLiteral("Turning")))
        << panel.travelLabel->text().toStdString();
    panel.haltButton->click();
    panel.positionEdit->setText(QStringLiteral("256"));
    panel.storeButton->click();
    EXPECT_TRUE(panel.messageLabel->text().contains(QStringLiteral("1 to 255")));
    panel.positionEdit->setText(QStringLiteral("abc"));
    panel.goStoredButton->click();
    EXPECT_TRUE(panel.messageLabel->text().contains(QStringLiteral("no position number")));
    panel.positionEdit->setText(QStringLiteral("7"));
    panel.storeButton->click();
    panel.goStoredButton->click();
    panel.referenceButton->click();
    panel.eastLimitButton->click();
    panel.limitsOffButton->click(); // declined
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(commands(),
              (std::vector<std::string>{goToHex, "E0 31 60", "E0 31 6A 07", "E0 31 6B 07", "E0 31 6B 00", "E0 31 66"}));
}

TEST_F(MotorTab, ClosingTheWindowOrTheProgramMidDriveHaltsTheMotorFirst)
{
    answer = true;
    ASSERT_TRUE(program->positioner().startDrive(Positioner::Direction::West));
    window->close();
    EXPECT_EQ(commands(), (std::vector<std::string>{"E0 31 69 00", "E0 31 60"}));

    ASSERT_TRUE(program->positioner().startDrive(Positioner::Direction::East));
    recorder.state->callCount = 0;
    program.reset();
    const std::vector<std::string> sent = commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "E0 31 60") << "halted before anything else reached the library";
    EXPECT_EQ(sent.back(), "SkyClose");
}

} // namespace
