/*
 * Keeps one notification-area icon in step with the properties of its component, and turns the
 * shell's mouse messages into handler calls and a pop-up menu. Setters store a value and end in
 * UpdateIcon, which compares the wanted state in visible_ with the requested state in inTray_ and
 * sends add, modify or remove. Mouse codes come back through the handler set in the constructor
 * and are sorted out by WndProc. An event filter on the owner's window queues HideToTray when that
 * window is minimised.
 */
#include "controls/ZUMITRAYICON.h"

#include "platform/NotifyIcon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

TZUMICustomIcon::TZUMICustomIcon(QObject *owner)
    : TZUMICustomIcon(std::make_unique<NotifyIcon>(), owner)
{
}

TZUMICustomIcon::TZUMICustomIcon(std::unique_ptr<INotifyIcon> shell, QObject *owner)
    : QObject(owner)
    , shell_(std::move(shell))
{
    // The mouse code travels in LParam, where WndProc looks for it. The lambda holds a bare this,
    // which works because the component owns the shell and destroys it in its own destructor.
    shell_->setMessageHandler([this](int mouseMessage) {
        TMessage message{CallbackMessage, 0, mouseMessage, 0};
        WndProc(message);
    });
    // The owner's window stands for the application window whose minimising
    // hides the program to the tray.
    QObject *o = owner;
    // Climbs to the nearest widget, so a plain QObject inside a window can be the owner too. With
    // no widget on the way up, window_ stays null and no filter is installed.
    while (o && !o->isWidgetType())
        o = o->parent();
    if (o) {
        window_ = static_cast<QWidget *>(o)->window();
        window_->installEventFilter(this);
    }
}

TZUMICustomIcon::~TZUMICustomIcon()
{
    // The remove request needs the shell, so it must go out before shell_ is reset.
    setVisible(false);
    shell_.reset();
    // window_ is a QPointer and reads null if the window was destroyed first.
    if (window_)
        window_->removeEventFilter(this);
}

void TZUMICustomIcon::setIcon(const QIcon &icon)
{
    icon_ = icon;
    UpdateIcon();
}

void TZUMICustomIcon::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    UpdateIcon();
}

void TZUMICustomIcon::setHint(const QString &hint)
{
    if (hint_ == hint)
        return;
    hint_ = hint;
    UpdateTip();
}

void TZUMICustomIcon::setShowHint(bool showHint)
{
    if (showHint_ == showHint)
        return;
    showHint_ = showHint;
    UpdateTip();
}

void TZUMICustomIcon::setPopupMenu(QMenu *menu)
{
    popupMenu_ = menu;
    // The menu is not owned here, so its destroyed signal has to clear the raw pointer. Dropping
    // the old connection first leaves one connection at most, even when the same menu is set
    // twice.
    QObject::disconnect(menuGone_);
    if (menu)
        menuGone_ = connect(menu, &QObject::destroyed, this,
                            [this](QObject *gone) { Notification(gone, opRemove); });
}

void TZUMICustomIcon::Notification(QObject *component, TOperation operation)
{
    // Only addresses are compared: when this comes from the destroyed signal, the menu part of the
    // object is already gone.
    if (operation == opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TZUMICustomIcon::UpdateIcon()
{
    // Without an icon nothing is requested. A visible_ set to true before that takes effect once
    // setIcon supplies an icon.
    if (icon_.isNull())
        return;
    if (!visible_) {
        if (inTray_) {
            shell_->remove();
            inTray_ = false;
        }
        return;
    }
    if (inTray_) {
        shell_->modify(icon_, tip_);
    } else {
        shell_->add(icon_, tip_);
        inTray_ = true;
    }
}

void TZUMICustomIcon::UpdateTip()
{
    // A hint of 70 characters is cut to its first 63. The tip is stored even while the icon is
    // hidden, and goes out with the next add.
    if (!hint_.isEmpty() && showHint_)
        tip_ = hint_.left(MaxTipLength);
    else
        tip_.clear();
    UpdateIcon();
}

TShiftState TZUMICustomIcon::keys() const
{
    // Ctrl and Shift held together give 4 | 1 = 5; WndProc then adds the button, so a left press
    // makes it 13.
    const Qt::KeyboardModifiers m = QueryKeyboardModifiers();
    TShiftState shift = 0;
    if (m & Qt::ShiftModifier)
        shift |= ssShift;
    if (m & Qt::AltModifier)
        shift |= ssAlt;
    if (m & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

void TZUMICustomIcon::WndProc(TMessage &message)
{
    message.Result = 0;
    if (message.Msg != CallbackMessage || !enabled_)
        return;
    switch (message.LParam) {
    case INotifyIcon::MouseMove: {
        const TShiftState shift = keys();
        const QPoint p = CursorPos();
        MouseMove(shift, p.x(), p.y());
        break;
    }
    case INotifyIcon::LButtonDown: {
        const TShiftState shift = keys() | ssLeft;
        const QPoint p = CursorPos();
        // A handler may delete this component, so members are touched again only after the guard
        // is checked.
        const QPointer<TZUMICustomIcon> alive(this);
        MouseDown(mbLeft, shift, p.x(), p.y());
        if (!alive)
            return;
        clickPending_ = true;
        if (leftBtnPopup_) {
            // Cleared before the menu opens, so the release belonging to this press does not count
            // as a click.
            clickPending_ = false;
            PopupAtCursor();
        }
        break;
    }
    case INotifyIcon::LButtonUp: {
        const TShiftState shift = keys() | ssLeft;
        const QPoint p = CursorPos();
        if (clickPending_) {
            // Reset before the handler runs, so a message handled inside Click cannot trigger a
            // second one. Click comes before MouseUp.
            clickPending_ = false;
            const QPointer<TZUMICustomIcon> alive(this);
            Click();
            if (!alive)
                return;
        }
        MouseUp(mbLeft, shift, p.x(), p.y());
        break;
    }
    case INotifyIcon::LButtonDblClk:
    case INotifyIcon::RButtonDblClk:
    case INotifyIcon::MButtonDblClk:
        // These codes leave clickPending_ alone, so the release after a double click reports
        // MouseUp without another Click.
        DblClick();
        break;
    case INotifyIcon::RButtonDown: {
        const TShiftState shift = keys() | ssRight;
        const QPoint p = CursorPos();
        const QPointer<TZUMICustomIcon> alive(this);
        MouseDown(mbRight, shift, p.x(), p.y());
        if (alive)
            PopupAtCursor();
        break;
    }
    case INotifyIcon::RButtonUp: {
        const TShiftState shift = keys() | ssRight;
        const QPoint p = CursorPos();
        MouseUp(mbRight, shift, p.x(), p.y());
        break;
    }
    case INotifyIcon::MButtonDown: {
        const TShiftState shift = keys() | ssMiddle;
        const QPoint p = CursorPos();
        MouseDown(mbMiddle, shift, p.x(), p.y());
        break;
    }
    case INotifyIcon::MButtonUp: {
        const TShiftState shift = keys() | ssMiddle;
        const QPoint p = CursorPos();
        MouseUp(mbMiddle, shift, p.x(), p.y());
        break;
    }
    default:
        break;
    }
}

void TZUMICustomIcon::Click()
{
    if (onClick_)
        onClick_(this);
}

void TZUMICustomIcon::DblClick()
{
    // Calling an empty std::function throws, hence the test here and in the other event methods.
    if (onDblClick_)
        onDblClick_(this);
}

void TZUMICustomIcon::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (onMouseDown_)
        onMouseDown_(this, button, shift, x, y);
}

void TZUMICustomIcon::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (onMouseUp_)
        onMouseUp_(this, button, shift, x, y);
}

void TZUMICustomIcon::MouseMove(TShiftState shift, int x, int y)
{
    if (onMouseMove_)
        onMouseMove_(this, shift, x, y);
}

void TZUMICustomIcon::PopupAtCursor()
{
    if (!popupMenu_)
        return;
    // Taken before pending events run, so the menu opens where the pointer was at that moment even
    // if it moves meanwhile.
    const QPoint pos = CursorPos();
    const QPointer<TZUMICustomIcon> alive(this);
    QCoreApplication::processEvents();
    // Pending events may have freed the menu or this component.
    if (!alive || !popupMenu_)
        return;
    if (window_ && window_->isVisible())
        window_->activateWindow();
    // exec runs its own event loop until the menu closes, and the component may be freed in that
    // time; neither this method nor its callers touch a member afterwards.
    popupMenu_->exec(pos);
}

void TZUMICustomIcon::HideToTray()
{
    // With no notification area the hidden window could never be brought back:
    // it stays minimised instead.
    if (!shell_->hostAvailable())
        return;
    if (window_)
        window_->hide();
    setVisible(true);
}

Qt::KeyboardModifiers TZUMICustomIcon::QueryKeyboardModifiers() const
{
    // Asks the window system for the present key state instead of using the one from Qt's last
    // input event, which can be stale while another program has the focus.
    return QGuiApplication::queryKeyboardModifiers();
}

QPoint TZUMICustomIcon::CursorPos() const
{
    return QCursor::pos();
}

bool TZUMICustomIcon::eventFilter(QObject *watched, QEvent *event)
{
    // The event type also covers maximising and restoring, so isMinimized() picks out the case
    // wanted.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && hideTaskBtn_
        && window_->isMinimized()) {
        // Hiding inside the state change would be undone by showMinimized(),
        // which shows the window after announcing the new state.
        QMetaObject::invokeMethod(this, &TZUMICustomIcon::HideToTray, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
