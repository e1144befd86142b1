#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class ISound;
class MainWindow;
class PointingWindow;
class ReadoutSound;
class ReceptionMonitor;
class RemoteReadout;

// What the main window gains beyond its own readout: the Pointing window
// ("Window" and the tray's "Pointing..."), the reception monitor behind it,
// the readout sound (voice, tone, both, off) and the web readout, for the
// program's life. Stops every reading before the tuner is released.
class PointingSession final : public QObject
{
    Q_OBJECT

public:
    PointingSession(MainWindow &main, std::shared_ptr<ISound> sound);
    ~PointingSession() override;

    ReceptionMonitor &monitor() { return *monitor_; }
    ReadoutSound &readoutSound() { return *readoutSound_; }
    RemoteReadout &remote() { return *remote_; }
    // Null until first opened.
    PointingWindow *window() const;

    void showWindow();
    // Starts the web readout when remote/enabled is set; the log says where or why not.
    void startRemote();
    // No reading and no tone after this.
    void shutDown();

private:
    void onSatelliteChanged();
    void onRemoteRunning(bool running);

    MainWindow &main_;
    std::shared_ptr<ISound> sound_;
    ReceptionMonitor *monitor_;
    ReadoutSound *readoutSound_;
    RemoteReadout *remote_;
    QPointer<PointingWindow> window_;
    bool soundLoaded_ = false;
};
