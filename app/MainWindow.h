#pragma once

#include "catalogue/ScanTables.h"
#include "tuner/TunerLibrary.h"
#include "ui_MainWindow.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QDateTime;
class QTimer;
class QThread;
class QMenu;
class QAction;
class QTreeWidgetItem;
class QStyleOptionViewItem;
class ISound;
class MasterVolume;
class QLocale;
class TrayIcon;
class AboutWindow;
class PointingSession;

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // sound: where the announcer's clips go; the ALSA player when null.
    explicit MainWindow(QWidget *parent = nullptr, std::shared_ptr<ISound> sound = {});
    ~MainWindow() override;

    Ui::MainWindow ui;
    QTimer *signalTimer = nullptr;
    MasterVolume *masterVolume = nullptr;
    TrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *aboutAction = nullptr;
    QAction *trayMenuSeparator = nullptr;
    QAction *exitAction = nullptr;
    QAction *pointingAction = nullptr;
    PointingSession *pointingSession = nullptr;

    // The About window the tray menu shows; made on first use when none is set.
    void setAboutWindow(AboutWindow *about) { aboutWindow_ = about; }
    // Opens the master volume (setting its start-up levels), readies the sound
    // device and starts reading the scan tables. Runs by itself right after the
    // first paint; the volume handlers open the mixer themselves if it has not
    // run yet.
    void finishStartup();

    // Handlers.
    void initialise();
    void onSatelliteChanged();
    void onTransponderChanged();
    void onSignalTick();
    void onTuneClicked();
    void onClosing();
    void onLnbChanged();
    void colourLogRow(int row, QStyleOptionViewItem &option) const;
    void onCloseClicked();
    void onVolumeCheckClicked();
    void onVolumeBarChanged();
    void onExitTriggered();
    void onAboutTriggered();
    // The tray icon's left and double click bring a hidden window back.
    void onTrayIconClicked();

    void addMessage(const QString &message);
    // "[short date long time]" in the user's formats; the time is left out at midnight.
    static QString logStamp(const QDateTime &when);
    static QString logStamp(const QDateTime &when, const QLocale &locale);
    // A time format with its time zone field (and brackets round it) taken out.
    static QString timeFormatWithoutZone(const QString &format);

    // True while a spoken sequence of the last tick is still running.
    bool tickRunning() const { return tickRunning_; }
    // True between a successful tune and "Stop".
    bool isTuned() const { return tuned_; }

    TunerLibrary &tuner() { return tuner_; }

    // Where the scan-table satellites come from; set before initialise().
    void setScanTableFolder(const QString &folder) { scanTableFolder_ = folder; }
    // The scan-table satellites listed after the built-in ones, once loaded.
    const QList<ScanTableSatellite> &scanTableSatellites() const { return scanSatellites_; }
    // The transponder entry as last parsed, 8-bit.
    const std::string &selectedEntry() const { return selectedEntry_; }

    // Whether the once-a-second tick speaks its figure (the readout sound's choice).
    void setSpeaking(bool speaking) { speaking_ = speaking; }
    bool isSpeaking() const { return speaking_; }

signals:
    void closed();
    // The scan tables were read (in the background) and their satellites listed.
    void scanTablesLoaded();
    void tuneChanged(bool tuned);
    // Emitted before the tuner library is released; nothing may read it after.
    void aboutToReleaseTuner();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void parseTransponder(const std::string &entry, std::uint32_t &frequency, std::uint32_t &symbolRate,
                                 std::int32_t &polarity);
    static std::string turkishNumberWords(const std::string &digits);

    void connectHandlers();
    MasterVolume &openMasterVolume();
    void loadScanTables();
    void listScanTables(const ScanTables::Load &load);
    void speakRest();
    void endTick();

    TunerLibrary tuner_;
    QString scanTableFolder_ = ScanTables::defaultFolder();
    QList<ScanTableSatellite> scanSatellites_;
    QThread *scanLoader_ = nullptr;
    std::shared_ptr<ISound> sound_;
    // The transponder handlers' values: the entry as last parsed.
    std::string selectedEntry_;
    std::uint32_t entryFrequency_ = 0;
    std::int32_t entryPolarity_ = 0;
    std::uint32_t entrySymbolRate_ = 0;
    AboutWindow *aboutWindow_ = nullptr;
    QTimer *sequence_ = nullptr; // the pending step of a spoken sequence
    std::string restName_;
    bool tickRunning_ = false;
    bool tuned_ = false;
    bool closed_ = false;
    bool speaking_ = true;
    bool startupQueued_ = false;
    bool startupFinished_ = false;
    bool initialised_ = false;
};
