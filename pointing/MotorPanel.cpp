// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointing/MotorPanel.h"

#include "geo/SatellitePositions.h"
#include "reception/Positioner.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString angleText(double angle)
{
    return QStringLiteral("%1° %2").arg(std::abs(angle), 0, 'f', 1).arg(angle < 0 ? QLatin1Char('W') : QLatin1Char('E'));
}

QString secondsText(double seconds)
{
    return seconds < 10 ? QStringLiteral("%1 s").arg(seconds, 0, 'f', 1)
                        : QStringLiteral("%1 s").arg(std::lround(seconds));
}

} // namespace

MotorPanel::MotorPanel(Positioner &positioner, QWidget *parent)
    : QWidget(parent)
    , positioner_(positioner)
{
    auto *layout = new QVBoxLayout(this);

    positionLabel = new QLabel(this);
    QFont big = positionLabel->font();
    big.setPixelSize(24);
    big.setBold(true);
    positionLabel->setFont(big);
    layout->addWidget(positionLabel);
    travelLabel = new QLabel(this);
    layout->addWidget(travelLabel);

    auto *goToBox = new QGroupBox(QStringLiteral("The chosen satellite"), this);
    auto *goToLayout = new QGridLayout(goToBox);
    satelliteLabel = new QLabel(goToBox);
    commandLabel = new QLabel(goToBox);
    commandLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    goToButton = new QPushButton(QStringLiteral("Go to the satellite"), goToBox);
    searchButton = new QPushButton(QStringLiteral("Search for the peak"), goToBox);
    atSatelliteButton = new QPushButton(QStringLiteral("The dish points at it now"), goToBox);
    atSatelliteButton->setToolTip(QStringLiteral("Where the motor stands is then known without turning it."));
    searchLabel = new QLabel(goToBox);
    searchLabel->setWordWrap(true);
    goToLayout->addWidget(satelliteLabel, 0, 0);
    goToLayout->addWidget(goToButton, 0, 1);
    goToLayout->addWidget(commandLabel, 1, 0);
    goToLayout->addWidget(searchButton, 1, 1);
    goToLayout->addWidget(atSatelliteButton, 0, 2);
    goToLayout->addWidget(searchLabel, 2, 0, 1, 3);
    goToLayout->setColumnStretch(0, 1);
    layout->addWidget(goToBox);

    auto *driveRow = new QHBoxLayout;
    westButton = new QPushButton(QStringLiteral("◀ West"), this);
    haltButton = new QPushButton(QStringLiteral("Halt"), this);
    eastButton = new QPushButton(QStringLiteral("East ▶"), this);
    QFont haltFont = haltButton->font();
    haltFont.setPixelSize(22);
    haltFont.setBold(true);
    haltButton->setFont(haltFont);
    haltButton->setMinimumSize(160, 52);
    haltButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #c62828; }"));
    for (QPushButton *button : {westButton, eastButton}) {
        button->setMinimumSize(130, 52);
        button->setToolTip(QStringLiteral("Click: one step. Hold: turn until released."));
    }
    driveRow->addWidget(westButton);
    driveRow->addWidget(haltButton);
    driveRow->addWidget(eastButton);
    layout->addLayout(driveRow);
    layout->addWidget(
        new QLabel(QStringLiteral("Click East or West for one step; hold it to turn until you let go."), this));

    auto *storedBox = new QGroupBox(QStringLiteral("Stored positions"), this);
    auto *storedRow = new QHBoxLayout(storedBox);
    storedRow->addWidget(new QLabel(QStringLiteral("Number (1 to 255):"), storedBox));
    positionEdit = new QLineEdit(storedBox);
    positionEdit->setMaximumWidth(80);
    positionEdit->setText(QStringLiteral("1"));
    storedRow->addWidget(positionEdit);
    storeButton = new QPushButton(QStringLiteral("Store here"), storedBox);
    goStoredButton = new QPushButton(QStringLiteral("Go to it"), storedBox);
    referenceButton = new QPushButton(QStringLiteral("Go to the reference (0)"), storedBox);
    storedRow->addWidget(storeButton);
    storedRow->addWidget(goStoredButton);
    storedRow->addStretch(1);
    storedRow->addWidget(referenceButton);
    layout->addWidget(storedBox);

    auto *limitsBox = new QGroupBox(QStringLiteral("Limits"), this);
    auto *limitsLayout = new QVBoxLayout(limitsBox);
    auto *limitsRow = new QHBoxLayout;
    westLimitButton = new QPushButton(QStringLiteral("West limit here"), limitsBox);
    eastLimitButton = new QPushButton(QStringLiteral("East limit here"), limitsBox);
    limitsOffButton = new QPushButton(QStringLiteral("Limits off"), limitsBox);
    limitsRow->addWidget(westLimitButton);
    limitsRow->addWidget(eastLimitButton);
    limitsRow->addStretch(1);
    limitsRow->addWidget(limitsOffButton);
    limitsLayout->addLayout(limitsRow);
    limitsLabel = new QLabel(limitsBox);
    limitsLayout->addWidget(limitsLabel);
    layout->addWidget(limitsBox);

    messageLabel = new QLabel(this);
    messageLabel->setWordWrap(true);
    QFont messageFont = messageLabel->font();
    messageFont.setBold(true);
    messageLabel->setFont(messageFont);
    layout->addWidget(messageLabel);
    auto *note = new QLabel(QStringLiteral("The readout (voice or tone, on the Signal tab) goes on while the motor "
                                           "turns: listen to it rise and fall."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(HoldToDriveMs);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        const bool east = holdEast_;
        driving_ = positioner_.startDrive(east ? Positioner::Direction::East : Positioner::Direction::West);
        // Answering a question lets go of the button: the drive then goes on until Halt.
        if (driving_ && !(east ? eastButton : westButton)->isDown())
            messageLabel->setText(QStringLiteral("Turning %1 until you press Halt.")
                                      .arg(east ? QStringLiteral("east") : QStringLiteral("west")));
    });
    refreshTimer_.setInterval(200);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { showState(); });

    connect(goToButton, &QPushButton::clicked, this, [this] {
        if (satellitePosition_)
            positioner_.goToSatellite(*satellitePosition_);
    });
    connect(atSatelliteButton, &QPushButton::clicked, this, [this] {
        if (const auto angle = satellitePosition_ ? positioner_.angleFor(*satellitePosition_) : std::nullopt)
            positioner_.assumeAngle(*angle);
    });
    connect(haltButton, &QPushButton::clicked, this, [this] {
        holdTimer_.stop();
        driving_ = false;
        positioner_.halt();
    });
    connect(westButton, &QPushButton::pressed, this, [this] { onDirectionPressed(false); });
    connect(westButton, &QPushButton::released, this, [this] { onDirectionReleased(false); });
    connect(eastButton, &QPushButton::pressed, this, [this] { onDirectionPressed(true); });
    connect(eastButton, &QPushButton::released, this, [this] { onDirectionReleased(true); });
    connect(storeButton, &QPushButton::clicked, this, [this] {
        if (const auto n = typedPosition())
            positioner_.storePosition(*n);
    });
    connect(goStoredButton, &QPushButton::clicked, this, [this] {
        if (const auto n = typedPosition())
            positioner_.goToStored(*n);
    });
    connect(referenceButton, &QPushButton::clicked, this, [this] { positioner_.goToReference(); });
    connect(eastLimitButton, &QPushButton::clicked, this, [this] { positioner_.setLimit(Positioner::Direction::East); });
    connect(westLimitButton, &QPushButton::clicked, this, [this] { positioner_.setLimit(Positioner::Direction::West); });
    connect(limitsOffButton, &QPushButton::clicked, this, [this] { positioner_.switchLimitsOff(); });
    connect(searchButton, &QPushButton::clicked, this, [this] {
        if (positioner_.isSearching())
            positioner_.cancelPeakSearch();
        else if (satellitePosition_)
            positioner_.startPeakSearch(*satellitePosition_);
    });

    connect(&positioner_, &Positioner::changed, this, [this] { showState(); });
    connect(&positioner_, &Positioner::message, this, [this](const QString &text) { messageLabel->setText(text); });
    connect(&positioner_, &Positioner::searchStep, this, [this](double angle, double figure, bool isCnr) {
        searchLabel->setText(QStringLiteral("Searching: at %1, %2")
                                 .arg(angleText(angle), isCnr ? QStringLiteral("C/N %1 dB").arg(figure, 0, 'f', 1)
                                                              : QStringLiteral("strength %1 %").arg(figure, 0, 'f', 0)));
    });
    connect(&positioner_, &Positioner::searchFinished, this,
            [this](bool found, double angle, double figure, bool isCnr) {
                if (!found) {
                    searchLabel->setText(QStringLiteral("No peak found."));
                    return;
                }
                searchLabel->setText(
                    QStringLiteral("Peak at %1 (%2). To keep it, enter a number above and press \"Store here\".")
                        .arg(angleText(angle), isCnr ? QStringLiteral("C/N %1 dB").arg(figure, 0, 'f', 1)
                                                     : QStringLiteral("strength %1 %").arg(figure, 0, 'f', 0)));
                positionEdit->setFocus();
                positionEdit->selectAll();
            });
    showState();
}

void MotorPanel::setSatellite(const QString &name, std::optional<double> position)
{
    satelliteName_ = name;
    satellitePosition_ = position;
    refresh();
}

void MotorPanel::refresh()
{
    const std::optional<double> angle = satellitePosition_ ? positioner_.angleFor(*satellitePosition_) : std::nullopt;
    if (!satellitePosition_) {
        satelliteLabel->setText(satelliteName_.isEmpty()
                                    ? QStringLiteral("No satellite chosen")
                                    : QStringLiteral("%1: position not known").arg(satelliteName_));
        commandLabel->clear();
    } else if (!angle) {
        satelliteLabel->setText(QStringLiteral("%1 (%2): no place known, see \"Where to point\"")
                                    .arg(satelliteName_, SatellitePositions::format(*satellitePosition_)));
        commandLabel->clear();
    } else {
        satelliteLabel->setText(
            QStringLiteral("%1 (%2): motor angle %3")
                .arg(satelliteName_, SatellitePositions::format(*satellitePosition_), angleText(*angle)));
        commandLabel->setText(QStringLiteral("Command: ") + positioner_.goToText(*angle));
    }
    goToButton->setEnabled(angle.has_value());
    atSatelliteButton->setEnabled(angle.has_value());
    showState();
}

void MotorPanel::showState()
{
    const std::optional<double> angle = positioner_.angle();
    const bool moving = positioner_.isMoving();
    if (!angle)
        positionLabel->setText(moving ? QStringLiteral("Motor turning; where it stands is not known")
                                      : QStringLiteral("Where the motor stands is not known"));
    else
        positionLabel->setText(
            QStringLiteral("Motor at %1%2")
                .arg(positioner_.angleIsEstimate() ? QStringLiteral("about ") : QString(), angleText(*angle)));

    QString travel;
    if (moving) {
        const double left = positioner_.secondsLeft();
        travel = left > 0 ? QStringLiteral("Turning: about %1 left (at %2° a second)")
                                .arg(secondsText(left))
                                .arg(positioner_.degreesPerSecond(), 0, 'f', 1)
                          : QStringLiteral("Turning until halted");
    } else if (angle && satellitePosition_) {
        if (const auto target = positioner_.angleFor(*satellitePosition_)) {
            if (const auto seconds = positioner_.travelSeconds(*target))
                travel = *seconds < 0.05 ? QStringLiteral("Standing on %1's angle").arg(satelliteName_)
                                         : QStringLiteral("Standing. To %1: about %2 of travel")
                                               .arg(satelliteName_, secondsText(*seconds));
        }
    } else {
        travel = QStringLiteral("Standing");
    }
    travelLabel->setText(travel);
    if (moving && !refreshTimer_.isActive())
        refreshTimer_.start();
    else if (!moving)
        refreshTimer_.stop();

    const auto limit = [](std::optional<double> value) { return value ? angleText(*value) : QStringLiteral("none"); };
    limitsLabel->setText(QStringLiteral("West limit: %1, east limit: %2 — %3")
                             .arg(limit(positioner_.westLimit()), limit(positioner_.eastLimit()),
                                  positioner_.limitsOn() ? QStringLiteral("on") : QStringLiteral("off")));
    searchButton->setText(positioner_.isSearching() ? QStringLiteral("Stop the search")
                                                    : QStringLiteral("Search for the peak"));
    searchButton->setEnabled(positioner_.isSearching() || satellitePosition_.has_value());
}

void MotorPanel::onDirectionPressed(bool east)
{
    holdEast_ = east;
    driving_ = false;
    holdTimer_.start();
}

void MotorPanel::onDirectionReleased(bool east)
{
    if (holdTimer_.isActive()) {
        holdTimer_.stop();
        positioner_.step(east ? Positioner::Direction::East : Positioner::Direction::West);
        return;
    }
    if (driving_) {
        driving_ = false;
        positioner_.halt();
    }
}

std::optional<int> MotorPanel::typedPosition()
{
    bool ok = false;
    const int n = positionEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        messageLabel->setText(QStringLiteral("\"%1\" is no position number: enter 1 to 255 (0 is the reference). "
                                             "Nothing sent.")
                                  .arg(positionEdit->text().left(20)));
        return std::nullopt;
    }
    return n;
}
