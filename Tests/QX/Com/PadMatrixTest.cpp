/*
 * Checks how a pad matrix lays out, numbers, focuses, dispatches events to and draws its pads. The
 * fixture loads a 40 x 30 pad picture and a 200 x 130 background through a recording factory. Lay
 * initializes a matrix at corner (100, 50) with a recording view and either logging listeners or
 * none, then enables it and clears the recorded redraws. Each test drives the matrix and compares
 * the shared log, the recorded redraw rectangles or the recorded draw calls. TearDown drops both
 * static bitmaps, so each test starts from a fresh setup.
 */
#include "QX/Com/PadMatrix.h"

#include <stdexcept>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "QX/Com/PadSupport.h"

namespace QX {
namespace {

using PadFakes::CRecordingBitmapFactory;
using PadFakes::CRecordingContainerView;

typedef GT::CPointT<std::int32_t> CPoint;
typedef GT::CSizeT<std::int32_t> CSize;
typedef GT::CRectT<std::int32_t> CRect;

// The main window's grid: 3 rows of 4 pads, margin (5, 5), gap (10, 10),
// cells of 40 x 30 over a 200 x 130 background, corner at (100, 50).
class PadMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture stacks 64 cells vertically, so each cell and each pad is 40 x 30.
        mFactory.SetPictureSize("Pads64", CSize(40, 64 * 30));
        mFactory.SetPictureSize("Background", CSize(200, 130));
        // Both bitmaps are set up before any layout, because pad sizes and the matrix rectangle
        // come from the loaded pictures (see the test without pictures).
        APad::SetupBitmap(mFactory);
        CPadMatrix::SetupBitmap(mFactory);
    }
    void TearDown() override
    {
        // The bitmaps are static; without these resets the next test would see this test's loaded
        // pictures and recorded draws.
        APad::sPadBitmap.reset();
        CPadMatrix::sBitmap.reset();
    }

    // Initialize replaces null listeners with do-nothing ones. Clearing mCalls afterwards makes
    // each test count only the redraws its own steps cause.
    void Lay(CPadMatrix& matrix, bool withListeners = true)
    {
        if (withListeners) {
            matrix.Initialize(mView, CPoint(100, 50), boost::make_shared<CPadFactory>(), PadFakes::LogSelection(mLog),
                              PadFakes::LogEdit(mLog), PadFakes::LogFocus(mLog), PadFakes::LogExecute(mLog));
        } else {
            matrix.Initialize(mView, CPoint(100, 50), boost::make_shared<CPadFactory>(), nullptr, nullptr,
                              nullptr, nullptr);
        }
        matrix.SetEnabled(true);
        mView.mCalls.clear();
    }

    // Returns the ids of focused pads in layout order; an empty result means no pad has focus.
    static std::vector<std::int32_t> Focused(CPadMatrix const& matrix)
    {
        std::vector<std::int32_t> ids;
        for (auto const& pad : matrix.GetPads()) {
            if (pad->IsFocused()) {
                ids.push_back(pad->GetId());
            }
        }
        return ids;
    }

    CRecordingBitmapFactory mFactory;
    CRecordingContainerView mView;
    std::vector<std::string> mLog;
    // Both are 3 rows by 4 columns; mBottom numbers its pads from the bottom screen row up, so its
    // id 0 sits in row 2.
    CPadMatrix mTop{CPadMatrix::PadAxisOriginTop, 3, 4, CPoint(5, 5), CSize(10, 10)};
    CPadMatrix mBottom{CPadMatrix::PadAxisOriginBottom, 3, 4, CPoint(5, 5), CSize(10, 10)};
};

TEST_F(PadMatrixTest, TwelvePadLayoutFromTheTopRow)
{
    EXPECT_EQ(CRect(0, 0, 200, 130), mTop.GetRectangle());  // before layout: corner (0, 0)
    Lay(mTop);
    // After layout the rectangle is the background size placed at the corner: (100, 50) to (300,
    // 180).
    EXPECT_EQ(CRect(100, 50, 300, 180), mTop.GetRectangle());
    ASSERT_EQ(12u, mTop.GetPads().size());
    for (std::int32_t i = 0; i < 12; ++i) {
        APad const& pad = *mTop.GetPads()[i];
        EXPECT_EQ(i, pad.GetId());
        // Each step is cell plus gap, 40 + 10 across and 30 + 10 down, from corner plus margin;
        // pad 6 at column 2, row 1 lands at (205, 95).
        EXPECT_EQ(CPoint(105 + (i % 4) * 50, 55 + (i / 4) * 40), pad.GetPosition()) << "pad " << i;
    }
    struct {
        std::int32_t id, row, column;
    } const cases[] = {{0, 0, 0}, {3, 0, 3}, {4, 1, 0}, {11, 2, 3}};
    for (auto const& c : cases) {
        std::int32_t row = -1;
        std::int32_t column = -1;
        // ToRowColumn writes through its reference arguments; they start at -1 so a call that
        // writes nothing fails the checks.
        mTop.ToRowColumn(c.id, row, column);
        EXPECT_EQ(c.row, row) << "pad " << c.id;
        EXPECT_EQ(c.column, column) << "pad " << c.id;
        EXPECT_EQ(c.id, mTop.GetPad(c.row, c.column).GetId());
    }
}

TEST_F(PadMatrixTest, RowMappingFromTheBottomRow)
{
    Lay(mBottom);
    struct {
        std::int32_t id, row, column;
    } const cases[] = {{0, 2, 0}, {3, 2, 3}, {8, 0, 0}, {11, 0, 3}, {5, 1, 1}};
    for (auto const& c : cases) {
        std::int32_t row = -1;
        std::int32_t column = -1;
        mBottom.ToRowColumn(c.id, row, column);
        EXPECT_EQ(c.row, row) << "pad " << c.id;
        EXPECT_EQ(c.column, column) << "pad " << c.id;
        APad& pad = mBottom.GetPad(c.row, c.column);
        EXPECT_EQ(c.id, pad.GetId());
        // Placed by screen row: pad 8 stands in the top row.
        EXPECT_EQ(CPoint(105 + c.column * 50, 55 + c.row * 40), pad.GetPosition());
    }
    // Row 3 lies outside the three rows, so the lookup throws.
    EXPECT_THROW(mBottom.GetPad(3, 0), std::out_of_range);
    EXPECT_THROW(mBottom.GetPad(0, 4), std::out_of_range);  // past pad 11
    EXPECT_THROW(mTop.GetPad(0, 0), std::out_of_range);     // not laid out
}

TEST_F(PadMatrixTest, FocusMovedAndCleared)
{
    Lay(mTop);
    Lay(mBottom);
    // With the top origin, row 2, column 3 is id 2 * 4 + 3 = 11.
    mTop.SetFocused(2, 3);
    EXPECT_EQ(std::vector<std::int32_t>{11}, Focused(mTop));
    // Cleared so the count below holds only the redraws caused by focusing the bottom matrix.
    mView.mCalls.clear();
    mBottom.SetFocused(0, 0);
    EXPECT_EQ(std::vector<std::int32_t>{8}, Focused(mBottom));
    EXPECT_EQ(12u, mView.mCalls.size());  // every pad redrawn, changed or not

    mTop.SetFocused(0, 4);  // a column past the last reaches into the next row
    EXPECT_EQ(std::vector<std::int32_t>{4}, Focused(mTop));
    mTop.SetFocused(5, 0);  // no pad there: every focus cleared
    EXPECT_TRUE(Focused(mTop).empty());

    mBottom.KillFocused();
    EXPECT_TRUE(Focused(mBottom).empty());
}

TEST_F(PadMatrixTest, ClicksReachOnlyThePadUnderThePoint)
{
    Lay(mTop);
    // A KindDown at (160, 100) reaches pad 5 only; the pad logs selection, then focus with
    // direction 0.
    mTop.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDown, CPoint(160, 100), 0)));
    EXPECT_EQ((std::vector<std::string>{"select 5", "focus 5 0"}), mLog);  // pad 5: x 155..195, y 95..125

    // Only the pad under the point asks for a redraw, not all twelve.
    EXPECT_EQ(1u, mView.mCalls.size());
    mLog.clear();
    mView.mCalls.clear();
    // (150, 100) lies between the columns at x 145..155, (160, 90) between the rows at y 85..95,
    // and (103, 52) before the first pad at (105, 55).
    for (CPoint const point : {CPoint(150, 100), CPoint(160, 90), CPoint(103, 52)}) {  // gaps and margin
        mTop.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDoubleClick, point, 0)));
    }
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(mView.mCalls.empty());

    mTop.Handle(UL::CKeyEvent(32));  // keys go to every pad
    // Code 32 makes each of the twelve pads log one selection.
    EXPECT_EQ(12u, mLog.size());
}

TEST_F(PadMatrixTest, DisabledMatrixIgnoresClicks)
{
    Lay(mTop);
    mTop.SetEnabled(false);
    EXPECT_TRUE(mView.mCalls.empty());  // enabling redraws nothing
    // With the matrix disabled, the click that reached pad 5 above reaches nothing.
    mTop.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDown, CPoint(160, 100), 0)));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(PadMatrixTest, EmptyListenersLeaveDoNothingListeners)
{
    Lay(mTop, false);
    // The double click still reaches pad 5 and redraws it once, but the do-nothing listeners log
    // nothing, and the key's edit is not logged either.
    mTop.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDoubleClick, CPoint(160, 100), 0)));
    mTop.Handle(UL::CKeyEvent(264));
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(1u, mView.mCalls.size());
}

TEST_F(PadMatrixTest, DrawsTheBackgroundThenEveryPadInOrder)
{
    Lay(mTop);
    // Pad 1 assigned picks cell 16 + 1 = 17 in the source check below, against cell 11 for plain
    // pad 11.
    mTop.GetPad(0, 1).SetAssigned(true);
    PadFakes::CNoDrawInfo info;
    mTop.Draw(info);
    // The background draws once, at the corner, with its full size.
    std::vector<PadFakes::CRecordingBitmap::CDrawCall>& background = mFactory.Made("Background")->DrawCalls();
    ASSERT_EQ(1u, background.size());
    EXPECT_EQ(CPoint(100, 50), background[0].mDestination);
    EXPECT_EQ(CSize(200, 130), background[0].mSize);
    std::vector<PadFakes::CRecordingBitmap::CDrawCall>& pads = mFactory.Made("Pads64")->DrawCalls();
    ASSERT_EQ(12u, pads.size());
    // Pad 1 is row 0, column 1: (105 + 50, 55).
    EXPECT_EQ(CPoint(155, 55), pads[1].mDestination);
    EXPECT_EQ(CPoint(0, (16 + 1) * 30), pads[1].mSource);
    EXPECT_EQ(CPoint(0, 11 * 30), pads[11].mSource);

    // TeardownBitmap destroys the background picture, and its counter shows exactly one destroy.
    CPadMatrix::TeardownBitmap();
    EXPECT_EQ(1, mFactory.Made("Background")->DestroyCount());
}

TEST_F(PadMatrixTest, BulkSettersReachEveryPad)
{
    Lay(mTop);
    mTop.SetAssigned(true);
    mTop.SetPressed(true);
    mTop.SetText("x");
    // SetAssigned and SetPressed each redraw all twelve pads and SetText redraws none, so 2 * 12 =
    // 24.
    EXPECT_EQ(24u, mView.mCalls.size());
    for (auto const& pad : mTop.GetPads()) {
        EXPECT_TRUE(pad->IsAssigned());
        EXPECT_TRUE(pad->IsPressed());
        EXPECT_EQ("x", pad->GetText());
    }
    mView.mCalls.clear();
    mTop.Invalidate();
    ASSERT_EQ(12u, mView.mCalls.size());
    // Pad 11 is row 2, column 3: top left (105 + 150, 55 + 80) = (255, 135), plus the 40 x 30
    // cell.
    EXPECT_EQ(CRect(255, 135, 295, 165), mView.mCalls[11].mRect);
}

TEST_F(PadMatrixTest, SecondLayoutReplacesThePads)
{
    Lay(mTop);
    boost::shared_ptr<APad> const first = mTop.GetPads()[0];
    // A second Initialize builds twelve new pads and places them from the new corner: (0, 0) plus
    // margin (5, 5).
    mTop.Initialize(mView, CPoint(0, 0), boost::make_shared<CPadFactory>(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(12u, mTop.GetPads().size());
    EXPECT_NE(first, mTop.GetPads()[0]);
    EXPECT_EQ(CPoint(5, 5), mTop.GetPads()[0]->GetPosition());
}

TEST(PadMatrixWithoutPictures, HasAnEmptyRectangleAndPadsStackAtTheMargin)
{
    CRecordingBitmapFactory factory;  // no picture loads
    APad::SetupBitmap(factory);
    CPadMatrix::SetupBitmap(factory);
    CRecordingContainerView view;
    CPadMatrix matrix(CPadMatrix::PadAxisOriginTop, 3, 4, CPoint(5, 5), CSize(10, 10));
    matrix.Initialize(view, CPoint(20, 30), boost::make_shared<CPadFactory>(), nullptr, nullptr, nullptr, nullptr);
    // Without a loaded background the rectangle has no extent and stays at the corner (20, 30).
    EXPECT_EQ(CRect(20, 30, 20, 30), matrix.GetRectangle());
    // Pads have no size, so each step is only the gap: pad 11 at column 3, row 2 sits at (25 + 30,
    // 35 + 20).
    EXPECT_EQ(CPoint(25 + 3 * 10, 35 + 2 * 10), matrix.GetPads()[11]->GetPosition());
    PadFakes::CNoDrawInfo info;
    matrix.Draw(info);
    EXPECT_TRUE(factory.Made("Background")->DrawCalls().empty());
    // No fixture runs here, so the static bitmaps are reset by hand.
    APad::sPadBitmap.reset();
    CPadMatrix::sBitmap.reset();
}

} // namespace
} // namespace QX
