// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reception/ReceptionMonitor.h"

#include <QPixmap>
#include <QWidget>

#include <deque>

// The last two minutes of strength (0..100 %, left scale) and C/N (0..20 dB,
// right scale), newest at the right, with the peak marked and described.
class HistoryGraph : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 SpanMs = ReceptionMonitor::HistoryMs;
    static constexpr double CnrScaleDb = 20.0;

    explicit HistoryGraph(QWidget *parent = nullptr);

    void setHistory(const std::deque<ReceptionMonitor::Sample> &history, const PeakHold &peak, qint64 nowMs);

    // "best 78 % 14 s ago" (with C/N when known); empty before the first tuned reading.
    QString peakText() const;
    static QString peakText(const PeakHold &peak, qint64 nowMs);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    static QColor strengthColor();
    static QColor cnrColor();
    static QColor peakColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRectF plotRect() const;
    void paintBackground(QPainter &p, const QRectF &plot) const;

    std::deque<ReceptionMonitor::Sample> history_;
    PeakHold peak_;
    qint64 nowMs_ = 0;
    QPixmap background_; // grid and scales, made again on resize
};
