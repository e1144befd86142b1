#include "app/MainWindow.h"

#include "app/Fonts.h"
#include "app/NumberWords.h"
#include "app/AboutWindow.h"
#include "app/PointingSession.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Transponder.h"
#include "controls/TrayIcon.h"
#include "controls/MasterVolume.h"
#include "platform/ComboBox.h"
#include "platform/Convert.h"
#include "platform/DvbDeviceAccess.h"
#include "platform/ErrorReport.h"
#include "platform/Sound.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kMaxLogRows = 10;
constexpr int kFirstWordGapMs = 1500;
constexpr int kTickTailMs = 750;
// Item data role that marks a scan-table satellite: its index in scanSatellites_.
constexpr int kScanTableRole = Qt::UserRole + 1;

// Lets the window colour each log row before the list draws it.
class LogRowDelegate : public QStyledItemDelegate
{
public:
    LogRowDelegate(const MainWindow *form, QObject *parent)
        : QStyledItemDelegate(parent)
        , form_(form)
    { }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        form_->colourLogRow(index.row(), *option);
    }

private:
    const MainWindow *form_;
};

std::string trimControls(const std::string &s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

} // namespace

MainWindow::MainWindow(QWidget *parent, std::shared_ptr<ISound> sound)
    // A normal top-level window (a tool window could not be minimised to the tray),
    // with no maximise button.
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , sound_(sound ? std::move(sound)
                   : std::make_shared<Sound>("default", QStringLiteral(":/voice"), Sound::Opening::OnWarmUp))
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    ui.setupUi(this);
    applyStoredFonts(this);
    ui.logView->setColumnWidth(0, 100);
    ui.logView->setColumnWidth(1, 320);
    ui.logView->setItemDelegate(new LogRowDelegate(this, ui.logView));

    // Components that have no place on the screen, in their stored order.
    signalTimer = new QTimer(this);
    signalTimer->setInterval(1000);
    signalTimer->setTimerType(Qt::PreciseTimer);

    // The master volume (its start-up levels go to the mixer in their order)
    // comes right after the first paint, before the tray icon shows: opening
    // the mixer connects to the sound server, which need not hold up the
    // window. See finishStartup().

    trayIcon = new TrayIcon(this);
    trayIcon->setIcon(windowIcon());
    // Shown in finishStartup(): asking the desktop for its tray host takes a
    // round trip on the session bus.
    trayIcon->setShowHint(true);
    trayIcon->setHint(QString());
    trayIcon->setHideTaskButton(true);

    trayMenu = new QMenu(this);
    aboutAction = trayMenu->addAction(QStringLiteral("Hakkında"));
    trayMenuSeparator = trayMenu->addSeparator();
    exitAction = trayMenu->addAction(QStringLiteral("Exit"));
    pointingAction = new QAction(QStringLiteral("Pointing..."), this);
    trayMenu->insertAction(exitAction, pointingAction);
    trayIcon->setPopupMenu(trayMenu);

    sequence_ = new QTimer(this);
    sequence_->setSingleShot(true);
    sequence_->setTimerType(Qt::PreciseTimer);

    connectHandlers();
    pointingSession = new PointingSession(*this, sound_);
}

MainWindow::~MainWindow()
{
    if (scanLoader_ != nullptr)
        scanLoader_->wait();
}

void MainWindow::finishStartup()
{
    if (startupFinished_)
        return;
    startupFinished_ = true;
    openMasterVolume();
    trayIcon->setVisible(true);
    if (initialised_)
        loadScanTables();
}

MasterVolume &MainWindow::openMasterVolume()
{
    if (!masterVolume) {
        masterVolume = new MasterVolume(this);
        masterVolume->setMuted(false);
        masterVolume->setVolume(22);
        masterVolume->setBalance(0);
    }
    return *masterVolume;
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Once the first frame is on its way to the screen.
    if (!startupFinished_ && !startupQueued_) {
        startupQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!startupFinished_)
                ErrorReport::guard([this] { finishStartup(); });
        });
    }
}

void MainWindow::connectHandlers()
{
    using ErrorReport::guard;
    makeTypingComboBox(ui.satelliteBox, [this] { guard([this] { onSatelliteChanged(); }); });
    makeTypingComboBox(ui.transponderBox, [this] { guard([this] { onTransponderChanged(); }); });
    makeTypingComboBox(ui.diseqcBox);
    makeTypingComboBox(ui.polarityBox);
    makeTypingComboBox(ui.fecBox);
    makeTypingComboBox(ui.lnbBox, [this] { guard([this] { onLnbChanged(); }); });
    connect(signalTimer, &QTimer::timeout, this, [this] { guard([this] { onSignalTick(); }); });
    connect(ui.tuneButton, &QPushButton::clicked, this, [this] { guard([this] { onTuneClicked(); }); });
    connect(ui.closeButton, &QPushButton::clicked, this, [this] { guard([this] { onCloseClicked(); }); });
    connect(ui.volumeCheck, &QCheckBox::clicked, this, [this] { guard([this] { onVolumeCheckClicked(); }); });
    connect(ui.volumeBar, &QScrollBar::valueChanged, this, [this] { guard([this] { onVolumeBarChanged(); }); });
    connect(aboutAction, &QAction::triggered, this, [this] { guard([this] { onAboutTriggered(); }); });
    connect(exitAction, &QAction::triggered, this, [this] { guard([this] { onExitTriggered(); }); });
    trayIcon->setOnClick([this](QObject *) { guard([this] { onTrayIconClicked(); }); });
    trayIcon->setOnDoubleClick([this](QObject *) { guard([this] { onTrayIconClicked(); }); });
}

void MainWindow::initialise()
{
    Catalogue::loadSatellites(ui.satelliteBox);
    ui.satelliteBox->setCurrentIndex(8);
    onSatelliteChanged();
    onTransponderChanged();
    ui.tuneButton->setFocus();
    ui.diseqcBox->setCurrentIndex(0);
    ui.fecBox->setCurrentIndex(5);
    ui.lnbBox->setCurrentIndex(0);

    if (tuner_.bind()) {
        ui.tuneButton->setEnabled(true);
        addMessage(QStringLiteral("SkyStar2 is successful..."));
    } else {
        ui.tuneButton->setEnabled(false);
        addMessage(QStringLiteral("SkyStar2 failed...."));
        addMessage(QString::fromStdString(tuner_.adapterNameText()));
        if (!tuner_.bindError().empty())
            addMessage(QString::fromStdString(tuner_.bindError()));
    }
    // The scan tables are read after the first paint (finishStartup): their
    // reader would compete with the window's start for the processor.
    initialised_ = true;
    if (startupFinished_)
        loadScanTables();
}

void MainWindow::loadScanTables()
{
    // A few hundred small files: read off the user-interface thread so the
    // window comes up at once; the satellites are listed when they are ready.
    auto load = std::make_shared<ScanTables::Load>();
    scanLoader_ = QThread::create([load, folder = scanTableFolder_] { *load = ScanTables::load(folder); });
    scanLoader_->setParent(this);
    connect(scanLoader_, &QThread::finished, this, [this, load] {
        scanLoader_->deleteLater();
        scanLoader_ = nullptr;
        ErrorReport::guard([this, load] { listScanTables(*load); });
    });
    scanLoader_->start(QThread::LowPriority);
}

void MainWindow::listScanTables(const ScanTables::Load &load)
{
    for (const QString &problem : load.problems)
        addMessage(QStringLiteral("Scan table refused: ") + problem);
    scanSatellites_ = load.satellites;
    for (qsizetype i = 0; i < scanSatellites_.size(); ++i) {
        ui.satelliteBox->addItem(scanSatellites_[i].name);
        ui.satelliteBox->setItemData(ui.satelliteBox->count() - 1, QVariant(qint64(i)), kScanTableRole);
    }
    emit scanTablesLoaded();
}

void MainWindow::onSatelliteChanged()
{
    const int i = ui.satelliteBox->currentIndex();
    // Removing the items leaves the box's text as it was.
    const QString text = ui.transponderBox->currentText();
    ui.transponderBox->clear();
    ui.transponderBox->setEditText(text);
    if (i == -1)
        return;
    if (const QVariant scan = ui.satelliteBox->itemData(i, kScanTableRole); scan.isValid()) {
        const qsizetype index = scan.toLongLong();
        if (index >= 0 && index < scanSatellites_.size())
            ui.transponderBox->addItems(scanSatellites_[index].entries());
        if (ui.transponderBox->count() > 0)
            ui.transponderBox->setCurrentIndex(0);
        onTransponderChanged();
        return;
    }
    const int base = ui.satelliteBox->itemData(i).toInt();
    const std::int32_t n = strToInt(Catalogue::entry(base, 1));
    for (std::int64_t index = 2; index <= std::int64_t{n} + 1; ++index)
        ui.transponderBox->addItem(Catalogue::entry(base, static_cast<std::int32_t>(index)));
    if (ui.transponderBox->count() > 0)
        ui.transponderBox->setCurrentIndex(0);
    onTransponderChanged();
}

void MainWindow::onTransponderChanged()
{
    selectedEntry_ = ui.transponderBox->currentText().toLatin1().toStdString();
    parseTransponder(selectedEntry_, entryFrequency_, entrySymbolRate_, entryPolarity_);
    ui.frequencyEdit->setText(QString::number(entryFrequency_));
    ui.polarityBox->setEditText(entryPolarity_ == 1 ? QStringLiteral("V") : QStringLiteral("H"));
    ui.symbolRateEdit->setText(QString::number(entrySymbolRate_));
}

void MainWindow::parseTransponder(const std::string &entry, std::uint32_t &frequency, std::uint32_t &symbolRate,
                                  std::int32_t &polarity)
{
    const Transponder f = ::parseTransponder(entry);
    frequency = f.frequency;
    symbolRate = f.symbolRate;
    polarity = f.polarity;
}

std::string MainWindow::turkishNumberWords(const std::string &digits)
{
    return ::turkishNumberWords(digits);
}

void MainWindow::onSignalTick()
{
    // A tick that falls due while the last one is still speaking is dropped.
    if (tickRunning_ || closed_)
        return;
    std::uint8_t strength = 0;
    std::uint8_t quality = 0;
    tuner_.readSignal(strength, quality);
    ui.strengthGauge->setPosition(strength);
    ui.qualityGauge->setPosition(quality);
    if (!speaking_)
        return;

    std::string text;
    switch (ui.spokenValueGroup->itemIndex()) {
    case 0:
        text = trimControls(turkishNumberWords(std::to_string(strength)));
        break;
    case 1:
        text = trimControls(turkishNumberWords(std::to_string(quality)));
        break;
    default:
        break;
    }

    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        sound_->play(text);
        return;
    }
    // Two or more words: the first now, the rest as one name 1500 ms later, and the
    // tick ends 750 ms after that. Scheduled, so the window keeps answering meanwhile.
    restName_ = trimControls(text.substr(blank));
    sound_->play(trimControls(text.substr(0, blank + 1)));
    sequence_->disconnect();
    connect(sequence_, &QTimer::timeout, this, [this] { speakRest(); });
    sequence_->start(kFirstWordGapMs);
    // Set only once the rest is scheduled, so an error above cannot leave ticks dropped for good.
    tickRunning_ = true;
}

void MainWindow::speakRest()
{
    sound_->play(restName_);
    sequence_->disconnect();
    connect(sequence_, &QTimer::timeout, this, [this] { endTick(); });
    sequence_->start(kTickTailMs);
}

void MainWindow::endTick()
{
    sequence_->disconnect();
    tickRunning_ = false;
}

void MainWindow::onTuneClicked()
{
    ui.statusBar->setSimpleText(ui.satelliteBox->currentText() + QLatin1Char('(') + ui.frequencyEdit->text()
                                + QLatin1Char(',') + ui.polarityBox->currentText() + QLatin1Char(',')
                                + ui.symbolRateEdit->text() + QLatin1Char(')'));
    if (tuned_) {
        tuned_ = false;
        signalTimer->stop();
        ui.tuneButton->setText(QStringLiteral("Tune"));
        ui.strengthGauge->setPosition(0);
        ui.qualityGauge->setPosition(0);
        ui.closeButton->setEnabled(true);
        exitAction->setEnabled(true);
        sound_->release();
        emit tuneChanged(false);
        return;
    }

    ui.closeButton->setEnabled(false);
    exitAction->setEnabled(false);
    TTunerParams &request = tuner_.tuneRequest();
    try {
        request.Frequency = static_cast<std::uint32_t>(strToInt(ui.frequencyEdit->text()));
        request.Polarity = ui.polarityBox->currentText() == QLatin1String("V") ? 1 : 0;
        request.SymbolRate = strToInt(ui.symbolRateEdit->text());
        const int fec = ui.fecBox->currentIndex();
        if (fec >= 0 && fec <= 5)
            request.FEC = fec + 1;
        request.LOFSwitch = static_cast<std::uint32_t>(strToInt(ui.switchEdit->text()));
        // Unsigned comparison and a wrapping 32-bit product, as the card expects.
        const bool lowBand = request.Frequency / 1000u < request.LOFSwitch;
        const QString lof = lowBand ? ui.lof1Edit->text() : ui.lof2Edit->text();
        request.LOF = static_cast<std::int32_t>(static_cast<std::uint32_t>(strToInt(lof)) * 1000u);
        const int diseqc = ui.diseqcBox->currentIndex();
        if (diseqc >= 0 && diseqc <= 6)
            request.DiSEqC = diseqc;
        // Only scan-table entries carry the hint; the catalogue's leave it unspecified.
        request.DeliverySystem =
            ui.transponderBox->currentText().endsWith(QLatin1String(",S2")) ? SKY_DELSYS_DVBS2 : SKY_DELSYS_UNSPECIFIED;
    } catch (const ConvertError &) {
        ui.tuneButton->setText(QStringLiteral("Tune"));
        ui.closeButton->setEnabled(true);
        exitAction->setEnabled(true);
        throw;
    }

    if (!tuner_.tune(request)) {
        ui.tuneButton->setText(QStringLiteral("Tune"));
        addMessage(QStringLiteral("SetChannel failed."));
        const QString access = DvbDeviceAccess::problem(tuner_.adapter());
        if (!access.isEmpty())
            addMessage(access);
        ui.closeButton->setEnabled(true);
        exitAction->setEnabled(true);
    } else {
        tuned_ = true;
        ui.tuneButton->setText(QStringLiteral("Stop"));
        addMessage(QStringLiteral("SetChannel is successful."));
        // The sound device is opened for the readout only: the first word comes
        // with the first reading, a second from now.
        sound_->warmUp();
        signalTimer->start();
        emit tuneChanged(true);
    }
}

void MainWindow::onClosing()
{
    // No tuner call may follow the release: stop the timer and any pending step first.
    closed_ = true;
    signalTimer->stop();
    sequence_->stop();
    sequence_->disconnect();
    tickRunning_ = false;
    tuned_ = false;
    emit aboutToReleaseTuner();
    tuner_.release();
}

void MainWindow::onLnbChanged()
{
    switch (ui.lnbBox->currentIndex()) {
    case 0:
        ui.lof1Edit->setText(QStringLiteral("9750"));
        ui.switchEdit->setText(QStringLiteral("11700"));
        ui.lof2Edit->setText(QStringLiteral("10600"));
        break;
    case 1:
        ui.lof1Edit->setText(QStringLiteral("0"));
        ui.switchEdit->setText(QStringLiteral("11700"));
        ui.lof2Edit->setText(QStringLiteral("10750"));
        break;
    case 2:
        ui.lof1Edit->setText(QStringLiteral("5150"));
        ui.switchEdit->setText(QStringLiteral("0"));
        ui.lof2Edit->setText(QStringLiteral("5150"));
        break;
    default:
        break;
    }
}

void MainWindow::colourLogRow(int row, QStyleOptionViewItem &option) const
{
    if (row == 0)
        option.backgroundBrush = QColor(255, 255, 0);
}

void MainWindow::onCloseClicked()
{
    close();
}

void MainWindow::onVolumeCheckClicked()
{
    openMasterVolume().setMuted(!ui.volumeCheck->isChecked());
}

void MainWindow::onVolumeBarChanged()
{
    openMasterVolume().setVolume(ui.volumeBar->value());
}

void MainWindow::onExitTriggered()
{
    close();
}

void MainWindow::onAboutTriggered()
{
    // Made on first use: its fonts and layout need not delay the main window.
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow(this);
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void MainWindow::onTrayIconClicked()
{
    showNormal();
    raise();
    activateWindow();
}

QString MainWindow::logStamp(const QDateTime &when)
{
    return logStamp(when, QLocale::system());
}

namespace {

// Length of "t+", "(t+)" or "[t+]" (blanks allowed inside the brackets) at from, or 0.
qsizetype zoneFieldLength(const QString &text, qsizetype from)
{
    const auto skipBlanks = [&text](qsizetype i) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        return i;
    };
    const auto skipZone = [&text](qsizetype i) {
        while (i < text.size() && text[i] == QLatin1Char('t'))
            ++i;
        return i;
    };
    if (from >= text.size())
        return 0;
    const QChar first = text[from];
    if (first == QLatin1Char('t'))
        return skipZone(from) - from;
    const QChar close = first == QLatin1Char('(')   ? QLatin1Char(')')
                        : first == QLatin1Char('[') ? QLatin1Char(']')
                                                    : QChar();
    if (close.isNull())
        return 0;
    const qsizetype zone = skipBlanks(from + 1);
    const qsizetype afterZone = skipZone(zone);
    if (afterZone == zone)
        return 0;
    const qsizetype end = skipBlanks(afterZone);
    return end < text.size() && text[end] == close ? end + 1 - from : 0;
}

// Drops each zone field with the blanks before it.
QString withoutZoneFields(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype field = i;
        while (field < text.size() && text[field].isSpace())
            ++field;
        if (const qsizetype length = zoneFieldLength(text, field); length > 0) {
            i = field + length;
            continue;
        }
        result += text[i];
        ++i;
    }
    return result;
}

} // namespace

QString MainWindow::timeFormatWithoutZone(const QString &format)
{
    // The zone field (t, tt, ...) goes with the brackets some locales put round
    // it ("(t)", "[t]"); letters inside quotes are literal text and stay.
    // (Scanned by hand: a regular expression here would load its engine at start-up.)
    QString result;
    const QStringList parts = format.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('\'');
        result += i % 2 == 0 ? withoutZoneFields(parts[i]) : parts[i];
    }
    return result.trimmed();
}

QString MainWindow::logStamp(const QDateTime &when, const QLocale &locale)
{
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime t = when.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
        const QString format = timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
        stamp += QLatin1Char(' ') + locale.toString(t, format);
    }
    return QLatin1Char('[') + stamp + QLatin1Char(']');
}

void MainWindow::addMessage(const QString &message)
{
    const QString stamp = logStamp(QDateTime::currentDateTime());
    auto *row = new QTreeWidgetItem({stamp, message});
    ui.logView->insertTopLevelItem(0, row);
    if (ui.logView->topLevelItemCount() > kMaxLogRows)
        delete ui.logView->takeTopLevelItem(kMaxLogRows);
    // The row that left the top must lose its yellow at once.
    ui.logView->viewport()->update();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!closed_)
        onClosing();
    event->accept();
    emit closed();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the two panels and the status bar follow the window.
    const int statusHeight = 21;
    ui.statusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
    ui.Panel1->setGeometry(0, 0, width(), height() - statusHeight);
    const int border = ui.Panel1->borderWidth();
    ui.shadowPanel->setGeometry(border, border, ui.Panel1->width() - 2 * border, ui.Panel1->height() - 2 * border);
}
