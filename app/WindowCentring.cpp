// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowCentring.h"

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
    centring->poll_.start();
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
