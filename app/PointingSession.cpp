#include "app/PointingSession.h"

#include "app/MainWindow.h"
#include "platform/ISound.h"
#include "pointing/PointingWindow.h"
#include "pointing/ReadoutSound.h"
#include "pointing/ReceptionMonitor.h"
#include "pointing/SatellitePositions.h"
#include "pointing/TunerReading.h"
#include "remote/RemoteReadout.h"

#include <QAction>
#include <QUrl>

PointingSession::PointingSession(MainWindow &main, std::shared_ptr<ISound> sound)
    : QObject(&main)
    , main_(main)
    , sound_(std::move(sound))
{
    monitor_ = new ReceptionMonitor([this] { return readTuner(main_.tuner()); },
                                    [this] { return readNetwork(main_.tuner()); }, {}, this);
    readoutSound_ = new ReadoutSound(
        *monitor_, *sound_, [this](bool on) { main_.setSpeaking(on); }, this);
    remote_ = new RemoteReadout(this);

    connect(monitor_, &ReceptionMonitor::readingTaken, this,
            [this](const Reading &r) { remote_->publish(r, monitor_->network(), monitor_->peak()); });
    connect(remote_, &RemoteReadout::fastReadingsWantedChanged, this,
            [this](bool wanted) { monitor_->setNeeded(ReceptionMonitor::Need::Remote, wanted); });
    connect(remote_, &RemoteReadout::runningChanged, this, [this](bool running) { onRemoteRunning(running); });
    connect(remote_, &RemoteReadout::errorOccurred, this,
            [this](const QString &message) { main_.addMessage(QStringLiteral("Remote readout: ") + message); });

    connect(&main_, &MainWindow::tuneChanged, this, [this](bool tuned) {
        monitor_->setTuned(tuned);
        readoutSound_->onTuneChanged(tuned);
    });
    connect(&main_, &MainWindow::aboutToReleaseTuner, this, [this] { shutDown(); });
    connect(main_.ui.satelliteBox, &QComboBox::currentTextChanged, this, [this] { onSatelliteChanged(); });

    main_.ui.windowButton->setEnabled(true);
    connect(main_.ui.windowButton, &QPushButton::clicked, this, [this] { showWindow(); });
    if (main_.pointingAction != nullptr)
        connect(main_.pointingAction, &QAction::triggered, this, [this] { showWindow(); });
}

PointingSession::~PointingSession()
{
    // The window reads through the monitor, and the tone plays on the sound this
    // session holds: both go before the sound can.
    delete window_;
    shutDown();
    remote_->disconnect(this);
    delete remote_;
    delete readoutSound_;
    delete monitor_;
}

PointingWindow *PointingSession::window() const
{
    return window_;
}

void PointingSession::showWindow()
{
    if (!soundLoaded_) {
        soundLoaded_ = true;
        readoutSound_->loadSettings();
    }
    if (window_ == nullptr) {
        window_ = new PointingWindow(*monitor_, *readoutSound_, remote_, &main_);
        onSatelliteChanged();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PointingSession::startRemote()
{
    // A failure reaches the log through errorOccurred.
    remote_->startFromSettings();
}

void PointingSession::onRemoteRunning(bool running)
{
    if (!running)
        return;
    const QStringList urls = remote_->urls();
    if (urls.isEmpty()) {
        main_.addMessage(QStringLiteral("Remote readout on port %1 (no network address found)").arg(remote_->port()));
        return;
    }
    // The token stays out of the log: the Pointing window's Phone tab shows the full link.
    QUrl url(urls.first());
    url.setQuery(QString());
    main_.addMessage(QStringLiteral("Remote readout at ") + url.toString());
}

void PointingSession::shutDown()
{
    readoutSound_->shutDown();
    monitor_->shutDown();
    if (window_ != nullptr)
        window_->close();
}

void PointingSession::onSatelliteChanged()
{
    if (window_ == nullptr)
        return;
    const QString name = main_.ui.satelliteBox->currentText();
    window_->setSatellite(name, SatellitePositions::find(name));
}
