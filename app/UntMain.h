#pragma once

#include "ui_UntMain.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QDateTime;
class QTimer;
class QMenu;
class QAction;
class QTreeWidgetItem;
class QStyleOptionViewItem;
class ISound;
class TZumiVolume;
class TZUMITRAYICON;
class TfrmAbout;

// Values shared by the transponder handlers: the entry as last parsed.
extern std::string SelectedEntry;
extern std::uint32_t EntryFrequency;
extern std::int32_t EntryPolarity;
extern std::uint32_t EntrySymbolRate;

class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    // sound: where the announcer's clips go; the ALSA player when null.
    explicit TfrmMain(QWidget *parent = nullptr, std::shared_ptr<ISound> sound = {});
    ~TfrmMain() override;

    Ui::TfrmMain ui;
    QTimer *Timer1 = nullptr;
    TZumiVolume *ZumiVolume1 = nullptr;
    TZUMITRAYICON *ZUMITRAYICON1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Hakknda1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Exit1 = nullptr;

    void SetAbout(TfrmAbout *about) { frmAbout_ = about; }

    // Handlers.
    void FormCreate();
    void ComboBox1Change();
    void ComboBox2Change();
    void Timer1Timer();
    void Button1Click();
    void FormClose();
    void ComboBox6Change();
    void ListView1CustomDrawItem(int row, QStyleOptionViewItem &option) const;
    void Button2Click();
    void CheckBox1Click();
    void ScrollBar1Change();
    void Exit1Click();
    void Hakknda1Click();
    // The tray icon's left and double click bring a hidden window back.
    void TrayIconClick();

    void AddMessage(const QString &message);
    // "[short date long time]" in the user's formats; the time is left out at midnight.
    static QString LogStamp(const QDateTime &when);

    // True while a spoken sequence of the last tick is still running.
    bool TickRunning() const { return tickRunning_; }

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void ParseTransponder(const std::string &entry, std::uint32_t &frequency,
                                 std::uint32_t &symbolRate, std::int32_t &polarity);
    static std::string NumberToWords(const std::string &digits);

    void connectHandlers();
    void speakRest();
    void endTick();

    std::shared_ptr<ISound> sound_;
    TfrmAbout *frmAbout_ = nullptr;
    QTimer *sequence_ = nullptr; // the pending step of a spoken sequence
    std::string restName_;
    bool tickRunning_ = false;
    bool closed_ = false;
};

extern TfrmMain *frmMain;
