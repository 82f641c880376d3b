/*
 * Lays out one bank's pads as a grid and keeps them in mPads in index order, where the index
 * equals the pad id. MirrorRow converts between screen rows and index rows for the chosen axis
 * origin. Events and bulk setters go to every pad. The background bitmap is static and shared,
 * like the pads' bitmap.
 */
#include "QX/Com/PadMatrix.h"

#include <stdexcept>

namespace QX {

boost::shared_ptr<UL::AStateBitmap> CPadMatrix::sBitmap;

CPadMatrix::CPadMatrix(EPadAxisOrigin origin, std::int32_t rows, std::int32_t columns,
                       GT::CPointT<std::int32_t> const& margin, GT::CSizeT<std::int32_t> const& gap)
    : mAxisOrigin(origin),
      mRowCount(rows > 0 ? rows : 0),
      mColumnCount(columns > 0 ? columns : 0),
      mPosition(0, 0),
      mMargin(margin),
      mGap(gap)
{
}

CPadMatrix::~CPadMatrix() {}

void CPadMatrix::SetupBitmap(UL::IStateBitmapFactory& factory)
{
    sBitmap = factory.Create("Background", 1, false, false);
    if (sBitmap) {
        sBitmap->Create(factory.GetDirectoryPathName());
    }
}

void CPadMatrix::TeardownBitmap()
{
    if (sBitmap) {
        sBitmap->Destroy();
    }
}

std::int32_t CPadMatrix::MirrorRow(std::int32_t row) const
{
    // Example with 4 rows and a bottom origin: screen row 0 maps to row 3 and row 3 maps back to
    // 0, so one function serves both directions.
    return mAxisOrigin == PadAxisOriginBottom ? mRowCount - 1 - row : row;
}

void CPadMatrix::ToRowColumn(std::int32_t id, std::int32_t& row, std::int32_t& column) const
{
    // Guards the division and modulo below; with no columns every id maps to row 0, column 0.
    if (mColumnCount <= 0) {
        row = 0;
        column = 0;
        return;
    }
    // Example for a 4 x 4 grid with a bottom origin: id 5 gives column 1, index row 1 and screen
    // row 2.
    column = id % mColumnCount;
    row = MirrorRow(id / mColumnCount);
}

APad& CPadMatrix::GetPad(std::int32_t row, std::int32_t column)
{
    // Computed in 64 bits so a large row or column cannot overflow before the bounds check.
    std::int64_t const index =
        static_cast<std::int64_t>(column) + static_cast<std::int64_t>(MirrorRow(row)) * mColumnCount;
    if (index < 0 || index >= static_cast<std::int64_t>(mPads.size()) || !mPads[index]) {
        throw std::out_of_range("no pad at that row and column");
    }
    return *mPads[index];
}

void CPadMatrix::Initialize(IPadContainerView& view, GT::CPointT<std::int32_t> const& position,
                            boost::shared_ptr<IPadFactory> factory,
                            boost::shared_ptr<APad::ISelectionEventListener> selection,
                            boost::shared_ptr<APad::IEditEventListener> edit,
                            boost::shared_ptr<APad::IFocusEventListener> focus,
                            boost::shared_ptr<APad::IExecuteEventListener> execute)
{
    if (!factory) {
        throw std::invalid_argument("the pad matrix needs a pad factory");
    }
    mPosition = position;
    mPadFactory = factory;
    std::int32_t const count = mRowCount * mColumnCount;
    // The pads are built in a local vector and swapped in at the end, so a throw part way leaves
    // mPads as it was.
    std::vector<boost::shared_ptr<APad>> pads(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t row = 0;
        std::int32_t column = 0;
        ToRowColumn(i, row, column);
        boost::shared_ptr<APad> const pad = mPadFactory->Create(i);
        if (!pad) {
            throw std::invalid_argument("the pad factory made no pad");
        }
        pad->SetContainerView(view);
        // Measured while the pad still stands at (0, 0): its cell size.
        GT::CRectT<std::int32_t> const cell = pad->GetRectangle();
        std::int32_t const width = cell.right - cell.left;
        std::int32_t const height = cell.bottom - cell.top;
        // Example: position (100, 50), margin (8, 8), gap (4, 4) and a 64 x 64 cell put column 1,
        // screen row 2 at (100 + 8 + 68, 50 + 8 + 136) = (176, 194).
        pad->SetPosition(GT::CPointT<std::int32_t>(position.x + mMargin.x + column * (width + mGap.width),
                                                   position.y + mMargin.y + row * (height + mGap.height)));
        pad->SetSelectionEventListener(selection);
        pad->SetEditEventListener(edit);
        pad->SetFocusEventListener(focus);
        pad->SetExecuteEventListener(execute);
        pads[static_cast<std::size_t>(i)] = pad;
    }
    // The previous pads are released with the local vector unless others still hold them.
    mPads.swap(pads);
}

GT::CRectT<std::int32_t> CPadMatrix::GetRectangle() const
{
    GT::CSizeT<std::int32_t> size;
    if (sBitmap) {
        // The single cell is the whole picture.
        size = sBitmap->GetStateSize();
    }
    return GT::CRectT<std::int32_t>(mPosition.x, mPosition.y, mPosition.x + size.width, mPosition.y + size.height);
}

void CPadMatrix::Draw(UL::ADrawInfo const& info)
{
    if (sBitmap) {
        // The background is drawn first so the pads paint over it.
        sBitmap->DrawState(info, mPosition, 0);
    }
    for (auto const& pad : mPads) {
        pad->Draw(info);
    }
}

// The pads are visited through a copy of the list, so a listener that lays
// the matrix out again does not pull the list from under the loop.
void CPadMatrix::Handle(UL::CMouseEvent const& event)
{
    std::vector<boost::shared_ptr<APad>> const pads = mPads;
    for (auto const& pad : pads) {
        pad->Handle(event);
    }
}

void CPadMatrix::Handle(UL::CKeyEvent const& event)
{
    std::vector<boost::shared_ptr<APad>> const pads = mPads;
    for (auto const& pad : pads) {
        pad->Handle(event);
    }
}

void CPadMatrix::Invalidate()
{
    // Only the pads' rectangles are redrawn, not the background around them.
    for (auto const& pad : mPads) {
        pad->Invalidate();
    }
}

void CPadMatrix::KillFocused()
{
    // Each pad redraws, since APad::SetFocused always invalidates.
    for (auto const& pad : mPads) {
        pad->SetFocused(false);
    }
}

void CPadMatrix::SetEnabled(bool enabled)
{
    for (auto const& pad : mPads) {
        pad->SetEnabled(enabled);
    }
}

void CPadMatrix::SetAssigned(bool assigned)
{
    for (auto const& pad : mPads) {
        pad->SetAssigned(assigned);
    }
}

void CPadMatrix::SetPressed(bool pressed)
{
    for (auto const& pad : mPads) {
        pad->SetPressed(pressed);
    }
}

void CPadMatrix::SetFocused(std::int32_t row, std::int32_t column)
{
    // Example with 4 rows, 4 columns and a bottom origin: row 0, column 1 is index 1 + 3 x 4 = 13.
    // Row 0, column 4 gives 16, which no pad has, so every focus is cleared.
    std::int64_t const target =
        static_cast<std::int64_t>(column) + static_cast<std::int64_t>(MirrorRow(row)) * mColumnCount;
    for (std::size_t i = 0; i < mPads.size(); ++i) {
        // SetFocused stores the flag and redraws the pad, changed or not.
        mPads[i]->SetFocused(target == static_cast<std::int64_t>(i));
    }
}

void CPadMatrix::SetText(std::string const& text)
{
    // Every pad gets the same text, which the pads only store.
    for (auto const& pad : mPads) {
        pad->SetText(text);
    }
}

} // namespace QX
