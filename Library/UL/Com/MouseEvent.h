#pragma once

// The system's own mouse and key events, built by the window from the
// platform's events and handed to the pad matrix and the pads.

#include <cstdint>

#include <boost/any.hpp>

#include "GT/Com/Event.h"
#include "GT/Com/Numeric.h"

namespace UL {

class CMouseInfo {
public:
    enum EKind : std::int32_t {
        KindDown = 0,         // a single click
        KindUp = 1,           // the button released
        KindDoubleClick = 2,  // the second click of a pair
        KindMove = 3          // moving over the window, or dragging
    };
    // Modifier bits.
    enum : std::int32_t {
        ModifierShift = 1 << 0,
        ModifierCommand = 1 << 1,  // the Ctrl key here
        ModifierControl = 1 << 2   // the Meta key or a right-button click here
    };

    CMouseInfo() : mKind(KindDown), mPoint(), mModifiers(0) {}
    CMouseInfo(std::int32_t kind, GT::CPointT<std::int32_t> const& point, std::int32_t modifiers)
        : mKind(kind), mPoint(point), mModifiers(modifiers)
    {
    }

    // The point in the window's coordinates (those the pads are laid out in).
    void SetPoint(GT::CPointT<std::int32_t> const& point) { mPoint = point; }
    GT::CPointT<std::int32_t> GetPoint() const { return mPoint; }
    void SetKind(std::int32_t kind) { mKind = kind; }
    std::int32_t GetKind() const { return mKind; }
    void SetModifiers(std::int32_t modifiers) { mModifiers = modifiers; }
    std::int32_t GetModifiers() const { return mModifiers; }

private:
    std::int32_t mKind;
    GT::CPointT<std::int32_t> mPoint;
    std::int32_t mModifiers;
};

// A mouse event; its source is the window that saw the mouse.
class CMouseEvent : public GT::CEvent {
public:
    CMouseEvent(boost::any const& source, CMouseInfo const& info) : GT::CEvent(source), mInfo(info) {}
    ~CMouseEvent() override {}

    CMouseInfo const& GetInfo() const { return mInfo; }
    CMouseInfo& GetInfo() { return mInfo; }
    std::int32_t GetKind() const { return mInfo.GetKind(); }
    GT::CPointT<std::int32_t> GetPoint() const { return mInfo.GetPoint(); }
    std::int32_t GetModifiers() const { return mInfo.GetModifiers(); }

private:
    CMouseInfo mInfo;
};

// A key event carrying a key code; the pads give 32 and 256 to 259 and 264
// their meaning.
class CKeyEvent : public GT::CEvent {
public:
    CKeyEvent(boost::any const& source, std::int32_t keyCode) : GT::CEvent(source), mKeyCode(keyCode) {}
    explicit CKeyEvent(std::int32_t keyCode) : GT::CEvent(boost::any()), mKeyCode(keyCode) {}

    std::int32_t GetKeyCode() const { return mKeyCode; }

private:
    std::int32_t mKeyCode;
};

class IMouseEventListener : public GT::IEventListener {
public:
    virtual void Handle(CMouseEvent const& event) = 0;
};

class IKeyEventListener : public GT::IEventListener {
public:
    virtual void Handle(CKeyEvent const& event) = 0;
};

} // namespace UL
