/*
 * Checks the channel model through its public behaviour: typed channels of every sample format and
 * null channels are built, changed through setters and compared with Equals and ==. Copying with
 * and without samples, Clone, assignment, Swap and PolymorphicSwap are expected to carry
 * attributes while giving each channel an envelope of its own. Pan is only clipped when Normalize
 * runs, and normalisation is decided by the domain installed with SetDomain, which existing
 * channels consult on each call. CopyAttribute is tried with sCopyAll and with CEntityId selectors
 * to show which parts each selection brings across.
 */
#include "SL/Com/Model/Channel.h"

#include <cmath>
#include <limits>
#include <memory>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

// The 16-bit channel serves as the concrete typed channel in most tests.
typedef SL::CChannel<CBitDepth::eInteger16> CInt16Channel;
// A frame range is given as start and end, and the size is end minus start, so (3, 8) holds 5
// frames.
typedef GT::CRange<std::int32_t> CFrames;

void AddPoint(SL::CEnvelope& envelope, double x, double y)
{
    envelope.insert(SL::CEnvelopePoint(x, y));
}

// Sample i gets first + i, so frames (0, 4) with first 1 hold 1, 2, 3, 4.
CInt16Channel MakeRamp(CFrames const& frames, std::int16_t first)
{
    CInt16Channel channel(SL::CWaveFormat::Wave);
    channel.SetLocation(frames);
    for (std::size_t i = 0; i < channel.GetSize(); ++i) {
        channel.Begin()[i] = static_cast<std::int16_t>(first + static_cast<std::int16_t>(i));
    }
    return channel;
}

// Defaults every freshly built channel must show; null tells a CNullChannel from a typed one, and
// the envelope's format is expected to be None whatever the channel's own format is.
void ExpectNewChannel(SL::IChannel const& channel, bool null)
{
    EXPECT_EQ(1.0, channel.GetLevel());
    EXPECT_EQ(0.0, channel.GetPan());
    EXPECT_EQ(1.0, channel.GetPeakLevel());
    EXPECT_FALSE(channel.IsActive());
    EXPECT_EQ("", channel.GetName());
    EXPECT_EQ("", channel.GetCaption());
    EXPECT_EQ("", channel.GetText());
    EXPECT_EQ(CFrames(0, 0), channel.GetLocation());
    EXPECT_EQ(SL::CWaveFormat::None.GetValue(), channel.Envelope().GetFormat().GetValue());
    EXPECT_EQ(null, channel.IsNull());
    EXPECT_TRUE(channel.HasNormalized());
}

template <typename T>
class TypedChannelTest : public ::testing::Test {};

// Wraps a bit depth as a type so ::testing::Types can carry it into TypeParam::value.
template <int N>
struct Format {
    static constexpr int value = N;
};

// Each of the ten formats runs every TYPED_TEST of this suite once.
typedef ::testing::Types<Format<CBitDepth::eInteger8S>, Format<CBitDepth::eInteger8>, Format<CBitDepth::eInteger16>,
    Format<CBitDepth::eInteger24>, Format<CBitDepth::eInteger32>, Format<CBitDepth::eFloat32>,
    Format<CBitDepth::eFloat64>, Format<CBitDepth::eComplex32>, Format<CBitDepth::eComplex64>,
    Format<CBitDepth::ePoint64>>
    AllFormats;
TYPED_TEST_SUITE(TypedChannelTest, AllFormats);

TYPED_TEST(TypedChannelTest, NewChannelDefaultsCloneAndEquality)
{
    SL::CChannel<TypeParam::value> channel(SL::CWaveFormat::Fft);
    ExpectNewChannel(channel, false);
    EXPECT_EQ(SL::CWaveFormat::Fft.GetValue(), channel.GetFormat().GetValue());

    // Setting a location also sizes the sample buffer, which GetSize reports.
    channel.SetLocation(CFrames(3, 8));
    EXPECT_EQ(5u, channel.GetSize());
    std::unique_ptr<SL::CChannel<TypeParam::value>> clone(channel.Clone());
    EXPECT_TRUE(clone->Equals(channel));
    // Clone must copy the envelope rather than share it.
    EXPECT_NE(&clone->Envelope(), &channel.Envelope());

    SL::CNullChannel null(SL::CWaveFormat::Fft);
    null.SetLocation(CFrames(3, 8));
    // A typed and a null channel with the same format and location never compare equal, checked in
    // both directions.
    EXPECT_FALSE(channel.Equals(null));
    EXPECT_FALSE(null.Equals(channel));
}

TEST(ChannelTest, NewNullChannel)
{
    SL::CNullChannel channel(SL::CWaveFormat::Wave);
    ExpectNewChannel(channel, true);
    // A negative start is stored as given.
    channel.SetLocation(CFrames(-5, 1000));
    EXPECT_EQ(CFrames(-5, 1000), channel.GetLocation());
}

TEST(ChannelTest, PanIsClippedOnlyByNormalize)
{
    struct Case {
        double pan;
        double normalized;
    } const cases[] = {
        {3.5, 1.0},
        {-7.0, -1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {0.25, 0.25},
    };
    for (Case const& c : cases) {
        // Each case runs on a null and on a typed channel, since both must follow the same pan
        // rule.
        for (int null = 0; null < 2; ++null) {
            std::unique_ptr<SL::IChannel> channel(null != 0 ? static_cast<SL::IChannel*>(new SL::CNullChannel(SL::CWaveFormat::Wave))
                                                            : new CInt16Channel(SL::CWaveFormat::Wave));
            channel->SetPan(c.pan);
            // Comparisons with NaN are false, so NaN counts as outside the range and HasNormalized
            // must report false for it.
            bool const inside = c.pan >= -1.0 && c.pan <= 1.0;
            EXPECT_EQ(inside, channel->HasNormalized()) << c.pan;
            // NaN never equals itself, so the stored value is only checked for the other cases.
            if (!std::isnan(c.pan)) {
                EXPECT_EQ(c.pan, channel->GetPan());
            }
            channel->Normalize();
            // Normalize clamps to [-1, 1]: 3.5 becomes 1.0, -7.0 becomes -1.0 and NaN becomes 1.0.
            EXPECT_EQ(c.normalized, channel->GetPan()) << c.pan;
            EXPECT_TRUE(channel->HasNormalized());
        }
    }
}

TEST(ChannelTest, LevelAndPeakLevelAreStoredUnchanged)
{
    CInt16Channel channel(SL::CWaveFormat::Wave);
    channel.SetLevel(-3.0);
    channel.SetPeakLevel(17.0);
    // Normalize leaves out-of-range level and peak level untouched.
    channel.Normalize();
    EXPECT_EQ(-3.0, channel.GetLevel());
    EXPECT_EQ(17.0, channel.GetPeakLevel());
    EXPECT_TRUE(channel.HasNormalized());
}

TEST(ChannelTest, CopyWithoutSamplesKeepsStartAndAttributes)
{
    CInt16Channel source = MakeRamp(CFrames(100, 200), 1);
    source.SetName("left");
    source.SetLevel(0.5);
    // Without samples the start stays and the end drops to it: (100, 200) becomes (100, 100) with
    // size 0, while name and level still come across.
    CInt16Channel copy(source, false);
    EXPECT_EQ(CFrames(100, 100), copy.GetLocation());
    EXPECT_EQ(0u, copy.GetSize());
    EXPECT_EQ("left", copy.GetName());
    EXPECT_EQ(0.5, copy.GetLevel());
    EXPECT_FALSE(copy == source);

    CInt16Channel full(source, true);
    EXPECT_TRUE(full == source);
    // The full copy has its own samples: writing 99 leaves the source's first sample at 1.
    full.Begin()[0] = 99;
    EXPECT_EQ(1, source.Begin()[0]);
}

TEST(ChannelTest, EqualityNeedsSameStartSamplesAndAttributes)
{
    CInt16Channel a = MakeRamp(CFrames(0, 4), 1);
    CInt16Channel b = MakeRamp(CFrames(0, 4), 1);
    EXPECT_TRUE(a == b);
    CInt16Channel moved = MakeRamp(CFrames(1, 5), 1);
    EXPECT_FALSE(a == moved);
    b.Begin()[3] = 0;
    EXPECT_FALSE(a == b);
    // Index 3 of the ramp held 1 + 3 = 4, so this restores equality before the caption is tested.
    b.Begin()[3] = 4;
    b.SetCaption("x");
    EXPECT_FALSE(a == b);
    b.SetCaption("");
    AddPoint(b.Envelope(), 1.0, 2.0);
    EXPECT_FALSE(a == b);

    SL::CChannel<CBitDepth::eInteger24> other(SL::CWaveFormat::Wave);
    SL::CChannel<CBitDepth::eInteger32> same(SL::CWaveFormat::Wave);
    // Channels of different bit depths are unequal even when both are empty.
    EXPECT_FALSE(other.Equals(same));

    SL::CNullChannel n1(SL::CWaveFormat::Wave);
    SL::CNullChannel n2(SL::CWaveFormat::Wave);
    EXPECT_TRUE(n1.Equals(n2));
    n2.SetLocation(CFrames(0, 1));
    EXPECT_FALSE(n1 == n2);
    n2.SetLocation(CFrames(0, 0));
    // Peak level alone is enough to tell two null channels apart.
    n2.SetPeakLevel(0.5);
    EXPECT_FALSE(n1 == n2);
}

TEST(ChannelTest, CloneOwnsItsEnvelope)
{
    CInt16Channel source = MakeRamp(CFrames(0, 3), 1);
    AddPoint(source.Envelope(), 0.0, 1.0);
    std::unique_ptr<CInt16Channel> clone(source.Clone());
    EXPECT_TRUE(*clone == source);
    EXPECT_NE(clone->GetEnvelope().get(), source.GetEnvelope().get());
    AddPoint(clone->Envelope(), 5.0, 1.0);
    // The point added to the clone does not reach the source, which keeps its one point.
    EXPECT_EQ(1u, source.Envelope().size());
    EXPECT_FALSE(*clone == source);

    SL::CNullChannel null(SL::CWaveFormat::Wave);
    std::unique_ptr<SL::CNullChannel> nullClone(null.Clone());
    EXPECT_TRUE(nullClone->Equals(null));
    EXPECT_NE(nullClone->GetEnvelope().get(), null.GetEnvelope().get());
}

TEST(ChannelTest, AssignmentAndSwap)
{
    CInt16Channel a = MakeRamp(CFrames(0, 3), 1);
    a.SetName("a");
    CInt16Channel b = MakeRamp(CFrames(10, 12), 50);
    b.SetName("b");
    // Assignment copies samples, location and name, but the envelope is copied, not shared.
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.GetEnvelope().get(), b.GetEnvelope().get());

    SL::CNullChannel n1(SL::CWaveFormat::Wave);
    SL::CNullChannel n2(SL::CWaveFormat::Fft);
    n1.SetLocation(CFrames(1, 2));
    // Swap exchanges location and format between the two null channels.
    n1.Swap(n2);
    EXPECT_EQ(CFrames(1, 2), n2.GetLocation());
    EXPECT_EQ(SL::CWaveFormat::Fft.GetValue(), n1.GetFormat().GetValue());
    n1 = n2;
    EXPECT_TRUE(n1 == n2);
}

TEST(ChannelTest, EnvelopeIsSharedThroughSetAndGet)
{
    CInt16Channel channel(SL::CWaveFormat::Wave);
    boost::shared_ptr<SL::CEnvelope> envelope = boost::make_shared<SL::CEnvelope>(SL::CWaveFormat::AmplitudeEnvelope);
    // SetEnvelope shares the given object: both getters return that same pointer.
    channel.SetEnvelope(envelope);
    EXPECT_EQ(envelope.get(), channel.GetEnvelope().get());
    EXPECT_EQ(envelope.get(), &channel.Envelope());

    // An empty pointer would leave the channel without an envelope.
    channel.SetEnvelope(boost::shared_ptr<SL::CEnvelope>());
    // The empty pointer is ignored and the earlier envelope stays.
    EXPECT_EQ(envelope.get(), channel.GetEnvelope().get());
    SL::CNullChannel null(SL::CWaveFormat::Wave);
    null.SetEnvelope(boost::shared_ptr<SL::CEnvelope>());
    // A null channel also keeps an envelope and stays normalised after an empty pointer.
    ASSERT_NE(nullptr, null.GetEnvelope().get());
    EXPECT_TRUE(null.HasNormalized());
}

TEST(ChannelTest, AnUntouchedEnvelopeIsTheEmptyOne)
{
    // The envelope is made on first use; until then the channel behaves as
    // if it had an empty one.
    CInt16Channel untouched(SL::CWaveFormat::Wave);
    CInt16Channel touched(SL::CWaveFormat::Wave);
    EXPECT_TRUE(touched.Envelope().empty());
    // Equality holds in both directions between a channel whose envelope was never made and one
    // with an empty envelope.
    EXPECT_TRUE(untouched == touched);
    EXPECT_TRUE(touched == untouched);
    EXPECT_TRUE(untouched.HasNormalized());

    // A copy made before the envelope gets its own, apart from the source's.
    CInt16Channel copy(untouched);
    AddPoint(copy.Envelope(), 1.0, 0.5);
    EXPECT_TRUE(untouched.Envelope().empty());
    EXPECT_FALSE(untouched == copy);
    EXPECT_NE(untouched.GetEnvelope().get(), copy.GetEnvelope().get());

    SL::CNullChannel a(SL::CWaveFormat::Wave);
    SL::CNullChannel b(SL::CWaveFormat::Wave);
    // Called only to make the envelope, which must not change equality.
    b.Envelope();
    EXPECT_TRUE(a == b);
    AddPoint(b.Envelope(), 2.0, 1.0);
    EXPECT_FALSE(a == b);
}

TEST(ChannelTest, PolymorphicSwapKeepsAttributes)
{
    SL::CChannel<CBitDepth::eInteger24> a(SL::CWaveFormat::Wave);
    a.SetLocation(CFrames(0, 2));
    a.Begin()[0] = 7;
    a.SetLevel(0.5);
    SL::CChannel<CBitDepth::eInteger32> b(SL::CWaveFormat::Wave);
    b.SetLocation(CFrames(40, 43));
    // Samples and location trade places across bit depths, while level stays with each object: a
    // keeps 0.5 and b keeps its default 1.0.
    a.PolymorphicSwap(b);
    EXPECT_EQ(CFrames(40, 43), a.GetLocation());
    EXPECT_EQ(CFrames(0, 2), b.GetLocation());
    EXPECT_EQ(7, b.Begin()[0]);
    EXPECT_EQ(0.5, a.GetLevel());
    EXPECT_EQ(1.0, b.GetLevel());
}

TEST(ChannelTest, CopyAttributeAllCopiesLocationSamplesAndAttributes)
{
    CInt16Channel source = MakeRamp(CFrames(0, 10), 1);
    source.SetActive(true);
    source.SetName("n");
    source.SetCaption("c");
    source.SetText("t");
    source.SetLevel(0.5);
    source.SetPan(-1.0);
    source.SetPeakLevel(0.25);
    AddPoint(source.Envelope(), 2.0, 3.0);

    CInt16Channel target = MakeRamp(CFrames(5, 20), 100);
    // sCopyAll takes location, samples and every attribute, yet the envelope is copied rather than
    // shared.
    target.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_EQ(CFrames(0, 10), target.GetLocation());
    EXPECT_TRUE(target == source);
    EXPECT_NE(target.GetEnvelope().get(), source.GetEnvelope().get());
}

TEST(ChannelTest, CopyAttributeCopiesSamplesOnlyFromTheSameFormat)
{
    SL::CChannel<CBitDepth::eInteger32> other(SL::CWaveFormat::Wave);
    other.SetLocation(CFrames(0, 4));
    other.Begin()[0] = 1000;
    other.SetLevel(0.5);
    CInt16Channel target = MakeRamp(CFrames(2, 4), 7);
    // From another bit depth only attributes and location come across. Stored samples stay at the
    // front of the buffer, so index 0 still reads 7, and the added positions read 0.
    target.CopyAttribute(other, SL::IEntity::sCopyAll);
    EXPECT_EQ(0.5, target.GetLevel());
    EXPECT_EQ(CFrames(0, 4), target.GetLocation());
    EXPECT_EQ(7, target.Begin()[0]);
    EXPECT_EQ(0, target.Begin()[2]);

    SL::CNullChannel null(SL::CWaveFormat::Wave);
    null.SetLocation(CFrames(0, 6));
    null.SetName("null");
    // A null channel brings its name and location (size 6), but the typed samples already stored
    // stay.
    target.CopyAttribute(null, SL::IEntity::sCopyAll);
    EXPECT_EQ("null", target.GetName());
    EXPECT_EQ(6u, target.GetSize());
    EXPECT_EQ(7, target.Begin()[0]);

    // A null channel takes the attributes and the location of a typed one.
    CInt16Channel typed = MakeRamp(CFrames(3, 9), 1);
    typed.SetPan(1.0);
    null.CopyAttribute(typed, SL::IEntity::sCopyAll);
    EXPECT_EQ(CFrames(3, 9), null.GetLocation());
    EXPECT_EQ(1.0, null.GetPan());
}

TEST(ChannelTest, CopyAttributeBySelector)
{
    CInt16Channel source = MakeRamp(CFrames(0, 4), 1);
    source.SetLevel(0.5);
    source.SetName("src");

    // Only the samples: the overlap is copied, location and attributes stay.
    CInt16Channel target = MakeRamp(CFrames(2, 6), 50);
    SL::CEntityId samples;
    samples.Set<1>(0).Attribute(SL::IChannel::eSample);
    // Samples are copied by frame over the overlap: source frames 2 and 3 hold 3 and 4, which land
    // in the target's indices 0 and 1, while frame 4 keeps its 52.
    target.CopyAttribute(source, samples);
    EXPECT_EQ(CFrames(2, 6), target.GetLocation());
    EXPECT_EQ(3, target.Begin()[0]);
    EXPECT_EQ(4, target.Begin()[1]);
    EXPECT_EQ(52, target.Begin()[2]);
    EXPECT_EQ(1.0, target.GetLevel());
    EXPECT_EQ("", target.GetName());

    // Only the location.
    SL::CEntityId location;
    location.Set<1>(-1).Attribute(SL::IChannel::eLocation);
    target.CopyAttribute(source, location);
    EXPECT_EQ(CFrames(0, 4), target.GetLocation());
    EXPECT_EQ(1.0, target.GetLevel());

    // The level bit selects the attribute group.
    SL::CEntityId level;
    level.Set<1>(-1).Attribute(SL::IChannel::eLevel);
    target.CopyAttribute(source, level);
    // The name arrives together with the level, so both belong to one group.
    EXPECT_EQ(0.5, target.GetLevel());
    EXPECT_EQ("src", target.GetName());

    // A selector of loops names nothing of a channel.
    CInt16Channel untouched = MakeRamp(CFrames(0, 2), 9);
    SL::CEntityId loops;
    loops.Set<3>(0);
    // The channel must come out unchanged, location and level alike.
    untouched.CopyAttribute(source, loops);
    EXPECT_EQ(CFrames(0, 2), untouched.GetLocation());
    EXPECT_EQ(1.0, untouched.GetLevel());
}

TEST(ChannelTest, ToString)
{
    // Each expected string lists names in one fixed order, and a mask with none of the named bits
    // gives an empty string.
    EXPECT_EQ("(Sample)(Location)(Level)(Pan)(PeakLevel)", SL::IChannel::ToString(0x1F0));
    EXPECT_EQ("(Activity)(Level)", SL::IChannel::ToString(0x41));
    EXPECT_EQ("", SL::IChannel::ToString(0x200));
}

// A domain whose channel rules refuse every channel and move the level on
// normalisation.
class CStrictChannelDescription : public SL::IEntityDescription<SL::IChannel> {
public:
    // Level 0.125 is what a channel built under this domain shows at once, proving construction
    // normalises through it.
    void Normalize(SL::IChannel& channel) override { channel.SetLevel(0.125); }
    bool HasNormalized(SL::IChannel const&) const override { return false; }
};

class CStrictDomain : public SL::CDefaultDomain {
public:
    // The description is a member, so it lives exactly as long as the domain object.
    SL::IEntityDescription<SL::IChannel>& ChannelDescription() override { return mChannel; }

private:
    CStrictChannelDescription mChannel;
};

TEST(ChannelTest, NormalisationGoesThroughTheCurrentDomain)
{
    SL::SetDomain(boost::make_shared<CStrictDomain>());
    CInt16Channel typed(SL::CWaveFormat::Wave);
    SL::CNullChannel null(SL::CWaveFormat::Wave);
    // Construction already ran the strict Normalize for both channel kinds.
    EXPECT_EQ(0.125, typed.GetLevel());
    EXPECT_EQ(0.125, null.GetLevel());
    EXPECT_FALSE(typed.HasNormalized());
    EXPECT_FALSE(null.HasNormalized());
    // HasNormalized asks the current domain on every call, so after ConstructDomain the same
    // channels report true again.
    SL::ConstructDomain();
    EXPECT_TRUE(typed.HasNormalized());
    EXPECT_TRUE(null.HasNormalized());
}

} // namespace
