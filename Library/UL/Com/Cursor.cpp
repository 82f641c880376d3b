/*
 * Keeps the application's stack of cursor requests and turns its top entry into what the installed
 * ICursorEffect shows. A changer asks Cursor() for a type. ACursor pushes an entry with a fresh id
 * and calls Set, which CCursor maps either to the busy animation in UAnimateCursor or to a cursor
 * resource. Restoring an id drops that entry and shows the new top, or resets when no entry is
 * left. Update calls go to the animation while it runs, and to the top changer otherwise.
 */
#include "UL/Com/Cursor.h"

#include <chrono>
#include <limits>

namespace UL {

std::uint32_t TickCount()
{
    // steady_clock is used so the count never goes back when the wall clock is set.
    auto const elapsed = std::chrono::steady_clock::now().time_since_epoch();
    // Microseconds times 60, divided by a million, gives whole sixtieths: 2.5 s is 2,500,000 µs,
    // which is 150 ticks. The cast to 32 bits then wraps the count.
    auto const ticks = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 / 1000000;
    return static_cast<std::uint32_t>(ticks);
}

// ---- ACursor ---------------------------------------------------------------

ACursor::ACursor() : mNextRequestId(0)
{
    mRequests.reserve(32);
}

std::int32_t ACursor::Change(EType type, ICursorChanger& changer)
{
    std::int32_t const id = mNextRequestId;
    // Ids wrap from the int32 maximum back to 0, so they stay non-negative and -1 stays free to
    // mean no request.
    mNextRequestId = id == std::numeric_limits<std::int32_t>::max() ? 0 : id + 1;
    mRequests.push_back(CEntry{id, type, &changer});
    Set(type);
    return id;
}

void ACursor::Restore(std::int32_t requestId)
{
    // Searching from the top removes the latest entry with the id. An unknown id removes nothing,
    // but the top is still shown again below.
    for (auto it = mRequests.rbegin(); it != mRequests.rend(); ++it) {
        if (it->mRequestId == requestId) {
            // std::next(it).base() is the forward iterator to the same element that it points at.
            mRequests.erase(std::next(it).base());
            break;
        }
    }
    // An empty stack resets to the normal cursor instead of calling Set.
    if (mRequests.empty())
        Reset();
    else
        Set(mRequests.back().mType);
}

void ACursor::Update(GT::CPointT<std::int32_t> const& mouse)
{
    if (mRequests.empty())
        return;
    mRequests.back().mChanger->Update(mouse);
    // The changer may have withdrawn its request.
    if (!mRequests.empty())
        Set(mRequests.back().mType);
}

bool ACursor::IsChanging() const
{
    return !mRequests.empty();
}

std::int32_t ACursor::GetChangingId() const
{
    return mRequests.empty() ? -1 : mRequests.back().mRequestId;
}

// ---- CCursor ---------------------------------------------------------------

CCursor* CCursor::sInstance = nullptr;

CCursor::CCursor()
{
    // Every type from 0 to TypeLast starts with resource 10000 + type, so type 5 shows 10005. Add
    // can replace any of these.
    for (std::int32_t t = 0; t <= TypeLast; ++t)
        mResources[static_cast<EType>(t)] = 10000 + t;
}

void CCursor::Add(EType type, std::int32_t resourceId)
{
    mResources[type] = resourceId;
}

void CCursor::Set(EType type)
{
    // The busy type never reads mResources, and Start does nothing while an animation already
    // runs.
    if (type == TypeBusy) {
        UAnimateCursor::Start(0, false, 32, 16);
        return;
    }
    // Stopping first means that leaving the busy type shows the arrow before the new resource.
    UAnimateCursor::Stop();
    auto const found = mResources.find(type);
    // A type without a resource shows the arrow.
    GetCursorEffect().ShowResource(found == mResources.end() ? 10000 : found->second);
}

void CCursor::Reset()
{
    // Drops every request without telling their changers, which keep their ids.
    mRequests.clear();
    UAnimateCursor::Stop();
    GetCursorEffect().Normalize();
}

void CCursor::Update(GT::CPointT<std::int32_t> const& mouse)
{
    // While the busy cursor turns, the top changer's Update is not called.
    if (UAnimateCursor::IsRunning())
        UAnimateCursor::Update();
    else
        ACursor::Update(mouse);
}

CCursor* Cursor()
{
    // An instance set in sInstance wins; otherwise the function-local static is built on the first
    // call.
    if (CCursor::sInstance != nullptr)
        return CCursor::sInstance;
    static CCursor sCursor;
    return &sCursor;
}

// ---- Changers --------------------------------------------------------------

ACursorChanger::ACursorChanger() : mRequestId(-1), mType(-1) {}

ACursorChanger::~ACursorChanger()
{
    Restore();
}

void ACursorChanger::Change(ICursor::EType type)
{
    CCursor* const cursor = Cursor();
    if (mRequestId != -1) {
        // Only the same type already on top is kept as it is. The same type lower in the stack is
        // withdrawn and pushed again, so it ends on top.
        if (cursor->GetChangingId() == mRequestId && mType == type)
            return;
        cursor->Restore(mRequestId);
    }
    mRequestId = cursor->Change(type, *this);
    mType = type;
}

void ACursorChanger::Restore()
{
    if (mRequestId == -1)
        return;
    std::int32_t const id = mRequestId;
    // The fields are cleared before the stack is told, so this changer holds nothing by the time
    // the stack shows its new top.
    mRequestId = -1;
    mType = -1;
    Cursor()->Restore(id);
}

CWaitCursor::CWaitCursor()
{
    Change(ICursor::TypeBusy);
}

CWaitCursor::~CWaitCursor()
{
    // The base destructor calls Restore again, and that call returns at once because the id is
    // already -1.
    Restore();
}

CArrowCursor::CArrowCursor()
{
    Change(ICursor::TypeArrow);
}

CArrowCursor::~CArrowCursor()
{
    Restore();
}

// ---- Effect ----------------------------------------------------------------

namespace {

boost::shared_ptr<ICursorEffect>& InstalledEffect()
{
    // A function-local static is built on first use, so it exists even when the effect is
    // installed during static initialization.
    static boost::shared_ptr<ICursorEffect> sEffect;
    return sEffect;
}

} // namespace

void SetCursorEffect(boost::shared_ptr<ICursorEffect> effect)
{
    InstalledEffect() = effect;
}

ICursorEffect& GetCursorEffect()
{
    static ICursorEffect sNone;
    ICursorEffect* const installed = InstalledEffect().get();
    // With no effect installed, calls land on a default ICursorEffect whose operations do nothing.
    return installed != nullptr ? *installed : sNone;
}

// ---- Animation ---------------------------------------------------------------

CAnimateCursor::CAnimateCursor(std::int16_t unused, std::int16_t ticksPerStep)
    : mUnused(unused), mTicksPerStep(ticksPerStep), mNextStepTick(0), mStep(0)
{
}

void CAnimateCursor::Apply() const
{
    Animate(static_cast<std::uint32_t>(mStep));
}

void CAnimateCursor::Animate(std::uint32_t step) const
{
    GetCursorEffect().ShowBusy(static_cast<std::int32_t>(step));
}

void CAnimateCursor::Update()
{
    std::uint32_t const now = TickCount();
    // mNextStepTick starts at 0, so the first Update steps at once. Later steps come ticksPerStep
    // ticks apart, and 16 ticks is about 0.27 s.
    if (now < mNextStepTick) {
        Apply();
        return;
    }
    ++mStep;
    Animate(static_cast<std::uint32_t>(mStep));
    mNextStepTick = now + static_cast<std::uint32_t>(mTicksPerStep);
}

std::unique_ptr<CAnimateCursor> UAnimateCursor::sCursor;

void UAnimateCursor::Start(std::int16_t, bool, std::int16_t, std::int16_t)
{
    if (sCursor)
        return;
    // The arguments are ignored, so every animation steps every 16 ticks.
    sCursor.reset(new CAnimateCursor(32, 16));
    sCursor->Apply();
}

void UAnimateCursor::Stop()
{
    if (!sCursor)
        return;
    sCursor.reset();
    // The arrow is shown only when an animation was running.
    GetCursorEffect().ShowArrow();
}

void UAnimateCursor::Update()
{
    if (sCursor)
        sCursor->Update();
}

} // namespace UL
