/*
 * Implements the loop model. ILoop holds the shared logic: integer views, rounding, attribute
 * text, copying, and re-arranging the frames around one frame. ALoop is the plain value block:
 * copy, swap, compare, normalize and access frames by id. CLoop owns one AEntity and one ALoop
 * through shared pointers and forwards every accessor to them. Setters store values as given. Only
 * Normalize, NormalizeFrame and RoundFrame restore the order start <= jump <= loop <= end and fit
 * the cross-fades into the loop.
 */
#include "SL/Com/Model/Loop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SL {

namespace {

// When either argument is NaN the comparison fails and a is returned, so argument order decides
// whether a NaN survives.
double Smaller(double a, double b) { return b < a ? b : a; }
double Larger(double a, double b) { return a < b ? b : a; }

} // namespace

// ---------------------------------------------------------------------------
// ILoop

std::int32_t ILoop::ToInteger(double frame)
{
    // The lower limit is -INT32_MAX, one above the type's minimum, so any result can be negated
    // without overflow.
    return GT::RoundClip<std::int32_t>(frame, -std::numeric_limits<std::int32_t>::max(),
        std::numeric_limits<std::int32_t>::max());
}

std::int32_t ILoop::Difference(std::int32_t a, std::int32_t b)
{
    // Two saturated frames can lie further apart than 32 bits reach.
    std::int64_t const difference = static_cast<std::int64_t>(a) - b;
    // Example: a = 2147483647, b = -2147483647 gives 4294967294 in 64 bits, clamped to 2147483647.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::numeric_limits<std::int32_t>::min(),
        std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), difference)));
}

void ILoop::RoundFrame()
{
    SetStartFrame(GetStartFrameInteger());
    SetJumpFrame(GetJumpFrameInteger());
    SetLoopFrame(GetLoopFrameInteger());
    SetEndFrame(GetEndFrameInteger());
    SetCurrentFrame(GetCurrentFrameInteger());
    // Rounding can shrink the loop below its cross-fades: loop 10.5 and end 11.4 both become 11,
    // so the loop length drops from 0.9 to 0 and Normalize clips both depths to 0.
    Normalize();
}

std::string ILoop::ToString(int attributes)
{
    std::string text = IEntity::ToString(attributes);
    if ((attributes & eLoopFrameAttribute) != 0) {
        text += "(LoopFrame)";
    }
    if ((attributes & eJumpFrameAttribute) != 0) {
        text += "(JumpFrame)";
    }
    if ((attributes & eCurrentFrameAttribute) != 0) {
        text += "(CurrentFrame)";
    }
    return text;
}

void ILoop::CopyAttribute(ILoop const& source, CEntityId const& id)
{
    CEntityId loop0;
    loop0.Set<3>(0);
    // The copy-all id is turned into loop 0; any other id keeps only its part that concerns loop
    // 0.
    CEntityId const selection = id == IEntity::sCopyAll ? loop0 : id.Extract(loop0);
    if (selection.IsEmpty()) {
        return;
    }
    CEntityId everything;
    everything.Set<3>(0).Attribute(-1);
    // Nothing is copied unless the selection touches loop 0 with at least one attribute bit.
    if (!selection.Intersects(everything, false)) {
        return;
    }
    // No normalization follows, so the target takes the source's values as they stand, current
    // frame included.
    IEntity::CopyAttribute(source);
    SetStartFrame(source.GetStartFrame());
    SetJumpFrame(source.GetJumpFrame());
    SetLoopFrame(source.GetLoopFrame());
    SetEndFrame(source.GetEndFrame());
    SetCurrentFrame(source.GetCurrentFrame());
    SetXfDepthLoop(source.GetXfDepthLoop());
    SetXfDepthEnd(source.GetXfDepthEnd());
    SetXfRateLoop(source.GetXfRateLoop());
    SetXfRateEnd(source.GetXfRateEnd());
    SetLoopMode(source.GetLoopMode());
    SetLoopTune(source.GetLoopTune());
}

void ILoop::NormalizeFrame(EAttributes which)
{
    double start = GetStartFrame();
    double jump = GetJumpFrame();
    double loop = GetLoopFrame();
    double end = GetEndFrame();
    // Each case moves the other frames to fit around the named one. Example for the start: start
    // 100, jump 50, loop 80, end 90 gives end 100, loop 100, jump 100. For the end, the end itself
    // is never moved.
    switch (which) {
    case eStartFrameAttribute:
        end = Larger(end, start);
        loop = GT::Clip(loop, start, end);
        jump = GT::Clip(jump, start, loop);
        break;
    case eJumpFrameAttribute:
        start = Smaller(start, jump);
        end = Larger(end, jump);
        loop = GT::Clip(loop, jump, end);
        break;
    case eLoopFrameAttribute:
        start = Smaller(start, loop);
        end = Larger(end, loop);
        jump = GT::Clip(jump, start, loop);
        break;
    case eEndFrameAttribute:
        loop = Smaller(loop, end);
        start = Smaller(start, loop);
        jump = GT::Clip(jump, start, loop);
        break;
    default:
        return;
    }
    SetStartFrame(start);
    SetJumpFrame(jump);
    SetLoopFrame(loop);
    SetEndFrame(end);
    // The end cross-fade is fitted first and the loop cross-fade gets what remains. Example: loop
    // length 100, depth end 70, depth loop 50 gives depth loop 30. The current frame is not
    // touched here.
    double const depthEnd = GT::Clip(GetXfDepthEnd(), 0.0, end - loop);
    SetXfDepthEnd(depthEnd);
    SetXfDepthLoop(GT::Clip(GetXfDepthLoop(), 0.0, end - loop - depthEnd));
    if (GetXfRateLoop() < 0.0) {
        SetXfRateLoop(0.0);
    }
    if (GetXfRateEnd() < 0.0) {
        SetXfRateEnd(0.0);
    }
}

// ---------------------------------------------------------------------------
// ALoop

ALoop::ALoop()
    : mStartFrame(0.0), mJumpFrame(0.0), mLoopFrame(0.0), mEndFrame(0.0), mCurrentFrame(0.0), mXfDepthLoop(0.0),
      mXfRateLoop(0.5), mXfDepthEnd(0.0), mXfRateEnd(0.5), mLoopMode(CLoopMode::eOneShot), mLoopTune(0.0)
{
}

ALoop::ALoop(ALoop const& other)
    : mStartFrame(other.mStartFrame), mJumpFrame(other.mJumpFrame), mLoopFrame(other.mLoopFrame),
      mEndFrame(other.mEndFrame), mCurrentFrame(other.mCurrentFrame), mXfDepthLoop(other.mXfDepthLoop),
      mXfRateLoop(other.mXfRateLoop), mXfDepthEnd(other.mXfDepthEnd), mXfRateEnd(other.mXfRateEnd),
      mLoopMode(other.mLoopMode), mLoopTune(other.mLoopTune)
{
}

ALoop& ALoop::operator=(ALoop const& other)
{
    // Copy-and-swap: if the copy throws, this block is unchanged.
    ALoop copy(other);
    Swap(copy);
    return *this;
}

void ALoop::Swap(ALoop& other)
{
    std::swap(mStartFrame, other.mStartFrame);
    std::swap(mJumpFrame, other.mJumpFrame);
    std::swap(mLoopFrame, other.mLoopFrame);
    std::swap(mEndFrame, other.mEndFrame);
    std::swap(mCurrentFrame, other.mCurrentFrame);
    std::swap(mXfDepthLoop, other.mXfDepthLoop);
    std::swap(mXfRateLoop, other.mXfRateLoop);
    std::swap(mXfDepthEnd, other.mXfDepthEnd);
    std::swap(mXfRateEnd, other.mXfRateEnd);
    // The mode is exchanged through a copy and two assignments, not std::swap.
    CLoopMode const mode(mLoopMode);
    mLoopMode = other.mLoopMode;
    other.mLoopMode = mode;
    std::swap(mLoopTune, other.mLoopTune);
}

bool ALoop::operator==(ALoop const& other) const
{
    return mStartFrame == other.mStartFrame && mJumpFrame == other.mJumpFrame && mLoopFrame == other.mLoopFrame
        && mEndFrame == other.mEndFrame && mCurrentFrame == other.mCurrentFrame && mXfDepthLoop == other.mXfDepthLoop
        && mXfRateLoop == other.mXfRateLoop && mXfDepthEnd == other.mXfDepthEnd && mXfRateEnd == other.mXfRateEnd
        && mLoopMode.GetValue() == other.mLoopMode.GetValue() && mLoopTune == other.mLoopTune;
}

void ALoop::Normalize()
{
    // Unlike NormalizeFrame, loop and end are exchanged when reversed. Example: start 150, jump
    // 300, loop 200, end 100 gives loop 100, end 200, start 100, jump 100.
    double const loop = Smaller(mLoopFrame, mEndFrame);
    double const end = Larger(mLoopFrame, mEndFrame);
    double const start = Smaller(mStartFrame, loop);
    double const jump = GT::Clip(mJumpFrame, start, loop);
    mLoopFrame = loop;
    mEndFrame = end;
    mStartFrame = start;
    mJumpFrame = jump;
    mXfDepthEnd = GT::Clip(mXfDepthEnd, 0.0, end - loop);
    mXfDepthLoop = GT::Clip(mXfDepthLoop, 0.0, end - loop - mXfDepthEnd);
    if (mXfRateLoop < 0.0) {
        mXfRateLoop = 0.0;
    }
    if (mXfRateEnd < 0.0) {
        mXfRateEnd = 0.0;
    }
}

bool ALoop::HasNormalized() const
{
    // Checks the same conditions Normalize sets up. Any NaN field fails its comparison and gives
    // false.
    return mStartFrame <= mJumpFrame && mJumpFrame <= mLoopFrame && mLoopFrame <= mEndFrame && mXfDepthEnd >= 0.0
        && mXfDepthLoop >= 0.0 && mEndFrame - mLoopFrame >= mXfDepthEnd + mXfDepthLoop && mXfRateEnd >= 0.0
        && mXfRateLoop >= 0.0;
}

void ALoop::SetFrame(ILoop::EFrameId id, double frame)
{
    // Out-of-range ids are ignored so that a bad id cannot write to an arbitrary field.
    switch (id) {
    case ILoop::eStartFrame:
        mStartFrame = frame;
        break;
    case ILoop::eJumpFrame:
        mJumpFrame = frame;
        break;
    case ILoop::eLoopFrame:
        mLoopFrame = frame;
        break;
    case ILoop::eEndFrame:
        mEndFrame = frame;
        break;
    case ILoop::eCurrentFrame:
        mCurrentFrame = frame;
        break;
    default:
        break;
    }
}

double ALoop::GetFrame(ILoop::EFrameId id) const
{
    switch (id) {
    case ILoop::eStartFrame:
        return mStartFrame;
    case ILoop::eJumpFrame:
        return mJumpFrame;
    case ILoop::eLoopFrame:
        return mLoopFrame;
    case ILoop::eEndFrame:
        return mEndFrame;
    case ILoop::eCurrentFrame:
        return mCurrentFrame;
    default:
        return 0.0;
    }
}

// ---------------------------------------------------------------------------
// CLoop

CLoop::CLoop() : mEntity(new AEntity()), mLoop(new ALoop())
{
    // Runs CLoop::Normalize, so the domain's loop description also acts on the new loop.
    Normalize();
}

// New blocks are allocated, so the copy never shares state with other through the shared pointers.
CLoop::CLoop(CLoop const& other)
    : ILoop(), mEntity(new AEntity(*other.mEntity)), mLoop(new ALoop(*other.mLoop))
{
}

CLoop& CLoop::operator=(CLoop const& other)
{
    CLoop copy(other);
    Swap(copy);
    return *this;
}

// Only the pointers are exchanged, so this cannot throw after the copy in operator= has succeeded.
void CLoop::Swap(CLoop& other)
{
    mEntity.swap(other.mEntity);
    mLoop.swap(other.mLoop);
}

// Goes through the copy constructor, so the clone is not normalized again.
CLoop* CLoop::Clone() const { return new CLoop(*this); }

bool CLoop::Equals(CObject const& other) const
{
    // An object of another type gives false. A class derived from CLoop compares by its CLoop
    // blocks only.
    CLoop const* const loop = dynamic_cast<CLoop const*>(&other);
    return loop != nullptr && *this == *loop;
}

bool CLoop::operator==(CLoop const& other) const { return *mEntity == *other.mEntity && *mLoop == *other.mLoop; }

void CLoop::SetCaption(std::string const& caption) { mEntity->mCaption = caption; }
std::string const& CLoop::GetCaption() const { return mEntity->mCaption; }
void CLoop::SetText(std::string const& text) { mEntity->mText = text; }
std::string const& CLoop::GetText() const { return mEntity->mText; }

void CLoop::Normalize()
{
    // The block's own rules run first; the domain's loop description then works on the result.
    mLoop->Normalize();
    Domain()->LoopDescription().Normalize(*this);
}

bool CLoop::HasNormalized() const
{
    // Both the block's rules and the domain's rules must hold.
    return mLoop->HasNormalized() && Domain()->LoopDescription().HasNormalized(*this);
}

// Raw stores without normalization; a caller that needs the frame order must call Normalize or
// NormalizeFrame afterwards.
void CLoop::SetStartFrame(double frame) { mLoop->mStartFrame = frame; }
void CLoop::SetJumpFrame(double frame) { mLoop->mJumpFrame = frame; }
void CLoop::SetLoopFrame(double frame) { mLoop->mLoopFrame = frame; }
void CLoop::SetEndFrame(double frame) { mLoop->mEndFrame = frame; }
void CLoop::SetCurrentFrame(double frame) { mLoop->mCurrentFrame = frame; }
void CLoop::SetFrame(EFrameId id, double frame) { mLoop->SetFrame(id, frame); }

double CLoop::GetStartFrame() const { return mLoop->mStartFrame; }
double CLoop::GetJumpFrame() const { return mLoop->mJumpFrame; }
double CLoop::GetLoopFrame() const { return mLoop->mLoopFrame; }
double CLoop::GetEndFrame() const { return mLoop->mEndFrame; }
double CLoop::GetCurrentFrame() const { return mLoop->mCurrentFrame; }
double CLoop::GetFrame(EFrameId id) const { return mLoop->GetFrame(id); }

// Depths and rates are stored unchecked, even when they are negative or larger than the loop.
void CLoop::SetXfDepthLoop(double depth) { mLoop->mXfDepthLoop = depth; }
void CLoop::SetXfDepthEnd(double depth) { mLoop->mXfDepthEnd = depth; }
void CLoop::SetXfRateLoop(double rate) { mLoop->mXfRateLoop = rate; }
void CLoop::SetXfRateEnd(double rate) { mLoop->mXfRateEnd = rate; }
double CLoop::GetXfDepthLoop() const { return mLoop->mXfDepthLoop; }
double CLoop::GetXfDepthEnd() const { return mLoop->mXfDepthEnd; }
double CLoop::GetXfRateLoop() const { return mLoop->mXfRateLoop; }
double CLoop::GetXfRateEnd() const { return mLoop->mXfRateEnd; }

void CLoop::SetLoopMode(CLoopMode mode) { mLoop->mLoopMode = mode; }
CLoopMode CLoop::GetLoopMode() const { return mLoop->mLoopMode; }
void CLoop::SetLoopTune(double tune) { mLoop->mLoopTune = tune; }
double CLoop::GetLoopTune() const { return mLoop->mLoopTune; }

void CLoop::SetActive(bool active) { mEntity->mActive = active; }
bool CLoop::IsActive() const { return mEntity->mActive; }
void CLoop::SetName(std::string const& name) { mEntity->mName = name; }
std::string const& CLoop::GetName() const { return mEntity->mName; }

} // namespace SL
