#pragma once

// The application-wide cursor stack. Requesters (cursor changers) push a
// cursor type and withdraw it later, in any order; the top request is the one
// shown, and an empty stack shows the normal arrow. Type 1 is the animated
// busy cursor, which turns one step whenever Update is called after enough
// ticks have passed. What a cursor looks like on screen is the business of
// the installed ICursorEffect; with none installed nothing changes on screen.
//
// Main thread only: the stack is not locked.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"

namespace UL {

class ICursorChanger;

// Sixtieths of a second since an arbitrary start, wrapping at 2^32.
std::uint32_t TickCount();

class ICursor {
public:
    // 0 to 18; 1 is the busy cursor, every other type shows the cursor
    // resource 10000 + type (0 is the arrow).
    enum EType : std::int32_t {
        TypeArrow = 0,
        TypeBusy = 1,
        TypeLast = 18
    };

    virtual ~ICursor() {}
    virtual void Add(EType /*type*/, std::int32_t /*resourceId*/) {}
    virtual std::int32_t Change(EType /*type*/, ICursorChanger& /*changer*/) { return 0; }
    virtual void Restore(std::int32_t /*requestId*/) {}
    virtual void Reset() {}
    virtual void Update(GT::CPointT<std::int32_t> const& /*mouse*/) {}
    virtual bool IsChanging() const { return false; }
    virtual std::int32_t GetChangingId() const { return -1; }
};

// A requester; may adjust its request to the mouse position.
class ICursorChanger {
public:
    virtual ~ICursorChanger() {}
    virtual void Update(GT::CPointT<std::int32_t> const& /*mouse*/) {}
};

// The stack of requests.
class ACursor : public ICursor {
public:
    struct CEntry {
        std::int32_t mRequestId;
        EType mType;
        ICursorChanger* mChanger;  // not owned
    };

    ACursor();

    std::int32_t Change(EType type, ICursorChanger& changer) override;
    void Restore(std::int32_t requestId) override;
    void Update(GT::CPointT<std::int32_t> const& mouse) override;
    bool IsChanging() const override;
    std::int32_t GetChangingId() const override;

    // Shows a cursor of that type.
    virtual void Set(EType /*type*/) {}

    // The requests, bottom first (for tests and diagnostics).
    std::vector<CEntry> const& GetRequests() const { return mRequests; }

protected:
    std::int32_t mNextRequestId;
    std::vector<CEntry> mRequests;
};

// The application cursor: types map to cursor resources 10000 + type.
class CCursor : public ACursor {
public:
    CCursor();

    void Add(EType type, std::int32_t resourceId) override;
    void Set(EType type) override;
    void Reset() override;
    void Update(GT::CPointT<std::int32_t> const& mouse) override;

    // When set, UL::Cursor() answers it instead of its own instance.
    static CCursor* sInstance;

private:
    std::map<EType, std::int32_t> mResources;
};

// The application's cursor stack.
CCursor* Cursor();

// A requester that holds at most one request.
class ACursorChanger : public ICursorChanger {
public:
    ACursorChanger();
    // Withdraws a request still held, so that the stack never keeps a
    // reference to a changer that no longer exists.
    ~ACursorChanger() override;

    ACursorChanger(ACursorChanger const&) = delete;
    ACursorChanger& operator=(ACursorChanger const&) = delete;

    // Asks for the type; asking again for the type already shown on top
    // changes nothing, otherwise the old request is replaced on top.
    void Change(ICursor::EType type);
    // Withdraws the request, if any.
    void Restore();

    std::int32_t GetRequestId() const { return mRequestId; }

private:
    std::int32_t mRequestId;
    std::int32_t mType;
};

// Shows the busy cursor for its lifetime.
class CWaitCursor : public ACursorChanger {
public:
    CWaitCursor();
    ~CWaitCursor() override;
};

// Shows the arrow above any other request for its lifetime (a message box).
class CArrowCursor : public ACursorChanger {
public:
    CArrowCursor();
    ~CArrowCursor() override;
};

// The screen side of the cursors, installed by the application. Every
// operation does nothing here.
class ICursorEffect {
public:
    virtual ~ICursorEffect() {}
    // Shows the busy cursor at the given animation step.
    virtual void ShowBusy(std::int32_t /*step*/) {}
    // Shows the arrow (the busy cursor has stopped).
    virtual void ShowArrow() {}
    // Shows the cursor resource of that id (10000 + type).
    virtual void ShowResource(std::int32_t /*resourceId*/) {}
    // Back to the platform's normal cursor, nothing of ours left on screen.
    virtual void Normalize() {}
    // The mouse position in global coordinates.
    virtual GT::CPointT<std::int32_t> GetGlobalMouse() const { return GT::CPointT<std::int32_t>(); }
};

// Installs the effect (a null pointer goes back to the one that does nothing).
void SetCursorEffect(boost::shared_ptr<ICursorEffect> effect);
ICursorEffect& GetCursorEffect();

// The turning busy cursor.
class CAnimateCursor {
public:
    CAnimateCursor(std::int16_t unused, std::int16_t ticksPerStep);
    virtual ~CAnimateCursor() {}
    virtual void Apply() const;
    virtual void Animate(std::uint32_t step) const;
    // Steps when the ticks per step have passed since the last step,
    // otherwise shows the current step again.
    void Update();

    std::int32_t GetStep() const { return mStep; }
    // Kept as given; nothing reads it.
    std::int16_t GetUnused() const { return mUnused; }

private:
    std::int16_t mUnused;
    std::int32_t mTicksPerStep;
    std::uint32_t mNextStepTick;
    std::int32_t mStep;
};

class UAnimateCursor {
public:
    // Starts the busy cursor when none runs; the arguments are not used.
    static void Start(std::int16_t, bool, std::int16_t, std::int16_t);
    // Stops it and shows the arrow.
    static void Stop();
    static void Update();
    static bool IsRunning() { return sCursor != nullptr; }

    static std::unique_ptr<CAnimateCursor> sCursor;
};

} // namespace UL
