/*
 * Tests the progress bar against a fake window factory that SetUp installs for each test.
 * CFakeFactory records every window id it is asked for. It hands each new CFakeWindow a reference
 * to its own CWindowLog and clears that log on each Create, so the log always describes the latest
 * window. The fake window writes every call into that log and runs the factory's hook on each
 * event turn, which lets a test act from inside the bar's event handling. The cases cover how
 * range and position become the shown maximum and value, and when events are handled. They also
 * cover cancel, a second Start, and a bar with no factory at all.
 */
#include "UL/Com/ProgressBar.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records everything one window was told. maximum stays -1 until SetMaximum is called, values
// keeps each SetValue in order, turns counts HandleEvents calls and shows counts Show calls.
struct CWindowLog {
    std::int32_t maximum = -1;
    std::vector<std::int32_t> values;
    std::string title;
    std::string text;
    int turns = 0;
    int shows = 0;
    bool closed = false;
};

class CFakeWindow : public UL::IProgressWindow {
public:
    // The hook is copied here, so a hook set on the factory later only reaches windows created
    // after that.
    CFakeWindow(CWindowLog& log, std::function<void()> const& onTurn) : mLog(log), mOnTurn(onTurn) {}
    // Destruction marks the log closed; the log belongs to the factory, so it outlives the window.
    ~CFakeWindow() override { mLog.closed = true; }
    void SetTitle(std::string const& title) override { mLog.title = title; }
    void SetText(std::string const& text) override { mLog.text = text; }
    void SetMaximum(std::int32_t maximum) override { mLog.maximum = maximum; }
    void SetValue(std::int32_t value) override { mLog.values.push_back(value); }
    void Show() override { ++mLog.shows; }
    bool HandleEvents() override
    {
        ++mLog.turns;
        // Runs the test's hook, if any, from inside the bar's event handling.
        if (mOnTurn)
            mOnTurn();
        return false;
    }
    void UpdatePort() override {}

private:
    CWindowLog& mLog;
    std::function<void()> mOnTurn;
};

class CFakeFactory : public UL::IProgressWindowFactory {
public:
    std::unique_ptr<UL::IProgressWindow> Create(std::int16_t id, UL::CProgressBar&) override
    {
        mIds.push_back(id);
        // Gives each window a fresh log, so the counts in a test never include an earlier window.
        mLog = CWindowLog();
        return std::unique_ptr<UL::IProgressWindow>(new CFakeWindow(mLog, mOnTurn));
    }
    std::vector<std::int16_t> mIds;
    CWindowLog mLog;
    std::function<void()> mOnTurn;
};

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFactory.reset(new CFakeFactory);
        UL::SetProgressWindowFactory(mFactory);
    }
    // Removes the global factory, so later tests do not draw windows from this one.
    void TearDown() override { UL::SetProgressWindowFactory(boost::shared_ptr<UL::IProgressWindowFactory>()); }

    boost::shared_ptr<CFakeFactory> mFactory;
};

TEST_F(ProgressBarTest, ShownValueFollowsRangeAndPosition)
{
    struct {
        std::int32_t range;
        std::int32_t position;
        std::int32_t maximum;
        std::int32_t value;
    } const cases[] = {
        {0, 0, 0, 0},
        {0, 77, 0, 0},
        {5000, 2500, 1000, 500},
        {5000, 2502, 1000, 500},  // 500.4 rounds down
        {5000, 2503, 1000, 501},  // 500.6 rounds up
        {3, 2, 3, 2},
        {100, 150, 100, 150},     // beyond the range, unclamped
        {2000, 1, 1000, 1},       // 0.5 rounds away from zero
        {2000, -1, 1000, -1},
    };
    // Each case uses a new bar. Ranges of 3 and 100 are expected to be shown as they are, and
    // ranges of 2000 and 5000 as 1000 steps, rounded half away from zero. For example, 2503 of
    // 5000 gives 2503 * 1000 / 5000 = 500.6, shown as 501, and -1 of 2000 gives -0.5, shown as -1.
    // A range of 0 shows 0 whatever the position.
    for (auto const& c : cases) {
        UL::CProgressBar bar;
        bar.SetRange(c.range);
        bar.Start();
        bar.SetPosition(c.position);
        EXPECT_EQ(c.maximum, bar.GetShownMaximum()) << c.range << " " << c.position;
        EXPECT_EQ(c.value, bar.GetShownValue()) << c.range << " " << c.position;
    }
}

TEST_F(ProgressBarTest, EventsAreHandledOnlyWhenTheShownValueChanges)
{
    UL::CProgressBar bar;
    bar.SetRange(5000);
    bar.Start();
    bar.SetPosition(2500);
    // Position 2500 of 5000 changes the shown value to 500, which handles events at least once.
    int const turns = mFactory->mLog.turns;
    EXPECT_GT(turns, 0);
    // 2501 and 2502 give 500.2 and 500.4, both still shown as 500, so no events are handled.
    bar.SetPosition(2501);
    bar.SetPosition(2502);
    EXPECT_EQ(turns, mFactory->mLog.turns);
    bar.SetRange(10);  // the value is not recomputed until the next position
    EXPECT_EQ(500, bar.GetShownValue());
    // The new range reaches the window's maximum at once.
    EXPECT_EQ(10, mFactory->mLog.maximum);
    // A title change handles no events, but a text change does, as the turn counts below check.
    bar.SetTitle("Importing...");
    EXPECT_EQ(turns, mFactory->mLog.turns);
    bar.SetText("Bank A / Pad 1");
    EXPECT_GT(mFactory->mLog.turns, turns);
    EXPECT_EQ("Bank A / Pad 1", mFactory->mLog.text);
    EXPECT_EQ("Importing...", mFactory->mLog.title);
}

TEST_F(ProgressBarTest, FullRunHandlesEventsAtMostOncePerShownStep)
{
    UL::CProgressBar bar;
    bar.SetRange(123457);
    bar.Start();
    int const before = mFactory->mLog.turns;
    // The 123458 positions can only give the 1001 shown values 0 to 1000, and events are handled
    // only when the shown value changes, hence the bound.
    for (std::int32_t p = 0; p <= 123457; ++p)
        bar.SetPosition(p);
    EXPECT_LE(mFactory->mLog.turns - before, 1001);
    EXPECT_EQ(1000, bar.GetShownValue());
}

TEST_F(ProgressBarTest, CancelInsideTheEventLoopIsSeenAndStartClearsIt)
{
    UL::CProgressBar bar;
    bar.SetCancelable(true);
    EXPECT_TRUE(bar.IsCancelable());
    bar.Start();
    // A cancelable bar asks for window 10011; a plain one asks for 10010, as the next test shows.
    ASSERT_EQ(std::vector<std::int16_t>{10011}, mFactory->mIds);
    EXPECT_FALSE(bar.IsCanceled());
    mFactory->mOnTurn = [&bar] {
        // Message 901 cancels the bar. The Stop that follows comes while events are being handled,
        // and the test expects it to have no effect.
        bar.ListenToMessage(901, nullptr);
        bar.Stop();  // ignored while events are handled
    };
    // The window was made before the hook was set; make a new one.
    bar.Stop();
    bar.Start();
    // Start itself handles events: the hook cancels during Start and the flag is still set
    // afterwards, so any clearing Start does comes before its event handling.
    EXPECT_TRUE(bar.IsCanceled());
    EXPECT_TRUE(bar.IsOpen());
    mFactory->mOnTurn = nullptr;
    bar.Stop();
    EXPECT_FALSE(bar.IsOpen());
    bar.Start();
    // Starting again with the hook gone clears the cancel flag.
    EXPECT_FALSE(bar.IsCanceled());
}

TEST_F(ProgressBarTest, SecondStartKeepsTheWindowAndItsForm)
{
    UL::CProgressBar bar;
    bar.SetTitle("T");
    bar.Start();
    bar.SetCancelable(true);  // used at the next opening only
    bar.SetPosition(50);
    // A Start while the window is open resets the position to 0 but keeps the window: no new id,
    // one Show, the title kept. The cancelable setting waits for the next opening, as the id 10011
    // after Stop and Start shows.
    bar.Start();
    EXPECT_EQ(0, bar.GetPosition());
    EXPECT_EQ(std::vector<std::int16_t>{10010}, mFactory->mIds);
    EXPECT_EQ(1, mFactory->mLog.shows);
    EXPECT_EQ("T", mFactory->mLog.title);
    bar.Stop();
    bar.Start();
    EXPECT_EQ((std::vector<std::int16_t>{10010, 10011}), mFactory->mIds);
}

TEST_F(ProgressBarTest, WithoutAWindowTheBarOnlyKeepsItsValues)
{
    // Drops the factory SetUp installed, so Start opens no window.
    UL::SetProgressWindowFactory(boost::shared_ptr<UL::IProgressWindowFactory>());
    UL::CProgressBar bar;
    EXPECT_FALSE(bar.GetTitle().empty());  // the default title
    bar.SetCancelable(true);
    bar.Start();
    EXPECT_FALSE(bar.IsOpen());
    bar.SetRange(10);
    bar.SetPosition(4);
    // Increase moves the position by one, from 4 to 5.
    bar.Increase();
    EXPECT_EQ(5, bar.GetPosition());
    // The bar is cancelable, but with no window nothing can cancel it.
    EXPECT_FALSE(bar.IsCanceled());
    bar.Stop();
}

} // namespace
