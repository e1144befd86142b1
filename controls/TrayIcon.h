// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class INotifyIcon;
class QWidget;

// A set of keys and buttons in one byte, as the mouse events report it.
using ShiftState = std::uint8_t;
inline constexpr ShiftState ShiftKey = 1;
inline constexpr ShiftState AltKey = 2;
inline constexpr ShiftState ControlKey = 4;
inline constexpr ShiftState LeftButtonDown = 8;
inline constexpr ShiftState RightButtonDown = 16;
inline constexpr ShiftState MiddleButtonDown = 32;

// A message as the icon's hidden window would receive it.
struct TrayMessage
{
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::intptr_t result = 0;
};

// One icon in the notification area, its mouse events and pop-up menu, and
// hiding the owner's window to the tray when it is minimised. The owner is the
// main window (or any object inside it); the tray requests go to the shell
// through INotifyIcon and come back as the callback message to handleMessage.
class TrayIconBase : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned CallbackMessage = 1024 + 68;
    static constexpr int MaxTipLength = 63;
    // How often a window hidden to the tray checks that its icon is still docked.
    static constexpr int DockCheckMs = 500;

    // The values are those the mouse events hand to their handlers.
    enum class MouseButton { LeftButton = 0, RightButton = 1, MiddleButton = 2 };
    enum class Operation { Inserted, Removed };

    using NotifyHandler = std::function<void(QObject *sender)>;
    using MouseHandler = std::function<void(QObject *sender, MouseButton button, ShiftState shift, int x, int y)>;
    using MouseMoveHandler = std::function<void(QObject *sender, ShiftState shift, int x, int y)>;

    explicit TrayIconBase(QObject *owner = nullptr);
    // On the given shell (tests); the component owns it.
    explicit TrayIconBase(std::unique_ptr<INotifyIcon> shell, QObject *owner = nullptr);
    ~TrayIconBase() override;

    // The message method of the icon's window: the callback message carries a
    // mouse-message code in lParam; anything else gets the default result 0.
    virtual void handleMessage(TrayMessage &message);
    virtual void notification(QObject *component, Operation operation);

    // Whether an add request was made and no delete request since.
    bool inTray() const { return inTray_; }
    // The tip handed to the shell with each request.
    QString tip() const { return tip_; }

protected:
    QIcon icon() const { return icon_; }
    // Copies the icon; like any change of it, the copy runs updateIcon.
    void setIcon(const QIcon &icon);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    QString hint() const { return hint_; }
    void setHint(const QString &hint);
    bool showHint() const { return showHint_; }
    void setShowHint(bool showHint);
    QMenu *popupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu *menu);
    bool hideTaskButton() const { return hideTaskButton_; }
    void setHideTaskButton(bool hide) { hideTaskButton_ = hide; }
    bool leftButtonPopup() const { return leftButtonPopup_; }
    void setLeftButtonPopup(bool popup) { leftButtonPopup_ = popup; }

    NotifyHandler onClick() const { return onClick_; }
    void setOnClick(NotifyHandler handler) { onClick_ = std::move(handler); }
    NotifyHandler onDoubleClick() const { return onDoubleClick_; }
    void setOnDoubleClick(NotifyHandler handler) { onDoubleClick_ = std::move(handler); }
    MouseHandler onMouseDown() const { return onMouseDown_; }
    void setOnMouseDown(MouseHandler handler) { onMouseDown_ = std::move(handler); }
    MouseHandler onMouseUp() const { return onMouseUp_; }
    void setOnMouseUp(MouseHandler handler) { onMouseUp_ = std::move(handler); }
    MouseMoveHandler onMouseMove() const { return onMouseMove_; }
    void setOnMouseMove(MouseMoveHandler handler) { onMouseMove_ = std::move(handler); }

    virtual void click();
    virtual void doubleClick();
    virtual void mouseDown(MouseButton button, ShiftState shift, int x, int y);
    virtual void mouseUp(MouseButton button, ShiftState shift, int x, int y);
    virtual void mouseMove(ShiftState shift, int x, int y);

    void updateIcon();
    void updateTip();
    void popupAtCursor();
    void hideToTray();

    // The keyboard and the pointer at the moment a notification is handled.
    virtual Qt::KeyboardModifiers queryKeyboardModifiers() const;
    virtual QPoint cursorPos() const;

    // Watches the owner's window for being minimised.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShiftState keys() const;
    void checkDocked();

    std::unique_ptr<INotifyIcon> shell_;
    QIcon icon_;
    bool enabled_ = true;
    QString hint_;
    bool showHint_ = false;
    bool visible_ = false;
    QMenu *popupMenu_ = nullptr;
    QMetaObject::Connection menuGone_;
    bool inTray_ = false;
    bool clickPending_ = false;
    bool hideTaskButton_ = false;
    bool leftButtonPopup_ = false;
    NotifyHandler onClick_;
    NotifyHandler onDoubleClick_;
    MouseHandler onMouseDown_;
    MouseHandler onMouseUp_;
    MouseMoveHandler onMouseMove_;
    QString tip_;
    QPointer<QWidget> window_; // the owner's window, hooked for minimising
    QTimer dockCheck_;         // runs while the window is hidden to the tray
};

// The tray icon as placed on a window: publishes the properties and events.
class TrayIcon : public TrayIconBase
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool visible READ visible WRITE setVisible)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
    Q_PROPERTY(QMenu *popupMenu READ popupMenu WRITE setPopupMenu)
    Q_PROPERTY(bool hideTaskButton READ hideTaskButton WRITE setHideTaskButton)
    Q_PROPERTY(bool leftButtonPopup READ leftButtonPopup WRITE setLeftButtonPopup)
public:
    using TrayIconBase::TrayIconBase;

    using TrayIconBase::enabled;
    using TrayIconBase::hideTaskButton;
    using TrayIconBase::hint;
    using TrayIconBase::icon;
    using TrayIconBase::leftButtonPopup;
    using TrayIconBase::onClick;
    using TrayIconBase::onDoubleClick;
    using TrayIconBase::onMouseDown;
    using TrayIconBase::onMouseMove;
    using TrayIconBase::onMouseUp;
    using TrayIconBase::popupMenu;
    using TrayIconBase::setEnabled;
    using TrayIconBase::setHideTaskButton;
    using TrayIconBase::setHint;
    using TrayIconBase::setIcon;
    using TrayIconBase::setLeftButtonPopup;
    using TrayIconBase::setOnClick;
    using TrayIconBase::setOnDoubleClick;
    using TrayIconBase::setOnMouseDown;
    using TrayIconBase::setOnMouseMove;
    using TrayIconBase::setOnMouseUp;
    using TrayIconBase::setPopupMenu;
    using TrayIconBase::setShowHint;
    using TrayIconBase::setVisible;
    using TrayIconBase::showHint;
    using TrayIconBase::visible;
};
