#include "app/UntMain.h"

#include "app/Fonts.h"
#include "app/NumberWords.h"
#include "app/UntAbout.h"
#include "catalogue/ResourceLocalizer.h"
#include "catalogue/Transponder.h"
#include "controls/ZUMITRAYICON.h"
#include "controls/ZumiVolume.h"
#include "platform/ComboBox.h"
#include "platform/Convert.h"
#include "platform/ErrorReport.h"
#include "platform/Sound.h"
#include "tuner/SkyStar2.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTimer>

std::string SelectedEntry;
std::uint32_t EntryFrequency = 0;
std::int32_t EntryPolarity = 0;
std::uint32_t EntrySymbolRate = 0;

TfrmMain *frmMain = nullptr;

namespace {

constexpr int kMaxLogRows = 10;
constexpr int kFirstWordGapMs = 1500;
constexpr int kTickTailMs = 750;

// Lets the window colour each log row before the list draws it.
class LogRowDelegate : public QStyledItemDelegate
{
public:
    LogRowDelegate(const TfrmMain *form, QObject *parent)
        : QStyledItemDelegate(parent), form_(form) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        form_->ListView1CustomDrawItem(index.row(), *option);
    }

private:
    const TfrmMain *form_;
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

TfrmMain::TfrmMain(QWidget *parent, std::shared_ptr<ISound> sound)
    // A normal top-level window (a tool window could not be minimised to the tray),
    // with no maximise button.
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , sound_(sound ? std::move(sound) : std::make_shared<Sound>())
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    ui.setupUi(this);
    ApplyStoredFonts(this);
    ui.ListView1->setColumnWidth(0, 100);
    ui.ListView1->setColumnWidth(1, 320);
    ui.ListView1->setItemDelegate(new LogRowDelegate(this, ui.ListView1));

    // Components that have no place on the screen, in their stored order.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);

    ZumiVolume1 = new TZumiVolume(this);
    ZumiVolume1->setMute(false);
    ZumiVolume1->setVolume(22);
    ZumiVolume1->setBalance(0);

    ZUMITRAYICON1 = new TZUMITRAYICON(this);
    ZUMITRAYICON1->setIcon(windowIcon());
    ZUMITRAYICON1->setVisible(true);
    ZUMITRAYICON1->setShowHint(true);
    ZUMITRAYICON1->setHint(QString());
    ZUMITRAYICON1->setHideTaskBtn(true);

    PopupMenu1 = new QMenu(this);
    Hakknda1 = PopupMenu1->addAction(QStringLiteral("Hakkında"));
    N1 = PopupMenu1->addSeparator();
    Exit1 = PopupMenu1->addAction(QStringLiteral("Exit"));
    ZUMITRAYICON1->setPopupMenu(PopupMenu1);

    sequence_ = new QTimer(this);
    sequence_->setSingleShot(true);
    sequence_->setTimerType(Qt::PreciseTimer);

    connectHandlers();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::connectHandlers()
{
    using ErrorReport::Guard;
    MakeVclComboBox(ui.ComboBox1, [this] { Guard([this] { ComboBox1Change(); }); });
    MakeVclComboBox(ui.ComboBox2, [this] { Guard([this] { ComboBox2Change(); }); });
    MakeVclComboBox(ui.ComboBox3);
    MakeVclComboBox(ui.ComboBox4);
    MakeVclComboBox(ui.ComboBox5);
    MakeVclComboBox(ui.ComboBox6, [this] { Guard([this] { ComboBox6Change(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
    connect(ui.Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
    connect(ui.Button2, &QPushButton::clicked, this, [this] { Guard([this] { Button2Click(); }); });
    connect(ui.CheckBox1, &QCheckBox::clicked, this, [this] { Guard([this] { CheckBox1Click(); }); });
    connect(ui.ScrollBar1, &QScrollBar::valueChanged, this,
            [this] { Guard([this] { ScrollBar1Change(); }); });
    connect(Hakknda1, &QAction::triggered, this, [this] { Guard([this] { Hakknda1Click(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { Guard([this] { Exit1Click(); }); });
    ZUMITRAYICON1->setOnClick([this](QObject *) { Guard([this] { TrayIconClick(); }); });
    ZUMITRAYICON1->setOnDblClick([this](QObject *) { Guard([this] { TrayIconClick(); }); });
}

void TfrmMain::FormCreate()
{
    TResourceLocalizer::LoadSatellites(ui.ComboBox1);
    ui.ComboBox1->setCurrentIndex(8);
    ComboBox1Change();
    ComboBox2Change();
    ui.Button1->setFocus();
    ui.ComboBox3->setCurrentIndex(0);
    ui.ComboBox5->setCurrentIndex(5);
    ui.ComboBox6->setCurrentIndex(0);

    if (InitSkyStar2()) {
        ui.Button1->setEnabled(true);
        AddMessage(QStringLiteral("SkyStar2 is successful..."));
    } else {
        ui.Button1->setEnabled(false);
        AddMessage(QStringLiteral("SkyStar2 failed...."));
        AddMessage(QString::fromStdString(AdapterNameText()));
    }
}

void TfrmMain::ComboBox1Change()
{
    const int i = ui.ComboBox1->currentIndex();
    // Removing the items leaves the box's text as it was.
    const QString text = ui.ComboBox2->currentText();
    ui.ComboBox2->clear();
    ui.ComboBox2->setEditText(text);
    if (i == -1)
        return;
    const int base = ui.ComboBox1->itemData(i).toInt();
    const std::int32_t n = StrToInt(TResourceLocalizer::GetEntry(base, 1));
    for (std::int64_t index = 2; index <= std::int64_t{n} + 1; ++index)
        ui.ComboBox2->addItem(TResourceLocalizer::GetEntry(base, static_cast<std::int32_t>(index)));
    if (ui.ComboBox2->count() > 0)
        ui.ComboBox2->setCurrentIndex(0);
    ComboBox2Change();
}

void TfrmMain::ComboBox2Change()
{
    SelectedEntry = ui.ComboBox2->currentText().toLatin1().toStdString();
    ParseTransponder(SelectedEntry, EntryFrequency, EntrySymbolRate, EntryPolarity);
    ui.Edit4->setText(QString::number(EntryFrequency));
    ui.ComboBox4->setEditText(EntryPolarity == 1 ? QStringLiteral("V") : QStringLiteral("H"));
    ui.Edit5->setText(QString::number(EntrySymbolRate));
}

void TfrmMain::ParseTransponder(const std::string &entry, std::uint32_t &frequency,
                                std::uint32_t &symbolRate, std::int32_t &polarity)
{
    const TTransponder f = ::ParseTransponder(entry);
    frequency = f.Frequency;
    symbolRate = f.SymbolRate;
    polarity = f.Polarity;
}

std::string TfrmMain::NumberToWords(const std::string &digits)
{
    return ::NumberToWords(digits);
}

void TfrmMain::Timer1Timer()
{
    // A tick that falls due while the last one is still speaking is dropped.
    if (tickRunning_ || closed_)
        return;
    std::uint8_t strength = 0;
    std::uint8_t quality = 0;
    GetSignalInfo(strength, quality);
    ui.GradProgress1->setPosition(strength);
    ui.GradProgress2->setPosition(quality);

    std::string text;
    switch (ui.RadioGroup1->ItemIndex()) {
    case 0:
        text = trimControls(NumberToWords(std::to_string(strength)));
        break;
    case 1:
        text = trimControls(NumberToWords(std::to_string(quality)));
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

void TfrmMain::speakRest()
{
    sound_->play(restName_);
    sequence_->disconnect();
    connect(sequence_, &QTimer::timeout, this, [this] { endTick(); });
    sequence_->start(kTickTailMs);
}

void TfrmMain::endTick()
{
    sequence_->disconnect();
    tickRunning_ = false;
}

void TfrmMain::Button1Click()
{
    ui.ZumiStatusBar1->setSimpleText(ui.ComboBox1->currentText() + QLatin1Char('(')
                                     + ui.Edit4->text() + QLatin1Char(',')
                                     + ui.ComboBox4->currentText() + QLatin1Char(',')
                                     + ui.Edit5->text() + QLatin1Char(')'));
    if (ui.Button1->text() == QLatin1String("Stop")) {
        Timer1->stop();
        ui.Button1->setText(QStringLiteral("Tune"));
        ui.GradProgress1->setPosition(0);
        ui.GradProgress2->setPosition(0);
        ui.Button2->setEnabled(true);
        Exit1->setEnabled(true);
        return;
    }

    ui.Button2->setEnabled(false);
    Exit1->setEnabled(false);
    TTunerParams &request = TuneRequest();
    try {
        request.Frequency = static_cast<std::uint32_t>(StrToInt(ui.Edit4->text()));
        request.Polarity = ui.ComboBox4->currentText() == QLatin1String("V") ? 1 : 0;
        request.SymbolRate = StrToInt(ui.Edit5->text());
        const int fec = ui.ComboBox5->currentIndex();
        if (fec >= 0 && fec <= 5)
            request.FEC = fec + 1;
        request.LOFSwitch = static_cast<std::uint32_t>(StrToInt(ui.Edit2->text()));
        // Unsigned comparison and a wrapping 32-bit product, as the card expects.
        const bool lowBand = request.Frequency / 1000u < request.LOFSwitch;
        const QString lof = lowBand ? ui.Edit1->text() : ui.Edit3->text();
        request.LOF = static_cast<std::int32_t>(static_cast<std::uint32_t>(StrToInt(lof)) * 1000u);
        const int diseqc = ui.ComboBox3->currentIndex();
        if (diseqc >= 0 && diseqc <= 6)
            request.DiSEqC = diseqc;
    } catch (const EConvertError &) {
        ui.Button1->setText(QStringLiteral("Tune"));
        ui.Button2->setEnabled(true);
        Exit1->setEnabled(true);
        throw;
    }

    if (SetChannel(request)) {
        ui.Button1->setText(QStringLiteral("Tune"));
        AddMessage(QStringLiteral("SetChannel failed."));
        ui.Button2->setEnabled(true);
        Exit1->setEnabled(true);
    } else {
        ui.Button1->setText(QStringLiteral("Stop"));
        AddMessage(QStringLiteral("SetChannel is successful."));
        Timer1->start();
    }
}

void TfrmMain::FormClose()
{
    // No tuner call may follow the release: stop the timer and any pending step first.
    closed_ = true;
    Timer1->stop();
    sequence_->stop();
    sequence_->disconnect();
    tickRunning_ = false;
    DoneSkyStar2();
}

void TfrmMain::ComboBox6Change()
{
    switch (ui.ComboBox6->currentIndex()) {
    case 0:
        ui.Edit1->setText(QStringLiteral("9750"));
        ui.Edit2->setText(QStringLiteral("11700"));
        ui.Edit3->setText(QStringLiteral("10600"));
        break;
    case 1:
        ui.Edit1->setText(QStringLiteral("0"));
        ui.Edit2->setText(QStringLiteral("11700"));
        ui.Edit3->setText(QStringLiteral("10750"));
        break;
    case 2:
        ui.Edit1->setText(QStringLiteral("5150"));
        ui.Edit2->setText(QStringLiteral("0"));
        ui.Edit3->setText(QStringLiteral("5150"));
        break;
    default:
        break;
    }
}

void TfrmMain::ListView1CustomDrawItem(int row, QStyleOptionViewItem &option) const
{
    if (row == 0)
        option.backgroundBrush = QColor(255, 255, 0);
}

void TfrmMain::Button2Click()
{
    close();
}

void TfrmMain::CheckBox1Click()
{
    ZumiVolume1->setMute(!ui.CheckBox1->isChecked());
}

void TfrmMain::ScrollBar1Change()
{
    ZumiVolume1->setVolume(ui.ScrollBar1->value());
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::Hakknda1Click()
{
    if (!frmAbout_)
        return;
    frmAbout_->show();
    frmAbout_->raise();
    frmAbout_->activateWindow();
}

void TfrmMain::TrayIconClick()
{
    showNormal();
    raise();
    activateWindow();
}

QString TfrmMain::LogStamp(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime t = when.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
        // The long time format without the time zone name Qt appends to it.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t'));
        stamp += QLatin1Char(' ') + locale.toString(t, format.trimmed());
    }
    return QLatin1Char('[') + stamp + QLatin1Char(']');
}

void TfrmMain::AddMessage(const QString &message)
{
    const QString stamp = LogStamp(QDateTime::currentDateTime());
    auto *row = new QTreeWidgetItem({stamp, message});
    ui.ListView1->insertTopLevelItem(0, row);
    if (ui.ListView1->topLevelItemCount() > kMaxLogRows)
        delete ui.ListView1->takeTopLevelItem(kMaxLogRows);
    // The row that left the top must lose its yellow at once.
    ui.ListView1->viewport()->update();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!closed_)
        FormClose();
    event->accept();
    emit Closed();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the two panels and the status bar follow the window.
    const int statusHeight = 21;
    ui.ZumiStatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    ui.Panel1->setGeometry(0, 0, width(), height() - statusHeight);
    const int border = ui.Panel1->BorderWidth();
    ui.ZumiPanel1->setGeometry(border, border, ui.Panel1->width() - 2 * border,
                               ui.Panel1->height() - 2 * border);
}
