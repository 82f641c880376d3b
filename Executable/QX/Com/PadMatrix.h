#pragma once

// The pads of one bank laid out as a grid over a background picture. The
// matrix draws the background and the pads, hands the window's mouse and key
// events to every pad (each pad decides whether an event concerns it), and
// offers the bulk operations with which the window shows the current bank.
//
// Rows are counted from the top of the screen in every operation that takes a
// row; the axis origin only decides which row holds pad 0.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "QX/Com/Pad.h"
#include "UL/Com/MouseEvent.h"
#include "UL/Com/StateBitmap.h"

namespace QX {

class CPadMatrix : public UL::IMouseEventListener, public UL::IKeyEventListener {
public:
    enum EPadAxisOrigin : std::int32_t {
        PadAxisOriginBottom = 0,  // pad 0 bottom left, numbered left to right, bottom to top
        PadAxisOriginTop = 1      // pad 0 top left, numbered left to right, top to bottom
    };

    CPadMatrix(EPadAxisOrigin origin, std::int32_t rows, std::int32_t columns,
               GT::CPointT<std::int32_t> const& margin, GT::CSizeT<std::int32_t> const& gap);
    ~CPadMatrix() override;

    // Loads the background ("Background", one cell) from the factory's
    // folder; a picture that fails to load draws nothing and gives the
    // matrix an empty rectangle.
    static void SetupBitmap(UL::IStateBitmapFactory& factory);
    static void TeardownBitmap();

    // Places the matrix's corner at the position and makes rows x columns
    // pads with the factory (pad id = index), each placed by its screen row
    // and column and the pad bitmap's cell size. A listener given as an empty
    // pointer leaves each pad's do-nothing listener. A second call replaces
    // the pads. Throws std::invalid_argument when there is no factory or it
    // makes no pad.
    void Initialize(IPadContainerView& view, GT::CPointT<std::int32_t> const& position,
                    boost::shared_ptr<IPadFactory> factory,
                    boost::shared_ptr<APad::ISelectionEventListener> selection,
                    boost::shared_ptr<APad::IEditEventListener> edit,
                    boost::shared_ptr<APad::IFocusEventListener> focus,
                    boost::shared_ptr<APad::IExecuteEventListener> execute);

    // {x, y, x + background width, y + background height}.
    GT::CRectT<std::int32_t> GetRectangle() const;
    // The background, then every pad in index order.
    void Draw(UL::ADrawInfo const& info);

    void Handle(UL::CMouseEvent const& event) override;
    void Handle(UL::CKeyEvent const& event) override;

    void Invalidate();
    void KillFocused();
    // Does not redraw.
    void SetEnabled(bool enabled);
    void SetAssigned(bool assigned);
    void SetPressed(bool pressed);
    // Focuses the pad at the screen row and column and clears the others,
    // redrawing every pad. The pad is the one of index column + row x columns
    // once the row is counted from pad 0's row, so a column past the last
    // reaches into the next row; when no pad has that index, every focus is
    // cleared.
    void SetFocused(std::int32_t row, std::int32_t column);
    void SetText(std::string const& text);

    EPadAxisOrigin GetAxisOrigin() const { return mAxisOrigin; }
    std::int32_t GetRowCount() const { return mRowCount; }
    std::int32_t GetColumnCount() const { return mColumnCount; }
    GT::CPointT<std::int32_t> const& GetPosition() const { return mPosition; }
    // The screen row and column of a pad id.
    void ToRowColumn(std::int32_t id, std::int32_t& row, std::int32_t& column) const;
    // The pad at a screen row and column; throws std::out_of_range when there
    // is none (before Initialize, or outside the grid).
    APad& GetPad(std::int32_t row, std::int32_t column);
    std::vector<boost::shared_ptr<APad>> const& GetPads() const { return mPads; }

    static boost::shared_ptr<UL::AStateBitmap> sBitmap;

private:
    CPadMatrix(CPadMatrix const&) = delete;
    CPadMatrix& operator=(CPadMatrix const&) = delete;

    // The row counted from pad 0's row for a screen row, and back (the same
    // mirror both ways).
    std::int32_t MirrorRow(std::int32_t row) const;

    EPadAxisOrigin mAxisOrigin;
    std::int32_t mRowCount;
    std::int32_t mColumnCount;
    GT::CPointT<std::int32_t> mPosition;
    GT::CPointT<std::int32_t> mMargin;
    GT::CSizeT<std::int32_t> mGap;
    boost::shared_ptr<IPadFactory> mPadFactory;
    std::vector<boost::shared_ptr<APad>> mPads;
};

} // namespace QX
