/*
 * Implements the pad. A pad starts with do-nothing listeners and its setters refuse empty
 * pointers, so the event handlers can call a listener without checking it. Mouse events pass
 * through three filters (inside the rectangle, pad enabled, control key up) before reaching the
 * listeners, while key events go to the listeners directly. The bitmap is static and shared by
 * every pad: until SetupBitmap has loaded it, rectangles are empty and Draw paints nothing.
 * Setters that change the look redraw through the container view.
 */
#include "QX/Com/Pad.h"

#include <boost/make_shared.hpp>

namespace QX {

namespace {

// Keeps every listener pointer non-empty from construction on, so Handle can dereference it
// without a check.
class CNullSelectionEventListener : public APad::ISelectionEventListener {
public:
    void Handle(APad&) override {}
};

class CNullEditEventListener : public APad::IEditEventListener {
public:
    void Handle(APad&) override {}
};

class CNullFocusEventListener : public APad::IFocusEventListener {
public:
    void Handle(APad&, EDirection) override {}
};

class CNullExecuteEventListener : public APad::IExecuteEventListener {
public:
    void Handle(APad&) override {}
};

// A click made while control is held is ignored by every pad.
std::int32_t const kControlModifier = UL::CMouseInfo::ModifierControl;

} // namespace

boost::shared_ptr<UL::AStateBitmap> APad::sPadBitmap;
boost::shared_ptr<UL::AStateBitmap> APad::sFocusBitmap;

APad::APad(std::int32_t id)
    : mId(id),
      mContainerView(nullptr),
      mPosition(0, 0),
      mEnabled(false),
      mAssigned(false),
      mPressed(false),
      mFocused(false),
      mSelectionEventListener(boost::make_shared<CNullSelectionEventListener>()),
      mEditEventListener(boost::make_shared<CNullEditEventListener>()),
      mFocusEventListener(boost::make_shared<CNullFocusEventListener>()),
      mExecuteEventListener(boost::make_shared<CNullExecuteEventListener>())
{
}

APad::~APad() {}

void APad::SetupBitmap(UL::IStateBitmapFactory& factory)
{
    sPadBitmap = factory.Create("Pads64", StateCount, false, false);
    if (sPadBitmap) {
        // A picture that does not load leaves the pads invisible and
        // unclickable; the program runs on without it.
        sPadBitmap->Create(factory.GetDirectoryPathName());
    }
}

void APad::TeardownBitmap()
{
    if (sPadBitmap) {
        sPadBitmap->Destroy();
    }
}

GT::CRectT<std::int32_t> APad::GetRectangle() const
{
    // Without a bitmap the size keeps its default, so the rectangle shrinks to the pad's corner
    // and no point falls inside it.
    GT::CSizeT<std::int32_t> cell;
    if (sPadBitmap) {
        cell = sPadBitmap->GetStateSize();
    }
    return GT::CRectT<std::int32_t>(mPosition.x, mPosition.y, mPosition.x + cell.width, mPosition.y + cell.height);
}

std::int32_t APad::GetBitmapStateId() const
{
    if (!mEnabled) {
        return mId;
    }
    // Example: pad 5, enabled, focused, not assigned gives group 2 and cell 2 x 16 + 5 = 37. A
    // disabled pad 5 uses cell 5, the plain cell. mPressed never changes the cell.
    std::int32_t const group = 2 * (mFocused ? 1 : 0) + (mAssigned ? 1 : 0);
    return group * StateGroupSize + mId;
}

bool APad::Contains(GT::CPointT<std::int32_t> const& point) const
{
    GT::CRectT<std::int32_t> const rect = GetRectangle();
    // The rectangle is half-open. With a 64-wide cell at x 10, x 73 is inside and x 74 is not, so
    // pads placed edge to edge never both claim a point.
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

void APad::Handle(UL::CMouseEvent const& event)
{
    // The matrix hands every event to every pad, so this test is what limits a click to the pad
    // under it.
    if (!Contains(event.GetPoint())) {
        return;
    }
    if (!mEnabled || (event.GetModifiers() & kControlModifier) != 0) {
        return;
    }
    // Local copies keep each listener alive while it runs, even when it
    // replaces the pad's listeners.
    switch (event.GetKind()) {
    // Selection runs before focus, and the redraw runs last so it shows whatever flags the
    // listeners set.
    case UL::CMouseInfo::KindDown: {
        boost::shared_ptr<ISelectionEventListener> const selection = mSelectionEventListener;
        selection->Handle(*this);
        boost::shared_ptr<IFocusEventListener> const focus = mFocusEventListener;
        focus->Handle(*this, IFocusEventListener::DirectionNone);
        Invalidate();
        break;
    }
    // Execute comes after selection here. The pad-selection listener stops a running audition, so
    // calling it after execute would cut off the sample just started.
    case UL::CMouseInfo::KindDoubleClick: {
        boost::shared_ptr<ISelectionEventListener> const selection = mSelectionEventListener;
        selection->Handle(*this);
        boost::shared_ptr<IFocusEventListener> const focus = mFocusEventListener;
        focus->Handle(*this, IFocusEventListener::DirectionNone);
        boost::shared_ptr<IExecuteEventListener> const execute = mExecuteEventListener;
        execute->Handle(*this);
        Invalidate();
        break;
    }
    // A release changes no flag and only redraws.
    case UL::CMouseInfo::KindUp:
        Invalidate();
        break;
    default:
        break;
    }
}

void APad::Handle(UL::CKeyEvent const& event)
{
    boost::shared_ptr<IFocusEventListener> const focus = mFocusEventListener;
    switch (event.GetKeyCode()) {
    case KeySelect: {
        boost::shared_ptr<ISelectionEventListener> const selection = mSelectionEventListener;
        selection->Handle(*this);
        break;
    }
    case KeyFocusUp:
        focus->Handle(*this, IFocusEventListener::DirectionUp);
        break;
    case KeyFocusDown:
        focus->Handle(*this, IFocusEventListener::DirectionDown);
        break;
    case KeyFocusLeft:
        focus->Handle(*this, IFocusEventListener::DirectionLeft);
        break;
    case KeyFocusRight:
        focus->Handle(*this, IFocusEventListener::DirectionRight);
        break;
    case KeyEdit: {
        boost::shared_ptr<IEditEventListener> const edit = mEditEventListener;
        edit->Handle(*this);
        break;
    }
    default:
        break;
    }
}

// mContainerView is a bare pointer, so the view must outlive the pad or be replaced before it goes
// away.
void APad::Invalidate()
{
    if (mContainerView) {
        mContainerView->Invalidate(GetRectangle(), false);
    }
}

// Draws only the bitmap cell; the stored text is not painted here.
void APad::Draw(UL::ADrawInfo const& info)
{
    if (sPadBitmap) {
        sPadBitmap->DrawState(info, mPosition, GetBitmapStateId());
    }
}

void APad::SetEnabled(bool enabled) { mEnabled = enabled; }

void APad::SetAssigned(bool assigned)
{
    mAssigned = assigned;
    Invalidate();
}

// The pressed flag redraws the pad even though GetBitmapStateId ignores it.
void APad::SetPressed(bool pressed)
{
    mPressed = pressed;
    Invalidate();
}

void APad::SetFocused(bool focused)
{
    mFocused = focused;
    Invalidate();
}

void APad::SetText(std::string const& text) { mText = text; }

// Refusing an empty pointer keeps the rule that no listener pointer is ever empty.
void APad::SetSelectionEventListener(boost::shared_ptr<ISelectionEventListener> const& listener)
{
    if (listener) {
        mSelectionEventListener = listener;
    }
}

void APad::SetEditEventListener(boost::shared_ptr<IEditEventListener> const& listener)
{
    if (listener) {
        mEditEventListener = listener;
    }
}

void APad::SetFocusEventListener(boost::shared_ptr<IFocusEventListener> const& listener)
{
    if (listener) {
        mFocusEventListener = listener;
    }
}

void APad::SetExecuteEventListener(boost::shared_ptr<IExecuteEventListener> const& listener)
{
    if (listener) {
        mExecuteEventListener = listener;
    }
}

// CPadMatrix::Initialize calls this with each grid index as the id.
boost::shared_ptr<APad> CPadFactory::Create(std::int32_t id) { return boost::make_shared<CPad>(id); }

} // namespace QX
