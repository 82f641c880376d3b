/*
 * Tests of the cursor request stack, checked through a recording effect that stores each thing the
 * screen is asked to show as a string. Each test installs that effect and points
 * CCursor::sInstance at the fixture's own cursor, then makes wait cursors and changers in nested
 * or overlapping scopes. Each test checks the request count, the changing id, whether the busy
 * animation runs, and the last thing shown.
 */
#include "UL/Com/Cursor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records what the stack asks the screen to show.
class CRecordingEffect : public UL::ICursorEffect {
public:
    // ShowBusy appends the step number, so "busy0" then "busy1" show the animation advanced;
    // ShowResource appends the bare id, which is how the arrow request appears below as "10000".
    void ShowBusy(std::int32_t step) override { mShown.push_back("busy" + std::to_string(step)); }
    void ShowArrow() override { mShown.push_back("arrow"); }
    void ShowResource(std::int32_t id) override { mShown.push_back(std::to_string(id)); }
    void Normalize() override { mShown.push_back("normal"); }
    std::vector<std::string> mShown;
};

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mEffect.reset(new CRecordingEffect);
        UL::SetCursorEffect(mEffect);
        // Waits and changers made in a test push onto mCursor through this pointer, which is why
        // the tests read the requests off mCursor directly.
        UL::CCursor::sInstance = &mCursor;
    }
    void TearDown() override
    {
        // sInstance would otherwise point at a cursor that dies with the fixture; stopping the
        // animation and installing an empty effect keep a busy animation or this recorder from
        // reaching into the next test.
        UL::CCursor::sInstance = nullptr;
        UL::UAnimateCursor::Stop();
        UL::SetCursorEffect(boost::shared_ptr<UL::ICursorEffect>());
    }
    // An empty string when nothing was shown, so tests can compare without checking the size
    // first.
    std::string Last() const { return mEffect->mShown.empty() ? std::string() : mEffect->mShown.back(); }

    UL::CCursor mCursor;
    boost::shared_ptr<CRecordingEffect> mEffect;
};

class CArrowChanger : public UL::ACursorChanger {
public:
    CArrowChanger() { Change(UL::ICursor::TypeArrow); }
};

TEST_F(CursorTest, NestedWaitCursorsKeepTheBusyCursorUntilTheOuterEnds)
{
    {
        UL::CWaitCursor outer;
        EXPECT_TRUE(UL::UAnimateCursor::IsRunning());
        {
            UL::CWaitCursor inner;
            // Each wait cursor adds its own request, so nesting gives 2, not 1.
            EXPECT_EQ(2u, mCursor.GetRequests().size());
        }
        EXPECT_TRUE(UL::UAnimateCursor::IsRunning());
        EXPECT_EQ(1u, mCursor.GetRequests().size());
    }
    EXPECT_FALSE(UL::UAnimateCursor::IsRunning());
    EXPECT_FALSE(mCursor.IsChanging());
    EXPECT_EQ(-1, mCursor.GetChangingId());
    EXPECT_EQ("normal", Last());
}

TEST_F(CursorTest, TopRequestWinsAndWithdrawalMayComeInAnyOrder)
{
    std::unique_ptr<UL::CWaitCursor> busy(new UL::CWaitCursor);
    std::unique_ptr<CArrowChanger> arrow(new CArrowChanger);
    EXPECT_FALSE(UL::UAnimateCursor::IsRunning());
    // The arrow on top wins: the animation stops although the busy request is still below it.
    EXPECT_EQ("10000", Last());
    EXPECT_EQ(arrow->GetRequestId(), mCursor.GetChangingId());

    // The bottom request goes: the top one's cursor is set again.
    busy.reset();
    EXPECT_EQ("10000", Last());
    EXPECT_EQ(1u, mCursor.GetRequests().size());

    arrow.reset();
    EXPECT_EQ("normal", Last());
    EXPECT_FALSE(mCursor.IsChanging());
}

TEST_F(CursorTest, WithdrawingTheTopBringsBackTheOneBelow)
{
    UL::CWaitCursor busy;
    {
        UL::CArrowCursor arrow;
        EXPECT_FALSE(UL::UAnimateCursor::IsRunning());
    }
    EXPECT_TRUE(UL::UAnimateCursor::IsRunning());
}

TEST_F(CursorTest, RequestIdsRiseAndAskingAgainOnTopKeepsTheRequest)
{
    UL::CWaitCursor first;
    EXPECT_EQ(0, first.GetRequestId());
    first.Change(UL::ICursor::TypeBusy);
    EXPECT_EQ(0, first.GetRequestId());
    EXPECT_EQ(1u, mCursor.GetRequests().size());

    UL::CWaitCursor second;
    EXPECT_EQ(1, second.GetRequestId());
    // Not on top any more: asking again replaces the request on top.
    first.Change(UL::ICursor::TypeBusy);
    // first's request 0 was no longer on top, so it is replaced by a new one on top with id 2; the
    // count stays 2.
    EXPECT_EQ(2, first.GetRequestId());
    EXPECT_EQ(2u, mCursor.GetRequests().size());
    EXPECT_EQ(2, mCursor.GetChangingId());
}

TEST_F(CursorTest, UnknownIdAndEmptyUpdateChangeNothingVisible)
{
    mCursor.Update(GT::CPointT<std::int32_t>(1, 2));
    EXPECT_TRUE(mEffect->mShown.empty());
    // Restoring an id that is not there resets the empty stack.
    mCursor.Restore(42);
    EXPECT_EQ("normal", Last());
}

TEST_F(CursorTest, BusyCursorStepsOnlyAfterItsTicks)
{
    UL::CWaitCursor busy;
    ASSERT_TRUE(UL::UAnimateCursor::IsRunning());
    EXPECT_EQ("busy0", Last());
    // Update drives the animation's ticks; the first one moves the step from 0 to 1.
    mCursor.Update(GT::CPointT<std::int32_t>());
    EXPECT_EQ("busy1", Last());
    // Within the next 16 ticks the same step is shown again.
    mCursor.Update(GT::CPointT<std::int32_t>());
    EXPECT_EQ("busy1", Last());
}

TEST_F(CursorTest, ChangerDestroyedWithItsRequestLeavesNoDanglingEntry)
{
    {
        CArrowChanger changer;  // the base withdraws on destruction
    }
    EXPECT_FALSE(mCursor.IsChanging());
}

} // namespace
