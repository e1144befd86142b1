// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Centres a top-level window on its screen by its frame. The window manager
// adds the frame only after the window is shown, so the window is placed by its
// own size first and placed again once the frame is known.
class WindowCentring : public QObject
{
    Q_OBJECT
public:
    // How long to wait for a frame once the window is shown; a desktop without
    // a window manager adds none.
    static constexpr int FrameWaitMs = 10000;
    static constexpr int PollMs = 25;

    // Places the window now; call before show(). Owned by the window.
    static void centre(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowCentring(QWidget *window);
    void check();
    void place();

    QPointer<QWidget> window_;
    QTimer poll_;
    int waited_ = 0;
};
