// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/SweepPlan.h"
#include "reception/TuneRequest.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Sweep;
class SweepPlot;

// The Pointing window's "Find" tab: sweeps a band through the main window's
// LNB and DiSEqC and draws level against frequency as the points arrive, the
// chosen satellite's known transponders ticked; a click on a peak tunes it.
class FindTab : public QWidget
{
    Q_OBJECT

public:
    struct KnownTransponder
    {
        std::uint32_t frequencyKHz = 0;
        bool vertical = false;
        std::uint32_t symbolRate = 0; // kS/s
    };
    // What a click on a peak tunes, and why.
    struct TuneChoice
    {
        std::uint32_t frequencyKHz = 0;
        bool vertical = false;
        std::uint32_t symbolRate = 0; // kS/s
        bool known = false;           // a known transponder's, else estimated
    };
    // Symbol rates (kS/s) a peak matching no known transponder is tuned with:
    // the one nearest its width / 1.35.
    static constexpr std::uint32_t TypicalSymbolRates[] = {2000, 5000, 10000, 22000, 27500, 30000};

    explicit FindTab(Sweep &sweep, QWidget *parent = nullptr);

    // Where the LNB and DiSEqC come from: the main window's form, read at each start.
    void setFormSource(std::function<TuneForm()> source);
    // The satellite chosen in the main window and its known transponders.
    void setSatellite(const QString &name, const std::vector<KnownTransponder> &transponders);

    // A known transponder of the polarisation within the peak's run (the
    // nearest its centre), else the peak's centre to the MHz and a typical rate.
    static TuneChoice tuneChoice(const SweepPeak &peak, bool vertical, const std::vector<KnownTransponder> &known);

    QComboBox *bandBox = nullptr;
    QLineEdit *fromEdit = nullptr;
    QLineEdit *toEdit = nullptr;
    QComboBox *polarityBox = nullptr;
    QComboBox *stepBox = nullptr;
    QPushButton *startButton = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *lnbLabel = nullptr;
    QLabel *messageLabel = nullptr;
    SweepPlot *plot = nullptr;

signals:
    // A click on a peak: tune this through the main window's form.
    void tuneRequested(std::uint32_t frequencyKHz, bool vertical, std::uint32_t symbolRate);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onStartClicked();
    void onBandChosen(int index);
    void onPeakClicked(const SweepPeak &peak);
    void showRunning(bool running);
    void showLnb();
    void showMarks();
    void say(const QString &text, bool problem = false);
    // Says why nothing starts, and clears what the last sweep left.
    void refuse(const QString &why);

    Sweep &sweep_;
    std::function<TuneForm()> formSource_;
    QString satellite_;
    std::vector<KnownTransponder> known_;
    bool sweptVertical_ = false;
};
