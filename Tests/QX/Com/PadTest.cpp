/*
 * Checks a single pad: how its picture cell follows its flags, where it draws, which setters
 * request a redraw, and which mouse and key events reach its four listeners. The fixture sets up
 * the static pad bitmap from a recording factory whose picture holds 64 stacked 40 x 30 cells. It
 * then places pad 5 at (100, 50) in a recording view with logging listeners and enables it. Tests
 * compare the shared log and the recorded redraws or draw calls, and TearDown resets the static
 * bitmap. Tests without the fixture cover a picture that does not load, missing listeners and the
 * pad factory.
 */
#include "QX/Com/Pad.h"

#include <gtest/gtest.h>

#include "QX/Com/PadSupport.h"

namespace QX {
namespace {

using PadFakes::CRecordingBitmapFactory;
using PadFakes::CRecordingContainerView;

typedef GT::CPointT<std::int32_t> CPoint;
typedef GT::CRectT<std::int32_t> CRect;

// A pad bitmap of 40 x 30 cells: the picture is 40 wide and 64 x 30 high.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFactory.SetPictureSize("Pads64", GT::CSizeT<std::int32_t>(40, 64 * 30));
        APad::SetupBitmap(mFactory);
        // Redraw requests go to this view, which records each rectangle and flag.
        mPad.SetContainerView(mView);
        mPad.SetPosition(CPoint(100, 50));
        mPad.SetSelectionEventListener(PadFakes::LogSelection(mLog));
        mPad.SetEditEventListener(PadFakes::LogEdit(mLog));
        mPad.SetFocusEventListener(PadFakes::LogFocus(mLog));
        mPad.SetExecuteEventListener(PadFakes::LogExecute(mLog));
        mPad.SetEnabled(true);
        // Clears the redraws caused by setup, so each test counts only its own.
        mView.mCalls.clear();
    }
    void TearDown() override { APad::sPadBitmap.reset(); }

    UL::CMouseEvent Mouse(std::int32_t kind, CPoint const& point, std::int32_t modifiers = 0)
    {
        // Builds a mouse event with an empty payload, the kind, the point and the modifier mask.
        return UL::CMouseEvent(boost::any(), UL::CMouseInfo(kind, point, modifiers));
    }

    CRecordingBitmapFactory mFactory;
    CRecordingContainerView mView;
    std::vector<std::string> mLog;
    CPad mPad{5};
};

TEST_F(PadTest, SetupLoadsSixtyFourStackedCellsFromTheFactoryFolder)
{
    boost::shared_ptr<PadFakes::CRecordingBitmap> const bitmap = mFactory.Made("Pads64");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(APad::sPadBitmap, bitmap);
    // Setup asks the factory for 64 states, stacked vertically and not doubled, and loads them
    // from the factory's folder.
    EXPECT_EQ(64, bitmap->GetStateCount());
    EXPECT_FALSE(bitmap->IsHorizontal());
    EXPECT_FALSE(bitmap->IsDoubled());
    EXPECT_EQ("/opt/qx/Bitmap/", bitmap->LoadedFolder());
    // The rectangle is the position plus one 40 x 30 cell.
    EXPECT_EQ(CRect(100, 50, 140, 80), mPad.GetRectangle());

    APad::TeardownBitmap();
    EXPECT_EQ(1, bitmap->DestroyCount());
    EXPECT_TRUE(APad::sPadBitmap);  // unloaded, not dropped
}

TEST_F(PadTest, CellByLook)
{
    // For an enabled pad the cases fit cell = id + 16 when assigned + 32 when focused: 5 + 16 + 32
    // = 53, 0 + 48 = 48 and 15 + 48 = 63. A disabled pad keeps cell id whatever its flags, and the
    // pressed flag changes nothing.
    struct {
        bool enabled, assigned, focused, pressed;
        std::int32_t id, cell;
    } const cases[] = {
        {true, true, true, false, 5, 53},
        {false, true, true, false, 5, 5},  // a disabled pad shows its plain cell
        {true, false, false, false, 5, 5},
        {true, true, false, false, 5, 21},
        {true, false, true, false, 5, 37},
        {true, false, false, true, 5, 5},  // pressed does not change the look
        {true, true, true, false, 0, 48},
        {true, true, true, false, 15, 63},
    };
    for (auto const& c : cases) {
        // These pads have no view, so their setters have nothing to redraw.
        CPad pad(c.id);
        pad.SetEnabled(c.enabled);
        pad.SetAssigned(c.assigned);
        pad.SetFocused(c.focused);
        pad.SetPressed(c.pressed);
        EXPECT_EQ(c.cell, pad.GetBitmapStateId()) << "id " << c.id << " enabled " << c.enabled;
    }
}

TEST_F(PadTest, DrawCopiesTheCellOfTheLookToThePosition)
{
    mPad.SetAssigned(true);
    mPad.SetFocused(true);
    PadFakes::CNoDrawInfo info;
    mPad.Draw(info);
    std::vector<PadFakes::CRecordingBitmap::CDrawCall>& calls = mFactory.Made("Pads64")->DrawCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(CPoint(100, 50), calls[0].mDestination);
    EXPECT_EQ(GT::CSizeT<std::int32_t>(40, 30), calls[0].mSize);
    // Cells stack vertically, so cell 53 starts at y = 53 * 30 = 1590.
    EXPECT_EQ(CPoint(0, 53 * 30), calls[0].mSource);
}

// SetEnabled and SetText request no redraw; each of the other three setters invalidates the pad
// rectangle once with flag false.
TEST_F(PadTest, SettersRedrawExceptEnabledAndText)
{
    mPad.SetEnabled(false);
    mPad.SetText("A");
    EXPECT_TRUE(mView.mCalls.empty());
    mPad.SetAssigned(true);
    mPad.SetPressed(true);
    mPad.SetFocused(true);
    ASSERT_EQ(3u, mView.mCalls.size());
    for (auto const& call : mView.mCalls) {
        EXPECT_EQ(CRect(100, 50, 140, 80), call.mRect);
        EXPECT_FALSE(call.mFlag);
    }
    EXPECT_EQ("A", mPad.GetText());
}

TEST_F(PadTest, MouseKindsAndModifiers)
{
    // KindDown logs selection, then focus direction 0, KindDoubleClick adds execute, and both
    // redraw once. KindUp only redraws; KindMove and the unknown kind 7 do nothing. Control, alone
    // or with Shift, stops the event, while Shift or Command alone does not.
    struct {
        std::int32_t kind, modifiers;
        std::vector<std::string> log;
        std::size_t redraws;
    } const cases[] = {
        {UL::CMouseInfo::KindDown, 0, {"select 5", "focus 5 0"}, 1},
        {UL::CMouseInfo::KindDoubleClick, 0, {"select 5", "focus 5 0", "execute 5"}, 1},
        {UL::CMouseInfo::KindUp, 0, {}, 1},
        {UL::CMouseInfo::KindMove, 0, {}, 0},
        {7, 0, {}, 0},
        {UL::CMouseInfo::KindDown, UL::CMouseInfo::ModifierControl, {}, 0},
        {UL::CMouseInfo::KindDoubleClick, UL::CMouseInfo::ModifierControl | UL::CMouseInfo::ModifierShift, {}, 0},
        {UL::CMouseInfo::KindDown, UL::CMouseInfo::ModifierShift, {"select 5", "focus 5 0"}, 1},
        {UL::CMouseInfo::KindDown, UL::CMouseInfo::ModifierCommand, {"select 5", "focus 5 0"}, 1},
    };
    for (auto const& c : cases) {
        mLog.clear();
        mView.mCalls.clear();
        // (120, 60) lies inside the rectangle (100, 50) to (140, 80).
        mPad.Handle(Mouse(c.kind, CPoint(120, 60), c.modifiers));
        EXPECT_EQ(c.log, mLog) << "kind " << c.kind << " modifiers " << c.modifiers;
        EXPECT_EQ(c.redraws, mView.mCalls.size()) << "kind " << c.kind << " modifiers " << c.modifiers;
    }
}

TEST_F(PadTest, OnlyPointsInsideTheRectangleReachAnEnabledPad)
{
    // The rectangle is half open: the left and top edges at 100 and 50 are inside, the right and
    // bottom edges at 140 and 80 outside.
    struct {
        CPoint point;
        bool reaches;
    } const cases[] = {
        {CPoint(100, 50), true},   // top left corner is inside
        {CPoint(139, 79), true},
        {CPoint(140, 60), false},  // right edge
        {CPoint(120, 80), false},  // bottom edge
        {CPoint(99, 60), false},
        {CPoint(120, 49), false},
    };
    for (auto const& c : cases) {
        mLog.clear();
        mPad.Handle(Mouse(UL::CMouseInfo::KindDown, c.point));
        EXPECT_EQ(c.reaches, !mLog.empty()) << c.point.x << "," << c.point.y;
    }

    mLog.clear();
    // Disabled, the pad ignores even a double click well inside its rectangle.
    mPad.SetEnabled(false);
    mPad.Handle(Mouse(UL::CMouseInfo::KindDoubleClick, CPoint(120, 60)));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(PadTest, KeysActWhateverTheFlagsAndRedrawNothing)
{
    mPad.SetEnabled(false);
    // From the log: 32 selects, 256, 257, 258 and 259 focus with directions 3, 4, 1 and 2, 264
    // edits, and 33 and 260 log nothing. This holds on a disabled pad, and no key redraws.
    for (std::int32_t code : {32, 256, 257, 258, 259, 264, 33, 260}) {
        mPad.Handle(UL::CKeyEvent(code));
    }
    std::vector<std::string> const expected = {"select 5",  "focus 5 3", "focus 5 4",
                                               "focus 5 1", "focus 5 2", "edit 5"};
    EXPECT_EQ(expected, mLog);
    EXPECT_TRUE(mView.mCalls.empty());
}

TEST(PadWithoutPicture, HasAnEmptyRectangleDrawsNothingAndGetsNoClicks)
{
    CRecordingBitmapFactory factory;  // knows no picture: "Pads64" does not load
    APad::SetupBitmap(factory);
    CPad pad(2);
    pad.SetEnabled(true);
    std::vector<std::string> log;
    pad.SetSelectionEventListener(PadFakes::LogSelection(log));
    // The rectangle (0, 0, 0, 0) contains no point, not even (0, 0), so the click reaches no
    // listener.
    pad.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDown, CPoint(0, 0), 0)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CRect(0, 0, 0, 0), pad.GetRectangle());
    PadFakes::CNoDrawInfo info;
    pad.Draw(info);
    EXPECT_TRUE(factory.Made("Pads64")->DrawCalls().empty());
    // No fixture runs here, so the static bitmap is reset by hand.
    APad::sPadBitmap.reset();
}

TEST(PadWithoutListeners, NewPadsAndEmptyListenerPointersKeepDoNothingListeners)
{
    CRecordingBitmapFactory factory;
    // A 10 x 640 picture gives 64 cells of 10 x 10, so (1, 1) falls inside the pad's rectangle.
    factory.SetPictureSize("Pads64", GT::CSizeT<std::int32_t>(10, 640));
    APad::SetupBitmap(factory);
    CPad pad(1);
    pad.SetEnabled(true);
    // An empty pointer leaves a do-nothing listener in place, so the double click and keys below
    // must run without failing.
    pad.SetExecuteEventListener(boost::shared_ptr<APad::IExecuteEventListener>());
    pad.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDoubleClick, CPoint(1, 1), 0)));
    for (std::int32_t code : {32, 256, 264}) {
        pad.Handle(UL::CKeyEvent(code));
    }
    pad.SetFocused(true);  // no container view: nothing to redraw
    // Focused but not assigned gives cell 32 plus id 1.
    EXPECT_EQ(32 + 1, pad.GetBitmapStateId());
    APad::sPadBitmap.reset();
}

TEST(PadFactory, MakesPadsOfTheId)
{
    CPadFactory factory;
    // Create returns a CPad with the given id and with the enabled, assigned and focused flags all
    // false.
    boost::shared_ptr<APad> const pad = factory.Create(11);
    ASSERT_TRUE(pad);
    EXPECT_EQ(11, pad->GetId());
    EXPECT_TRUE(dynamic_cast<CPad*>(pad.get()));
    EXPECT_FALSE(pad->IsEnabled());
    EXPECT_FALSE(pad->IsAssigned());
    EXPECT_FALSE(pad->IsFocused());
}

} // namespace
} // namespace QX
