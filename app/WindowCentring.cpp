// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowCentring::WindowCentring(QWidget *window)
    : QObject(window)
    , window_(window)
{
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &WindowCentring::check);
}

void WindowCentring::centre(QWidget *window)
{
    auto *centring = new WindowCentring(window);
    centring->place();
    // The wait for the frame starts when the window is shown: on a busy
    // machine the start-up before it can take longer than the wait itself.
    window->installEventFilter(centring);
    if (window->isVisible())
        centring->poll_.start();
}

bool WindowCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Show && !poll_.isActive()) {
        waited_ = 0;
        poll_.start();
    }
    return QObject::eventFilter(watched, event);
}

void WindowCentring::place()
{
    QScreen *screen = window_->screen() != nullptr ? window_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect frame(QPoint(), window_->frameGeometry().size());
    window_->move(screen->availableGeometry().center() - frame.center());
}

void WindowCentring::check()
{
    waited_ += PollMs;
    if (!window_ || waited_ > FrameWaitMs) {
        poll_.stop();
        deleteLater();
        return;
    }
    if (!window_->isVisible() || window_->frameGeometry().size() == window_->size())
        return;
    place();
    poll_.stop();
    deleteLater();
}
