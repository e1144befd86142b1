#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class INotifyIcon;
class QWidget;

enum TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// A set of keys and buttons in one byte, as the mouse events report it.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;

enum TOperation { opInsert, opRemove };

using TNotifyEvent = std::function<void(QObject *sender)>;
using TMouseEvent =
    std::function<void(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject *sender, TShiftState shift, int x, int y)>;

// A message as the icon's hidden window would receive it.
struct TMessage
{
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

// One icon in the notification area, its mouse events and pop-up menu, and
// hiding the owner's window to the tray when it is minimised. The owner is the
// main window (or any object inside it); the tray requests go to the shell
// through INotifyIcon and come back as the callback message to WndProc.
class TZUMICustomIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned CallbackMessage = 1024 + 68;
    static constexpr int MaxTipLength = 63;

    explicit TZUMICustomIcon(QObject *owner = nullptr);
    // On the given shell (tests); the component owns it.
    explicit TZUMICustomIcon(std::unique_ptr<INotifyIcon> shell, QObject *owner = nullptr);
    ~TZUMICustomIcon() override;

    // The message method of the icon's window: the callback message carries a
    // mouse-message code in LParam; anything else gets the default result 0.
    virtual void WndProc(TMessage &message);
    virtual void Notification(QObject *component, TOperation operation);

    // Whether an add request was made and no delete request since.
    bool InTray() const { return inTray_; }
    // The tip handed to the shell with each request.
    QString Tip() const { return tip_; }

protected:
    QIcon Icon() const { return icon_; }
    // Copies the icon; like any change of it, the copy runs UpdateIcon.
    void setIcon(const QIcon &icon);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    QString Hint() const { return hint_; }
    void setHint(const QString &hint);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool showHint);
    QMenu *PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu *menu);
    bool HideTaskBtn() const { return hideTaskBtn_; }
    void setHideTaskBtn(bool hide) { hideTaskBtn_ = hide; }
    bool LeftBtnPopup() const { return leftBtnPopup_; }
    void setLeftBtnPopup(bool popup) { leftBtnPopup_ = popup; }

    TNotifyEvent OnClick() const { return onClick_; }
    void setOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }
    TNotifyEvent OnDblClick() const { return onDblClick_; }
    void setOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    TMouseEvent OnMouseDown() const { return onMouseDown_; }
    void setOnMouseDown(TMouseEvent handler) { onMouseDown_ = std::move(handler); }
    TMouseEvent OnMouseUp() const { return onMouseUp_; }
    void setOnMouseUp(TMouseEvent handler) { onMouseUp_ = std::move(handler); }
    TMouseMoveEvent OnMouseMove() const { return onMouseMove_; }
    void setOnMouseMove(TMouseMoveEvent handler) { onMouseMove_ = std::move(handler); }

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);

    void UpdateIcon();
    void UpdateTip();
    void PopupAtCursor();
    void HideToTray();

    // The keyboard and the pointer at the moment a notification is handled.
    virtual Qt::KeyboardModifiers QueryKeyboardModifiers() const;
    virtual QPoint CursorPos() const;

    // Watches the owner's window for being minimised.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TShiftState keys() const;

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
    bool hideTaskBtn_ = false;
    bool leftBtnPopup_ = false;
    TNotifyEvent onClick_;
    TNotifyEvent onDblClick_;
    TMouseEvent onMouseDown_;
    TMouseEvent onMouseUp_;
    TMouseMoveEvent onMouseMove_;
    QString tip_;
    QPointer<QWidget> window_; // the owner's window, hooked for minimising
};

// The tray icon as placed on a window: publishes the properties and events.
class TZUMITRAYICON : public TZUMICustomIcon
{
    Q_OBJECT
    Q_PROPERTY(QIcon Icon READ Icon WRITE setIcon)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE setPopupMenu)
    Q_PROPERTY(bool HideTaskBtn READ HideTaskBtn WRITE setHideTaskBtn)
    Q_PROPERTY(bool LeftBtnPopup READ LeftBtnPopup WRITE setLeftBtnPopup)
public:
    using TZUMICustomIcon::TZUMICustomIcon;

    using TZUMICustomIcon::Icon;
    using TZUMICustomIcon::setIcon;
    using TZUMICustomIcon::Visible;
    using TZUMICustomIcon::setVisible;
    using TZUMICustomIcon::Enabled;
    using TZUMICustomIcon::setEnabled;
    using TZUMICustomIcon::Hint;
    using TZUMICustomIcon::setHint;
    using TZUMICustomIcon::ShowHint;
    using TZUMICustomIcon::setShowHint;
    using TZUMICustomIcon::PopupMenu;
    using TZUMICustomIcon::setPopupMenu;
    using TZUMICustomIcon::HideTaskBtn;
    using TZUMICustomIcon::setHideTaskBtn;
    using TZUMICustomIcon::LeftBtnPopup;
    using TZUMICustomIcon::setLeftBtnPopup;
    using TZUMICustomIcon::OnClick;
    using TZUMICustomIcon::setOnClick;
    using TZUMICustomIcon::OnDblClick;
    using TZUMICustomIcon::setOnDblClick;
    using TZUMICustomIcon::OnMouseDown;
    using TZUMICustomIcon::setOnMouseDown;
    using TZUMICustomIcon::OnMouseUp;
    using TZUMICustomIcon::setOnMouseUp;
    using TZUMICustomIcon::OnMouseMove;
    using TZUMICustomIcon::setOnMouseMove;
};
