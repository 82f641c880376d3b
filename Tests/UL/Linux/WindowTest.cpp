// The window layer on Qt's offscreen platform: panes by id, controls and
// their messages, the exception barrier, periodicals, commands and the
// window's mouse and key hooks.

#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "UL/Linux/Application.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/Periodical.h"
#include "UL/Linux/Window.h"

namespace {

// Builds one UL::CApplication on first call and keeps it for the whole run. argc and argv are
// static for the same reason as in the drawing tests.
UL::CApplication& App()
{
    static int argc = 1;
    static char name[] = "WindowTest";
    static char* argv[] = {name, nullptr};
    static UL::CApplication* sApp = new UL::CApplication(argc, argv);
    return *sApp;
}

// Runs the event loop for a while.
void Pump(int milliseconds)
{
    // A nested loop quit by a single-shot timer, so queued events and due timers run for about the
    // given number of milliseconds.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr UL::PaneIDT kImport = UL::FourCharCode("Impt");
constexpr UL::PaneIDT kBank = UL::FourCharCode("Bank");
constexpr UL::CommandT kConvert = UL::FourCharCode("ImpQ");

// Acts as both the window under test and the listener for its own controls. It records every
// message with its value, and counts conversions and popup hooks.
class CTestWindow : public UL::CWindow, public UL::IListener {
public:
    CTestWindow() : UL::CWindow(&App())
    {
        SetContentSize(320, 200);
        AddPane(kImport, new UL::CPushButton(kImport, "Import"), GT::CRectT<std::int32_t>(10, 160, 100, 186));
        UL::CPopupButton* const bank = new UL::CPopupButton(kBank);
        AddPane(kBank, bank, GT::CRectT<std::int32_t>(10, 10, 100, 34));
        // The hook is expected to run when the user opens the popup, before its menu shows.
        bank->SetBeforePopupHook([this] { ++mPopupHooks; });
        // Called once both controls exist; the tests expect messages from the Import button and
        // from the bank popup to reach ListenToMessage.
        LinkListenerToControls(this);
        // "-" is given as a separator entry, and only Quit is given a shortcut.
        AddMenu("File", {{"Convert", kConvert, ""}, {"-", 0, ""}, {"Quit", UL::kCommandQuit, "Ctrl+Q"}});
    }

    void ListenToMessage(UL::MessageT message, void* param) override
    {
        mMessages.push_back(message);
        // A non-null param is read as an int32_t; when there is none, -1 is recorded. A popup pick
        // of its third item records 3.
        mValues.push_back(param != nullptr ? *static_cast<std::int32_t*>(param) : -1);
        // The message is recorded first, then a lookup of a missing id throws CException from
        // inside the click handler.
        if (message == kImport && mThrowOnImport)
            FindPaneByID<UL::CPushButton>(UL::FourCharCode("None"));
    }
    bool ObeyCommand(UL::CommandT command, void* param) override
    {
        if (command == kConvert) {
            ++mConversions;
            return true;
        }
        // Every command other than Convert goes up the base chain, which is how Quit gets handled
        // and enabled.
        return UL::CWindow::ObeyCommand(command, param);
    }
    void FindCommandStatus(UL::CommandT command, bool& enabled) override
    {
        if (command == kConvert)
            enabled = mHasCard;
        else
            UL::CWindow::FindCommandStatus(command, enabled);
    }
    void HandleMouseSelf(UL::CMouseInfo const& info) override { mMouse.push_back(info); }
    bool HandleKeyPress(UL::CKeyPress const& key) override
    {
        // Returning false lets other keys pass on. Escape instead clicks the Import button in
        // code, which broadcasts kImport just as a user click would.
        if (!key.IsEscape())
            return false;
        FindPaneByID<UL::CPushButton>(kImport)->SimulateHotSpotClick(10);
        return true;
    }

    std::vector<UL::MessageT> mMessages;
    std::vector<std::int32_t> mValues;
    std::vector<UL::CMouseInfo> mMouse;
    bool mThrowOnImport = false;
    bool mHasCard = false;
    int mConversions = 0;
    int mPopupHooks = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

TEST_F(WindowTest, PanesAreFoundByIdAndClassOrRaiseTheNilPointerError)
{
    CTestWindow window;
    EXPECT_NE(nullptr, window.FindPaneByID<UL::CPushButton>(kImport));
    // A lookup by a base class of the pane's real class succeeds.
    EXPECT_NE(nullptr, window.FindPaneByID<UL::CControl>(kBank));
    try {
        // Import is a push button, so asking for a popup button must throw rather than return the
        // pane.
        window.FindPaneByID<UL::CPopupButton>(kImport);
        FAIL() << "a pane of the wrong class was given";
    } catch (UL::CException const& e) {
        EXPECT_EQ(0x6E696C50, e.GetCode());
    }
    EXPECT_THROW(window.FindPaneByID<UL::CPushButton>(UL::FourCharCode("Nope")), UL::CException);
}

TEST_F(WindowTest, ErrorThrownByAListenerStopsAtTheBarrier)
{
    CTestWindow window;
    window.mThrowOnImport = true;
    std::string reported;
    // The reporter keeps the text of the last caught error.
    UL::CExceptionBarrier::SetReporter([&reported](std::string const& text) { reported = text; });
    int const before = UL::CExceptionBarrier::CaughtCount();
    // The click runs the listener, which throws. The barrier must catch it inside Qt's dispatch
    // and count it once.
    window.FindPaneByID<UL::CPushButton>(kImport)->click();
    EXPECT_EQ(before + 1, UL::CExceptionBarrier::CaughtCount());
    EXPECT_NE(std::string::npos, reported.find("nilP"));
    // Only kImport was recorded, because it is pushed before the failing lookup.
    EXPECT_EQ(std::vector<UL::MessageT>{kImport}, window.mMessages);

    // Thrown from a timer, the error is caught and the loop goes on.
    bool after = false;
    // The first timer throws at 0 ms and the second sets the flag at 5 ms. The loop pumps in 10 ms
    // steps, at most 200 times, so the flag shows that the event loop went on after the error.
    QTimer::singleShot(0, [] { UL::ThrowException(UL::kAssertError); });
    QTimer::singleShot(5, [&after] { after = true; });
    for (int i = 0; i < 200 && !after; ++i)
        Pump(10);
    EXPECT_TRUE(after);
    EXPECT_EQ(before + 2, UL::CExceptionBarrier::CaughtCount());
    // Cleared because the reporter captured the local string by reference, and the string ends
    // with this test.
    UL::CExceptionBarrier::SetReporter(nullptr);
}

TEST_F(WindowTest, PopupValuesAreOneBasedAndOnlyTheUserBroadcasts)
{
    CTestWindow window;
    UL::CPopupButton* const bank = window.FindPaneByID<UL::CPopupButton>(kBank);
    // With no items the value is 0. SetMenuItems keeps a value that still names an item, and
    // values count from 1.
    EXPECT_EQ(0, bank->GetValue());
    bank->SetMenuItems({"A", "B", "C"});
    EXPECT_EQ(0, bank->GetValue());
    bank->SetValue(2);
    EXPECT_EQ(2, bank->GetValue());
    bank->SetMenuItems({"A", "B", "C", "D"});  // the value names an item still
    EXPECT_EQ(2, bank->GetValue());
    // SetValue and SetMenuItems broadcast nothing; only the user's pick does.
    EXPECT_TRUE(window.mMessages.empty());

    // The user opens the menu (its hook runs first) and picks the next item.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // Space opens the popup, which runs the before-popup hook once.
    QApplication::sendEvent(bank, &space);
    EXPECT_EQ(1, window.mPopupHooks);
    ASSERT_TRUE(bank->view()->isVisible());
    // Row index 2 is the third item, "C", so the broadcast value is 3.
    bank->view()->setCurrentIndex(bank->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(bank->view(), &enter);
    ASSERT_EQ(std::vector<UL::MessageT>{kBank}, window.mMessages);
    EXPECT_EQ(3, window.mValues[0]);

    // Shrinking the list to one item drops value 2 to 0 rather than clamping it.
    bank->SetMenuItems({"A"});
    EXPECT_EQ(0, bank->GetValue());
    // A value past the last item is ignored and sends no message.
    bank->SetValue(5);
    EXPECT_EQ(0, bank->GetValue());
    EXPECT_EQ(1u, window.mMessages.size());
}

// Counts ticks, throws when mThrow is set, and stops repeating itself once mTicks reaches
// mStopAfter, if that is above 0.
class CCounter : public UL::CPeriodical {
public:
    void SpendTime() override
    {
        ++mTicks;
        if (mThrow)
            throw std::runtime_error("tick failed");
        if (mStopAfter > 0 && mTicks >= mStopAfter)
            StopRepeating();
    }
    int mTicks = 0;
    int mStopAfter = 0;
    bool mThrow = false;
};

TEST_F(WindowTest, PeriodicalsTickByTheTestHookAndByTheirTimer)
{
    CCounter idle;
    CCounter blinking;
    // TickRepeatersForTest ticks each repeating periodical once and returns how many it ticked.
    // Only blinking is repeating here, so idle stays at 0.
    blinking.StartRepeating(3600.0);  // the timer never fires within the test
    EXPECT_EQ(1, UL::CPeriodical::TickRepeatersForTest());
    EXPECT_EQ(1, blinking.mTicks);
    EXPECT_EQ(0, idle.mTicks);

    blinking.mThrow = true;
    int const before = UL::CExceptionBarrier::CaughtCount();
    UL::CExceptionBarrier::SetReporter([](std::string const&) {});
    // A repeater that throws still counts as ticked, and its error goes to the barrier. The empty
    // reporter keeps the output quiet.
    EXPECT_EQ(1, UL::CPeriodical::TickRepeatersForTest());
    EXPECT_EQ(before + 1, UL::CExceptionBarrier::CaughtCount());
    UL::CExceptionBarrier::SetReporter(nullptr);
    blinking.StopRepeating();
    EXPECT_EQ(0, UL::CPeriodical::TickRepeatersForTest());

    // A real timer at a short interval, stopping itself.
    idle.mStopAfter = 3;
    // The tick stops the counter itself at its third tick. The loop pumps 10 ms at a time, at most
    // 500 times, until it stops, then checks that no tick came after.
    idle.StartRepeating(0.01);
    for (int i = 0; i < 500 && idle.IsRepeating(); ++i)
        Pump(10);
    EXPECT_FALSE(idle.IsRepeating());
    EXPECT_EQ(3, idle.mTicks);
}

TEST_F(WindowTest, CommandsAreEnabledByTheChainAndObeyedOnlyWhenEnabled)
{
    CTestWindow window;
    QAction* const convert = window.FindCommandAction(kConvert);
    ASSERT_NE(nullptr, convert);
    // Status comes from FindCommandStatus through the chain, so Convert is off while mHasCard is
    // false.
    window.UpdateCommandStatus();
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_TRUE(window.FindCommandAction(UL::kCommandQuit)->isEnabled());  // the application knows Quit

    // Even an action left enabled does nothing while the command is off.
    convert->setEnabled(true);
    // Triggering an action that was enabled by hand still does not reach ObeyCommand while the
    // chain reports the command as off.
    convert->trigger();
    EXPECT_EQ(0, window.mConversions);
    window.mHasCard = true;
    window.UpdateCommandStatus();
    EXPECT_TRUE(convert->isEnabled());
    convert->trigger();
    EXPECT_EQ(1, window.mConversions);
    // A command no commander knows is reported as disabled.
    EXPECT_FALSE(window.IsCommandEnabled(UL::FourCharCode("Unkn")));
}

TEST_F(WindowTest, MouseReachesTheWindowWithKindPointAndModifiers)
{
    CTestWindow window;
    QWidget* const content = window.GetContent();
    auto send = [content](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers) {
        // Each event carries the point in content coordinates and the same point mapped to global
        // coordinates.
        QMouseEvent event(type, QPointF(point), content->mapToGlobal(QPointF(point)), button, buttons, modifiers);
        QApplication::sendEvent(content, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, QPoint(40, 50), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    send(QEvent::MouseButtonDblClick, QPoint(41, 50), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseMove, QPoint(60, 70), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(QEvent::MouseButtonPress, QPoint(5, 6), Qt::RightButton, Qt::RightButton, Qt::NoModifier);

    ASSERT_EQ(5u, window.mMouse.size());
    // Per the mapping table below, Ctrl gives the command bit and a right-button press gives the
    // control bit, each with no key held for the latter.
    struct {
        std::int32_t kind;
        GT::CPointT<std::int32_t> point;
        std::int32_t modifiers;
    } const expected[] = {
        {UL::CMouseInfo::KindDown, {40, 50}, UL::CMouseInfo::ModifierShift},
        {UL::CMouseInfo::KindUp, {40, 50}, 0},
        {UL::CMouseInfo::KindDoubleClick, {41, 50}, UL::CMouseInfo::ModifierCommand},
        {UL::CMouseInfo::KindMove, {60, 70}, 0},
        {UL::CMouseInfo::KindDown, {5, 6}, UL::CMouseInfo::ModifierControl},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i].kind, window.mMouse[i].GetKind()) << i;
        EXPECT_EQ(expected[i].point, window.mMouse[i].GetPoint()) << i;
        EXPECT_EQ(expected[i].modifiers, window.mMouse[i].GetModifiers()) << i;
    }
}

TEST_F(WindowTest, ModifierMapping)
{
    struct {
        Qt::KeyboardModifiers keys;
        Qt::MouseButtons buttons;
        std::int32_t bits;
    } const cases[] = {
        {Qt::NoModifier, Qt::LeftButton, 0},
        {Qt::ShiftModifier, Qt::NoButton, 1},
        {Qt::ControlModifier, Qt::NoButton, 2},
        {Qt::MetaModifier, Qt::NoButton, 4},
        {Qt::AltModifier, Qt::NoButton, 0},
        {Qt::NoModifier, Qt::RightButton, 4},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier, Qt::LeftButton, 7},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.bits, UL::ToMouseModifiers(c.keys, c.buttons));
}

TEST_F(WindowTest, EscapeHookPressesAButtonAndOtherKeysPassOn)
{
    CTestWindow window;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_EQ(std::vector<UL::MessageT>{kImport}, window.mMessages);
    // Escape is handled by the hook and accepted. The key 'a' makes the hook return false, so no
    // second message appears.
    EXPECT_TRUE(escape.isAccepted());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&window, &other);
    EXPECT_EQ(1u, window.mMessages.size());
}

TEST_F(WindowTest, WindowResourcesBuildAndFinishOrRaise)
{
    struct CFinishing : UL::CWindow {
        explicit CFinishing(UL::CCommander* super) : UL::CWindow(super) {}
        void FinishCreateSelf() override { mFinished = true; }
        bool mFinished = false;
    };
    // Window id 1000 is mapped to a factory that builds CFinishing.
    UL::CWindowResources::Register(1000, [](UL::CCommander* super) -> UL::CWindow* { return new CFinishing(super); });
    // CreateWindow builds the registered window, runs FinishCreateSelf and sets the super
    // commander. The unique_ptr owns the result.
    std::unique_ptr<UL::CWindow> window(UL::CWindow::CreateWindow(1000, &App()));
    ASSERT_NE(nullptr, dynamic_cast<CFinishing*>(window.get()));
    EXPECT_TRUE(static_cast<CFinishing*>(window.get())->mFinished);
    EXPECT_EQ(&App(), window->GetSuperCommander());
    // An id with no registered factory throws.
    EXPECT_THROW(UL::CWindow::CreateWindow(999, nullptr), UL::CException);

    window->MoveWindowTo(100, 60);
    EXPECT_EQ(100, window->GetGlobalBounds().left);
    EXPECT_EQ(60, window->GetGlobalBounds().top);
}

} // namespace
