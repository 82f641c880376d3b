/*
 * Exercises the loop model CLoop: its start, jump, loop and end frames plus a current frame, the
 * cross-fade depths and rates that Normalize clamps, rounding and saturation of frames to 32-bit
 * integers, access by frame identifier, copying, comparison and CopyAttribute selection by entity
 * id. The setters store values as given, so each test chooses when Normalize, RoundFrame or
 * NormalizeFrame runs. The domain tests replace the process-wide domain that every constructor
 * normalises through, then call SL::ConstructDomain so later tests see the default rules again.
 */
#include "SL/Com/Model/Loop.h"

#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/Envelope.h"

namespace {

using SL::CLoop;

// Calls only the plain setters, so out-of-order frames stay as written until a normalising call.
void SetFrames(CLoop& loop, double start, double jump, double loopFrame, double end)
{
    loop.SetStartFrame(start);
    loop.SetJumpFrame(jump);
    loop.SetLoopFrame(loopFrame);
    loop.SetEndFrame(end);
}

// Compares exactly, so expected values must be the precise doubles the code produces.
void ExpectFrames(CLoop const& loop, double start, double jump, double loopFrame, double end)
{
    EXPECT_EQ(loop.GetStartFrame(), start);
    EXPECT_EQ(loop.GetJumpFrame(), jump);
    EXPECT_EQ(loop.GetLoopFrame(), loopFrame);
    EXPECT_EQ(loop.GetEndFrame(), end);
}

TEST(Loop, Defaults)
{
    CLoop const loop;
    ExpectFrames(loop, 0, 0, 0, 0);
    EXPECT_EQ(loop.GetCurrentFrame(), 0.0);
    EXPECT_EQ(loop.GetXfDepthLoop(), 0.0);
    EXPECT_EQ(loop.GetXfDepthEnd(), 0.0);
    EXPECT_EQ(loop.GetXfRateLoop(), 0.5);
    EXPECT_EQ(loop.GetXfRateEnd(), 0.5);
    EXPECT_EQ(loop.GetLoopMode().ToString(), "1SHOT");
    EXPECT_EQ(loop.GetLoopTune(), 0.0);
    EXPECT_FALSE(loop.IsActive());
    EXPECT_TRUE(loop.HasNormalized());
}

TEST(Loop, SettersStoreUnchangedAndNormalizeOrders)
{
    CLoop loop;
    SetFrames(loop, 100, 50, 300, 200);
    ExpectFrames(loop, 100, 50, 300, 200);
    EXPECT_FALSE(loop.HasNormalized());
    // Jump 50 is raised to the start 100, and loop 300 and end 200 are reordered so the loop frame
    // does not pass the end, giving 100, 100, 200, 300.
    loop.Normalize();
    ExpectFrames(loop, 100, 100, 200, 300);
    EXPECT_TRUE(loop.HasNormalized());

    CLoop fades;
    SetFrames(fades, 0, 0, 100, 200);
    fades.SetXfDepthEnd(150);
    fades.SetXfDepthLoop(80);
    // With jump 0, loop 100 and end 200, the end depth 150 is cut to the 100-frame loop length,
    // leaving no room for the loop depth, which drops to 0.
    fades.Normalize();
    EXPECT_EQ(fades.GetXfDepthEnd(), 100.0);
    EXPECT_EQ(fades.GetXfDepthLoop(), 0.0);
    fades.SetXfDepthEnd(30);
    fades.SetXfDepthLoop(80);
    fades.SetXfRateLoop(-1.0);
    fades.SetXfRateEnd(2.5);
    // The two depths share the loop length: end depth 30 leaves 100 - 30 = 70 for the loop depth,
    // and a negative rate is raised to 0 while 2.5 is kept.
    fades.Normalize();
    EXPECT_EQ(fades.GetXfDepthEnd(), 30.0);
    EXPECT_EQ(fades.GetXfDepthLoop(), 70.0);
    EXPECT_EQ(fades.GetXfRateLoop(), 0.0);
    EXPECT_EQ(fades.GetXfRateEnd(), 2.5);

    CLoop nan;
    nan.SetJumpFrame(std::nan(""));
    // A NaN frame fails the normalisation check.
    EXPECT_FALSE(nan.HasNormalized());
}

TEST(Loop, IntegerFramesRoundAndSaturate)
{
    struct {
        double frame;
        std::int32_t integer;
    } const cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {3e9, 2147483647}, {-3e9, -2147483647},
        {std::nan(""), 2147483647}};
    // Integer frames round halves away from zero and clip to plus or minus 2147483647, so -3e9
    // gives one above the int32 minimum, and NaN reads as the maximum.
    for (auto const& c : cases) {
        CLoop loop;
        loop.SetStartFrame(c.frame);
        EXPECT_EQ(loop.GetStartFrameInteger(), c.integer) << c.frame;
    }

    CLoop loop;
    SetFrames(loop, 10.4, 20.6, 30.5, 40.5);
    loop.SetCurrentFrame(-0.5);
    EXPECT_EQ(loop.GetCurrentFrameInteger(), -1);
    // The integer frames are 10, 21, 31 and 41, so play length is 41 - 10 = 31, loop 41 - 31 = 10,
    // attack 21 - 10 = 11 and decay 41 - 21 = 20; the attack range runs start to jump and the
    // decay range jump to end.
    EXPECT_EQ(loop.GetPlayLength(), 30.1);
    EXPECT_EQ(loop.GetPlayLengthInteger(), 31);
    EXPECT_EQ(loop.GetLoopLengthInteger(), 10);
    EXPECT_EQ(loop.GetAttackLengthInteger(), 11);
    EXPECT_EQ(loop.GetDecayLengthInteger(), 20);
    EXPECT_EQ(loop.GetDecayRangeInteger(), GT::CRange<std::int32_t>(21, 41));
    EXPECT_EQ(loop.GetAttackLRangeInteger(), GT::CRange<std::int32_t>(10, 21));
    EXPECT_EQ(loop.GetLoopRange(), GT::CRange<double>(30.5, 40.5));

    // Lengths between saturated frames do not overflow.
    CLoop wide;
    wide.SetStartFrame(-3e9);
    wide.SetEndFrame(3e9);
    // Each frame saturates first, and the 4294967294-frame span is then capped at 2147483647
    // instead of wrapping.
    EXPECT_EQ(wide.GetPlayLengthInteger(), 2147483647);
    EXPECT_EQ(wide.GetPlayRangeInteger(), GT::CRange<std::int32_t>(-2147483647, 2147483647));
}

TEST(Loop, RoundFrameThenNormalize)
{
    CLoop loop;
    SetFrames(loop, 0.4, 0.6, 10.5, 10.4);
    // Each frame is rounded first, giving 0, 1, 11, 10, and the reordering then swaps loop and
    // end.
    loop.RoundFrame();
    ExpectFrames(loop, 0, 1, 10, 11);
}

TEST(Loop, FrameIdentifiers)
{
    CLoop loop;
    loop.SetFrame(SL::ILoop::eEndFrame, 9.0);
    loop.SetFrame(SL::ILoop::eCurrentFrame, 4.0);
    EXPECT_EQ(loop.GetEndFrame(), 9.0);
    EXPECT_EQ(loop.GetFrame(SL::ILoop::eCurrentFrame), 4.0);
    // An unknown identifier is ignored by SetFrame and reads back as 0.
    loop.SetFrame(static_cast<SL::ILoop::EFrameId>(7), 5.0);
    EXPECT_EQ(loop.GetFrame(static_cast<SL::ILoop::EFrameId>(7)), 0.0);
    ExpectFrames(loop, 0, 0, 0, 9);
}

TEST(Loop, NormalizeFrameKeepsTheNamedFrame)
{
    struct {
        SL::ILoop::EAttributes which;
        double start, jump, loop, end;
    } const cases[] = {
        {SL::ILoop::eLoopFrameAttribute, 40, 40, 40, 40},
        {SL::ILoop::eEndFrameAttribute, 30, 30, 30, 30},
        {SL::ILoop::eStartFrameAttribute, 50, 50, 50, 50},
        {SL::ILoop::eJumpFrameAttribute, 10, 10, 30, 30},
        {SL::ILoop::eCurrentFrameAttribute, 50, 10, 40, 30},
    };
    for (auto const& c : cases) {
        CLoop loop;
        SetFrames(loop, 50, 10, 40, 30);
        loop.SetXfDepthEnd(5);
        loop.SetXfRateEnd(-2);
        // Frames 50, 10, 40, 30 are out of order; the named frame keeps its value and the others
        // move onto it, except that for the jump frame the loop frame is also lowered to the end,
        // and the current frame attribute changes nothing.
        loop.NormalizeFrame(c.which);
        ExpectFrames(loop, c.start, c.jump, c.loop, c.end);
        // Every frame case leaves loop and end equal, so the end fade depth clamps to 0, and the
        // negative end rate is raised to 0.
        if (c.which != SL::ILoop::eCurrentFrameAttribute) {
            EXPECT_EQ(loop.GetXfDepthEnd(), 0.0);
            EXPECT_EQ(loop.GetXfRateEnd(), 0.0);
        }
    }
}

TEST(Loop, CopyCompareAndClone)
{
    CLoop a;
    SetFrames(a, 1, 2, 3, 4);
    a.SetName("loop");
    CLoop b(a);
    EXPECT_TRUE(a == b);
    b.SetLoopMode(SL::CLoopMode::Forward);
    // The loop mode takes part in ==, and Equals agrees with it.
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.Equals(b));
    b.SetLoopMode(SL::CLoopMode::OneShot);
    EXPECT_TRUE(a.Equals(b));
    b.SetStartFrame(0.5); // a deep copy: a keeps its own
    EXPECT_EQ(a.GetStartFrame(), 1.0);

    std::unique_ptr<SL::ILoop> const clone(a.Clone());
    EXPECT_TRUE(clone->Equals(a));
    SL::CEnvelope const envelope(SL::CWaveFormat::None);
    EXPECT_FALSE(a.Equals(envelope));
    EXPECT_FALSE(envelope.Equals(a));

    CLoop assigned;
    assigned = a;
    EXPECT_TRUE(assigned == a);
}

TEST(Loop, CopyAttributeCopiesTheWholeLoopWhenNamed)
{
    CLoop source;
    SetFrames(source, 1, 2, 3, 4);
    source.SetCurrentFrame(2.5);
    source.SetXfDepthLoop(0.25);
    source.SetXfRateEnd(0.75);
    source.SetLoopMode(SL::CLoopMode::AlternatePlus);
    source.SetLoopTune(-3.0);
    source.SetActive(true);
    source.SetName("n");
    source.SetCaption("c");
    source.SetText("t");

    CLoop all;
    // sCopyAll brings frames, fades, mode, tune, activity and the name, caption and text.
    all.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_TRUE(all == source);

    SL::CEntityId onlyStart;
    onlyStart.Set<3>(0).Attribute(SL::ILoop::eStartFrameAttribute);
    CLoop named;
    named.CopyAttribute(source, onlyStart); // the bits do not pick single fields
    EXPECT_TRUE(named == source);

    SL::CEntityId everyLoop;
    // Slot 3 at -1 copies the whole loop, just as slot 3 at 0 did.
    everyLoop.Set<3>(-1);
    CLoop every;
    every.CopyAttribute(source, everyLoop);
    EXPECT_TRUE(every == source);

    SL::CEntityId otherLoop;
    otherLoop.Set<3>(1);
    SL::CEntityId envelope;
    envelope.Set<2>(0);
    SL::CEntityId waveLoop;
    waveLoop.Set<0>(0).Set<3>(0);
    // Loop index 1, a set slot 2, or slot 0 set alongside slot 3 copies nothing, so each target
    // stays equal to a default loop.
    for (SL::CEntityId const* id : {&otherLoop, &envelope, &waveLoop}) {
        CLoop untouched;
        untouched.CopyAttribute(source, *id);
        EXPECT_TRUE(untouched == CLoop());
    }
}

TEST(Loop, AttributeTexts)
{
    // ToString joins one parenthesised name per recognised bit in a fixed order, and a mask with
    // no recognised bit gives an empty string.
    EXPECT_EQ(SL::ILoop::ToString(0x1F0), "(LoopFrame)(JumpFrame)(CurrentFrame)");
    EXPECT_EQ(SL::ILoop::ToString(0x92), "(Name)");
    EXPECT_EQ(SL::IEntity::ToString(0xF), "(Activity)(Name)(Caption)(Text)");
    EXPECT_EQ(SL::IEntity::ToString(0x10), "");
}

// A domain whose loop description refuses every loop and counts its calls.
class CStrictDomain : public SL::CDefaultDomain {
public:
    // Counts Normalize calls and marks each normalised loop with tune 1.0, while HasNormalized
    // refuses every loop.
    class CRefusingLoops : public SL::IEntityDescription<SL::ILoop> {
    public:
        CRefusingLoops() : mNormalized(0) {}
        void Normalize(SL::ILoop& loop) override
        {
            ++mNormalized;
            loop.SetLoopTune(1.0);
        }
        bool HasNormalized(SL::ILoop const&) const override { return false; }
        int mNormalized;
    };

    SL::IEntityDescription<SL::ILoop>& LoopDescription() override { return mLoops; }

    CRefusingLoops mLoops;
};

TEST(Domain, ReplacedDomainRulesEveryLoop)
{
    // SL::Domain returns the same shared domain on repeated calls until it is replaced.
    boost::shared_ptr<SL::IDomain> const first = SL::Domain();
    EXPECT_EQ(first, SL::Domain());

    boost::shared_ptr<CStrictDomain> const strict = boost::make_shared<CStrictDomain>();
    SL::SetDomain(strict);
    CLoop loop; // every constructor normalises through the current domain
    EXPECT_EQ(strict->mLoops.mNormalized, 1);
    EXPECT_EQ(loop.GetLoopTune(), 1.0);
    EXPECT_FALSE(loop.HasNormalized());
    CLoop copy(loop); // copies do not normalise
    EXPECT_EQ(strict->mLoops.mNormalized, 1);

    // Restores a default domain, a new object distinct from the strict one.
    SL::ConstructDomain();
    EXPECT_NE(SL::Domain(), strict);
    // Back under the default rules, the loop with tune 0 is judged normalised.
    loop.SetLoopTune(0.0);
    EXPECT_TRUE(loop.HasNormalized());
}

TEST(Domain, ObjectRootComparesByIdentity)
{
    SL::CObject const a;
    SL::CObject const b;
    EXPECT_TRUE(a.Equals(a));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.Clone(), nullptr);
}

} // namespace
