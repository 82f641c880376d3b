#pragma once

// The loop of a wave: where playback starts, where it jumps to after the
// attack, where the loop begins and ends, a current position, two
// cross-fades, a loop mode and a tuning value. Frame positions are doubles so
// that fractional positions survive conversions; integer views are derived.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class ILoop : public IEntity {
public:
    enum EFrameId { eStartFrame = 0, eJumpFrame = 1, eLoopFrame = 2, eEndFrame = 3, eCurrentFrame = 4 };

    // Attribute bits of a loop, above the entity bits.
    enum EAttributes {
        eStartFrameAttribute = 0x10,
        eJumpFrameAttribute = 0x20,
        eLoopFrameAttribute = 0x40,
        eEndFrameAttribute = 0x80,
        eCurrentFrameAttribute = 0x100,
    };

    virtual ~ILoop() {}
    virtual ILoop* Clone() const = 0;

    virtual void SetStartFrame(double frame) = 0;
    virtual void SetJumpFrame(double frame) = 0;
    virtual void SetLoopFrame(double frame) = 0;
    virtual void SetEndFrame(double frame) = 0;
    virtual void SetCurrentFrame(double frame) = 0;
    virtual void SetFrame(EFrameId id, double frame) = 0;

    virtual double GetStartFrame() const = 0;
    virtual double GetJumpFrame() const = 0;
    virtual double GetLoopFrame() const = 0;
    virtual double GetEndFrame() const = 0;
    virtual double GetCurrentFrame() const = 0;
    virtual double GetFrame(EFrameId id) const = 0;

    // end - start, end - loop, jump - start, end - jump.
    virtual double GetPlayLength() const { return GetEndFrame() - GetStartFrame(); }
    virtual double GetLoopLength() const { return GetEndFrame() - GetLoopFrame(); }
    virtual double GetAttackLength() const { return GetJumpFrame() - GetStartFrame(); }
    virtual double GetDecayLength() const { return GetEndFrame() - GetJumpFrame(); }

    virtual GT::CRange<double> GetPlayRange() const { return GT::CRange<double>(GetStartFrame(), GetEndFrame()); }
    virtual GT::CRange<double> GetLoopRange() const { return GT::CRange<double>(GetLoopFrame(), GetEndFrame()); }
    virtual GT::CRange<double> GetAttackRange() const { return GT::CRange<double>(GetStartFrame(), GetJumpFrame()); }
    virtual GT::CRange<double> GetDecayRange() const { return GT::CRange<double>(GetJumpFrame(), GetEndFrame()); }

    // The frame rounded half away from zero and saturated to
    // [-2147483647, 2147483647]; a NaN gives 2147483647.
    virtual std::int32_t GetStartFrameInteger() const { return ToInteger(GetStartFrame()); }
    virtual std::int32_t GetJumpFrameInteger() const { return ToInteger(GetJumpFrame()); }
    virtual std::int32_t GetLoopFrameInteger() const { return ToInteger(GetLoopFrame()); }
    virtual std::int32_t GetEndFrameInteger() const { return ToInteger(GetEndFrame()); }
    virtual std::int32_t GetCurrentFrameInteger() const { return ToInteger(GetCurrentFrame()); }

    // Differences of the integer frames, saturated to the 32-bit range.
    virtual std::int32_t GetPlayLengthInteger() const { return Difference(GetEndFrameInteger(), GetStartFrameInteger()); }
    virtual std::int32_t GetLoopLengthInteger() const { return Difference(GetEndFrameInteger(), GetLoopFrameInteger()); }
    virtual std::int32_t GetAttackLengthInteger() const { return Difference(GetJumpFrameInteger(), GetStartFrameInteger()); }
    virtual std::int32_t GetDecayLengthInteger() const { return Difference(GetEndFrameInteger(), GetJumpFrameInteger()); }

    virtual GT::CRange<std::int32_t> GetPlayRangeInteger() const
    {
        return GT::CRange<std::int32_t>(GetStartFrameInteger(), GetEndFrameInteger());
    }
    virtual GT::CRange<std::int32_t> GetLoopRangeInteger() const
    {
        return GT::CRange<std::int32_t>(GetLoopFrameInteger(), GetEndFrameInteger());
    }
    virtual GT::CRange<std::int32_t> GetAttackLRangeInteger() const
    {
        return GT::CRange<std::int32_t>(GetStartFrameInteger(), GetJumpFrameInteger());
    }
    virtual GT::CRange<std::int32_t> GetDecayRangeInteger() const
    {
        return GT::CRange<std::int32_t>(GetJumpFrameInteger(), GetEndFrameInteger());
    }

    // Replaces every frame by its integer frame, then Normalize().
    virtual void RoundFrame();

    virtual void SetXfDepthLoop(double depth) = 0;
    virtual void SetXfDepthEnd(double depth) = 0;
    virtual void SetXfRateLoop(double rate) = 0;
    virtual void SetXfRateEnd(double rate) = 0;
    virtual double GetXfDepthLoop() const = 0;
    virtual double GetXfDepthEnd() const = 0;
    virtual double GetXfRateLoop() const = 0;
    virtual double GetXfRateEnd() const = 0;

    virtual void SetLoopMode(CLoopMode mode) = 0;
    virtual CLoopMode GetLoopMode() const = 0;
    virtual void SetLoopTune(double tune) = 0;
    virtual double GetLoopTune() const = 0;

    // Copies the whole loop (entity fields, frames, cross-fades, mode, tune)
    // when id names loop 0 or every loop, or is IEntity::sCopyAll.
    void CopyAttribute(ILoop const& source, CEntityId const& id);
    using IEntity::CopyAttribute;

    // Rearranges the frames around the one named (which keeps its value),
    // then fixes the cross-fades; other values change nothing.
    void NormalizeFrame(EAttributes which);

    // The entity texts, then "(LoopFrame)", "(JumpFrame)", "(CurrentFrame)".
    static std::string ToString(int attributes);

private:
    static std::int32_t ToInteger(double frame);
    static std::int32_t Difference(std::int32_t a, std::int32_t b);
};

// The attribute block of a loop.
class ALoop {
public:
    ALoop();
    ALoop(ALoop const& other);
    ALoop& operator=(ALoop const& other);
    void Swap(ALoop& other);

    // Every field equal (doubles with ==, the modes by code).
    bool operator==(ALoop const& other) const;
    bool operator!=(ALoop const& other) const { return !(*this == other); }

    // Orders loop and end, keeps start at or before the loop, clips the jump
    // between them, fits the cross-fades into the loop and makes negative
    // rates 0. The current frame is not touched.
    void Normalize();
    bool HasNormalized() const;

    // An identifier outside 0-4 stores nothing and reads 0.0.
    void SetFrame(ILoop::EFrameId id, double frame);
    double GetFrame(ILoop::EFrameId id) const;

    double mStartFrame;
    double mJumpFrame;
    double mLoopFrame;
    double mEndFrame;
    double mCurrentFrame;
    double mXfDepthLoop;
    double mXfRateLoop;
    double mXfDepthEnd;
    double mXfRateEnd;
    CLoopMode mLoopMode;
    double mLoopTune;
};

class CLoop : public ILoop {
public:
    // Default blocks, then Normalize().
    CLoop();
    // Deep copies of both blocks, without normalising.
    CLoop(CLoop const& other);
    CLoop& operator=(CLoop const& other);
    virtual ~CLoop() {}
    void Swap(CLoop& other);

    virtual CLoop* Clone() const;
    virtual bool Equals(CObject const& other) const;
    bool operator==(CLoop const& other) const;
    bool operator!=(CLoop const& other) const { return !(*this == other); }

    virtual void SetCaption(std::string const& caption);
    virtual std::string const& GetCaption() const;
    virtual void SetText(std::string const& text);
    virtual std::string const& GetText() const;
    virtual void Normalize();
    virtual bool HasNormalized() const;

    virtual void SetStartFrame(double frame);
    virtual void SetJumpFrame(double frame);
    virtual void SetLoopFrame(double frame);
    virtual void SetEndFrame(double frame);
    virtual void SetCurrentFrame(double frame);
    virtual void SetFrame(EFrameId id, double frame);

    virtual double GetStartFrame() const;
    virtual double GetJumpFrame() const;
    virtual double GetLoopFrame() const;
    virtual double GetEndFrame() const;
    virtual double GetCurrentFrame() const;
    virtual double GetFrame(EFrameId id) const;

    virtual void SetXfDepthLoop(double depth);
    virtual void SetXfDepthEnd(double depth);
    virtual void SetXfRateLoop(double rate);
    virtual void SetXfRateEnd(double rate);
    virtual double GetXfDepthLoop() const;
    virtual double GetXfDepthEnd() const;
    virtual double GetXfRateLoop() const;
    virtual double GetXfRateEnd() const;

    virtual void SetLoopMode(CLoopMode mode);
    virtual CLoopMode GetLoopMode() const;
    virtual void SetLoopTune(double tune);
    virtual double GetLoopTune() const;

    virtual void SetActive(bool active);
    virtual bool IsActive() const;
    virtual void SetName(std::string const& name);
    virtual std::string const& GetName() const;

private:
    boost::shared_ptr<AEntity> mEntity;
    boost::shared_ptr<ALoop> mLoop;
};

} // namespace SL
