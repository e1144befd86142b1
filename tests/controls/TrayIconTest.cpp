// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon component against a recording shell: which requests it makes,
// and how it turns mouse messages into events and the pop-up menu.
#include "controls/TrayIcon.h"
#include "tests/controls/FakeNotifyIcon.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QPixmap>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

// Tests drive the component through a FakeNotifyIcon that shares one ShellRecord with the fixture:
// outgoing shell requests are logged there, and mouse codes are fed in through the handler the
// component installed there. Callbacks turn what the component reports into short strings, so one
// comparison checks content, order and count together. Requests are taken out of the log between
// steps, so each comparison sees only what happened since the last take. Later tests attach the
// icon to a real QWidget and change the record's host and docked flags to check when minimising
// hides the window and when it comes back. The final test reads the bundled picture and needs no
// fixture.
static void PrintTo(const ShellRequest &r, std::ostream *os)
{
    *os << r.kind << " \"" << r.tip << "\" icon " << r.icon;
}

namespace {

using Requests = std::vector<ShellRequest>;
using Events = std::vector<std::string>;

// Each call builds a new icon with its own cacheKey, even for the same colour. Tests that compare
// keys therefore keep the icon in a variable; a copy of a QIcon shares the key of its source.
QIcon solidIcon(Qt::GlobalColor colour)
{
    QPixmap p(32, 32);
    p.fill(colour);
    return QIcon(p);
}

// The component with the keyboard and the pointer under the test's control.
class TestIcon : public TrayIcon
{
    Q_OBJECT
public:
    using TrayIcon::TrayIcon;

    // Empty by default, meaning no key is held.
    Qt::KeyboardModifiers modifiers;
    // The "100,120" in the expected event strings is this default.
    QPoint cursor{100, 120};

protected:
    Qt::KeyboardModifiers queryKeyboardModifiers() const override { return modifiers; }
    QPoint cursorPos() const override { return cursor; }
};

// GoogleTest builds a new fixture for each test, so the record and the event list start empty
// every time.
class TrayIconTest : public ::testing::Test
{
protected:
    // The fake receives a shared pointer to the record, so the log and its destroyed flag can
    // still be read after the icon is gone. Tests that pass an owner declare it before the icon,
    // so the icon is destroyed first.
    std::unique_ptr<TestIcon> make(QObject *owner = nullptr)
    {
        return std::make_unique<TestIcon>(std::make_unique<FakeNotifyIcon>(shell), owner);
    }
    // Hands over the logged requests and leaves the log empty. Called without using the result, it
    // discards the requests made during setup.
    Requests take()
    {
        Requests r;
        r.swap(shell->requests);
        return r;
    }
    // Records every event of the icon into events.
    void listen(TrayIcon &icon)
    {
        icon.setOnClick([this](QObject *) { events.push_back("click"); });
        icon.setOnDoubleClick([this](QObject *) { events.push_back("dblclick"); });
        icon.setOnMouseDown([this](QObject *, TrayIcon::MouseButton b, ShiftState s, int x, int y) {
            events.push_back(describe("down", b, s, x, y));
        });
        icon.setOnMouseUp([this](QObject *, TrayIcon::MouseButton b, ShiftState s, int x, int y) {
            events.push_back(describe("up", b, s, x, y));
        });
        icon.setOnMouseMove([this](QObject *, ShiftState s, int x, int y) {
            events.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
        });
    }
    static std::string describe(const char *what, TrayIcon::MouseButton b, ShiftState s, int x, int y)
    {
        // Indexed by the enum's integer value, so the order must match MouseButton: 0 left, 1
        // right, 2 middle.
        static const char *names[] = {"left", "right", "middle"};
        return std::string(what) + " " + names[int(b)] + " " + std::to_string(s) + " " + std::to_string(x) + ","
               + std::to_string(y);
    }
    // A menu that notes where it was shown and closes itself at once.
    QMenu *recordingMenu()
    {
        // The caller owns the returned menu and must delete it; it has no parent.
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Hakkında"));
        menu->addSeparator();
        menu->addAction(QStringLiteral("Exit"));
        // aboutToShow is emitted before the menu is on screen, so visibility and position are read
        // from a zero timer that fires once the event loop runs. Closing the menu there is
        // essential: the message that opens it does not return while it is open, and a test would
        // hang. With the menu as context object, the timer is dropped if the menu is deleted
        // first.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            QTimer::singleShot(0, menu, [this, menu] {
                events.push_back("menu " + std::to_string(menu->isVisible()) + " at " + std::to_string(menu->pos().x())
                                 + "," + std::to_string(menu->pos().y()));
                menu->close();
            });
        });
        return menu;
    }
    void send(int mouseMessage)
    {
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps an empty
        // handler from being called.
        ASSERT_TRUE(shell->handler);
        // Runs synchronously, so resulting events are already recorded when send returns.
        shell->handler(mouseMessage);
    }

    std::shared_ptr<ShellRecord> shell = std::make_shared<ShellRecord>();
    Events events;
};

TEST_F(TrayIconTest, CreatedHidden)
{
    auto icon = make();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(icon->inTray());
    EXPECT_TRUE(icon->icon().isNull());
    // Reading by name goes through Qt's property system, so this also checks that the property is
    // declared; an unknown name yields an invalid QVariant.
    EXPECT_EQ(icon->property("visible"), QVariant(false));
    EXPECT_EQ(icon->property("enabled"), QVariant(true));
    EXPECT_EQ(icon->property("showHint"), QVariant(false));
    EXPECT_EQ(icon->property("hideTaskButton"), QVariant(false));
    EXPECT_EQ(icon->property("leftButtonPopup"), QVariant(false));
    EXPECT_EQ(icon->property("hint"), QVariant(QString()));
    EXPECT_EQ(icon->popupMenu(), nullptr);
}

// Visibility is remembered while the icon is null, and the first real icon then triggers the add.
// visible and inTray are thus separate states: wanted, and actually added.
TEST_F(TrayIconTest, EmptyIconAddsNothingUntilOneIsAssigned)
{
    auto icon = make();
    icon->setVisible(true);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(icon->inTray());

    const QIcon red = solidIcon(Qt::red);
    icon->setIcon(red);
    EXPECT_EQ(take(), (Requests{{"add", "", red.cacheKey()}}));
    EXPECT_TRUE(icon->inTray());

    // Any later change of the icon, even to the same picture, is a modify.
    const QIcon blue = solidIcon(Qt::blue);
    icon->setIcon(blue);
    icon->setIcon(blue);
    EXPECT_EQ(take(), (Requests{{"modify", "", blue.cacheKey()}, {"modify", "", blue.cacheKey()}}));

    // Already visible, so no second add is sent.
    icon->setVisible(true);
    EXPECT_TRUE(take().empty());
    // Two hides give one delete, which carries no tip and icon 0. Showing again is a fresh add
    // with the icon kept from before.
    icon->setVisible(false);
    icon->setVisible(false);
    icon->setProperty("visible", true);
    EXPECT_EQ(take(), (Requests{{"delete", "", 0}, {"add", "", blue.cacheKey()}}));
}

// A null icon suppresses every request tried here: hiding, changing the hint and even destruction.
// inTray stays true because no delete was sent.
TEST_F(TrayIconTest, EmptiedIconLeavesTheTrayEntryAlone)
{
    auto icon = make();
    icon->setIcon(solidIcon(Qt::red));
    icon->setVisible(true);
    take();
    icon->setIcon(QIcon());
    icon->setVisible(false);
    icon->setHint(QStringLiteral("changed"));
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(icon->inTray());
    icon.reset();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(shell->destroyed);
}

// The counterpart of the emptied icon: with a real one still assigned, destruction sends the
// delete itself, without a setVisible(false) first.
TEST_F(TrayIconTest, DestructionRemovesTheIconFromTheTray)
{
    auto icon = make();
    icon->setIcon(solidIcon(Qt::red));
    icon->setVisible(true);
    take();
    icon.reset();
    EXPECT_EQ(take(), (Requests{{"delete", "", 0}}));
    EXPECT_TRUE(shell->destroyed);
}

struct TipCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
    // and must be unique within its table.
    const char *name;
    QString hint;
    bool showHint;
    QString tip;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. Without it, failures would print the parameter as raw bytes.
void PrintTo(const TipCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrayIconTips
    : public TrayIconTest
    , public ::testing::WithParamInterface<TipCase>
{ };

TEST_P(TrayIconTips, TipCarriesAtMost63CharactersOfTheHintWhenShown)
{
    const TipCase c = GetParam();
    auto icon = make();
    const QIcon red = solidIcon(Qt::red);
    icon->setIcon(red);
    icon->setVisible(true);
    take();
    icon->setShowHint(c.showHint);
    icon->setHint(c.hint);
    EXPECT_EQ(icon->tip(), c.tip);
    const Requests r = take();
    ASSERT_FALSE(r.empty());
    // Only the last request is compared, because switching showHint on can send a modify of its
    // own before the hint is set.
    EXPECT_EQ(r.back(), (ShellRequest{"modify", c.tip.toStdString(), red.cacheKey()}));
}

// 10 digits, 52 letters and 8 signs make 70 characters. The first 63 are the digits, the letters
// and the full stop, so the cut falls inside the run of signs.
const QString Seventy = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-+*/=<>");

// The rows cover both sides of the limit: 70 characters are cut to 63, while exactly 63 pass
// whole. With showHint off the tip is empty whatever the hint's length. The Turkish row checks
// that a non-ASCII letter survives the conversion to UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, TrayIconTips,
                         ::testing::Values(TipCase{"Seventy", Seventy, true, Seventy.left(63)},
                                           TipCase{"SeventyHidden", Seventy, false, QString()},
                                           TipCase{"Exactly63", Seventy.left(63), true, Seventy.left(63)},
                                           TipCase{"Turkish", QStringLiteral("Hakkında"), true,
                                                   QStringLiteral("Hakkında")},
                                           TipCase{"ShortHidden", QStringLiteral("Orbelon"), false, QString()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, HintChangedWhileShowHintIsOffSendsAnEmptyTip)
{
    auto icon = make();
    const QIcon red = solidIcon(Qt::red);
    icon->setIcon(red);
    icon->setVisible(true);
    take();
    // The hint is stored and a modify goes out although the visible tip stays empty; the stored
    // text appears once showHint is turned on.
    icon->setHint(Seventy);
    EXPECT_EQ(take(), (Requests{{"modify", "", red.cacheKey()}}));
    // Setting the same values again is no change.
    icon->setHint(Seventy);
    icon->setShowHint(false);
    EXPECT_TRUE(take().empty());
    icon->setShowHint(true);
    EXPECT_EQ(take(), (Requests{{"modify", Seventy.left(63).toStdString(), red.cacheKey()}}));
}

// Changes made while hidden send nothing, but the later add must already carry the tip, with no
// modify following it.
TEST_F(TrayIconTest, TipIsKeptWhileOutOfTheTray)
{
    auto icon = make();
    icon->setShowHint(true);
    icon->setHint(QStringLiteral("Orbelon"));
    EXPECT_TRUE(take().empty());
    const QIcon red = solidIcon(Qt::red);
    icon->setIcon(red);
    icon->setVisible(true);
    EXPECT_EQ(take(), (Requests{{"add", "Orbelon", red.cacheKey()}}));
}

struct DispatchCase
{
    const char *name;
    // Sent in this order to one icon, so a row can test state carried from one message to the
    // next.
    std::vector<int> messages;
    Qt::KeyboardModifiers modifiers;
    Events events;
};

void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrayIconDispatch
    : public TrayIconTest
    , public ::testing::WithParamInterface<DispatchCase>
{ };

TEST_P(TrayIconDispatch, MouseMessagesBecomeEvents)
{
    const DispatchCase c = GetParam();
    auto icon = make();
    listen(*icon);
    icon->modifiers = c.modifiers;
    // The modifiers stay the same for the whole row.
    for (int m : c.messages)
        send(m);
    EXPECT_EQ(events, c.events);
}

// The first number in an event is a sum: Shift 1, Alt 2, Ctrl 4, plus 8, 16 or 32 for the left,
// right or middle button of the message. Ctrl with left gives 4 + 8 = 12; all three keys with
// middle give 1 + 2 + 4 + 32 = 39. A move adds no button. A click needs an earlier press, comes
// before the "up", and uses that press up, so a second release gives only "up". Double-click codes
// fire no "down". 511 and 522 lie just outside the handled range 512 to 521.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayIconDispatch,
    ::testing::Values(
        DispatchCase{"Move", {512}, Qt::ShiftModifier, {"move 1 100,120"}},
        DispatchCase{"LeftClick", {513, 514}, {}, {"down left 8 100,120", "click", "up left 8 100,120"}},
        DispatchCase{"LeftClickWithCtrl",
                     {513, 514},
                     Qt::ControlModifier,
                     {"down left 12 100,120", "click", "up left 12 100,120"}},
        DispatchCase{"ReleaseWithoutPress", {514}, {}, {"up left 8 100,120"}},
        DispatchCase{"OnePressOneClick",
                     {513, 514, 514},
                     {},
                     {"down left 8 100,120", "click", "up left 8 100,120", "up left 8 100,120"}},
        DispatchCase{"LeftDoubleClick", {515}, Qt::ShiftModifier, {"dblclick"}},
        DispatchCase{"RightDoubleClick", {518}, {}, {"dblclick"}},
        DispatchCase{"MiddleDoubleClick", {521}, {}, {"dblclick"}},
        DispatchCase{"RightClickWithAlt", {516, 517}, Qt::AltModifier, {"down right 18 100,120", "up right 18 100,120"}},
        DispatchCase{"MiddleClickAllKeys",
                     {519, 520},
                     Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                     {"down middle 39 100,120", "up middle 39 100,120"}},
        DispatchCase{"MetaIsNoKey", {516}, Qt::MetaModifier, {"down right 16 100,120"}},
        DispatchCase{"OtherCodes", {0, 511, 522, 1092, -1}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, PositionIsReadWhenEachMessageIsHandled)
{
    auto icon = make();
    listen(*icon);
    icon->cursor = {5, 6};
    send(513);
    // Moving the pointer and holding Shift between press and release must show only in the later
    // events: the release reports 8 + 1 = 9 at the new position.
    icon->cursor = {7, 8};
    icon->modifiers = Qt::ShiftModifier;
    send(514);
    send(512);
    EXPECT_EQ(events, (Events{"down left 8 5,6", "click", "up left 9 7,8", "move 1 7,8"}));
}

TEST_F(TrayIconTest, OtherMessagesGetTheDefaultResult)
{
    auto icon = make();
    listen(*icon);
    // The result starts at 42 so that the 0 checked below proves it was written. The 513 is the
    // same as in the second message; only the message number differs, and this one must cause no
    // event.
    TrayMessage message{1091, 0, 513, 42};
    icon->handleMessage(message);
    EXPECT_EQ(message.result, 0);
    message = {TrayIconBase::CallbackMessage, 0, 513, 42};
    icon->handleMessage(message);
    EXPECT_EQ(message.result, 0);
    EXPECT_EQ(events, (Events{"down left 8 100,120"}));
}

// Messages whose callback is unset are passed over without harm, and the one assigned callback
// still gets all three buttons, with states 8, 16 and 32.
TEST_F(TrayIconTest, OnlyAssignedEventsFire)
{
    auto icon = make();
    icon->setOnMouseUp([this](QObject *, TrayIcon::MouseButton b, ShiftState s, int x, int y) {
        events.push_back(describe("up", b, s, x, y));
    });
    for (int m : {512, 513, 514, 515, 516, 517, 518, 519, 520, 521})
        send(m);
    EXPECT_EQ(events, (Events{"up left 8 100,120", "up right 16 100,120", "up middle 32 100,120"}));
    // Cleared handlers fire nothing.
    icon->setOnMouseUp({});
    send(514);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TrayIconTest, SenderIsTheComponent)
{
    auto icon = make();
    QObject *sender = nullptr;
    icon->setOnClick([&sender](QObject *s) { sender = s; });
    // Both messages are needed: the click fires on the release, and only after a press.
    send(513);
    send(514);
    EXPECT_EQ(sender, icon.get());
}

TEST_F(TrayIconTest, RightPressOpensTheMenuAtTheCursor)
{
    auto icon = make();
    listen(*icon);
    std::unique_ptr<QMenu> menu(recordingMenu());
    icon->setPopupMenu(menu.get());
    icon->cursor = {200, 150};
    // The menu opens after "down" and is closed again before this call returns, which is why its
    // entry comes before the "up" of the next message.
    send(516);
    send(517);
    EXPECT_EQ(events, (Events{"down right 16 200,150", "menu 1 at 200,150", "up right 16 200,150"}));
}

// The menu takes the click's place between "down" and "up"; both mouse events still fire.
TEST_F(TrayIconTest, LeftBtnPopupOpensTheMenuInsteadOfAClick)
{
    auto icon = make();
    listen(*icon);
    std::unique_ptr<QMenu> menu(recordingMenu());
    icon->setPopupMenu(menu.get());
    icon->setLeftButtonPopup(true);
    send(513);
    send(514);
    EXPECT_EQ(events, (Events{"down left 8 100,120", "menu 1 at 100,120", "up left 8 100,120"}));
}

TEST_F(TrayIconTest, DisabledIconFiresNothingAndOpensNoMenu)
{
    auto icon = make();
    listen(*icon);
    std::unique_ptr<QMenu> menu(recordingMenu());
    icon->setPopupMenu(menu.get());
    icon->setLeftButtonPopup(true);
    icon->setEnabled(false);
    for (int m : {512, 513, 514, 515, 516, 517, 518, 519, 520, 521})
        send(m);
    EXPECT_TRUE(events.empty());
    // The press was not seen, so a release after enabling is no click.
    icon->setEnabled(true);
    // With the popup option left on, a wrongly remembered press could open the menu instead of
    // firing a click. Turning it off makes such a mistake show up as "click".
    icon->setLeftButtonPopup(false);
    send(514);
    EXPECT_EQ(events, (Events{"up left 8 100,120"}));
}

TEST_F(TrayIconTest, RightPressWithoutMenuOnlyFiresMouseDown)
{
    auto icon = make();
    listen(*icon);
    send(516);
    EXPECT_EQ(events, (Events{"down right 16 100,120"}));
    // No popup may be left open, since nothing in this test would close it.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(TrayIconTest, FreedMenuIsForgotten)
{
    auto icon = make();
    listen(*icon);
    auto *first = recordingMenu();
    std::unique_ptr<QMenu> second(recordingMenu());
    icon->setPopupMenu(first);
    icon->setPopupMenu(second.get());
    delete first; // not the current menu: nothing changes
    EXPECT_EQ(icon->popupMenu(), second.get());
    // Deleting the menu is enough to clear the pointer; nobody calls setPopupMenu or notification.
    second.reset();
    EXPECT_EQ(icon->popupMenu(), nullptr);
    EXPECT_EQ(icon->property("popupMenu").value<QMenu *>(), nullptr);
    // A press after the deletion must not touch the freed menu, so only "down" is recorded.
    send(516);
    EXPECT_EQ(events, (Events{"down right 16 100,120"}));
}

// The menu stays alive throughout, so the explicit call alone does the clearing. Two near misses
// come first: the right object with Inserted, and Removed with another object.
TEST_F(TrayIconTest, NotificationClearsOnlyTheCurrentMenuOnRemoval)
{
    auto icon = make();
    QMenu menu;
    QObject other;
    icon->setPopupMenu(&menu);
    icon->notification(&menu, TrayIcon::Operation::Inserted);
    icon->notification(&other, TrayIcon::Operation::Removed);
    EXPECT_EQ(icon->popupMenu(), &menu);
    icon->notification(&menu, TrayIcon::Operation::Removed);
    EXPECT_EQ(icon->popupMenu(), nullptr);
}

struct MinimiseCase
{
    const char *name;
    bool hideTaskBtn;
    Qt::WindowState state;
    // Expected for both sides at once: the window is hidden exactly when the icon becomes visible.
    bool hidden;
};

void PrintTo(const MinimiseCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrayIconMinimise
    : public TrayIconTest
    , public ::testing::WithParamInterface<MinimiseCase>
{ };

TEST_P(TrayIconMinimise, MinimisingHidesTheWindowToTheTray)
{
    const MinimiseCase c = GetParam();
    QWidget window;
    // The icon's owner is not the window itself, so the component has to find the top-level window
    // from it.
    auto *child = new QWidget(&window);
    // Owned by a widget inside the window, as on a form.
    auto icon = make(child);
    const QIcon red = solidIcon(Qt::red);
    icon->setIcon(red);
    icon->setHideTaskButton(c.hideTaskBtn);
    window.show();
    window.setWindowState(c.state);
    // Lets work queued by the state change finish before the checks.
    QCoreApplication::processEvents();
    // Qt still counts a minimised window as visible, so false here means it was really hidden.
    EXPECT_EQ(window.isVisible(), !c.hidden);
    EXPECT_EQ(icon->visible(), c.hidden);
    EXPECT_EQ(take(), (c.hidden ? Requests{{"add", "", red.cacheKey()}} : Requests{}));
    // Destroys the icon while its owner and the window still exist.
    icon.reset();
}

// Hiding needs both the option and the minimised state; each other row lacks one of them.
INSTANTIATE_TEST_SUITE_P(Table, TrayIconMinimise,
                         ::testing::Values(MinimiseCase{"Minimised", true, Qt::WindowMinimized, true},
                                           MinimiseCase{"MinimisedWithoutHideTaskBtn", false, Qt::WindowMinimized,
                                                        false},
                                           MinimiseCase{"Maximised", true, Qt::WindowMaximized, false},
                                           MinimiseCase{"FullScreen", true, Qt::WindowFullScreen, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// With no tray to show an icon in, hiding the window would leave the user no way back to it, so it
// stays merely minimised and the icon is not switched on.
TEST_F(TrayIconTest, WithoutATrayHostMinimisingLeavesTheWindowReachable)
{
    shell->hostAvailable = false;
    QWidget window;
    auto icon = make(&window);
    icon->setIcon(solidIcon(Qt::red));
    icon->setHideTaskButton(true);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(icon->visible());
}

TEST_F(TrayIconTest, AnIconNotDockedKeepsTheWindowMinimised)
{
    // A host is there, but the shown icon has not docked in it (it came up late).
    shell->docked = false;
    QWidget window;
    auto icon = make(&window);
    icon->setIcon(solidIcon(Qt::red));
    icon->setVisible(true);
    icon->setHideTaskButton(true);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());

    shell->docked = true;
    // Back to normal first: setting the minimised state again would be no change, and the
    // component would not react to it.
    window.setWindowState(Qt::WindowNoState);
    window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayIconTest, TheWindowComesBackWhenItsIconLeavesTheTray)
{
    QWidget window;
    auto icon = make(&window);
    icon->setIcon(solidIcon(Qt::red));
    icon->setVisible(true);
    icon->setHideTaskButton(true);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isVisible());
    // Still docked: the window stays hidden over several checks.
    QTest::qWait(3 * TrayIconBase::DockCheckMs);
    EXPECT_FALSE(window.isVisible());

    // Nothing tells the component about this; it has to notice through its own repeated check. The
    // wait below ends as soon as the window shows, with 10 seconds as the upper bound.
    shell->docked = false; // the panel went away
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 10'000));
    // The window must return in its normal state, not as a minimised one.
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(TrayIconTest, ShowMinimizedEndsHidden)
{
    QWidget window;
    auto icon = make(&window);
    icon->setHideTaskButton(true);
    window.show();
    // showMinimized sets the state and then makes the window visible, so a hide done only during
    // the state change would be undone by the second step.
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    // visible becomes true even with a null icon, since it records the wish and not the tray
    // entry.
    EXPECT_TRUE(icon->visible());
    // With no icon assigned nothing reached the shell.
    EXPECT_TRUE(take().empty());
}

TEST_F(TrayIconTest, PropertiesReachTheSetters)
{
    auto icon = make();
    QMenu menu;
    const QIcon red = solidIcon(Qt::red);
    // setProperty returns true only for a declared property whose type accepts the value.
    EXPECT_TRUE(icon->setProperty("icon", red));
    EXPECT_TRUE(icon->setProperty("showHint", true));
    EXPECT_TRUE(icon->setProperty("hint", QStringLiteral("Orbelon")));
    // Set after the icon and the hint, so a single add carries both. The properties set after it
    // send no request.
    EXPECT_TRUE(icon->setProperty("visible", true));
    // A QMenu pointer has no direct conversion to QVariant, hence fromValue.
    EXPECT_TRUE(icon->setProperty("popupMenu", QVariant::fromValue(&menu)));
    EXPECT_TRUE(icon->setProperty("hideTaskButton", true));
    EXPECT_TRUE(icon->setProperty("leftButtonPopup", true));
    EXPECT_TRUE(icon->setProperty("enabled", false));
    EXPECT_EQ(take(), (Requests{{"add", "Orbelon", red.cacheKey()}}));
    EXPECT_EQ(icon->popupMenu(), &menu);
    EXPECT_TRUE(icon->hideTaskButton());
    EXPECT_TRUE(icon->leftButtonPopup());
    EXPECT_FALSE(icon->enabled());
    EXPECT_EQ(icon->icon().cacheKey(), red.cacheKey());
}

TEST(TrayIconResource, DishPictureIs32By32)
{
    const QIcon icon(QStringLiteral(":/icons/orbelon.png"));
    ASSERT_FALSE(icon.isNull());
    const QImage image(QStringLiteral(":/icons/orbelon.png"));
    EXPECT_EQ(image.size(), QSize(32, 32));
    // The palette format and the limit of 16 colours are part of the check, so saving the picture
    // in true colour would fail here even if it looked the same.
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 16);
    // The corners are see-through; the middle is the dish.
    EXPECT_EQ(qAlpha(image.pixel(0, 31)), 0);
    EXPECT_EQ(qAlpha(image.pixel(12, 15)), 255);
}

} // namespace

#include "TrayIconTest.moc"
