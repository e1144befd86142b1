// SPDX-License-Identifier: GPL-3.0-or-later
// The dish's motor, headless: on the simulated card's sky (the dish on 23.5E
// over the small sky of tests/skydll/sky, the site 41,29), and against the
// recording tuner library, which keeps every master command it is sent.

#include "geo/MotorAngle.h"
#include "reception/Positioner.h"
#include "reception/ReceptionMonitor.h"
#include "reception/TuneSession.h"
#include "reception/TunerReading.h"
#include "settings/Settings.h"
#include "tuner/TunerTestSupport.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLatitude = 41.0;
constexpr double kLongitude = 29.0;
constexpr double kAstra19 = 19.2;
// Patience only: a broken search must not hang the suite.
constexpr int kSearchPatienceMs = 180'000;
constexpr int kTravelPatienceMs = 60'000;

TTunerParams astra19Horizontal()
{
    TTunerParams request{};
    request.Frequency = 11362000;
    request.LOF = 9750000;
    request.LOFSwitch = 11700;
    request.SymbolRate = 22000;
    request.FEC = 6;
    request.Polarity = 0;
    return request;
}

// The engine's reception side as the program wires it, with settings in a folder of their own.
struct MotorHarness
{
    MotorHarness()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        monitor = std::make_unique<ReceptionMonitor>([this] { return readTuner(session.tuner()); },
                                                     [this] { return readNetwork(session.tuner()); });
        QObject::connect(&session, &TuneSession::tunedChanged, monitor.get(),
                         [this](bool tuned) { monitor->setTuned(tuned); });
        positioner = std::make_unique<Positioner>(session, *monitor);
        positioner->setSite(kLatitude, kLongitude);
        positioner->setConfirm([this](const QString &question) {
            questions << question;
            return answer;
        });
        QObject::connect(positioner.get(), &Positioner::message, positioner.get(),
                         [this](const QString &text) { messages << text; });
    }
    ~MotorHarness()
    {
        positioner.reset();
        session.release();
    }

    bool waitUntilStanding(int patienceMs = kTravelPatienceMs)
    {
        return QTest::qWaitFor([this] { return !positioner->isMoving(); }, patienceMs);
    }

    QTemporaryDir config;
    TuneSession session;
    std::unique_ptr<ReceptionMonitor> monitor;
    std::unique_ptr<Positioner> positioner;
    QStringList questions;
    QStringList messages;
    bool answer = true;
};

// The orbital position the dish points at with the motor turned that far off the satellite's angle.
double beamLossAt(double motorOffset)
{
    const double boresight = MotorAngle::exact(kLatitude, kLongitude, kAstra19);
    const auto seen = MotorAngle::satelliteAt(kLatitude, kLongitude, boresight + motorOffset);
    const double apart = seen ? *seen - kAstra19 : 180.0;
    return 3.0 * apart * apart; // the sky's beam: 3 dB down at 1 degree
}

class OnTheSimulatedSky : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read by the library when the card is opened.
        qputenv("ORBELON_SIM_SKY", ORBELON_SIM_SKY_FIXTURE);
        qputenv("ORBELON_SIM_DISH", "23.5E");
        qputenv("ORBELON_SIM_SITE", "41,29");
        ASSERT_TRUE(h.session.bind());
        ASSERT_TRUE(h.session.tuner().hasDiseqc());
        ASSERT_TRUE(h.session.tune(astra19Horizontal()));
        // The simulated dish starts on ORBELON_SIM_DISH.
        h.positioner->assumeAngle(*h.positioner->angleFor(23.5));
    }

    double cnrNow() { return h.monitor->take().cnrDb.value_or(-1.0); }

    MotorHarness h;
};

TEST_F(OnTheSimulatedSky, PeakSearchFromFiveDegreesOffEndsOnBoresight)
{
    const double boresight = MotorAngle::exact(kLatitude, kLongitude, kAstra19);
    ASSERT_TRUE(h.positioner->goToAngle(*h.positioner->angleFor(kAstra19) + 5.0));
    ASSERT_TRUE(h.waitUntilStanding());
    EXPECT_FALSE(h.monitor->take().locked()) << "five degrees off, nothing locks";

    QSignalSpy finished(h.positioner.get(), &Positioner::searchFinished);
    QSignalSpy steps(h.positioner.get(), &Positioner::searchStep);
    ASSERT_TRUE(h.positioner->startPeakSearch(kAstra19));
    ASSERT_TRUE(finished.wait(kSearchPatienceMs));
    ASSERT_TRUE(h.waitUntilStanding());

    EXPECT_TRUE(finished.at(0).at(0).toBool()) << h.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(finished.at(0).at(3).toBool()) << "the simulated card reports C/N";
    ASSERT_TRUE(h.positioner->lastPeak());
    EXPECT_NEAR(*h.positioner->lastPeak(), boresight, 0.2);
    EXPECT_NEAR(*h.positioner->angle(), boresight, 0.2);
    EXPECT_FALSE(h.positioner->angleIsEstimate()) << "it ends on a go-to";
    // What the card reads where the motor stopped says the same, whatever the program believes.
    const double worst = std::max(beamLossAt(0.2), beamLossAt(-0.2));
    EXPECT_GE(cnrNow(), 14.0 - worst - 0.001);
    EXPECT_TRUE(h.monitor->latest().locked());

    // It went toward the satellite, and past it, before coming back.
    ASSERT_GE(steps.size(), 3);
    const double first = steps.first().at(0).toDouble();
    const double last = steps.last().at(0).toDouble();
    EXPECT_GT(first, boresight + 4.5);
    EXPECT_LT(last, boresight - 0.2);
}

TEST_F(OnTheSimulatedSky, AnEastLimitStopsADriveAndAGoToBeyondItIsRefused)
{
    ASSERT_TRUE(h.positioner->goToSatellite(kAstra19));
    ASSERT_TRUE(h.waitUntilStanding());
    const double onBoresight = cnrNow();
    EXPECT_GT(onBoresight, 13.8);

    ASSERT_TRUE(h.positioner->setLimit(Positioner::Direction::East));
    EXPECT_EQ(Settings().motorEastLimit(), h.positioner->angle()) << "the limit is kept";

    // Limited to the east, a drive needs no confirmation, and stops where it is.
    ASSERT_TRUE(h.positioner->startDrive(Positioner::Direction::East));
    EXPECT_TRUE(h.questions.isEmpty());
    QTest::qWait(1500);
    ASSERT_TRUE(h.positioner->halt());
    EXPECT_NEAR(cnrNow(), onBoresight, 0.001) << "the motor did not turn past its limit";
    EXPECT_NEAR(*h.positioner->angle(), *Settings().motorEastLimit(), 1e-9) << "nor does the estimate";

    const int sent = h.messages.size();
    EXPECT_FALSE(h.positioner->goToAngle(*h.positioner->angle() + 2.0));
    ASSERT_EQ(h.messages.size(), sent + 1);
    EXPECT_TRUE(h.messages.last().contains(QStringLiteral("beyond the east limit"))) << h.messages.last().toStdString();

    // Westward the motor is free: the dish turns off the satellite.
    ASSERT_TRUE(h.positioner->goToAngle(*h.positioner->angle() - 1.5));
    ASSERT_TRUE(h.waitUntilStanding());
    EXPECT_LT(cnrNow(), onBoresight - 2.0);
}

// The recording library: what reaches it, and in which order.
class WithTheRecorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(recorder.open());
        recorder.state->handle = 3;
        ASSERT_TRUE(h.session.bind());
        ASSERT_TRUE(h.session.tuner().hasDiseqc());
        recorder.state->callCount = 0;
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

    RecorderHandle recorder;
    MotorHarness h;
};

TEST_F(WithTheRecorder, EachCommandSendsItsBytes)
{
    ASSERT_TRUE(h.positioner->goToSatellite(10.0));
    ASSERT_TRUE(h.positioner->halt());
    ASSERT_TRUE(h.positioner->step(Positioner::Direction::East));
    ASSERT_TRUE(h.positioner->step(Positioner::Direction::West));
    ASSERT_TRUE(h.positioner->storePosition(12));
    ASSERT_TRUE(h.positioner->goToStored(12));
    ASSERT_TRUE(h.positioner->goToReference());
    ASSERT_TRUE(h.positioner->setLimit(Positioner::Direction::West));
    ASSERT_TRUE(h.positioner->setLimit(Positioner::Direction::East));
    ASSERT_TRUE(h.positioner->switchLimitsOff());
    const auto goTo = MotorAngle::goToCommand(MotorAngle::compute(kLatitude, kLongitude, 10.0), kLatitude);
    EXPECT_EQ(commands(), (std::vector<std::string>{MotorAngle::hex(goTo->data(), 5), "E0 31 60", "E0 31 68 FF",
                                                    "E0 31 69 FF", "E0 31 6A 0C", "E0 31 6B 0C", "E0 31 6B 00",
                                                    "E0 31 67", "E0 31 66", "E0 31 63"}));
    EXPECT_EQ(h.questions.size(), 1) << "limits off is confirmed";
}

TEST_F(WithTheRecorder, BadInputAndUnconfirmedRiskSendNothing)
{
    h.answer = false;
    EXPECT_FALSE(h.positioner->storePosition(256));
    EXPECT_FALSE(h.positioner->storePosition(-1));
    EXPECT_FALSE(h.positioner->storePosition(0)) << "0 is the reference";
    EXPECT_FALSE(h.positioner->goToStored(256));
    EXPECT_FALSE(h.positioner->goToAngle(81.0));
    EXPECT_FALSE(h.positioner->goToAngle(std::nan("")));
    EXPECT_FALSE(h.positioner->switchLimitsOff()) << "not confirmed";
    EXPECT_FALSE(h.positioner->startDrive(Positioner::Direction::West)) << "no limits, not confirmed";
    EXPECT_EQ(h.questions.size(), 2);
    h.positioner->clearSite();
    EXPECT_FALSE(h.positioner->goToSatellite(19.2)) << "no place known";
    EXPECT_EQ(commands(), std::vector<std::string>{});
    EXPECT_EQ(h.messages.size(), 9) << h.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(h.messages.first().contains(QStringLiteral("1 to 255")));

    // With the limits stored and off, a go-to beyond one is asked about; declined, nothing goes.
    h.positioner->setSite(kLatitude, kLongitude);
    h.positioner->assumeAngle(0.0);
    ASSERT_TRUE(h.positioner->goToAngle(-3.0));
    ASSERT_TRUE(h.waitUntilStanding());
    ASSERT_TRUE(h.positioner->setLimit(Positioner::Direction::West));
    h.answer = true;
    ASSERT_TRUE(h.positioner->switchLimitsOff());
    h.answer = false;
    const std::size_t before = commands().size();
    EXPECT_FALSE(h.positioner->goToAngle(-10.0));
    EXPECT_EQ(commands().size(), before);
    h.answer = true;
    EXPECT_TRUE(h.positioner->goToAngle(-10.0));
    EXPECT_EQ(commands().size(), before + 1);
}

TEST_F(WithTheRecorder, ReleasingTheCardMidDriveHaltsTheMotorFirst)
{
    ASSERT_TRUE(h.positioner->startDrive(Positioner::Direction::East));
    ASSERT_TRUE(h.positioner->isMoving());
    h.session.release();
    EXPECT_EQ(commands(), (std::vector<std::string>{"E0 31 68 00", "E0 31 60", "SkyClose"}));
    EXPECT_FALSE(h.positioner->isMoving());
}

TEST_F(WithTheRecorder, WithoutALibraryOrItsEntryPointNothingIsSent)
{
    h.session.release();
    recorder.state->callCount = 0;
    EXPECT_FALSE(h.positioner->goToSatellite(19.2));
    EXPECT_FALSE(h.positioner->halt());
    EXPECT_EQ(recorder.state->callCount, 0);
    ASSERT_FALSE(h.messages.isEmpty());
    EXPECT_TRUE(h.messages.last().contains(QStringLiteral("No tuner library is bound")));
}

} // namespace
