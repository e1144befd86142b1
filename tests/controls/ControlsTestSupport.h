// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>

// Shows a top-level widget and returns once its window is exposed, so that
// repaint() paints at once and update() reaches the widgets.
inline bool ShowExposed(QWidget *window)
{
    window->show();
    for (int i = 0; i < 1000; ++i) {
        if (window->windowHandle() && window->windowHandle()->isExposed())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return window->windowHandle() && window->windowHandle()->isExposed();
}

inline QImage Grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window shows: its backing store, painted only by real paint events.
inline QImage Screen(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A child widget that counts its paints. Pending updates of one window are
// painted together, so once the sentinel has painted after an update()
// every widget of its window that was marked dirty before has painted too.
class Sentinel : public QWidget
{
    Q_OBJECT
public:
    explicit Sentinel(QWidget *parent)
        : QWidget(parent)
    {
        setGeometry(0, 0, 2, 2);
    }
    int paints = 0;

    // Delivers all updates asked for so far; false if the sentinel never painted.
    bool Flush()
    {
        const int before = paints;
        update();
        for (int i = 0; i < 1000 && paints == before; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return paints != before;
    }

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};
