#pragma once

// A pad is the on-screen image of one pad of the current bank: one cell of a
// shared state bitmap that shows whether the pad is enabled, holds a sample
// and has the focus. Pads turn the window's mouse and key events into four
// kinds of pad events (selection, edit, focus, execute), each handed to a
// listener; a new pad holds a do-nothing listener of each kind. A pad draws
// nothing but its cell and asks its container to redraw its rectangle when
// its look changes.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "UL/Com/MouseEvent.h"
#include "UL/Com/StateBitmap.h"

namespace QX {

// The window that hosts the pads.
class IPadContainerView {
public:
    virtual ~IPadContainerView() {}
    // Marks the rectangle, in the window's coordinates, for redrawing. Pads
    // always pass false for the flag.
    virtual void Invalidate(GT::CRectT<std::int32_t> const& rect, bool flag) = 0;
};

class APad : public UL::IMouseEventListener, public UL::IKeyEventListener {
public:
    class ISelectionEventListener {
    public:
        virtual ~ISelectionEventListener() {}
        virtual void Handle(APad& pad) = 0;
    };

    class IEditEventListener {
    public:
        virtual ~IEditEventListener() {}
        virtual void Handle(APad& pad) = 0;
    };

    class IFocusEventListener {
    public:
        // None for a click; the others for the four focus-moving keys.
        enum EDirection : std::int32_t {
            DirectionNone = 0,
            DirectionLeft = 1,
            DirectionRight = 2,
            DirectionUp = 3,
            DirectionDown = 4
        };
        virtual ~IFocusEventListener() {}
        virtual void Handle(APad& pad, EDirection direction) = 0;
    };

    class IExecuteEventListener {
    public:
        virtual ~IExecuteEventListener() {}
        virtual void Handle(APad& pad) = 0;
    };

    // Key codes a pad reacts to.
    enum EKeyCode : std::int32_t {
        KeySelect = 32,
        KeyFocusUp = 256,
        KeyFocusDown = 257,
        KeyFocusLeft = 258,
        KeyFocusRight = 259,
        KeyEdit = 264
    };

    // Pads per look in the shared bitmap: the bitmap holds four groups of
    // this many cells (plain, holding a sample, focused, focused holding a
    // sample), one cell per pad id in each group.
    enum { StateGroupSize = 16, StateCount = 64 };

    ~APad() override;

    // Loads the bitmap that every pad draws from ("Pads64", 64 cells stacked
    // top to bottom) from the factory's folder. A picture that fails to load
    // leaves the pads drawing nothing, with an empty rectangle.
    static void SetupBitmap(UL::IStateBitmapFactory& factory);
    // Unloads it; the bitmap object itself stays until the program ends.
    static void TeardownBitmap();

    // {x, y, x + cell width, y + cell height}; empty while no bitmap is set up
    // or its picture did not load.
    GT::CRectT<std::int32_t> GetRectangle() const;
    // The bitmap cell of the current look: the id itself when disabled, else
    // (2 x focused + assigned) x 16 + id.
    std::int32_t GetBitmapStateId() const;

    // A click, double click or release inside the pad's rectangle (right and
    // bottom edges outside) of an enabled pad, without the control key.
    void Handle(UL::CMouseEvent const& event) override;
    // Asks the container to redraw the pad's rectangle; nothing without one.
    virtual void Invalidate();
    virtual void Draw(UL::ADrawInfo const& info);
    // Acts on the key codes above whatever the pad's flags; redraws nothing.
    void Handle(UL::CKeyEvent const& event) override;

    // Stores the flag only; the caller redraws.
    void SetEnabled(bool enabled);
    // These store the flag and redraw the pad.
    void SetAssigned(bool assigned);
    void SetPressed(bool pressed);
    void SetFocused(bool focused);
    void SetText(std::string const& text);

    std::int32_t GetId() const { return mId; }
    bool IsEnabled() const { return mEnabled; }
    bool IsAssigned() const { return mAssigned; }
    bool IsPressed() const { return mPressed; }
    bool IsFocused() const { return mFocused; }
    std::string const& GetText() const { return mText; }
    GT::CPointT<std::int32_t> const& GetPosition() const { return mPosition; }
    void SetPosition(GT::CPointT<std::int32_t> const& position) { mPosition = position; }
    void SetContainerView(IPadContainerView& view) { mContainerView = &view; }

    // An empty pointer keeps the current listener.
    void SetSelectionEventListener(boost::shared_ptr<ISelectionEventListener> const& listener);
    void SetEditEventListener(boost::shared_ptr<IEditEventListener> const& listener);
    void SetFocusEventListener(boost::shared_ptr<IFocusEventListener> const& listener);
    void SetExecuteEventListener(boost::shared_ptr<IExecuteEventListener> const& listener);

    static boost::shared_ptr<UL::AStateBitmap> sPadBitmap;
    // Not used by the pads; kept for a focus frame of its own.
    static boost::shared_ptr<UL::AStateBitmap> sFocusBitmap;

protected:
    explicit APad(std::int32_t id);

private:
    APad(APad const&) = delete;
    APad& operator=(APad const&) = delete;

    bool Contains(GT::CPointT<std::int32_t> const& point) const;

    std::int32_t mId;
    IPadContainerView* mContainerView;
    GT::CPointT<std::int32_t> mPosition;
    bool mEnabled;
    bool mAssigned;
    bool mPressed;
    bool mFocused;
    std::string mText;
    boost::shared_ptr<ISelectionEventListener> mSelectionEventListener;
    boost::shared_ptr<IEditEventListener> mEditEventListener;
    boost::shared_ptr<IFocusEventListener> mFocusEventListener;
    boost::shared_ptr<IExecuteEventListener> mExecuteEventListener;
};

// The pad the matrix lays out.
class CPad : public APad {
public:
    explicit CPad(std::int32_t id) : APad(id) {}
};

class IPadFactory {
public:
    virtual ~IPadFactory() {}
    virtual boost::shared_ptr<APad> Create(std::int32_t id) = 0;
};

class CPadFactory : public IPadFactory {
public:
    boost::shared_ptr<APad> Create(std::int32_t id) override;
};

} // namespace QX
