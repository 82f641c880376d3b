/*
 * Tests the templated wave model CWave<N> and its links to a shared channel collection, loop and
 * envelope. A typed suite checks defaults for each of the seven real sample formats. The other
 * tests use 16-bit waves built by FillStereo to cover normalisation of rates, notes, tempo, FFT
 * count, pans and loop frames, the location kept by the channels, stereo recognition, replacing
 * shared parts, identifier lines, shallow and deep copies, equality and attribute copying by
 * entity id. The last test swaps the process-wide domain so the constructor normalises through it,
 * then calls SL::ConstructDomain to restore the default for later tests.
 */
#include "SL/Com/Model/Wave.h"

#include <cmath>
#include <limits>
#include <memory>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

typedef SL::CWave<CBitDepth::eInteger16> CInt16Wave;
// A typed view over a wave's shared channel collection; writes through it change that wave's
// samples.
typedef SL::CTypedChannelCollection<CBitDepth::eInteger16> CInt16Channels;
typedef GT::CRange<std::int32_t> CFrames;

// A wave of two channels on [0, 4) whose samples are 1, 2, 3, 4 and 5, 6, 7, 8.
void FillStereo(CInt16Wave& wave)
{
    CInt16Channels channels(wave.GetChannels());
    // Channels must exist before SetLocation, which sizes the existing channels and does nothing
    // on an empty collection.
    channels.Initialize(2);
    wave.SetLocation(CFrames(0, 4));
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (std::int16_t i = 0; i < 4; ++i) {
            channels[c].Begin()[i] = static_cast<std::int16_t>(4 * c + i + 1);
        }
    }
    // Pans of -1 and 1 are what makes the pair count as stereo.
    channels[0].SetPan(-1.0);
    channels[1].SetPan(1.0);
}

template <int N>
struct Format {
    static constexpr int value = N;
};

template <typename T>
class TypedWaveTest : public ::testing::Test {};

typedef ::testing::Types<Format<CBitDepth::eInteger8S>, Format<CBitDepth::eInteger8>, Format<CBitDepth::eInteger16>,
    Format<CBitDepth::eInteger24>, Format<CBitDepth::eInteger32>, Format<CBitDepth::eFloat32>,
    Format<CBitDepth::eFloat64>>
    WaveFormats;
TYPED_TEST_SUITE(TypedWaveTest, WaveFormats);

TYPED_TEST(TypedWaveTest, NewWaveDefaults)
{
    SL::CWave<TypeParam::value> wave(SL::CWaveFormat::Wave);
    EXPECT_EQ(TypeParam::value, wave.GetBitDepth().GetValue());
    EXPECT_EQ(TypeParam::value, wave.GetRecordBitDepth().GetValue());
    EXPECT_EQ(SL::CWaveFormat::Wave.GetValue(), wave.GetFormat().GetValue());
    // New waves default to 32000 Hz, note 60 and tempo 120 for the record, actual and play values.
    EXPECT_EQ(32000.0, wave.GetSampleRate());
    EXPECT_EQ(60.0, wave.GetRecordNote());
    EXPECT_EQ(60.0, wave.GetActualNote());
    EXPECT_EQ(60.0, wave.GetPlayNote());
    EXPECT_EQ(120.0, wave.GetRecordTempo());
    EXPECT_EQ(120.0, wave.GetActualTempo());
    EXPECT_EQ(120.0, wave.GetPlayTempo());
    EXPECT_EQ(0, wave.GetFftFrameCount());
    EXPECT_TRUE(wave.Identifiers().empty());
    EXPECT_EQ("", wave.GetIdentifier());
    EXPECT_EQ(CFrames(0, 0), wave.GetLocation());
    EXPECT_EQ(CFrames(0, 0), wave.GetTargetLocation());
    EXPECT_TRUE(wave.HasNormalized());
    EXPECT_FALSE(wave.IsActive());
    EXPECT_TRUE(wave.Channels().empty());
    EXPECT_EQ(SL::CWaveFormat::Wave.GetValue(), wave.Channels().GetFormat().GetValue());

    // The channel factory makes channels of the wave's own format.
    wave.Channels().Initialize(1);
    EXPECT_NE(nullptr, dynamic_cast<SL::CChannel<TypeParam::value>*>(wave.Channels()[0].get()));

    std::unique_ptr<SL::IWave> clone(wave.Clone());
    EXPECT_TRUE(clone->Equals(wave));
}

TEST(WaveTest, NormalisationOfRatesNotesTempoAndCount)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    // A negative sample rate fails the check, and Normalize sets it to 0.
    wave.SetSampleRate(-44100.0);
    EXPECT_FALSE(wave.HasNormalized());
    wave.Normalize();
    EXPECT_EQ(0.0, wave.GetSampleRate());
    EXPECT_TRUE(wave.HasNormalized());

    wave.SetActualNote(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(wave.HasNormalized());
    wave.Normalize();
    EXPECT_EQ(0.0, wave.GetActualNote());

    // -0.0 already passes the check, yet Normalize still rewrites it as +0.0, as signbit confirms.
    wave.SetPlayNote(-0.0);
    EXPECT_TRUE(wave.HasNormalized());
    wave.Normalize();
    EXPECT_EQ(0.0, wave.GetPlayNote());
    EXPECT_FALSE(std::signbit(wave.GetPlayNote()));

    wave.SetPlayTempo(-1.0);
    wave.SetFftFrameCount(-5);
    // A reversed horizontal selection is neither reordered nor treated as unnormalised.
    wave.SetHorizontalSelection(GT::CRange<double>(5.0, 1.0));
    EXPECT_FALSE(wave.HasNormalized());
    wave.Normalize();
    // Negative tempo and FFT frame count are raised to 0.
    EXPECT_EQ(0.0, wave.GetPlayTempo());
    EXPECT_EQ(0, wave.GetFftFrameCount());
    EXPECT_EQ(GT::CRange<double>(5.0, 1.0), wave.GetHorizontalSelection());
    EXPECT_TRUE(wave.HasNormalized());

    wave.SetFftFrameCount(-1);
    EXPECT_FALSE(wave.HasNormalized());
}

TEST(WaveTest, NormaliseReachesChannelsAndLoop)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    FillStereo(wave);
    CInt16Channels channels(wave.GetChannels());
    // A pan of 2.0 makes the wave unnormalised, and the wave's Normalize reaches the channel and
    // clamps it to 1.0.
    channels[1].SetPan(2.0);
    EXPECT_FALSE(wave.HasNormalized());
    wave.Normalize();
    EXPECT_EQ(1.0, channels[1].GetPan());
    EXPECT_TRUE(wave.HasNormalized());

    wave.Loop().SetLoopFrame(300.0);
    wave.Loop().SetEndFrame(200.0);
    EXPECT_FALSE(wave.HasNormalized());
    // The wave's Normalize also reorders its loop, turning loop 300 and end 200 into 200 and 300.
    wave.Normalize();
    EXPECT_EQ(200.0, wave.Loop().GetLoopFrame());
    EXPECT_EQ(300.0, wave.Loop().GetEndFrame());
}

TEST(WaveTest, RecordBitDepthIsSeparateFromTheSampleFormat)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    wave.SetRecordBitDepth(CBitDepth::Float32);
    EXPECT_EQ(CBitDepth::eFloat32, wave.GetRecordBitDepth().GetValue());
    EXPECT_EQ(CBitDepth::eInteger16, wave.GetBitDepth().GetValue());
}

TEST(WaveTest, LocationIsTheChannelsLocation)
{
    CInt16Wave empty(SL::CWaveFormat::Wave);
    // With no channels there is nowhere to keep a location, so it stays empty.
    empty.SetLocation(CFrames(0, 100));
    EXPECT_EQ(CFrames(0, 0), empty.GetLocation());

    CInt16Wave wave(SL::CWaveFormat::Wave);
    wave.Channels().Initialize(2);
    wave.SetLocation(CFrames(0, 100));
    EXPECT_EQ(CFrames(0, 100), wave.GetLocation());
    CInt16Channels channels(wave.GetChannels());
    // Each channel is sized to the 100 frames of the location.
    EXPECT_EQ(100u, channels[0].GetSize());
    EXPECT_EQ(100u, channels[1].GetSize());
    EXPECT_TRUE(wave.Channels().IsValid());
}

TEST(WaveTest, MonoAndStereoRecognition)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    FillStereo(wave);
    EXPECT_TRUE(wave.Channels().IsStereo());
    EXPECT_EQ(2u, wave.Channels().size());

    CInt16Channels channels(wave.GetChannels());
    channels[1].SetPan(0.999);
    // Stereo needs exactly two channels panned at -1 and 1, so a pan of 0.999 or a single channel
    // does not qualify.
    EXPECT_FALSE(wave.Channels().IsStereo());

    CInt16Wave mono(SL::CWaveFormat::Wave);
    mono.Channels().Initialize(1);
    EXPECT_FALSE(mono.Channels().IsStereo());
    EXPECT_EQ(1u, mono.Channels().size());
}

TEST(WaveTest, SetChannelsReplacesTheListUnderTheView)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    boost::shared_ptr<SL::CChannelCollection> header = boost::make_shared<SL::CChannelCollection>(SL::CWaveFormat::Wave);
    header->Initialize(2);
    header->SetLocation(CFrames(0, 44100));
    // The wave adopts the given collection object itself, and that collection's location becomes
    // the wave's.
    wave.SetChannels(header);
    EXPECT_EQ(header.get(), wave.GetChannels().get());
    EXPECT_EQ(header.get(), &wave.Channels());
    EXPECT_EQ(CFrames(0, 44100), wave.GetLocation());
    EXPECT_TRUE(wave.HasNormalized());

    // A copy of a wave over null channels copies the list, not the samples.
    std::unique_ptr<CInt16Wave> clone(wave.Clone());
    EXPECT_EQ(CFrames(0, 44100), clone->GetLocation());
    // The clone gets its own collection, which still compares equal.
    EXPECT_NE(header.get(), clone->GetChannels().get());
    EXPECT_TRUE(clone->Equals(wave));
}

TEST(WaveTest, LoopEnvelopeAndChannelsAreSharedObjects)
{
    CInt16Wave wave(SL::CWaveFormat::Wave);
    boost::shared_ptr<SL::ILoop> loop(new SL::CLoop());
    boost::shared_ptr<SL::CEnvelope> envelope = boost::make_shared<SL::CEnvelope>(SL::CWaveFormat::AmplitudeEnvelope);
    wave.SetLoop(loop);
    wave.SetEnvelope(envelope);
    // The wave keeps the very objects passed in, not copies.
    EXPECT_EQ(loop.get(), wave.GetLoop().get());
    EXPECT_EQ(loop.get(), &wave.Loop());
    EXPECT_EQ(envelope.get(), wave.GetEnvelope().get());
    EXPECT_EQ(envelope.get(), &wave.Envelope());

    // Empty pointers replace nothing: the wave keeps a usable loop, envelope
    // and channel list.
    boost::shared_ptr<SL::CChannelCollection> channels = wave.GetChannels();
    wave.SetLoop(boost::shared_ptr<SL::ILoop>());
    wave.SetEnvelope(boost::shared_ptr<SL::CEnvelope>());
    wave.SetChannels(boost::shared_ptr<SL::CChannelCollection>());
    EXPECT_EQ(loop.get(), wave.GetLoop().get());
    EXPECT_EQ(envelope.get(), wave.GetEnvelope().get());
    EXPECT_EQ(channels.get(), wave.GetChannels().get());
    EXPECT_TRUE(wave.HasNormalized());
    // The channel list kept is the default empty one, so the location is still empty.
    EXPECT_EQ(CFrames(0, 0), wave.GetLocation());
}

TEST(WaveTest, IdentifierLines)
{
    struct Case {
        char const* text;
        std::vector<std::string> lines;
        char const* joined;
    } const cases[] = {
        {"a\n\nb\n", {"a", "", "b"}, "a\n\nb\n"},
        {"", {}, ""},
        {"a\nb", {"a", "b"}, "a\nb\n"},
        {"x\r\n", {"x\r"}, "x\r\n"},
        {"\n", {""}, "\n"},
    };
    for (Case const& c : cases) {
        CInt16Wave wave(SL::CWaveFormat::Wave);
        wave.SetIdentifier("old\n");
        // Text splits at each newline, and a final newline closes the last line without adding an
        // empty one, so "a\nb" and "a\nb\n" give the same lines; GetIdentifier writes a newline
        // after every line, a carriage return stays part of its line, and each call replaces the
        // earlier lines.
        wave.SetIdentifier(c.text);
        EXPECT_EQ(c.lines, wave.Identifiers()) << c.text;
        EXPECT_EQ(c.joined, wave.GetIdentifier()) << c.text;
    }
}

TEST(WaveTest, ShallowCopySharesChannelsButNotLoopOrEnvelope)
{
    CInt16Wave source(SL::CWaveFormat::Wave);
    FillStereo(source);
    source.SetName("take");
    source.Loop().SetEndFrame(3.0);

    // false makes a new collection object that holds the same channel objects, so sample writes
    // are shared, while the loop and envelope are copied.
    CInt16Wave shallow(source, false);
    EXPECT_TRUE(shallow == source);
    EXPECT_NE(shallow.GetChannels().get(), source.GetChannels().get());
    EXPECT_EQ(shallow.Channels()[0].get(), source.Channels()[0].get());
    EXPECT_NE(shallow.GetLoop().get(), source.GetLoop().get());
    EXPECT_NE(shallow.GetEnvelope().get(), source.GetEnvelope().get());

    CInt16Channels sharedView(shallow.GetChannels());
    sharedView[0].Begin()[0] = 1000;
    EXPECT_EQ(1000, CInt16Channels(source.GetChannels())[0].Begin()[0]);
    // Changing the copy's loop leaves the source's loop alone.
    shallow.Loop().SetEndFrame(4.0);
    EXPECT_EQ(3.0, source.Loop().GetEndFrame());

    std::unique_ptr<CInt16Wave> clone(source.Clone());
    CInt16Wave deep(source, true);
    CInt16Wave assigned(SL::CWaveFormat::Fft);
    assigned = source;
    // Clone, a deep copy and assignment all duplicate the channel objects, so a write to the copy
    // leaves the source at 1000 and makes the two unequal, which shows that == compares samples.
    for (CInt16Wave* copy : {clone.get(), &deep, &assigned}) {
        EXPECT_TRUE(*copy == source);
        EXPECT_NE(copy->Channels()[0].get(), source.Channels()[0].get());
        CInt16Channels view(copy->GetChannels());
        view[0].Begin()[0] = -1;
        EXPECT_EQ(1000, CInt16Channels(source.GetChannels())[0].Begin()[0]);
        EXPECT_FALSE(*copy == source);
    }
}

TEST(WaveTest, Equality)
{
    CInt16Wave a(SL::CWaveFormat::Wave);
    CInt16Wave b(SL::CWaveFormat::Wave);
    EXPECT_TRUE(a.Equals(b));
    // XML text and the vertical selection take part in ==.
    b.SetXml("<x/>");
    EXPECT_FALSE(a == b);
    b.SetXml("");
    b.SetVerticalSelection(GT::CRange<double>(0.0, 1.0));
    EXPECT_FALSE(a == b);
    b.SetVerticalSelection(GT::CRange<double>(0.0, 0.0));
    b.SetSampleRate(-0.0);
    a.SetSampleRate(0.0);
    // Sample rates compare as doubles: -0.0 equals 0.0, and NaN differs even from itself.
    EXPECT_TRUE(a == b);
    b.SetSampleRate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(b == b);
    b.SetSampleRate(0.0);
    b.Channels().Initialize(1);
    // Channel count takes part too.
    EXPECT_FALSE(a == b);

    SL::CWave<CBitDepth::eInteger24> i24(SL::CWaveFormat::Wave);
    SL::CWave<CBitDepth::eInteger32> i32(SL::CWaveFormat::Wave);
    i32.SetRecordBitDepth(CBitDepth::Integer24);
    // Waves of different sample formats differ even when their record bit depths match, and a wave
    // never equals its channel collection.
    EXPECT_FALSE(i24.Equals(i32));
    EXPECT_FALSE(i32.Equals(i24));
    EXPECT_FALSE(a.Equals(a.Channels()));
}

TEST(WaveTest, ToString)
{
    // Masks map to names one parenthesised name per recognised bit, in a fixed order.
    EXPECT_EQ("(HorizontalSelection)(VerticalSelection)", SL::IWave::ToString(0x30));
    EXPECT_EQ("(Activity)(HorizontalSelection)", SL::IWave::ToString(0x11));
    EXPECT_EQ("(Name)", SL::IWave::ToString(0x2));
}

TEST(WaveTest, CopyAttributeAll)
{
    CInt16Wave source(SL::CWaveFormat::Wave);
    FillStereo(source);
    source.SetName("n");
    source.SetSampleRate(44100.0);
    source.SetRecordBitDepth(CBitDepth::Integer24);
    source.SetActualNote(61.5);
    source.SetPlayTempo(98.0);
    source.SetTargetLocation(CFrames(1, 3));
    source.SetFftFrameCount(512);
    source.SetIdentifier("a\nb\n");
    source.SetHistory("h");
    source.SetXml("x");
    source.SetHorizontalSelection(GT::CRange<double>(1.0, 2.0));
    source.SetVerticalSelection(GT::CRange<double>(-1.0, 1.0));
    source.Loop().SetEndFrame(3.0);
    source.Loop().SetLoopFrame(1.0);

    CInt16Wave target(SL::CWaveFormat::Wave);
    target.Channels().Initialize(2);
    // Copy-all brings every field and the sample values, but into the target's own channel objects
    // rather than sharing the source's.
    target.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_TRUE(target == source);
    EXPECT_NE(target.Channels()[0].get(), source.Channels()[0].get());
}

TEST(WaveTest, CopyAttributeBySelector)
{
    CInt16Wave source(SL::CWaveFormat::Wave);
    FillStereo(source);
    source.SetSampleRate(48000.0);
    source.SetHorizontalSelection(GT::CRange<double>(1.0, 2.0));
    source.Loop().SetEndFrame(3.0);

    // Only the horizontal selection of the wave.
    CInt16Wave target(SL::CWaveFormat::Wave);
    SL::CEntityId selection;
    // Slot 0 at -1 with an attribute selects only that attribute of the wave, leaving the sample
    // rate and loop at their defaults.
    selection.Set<0>(-1).Attribute(SL::IWave::eHorizontalSelection);
    target.CopyAttribute(source, selection);
    EXPECT_EQ(GT::CRange<double>(1.0, 2.0), target.GetHorizontalSelection());
    EXPECT_EQ(32000.0, target.GetSampleRate());
    EXPECT_EQ(0.0, target.Loop().GetEndFrame());

    // Only the levels of the channels.
    CInt16Wave levels(SL::CWaveFormat::Wave);
    levels.Channels().Initialize(2);
    CInt16Channels(source.GetChannels())[1].SetLevel(0.5);
    SL::CEntityId channelLevels;
    // Slot 1 at -1 selects every channel, and the eLevel attribute copies only their levels, so
    // location and sample rate stay unchanged.
    channelLevels.Set<0>(0).Set<1>(-1).Attribute(SL::IChannel::eLevel);
    levels.CopyAttribute(source, channelLevels);
    EXPECT_EQ(0.5, CInt16Channels(levels.GetChannels())[1].GetLevel());
    EXPECT_EQ(CFrames(0, 0), levels.GetLocation());
    EXPECT_EQ(32000.0, levels.GetSampleRate());

    // Only the loop.
    CInt16Wave loop(SL::CWaveFormat::Wave);
    SL::CEntityId loops;
    // Slot 3 selects the loop, which is copied whole while the wave's own fields stay put.
    loops.Set<0>(-1).Set<3>(0);
    loop.CopyAttribute(source, loops);
    EXPECT_EQ(3.0, loop.Loop().GetEndFrame());
    EXPECT_EQ(32000.0, loop.GetSampleRate());
}

// A domain whose wave rules refuse every wave and name it on normalisation.
class CNamingWaveDescription : public SL::IEntityDescription<SL::IWave> {
public:
    // Names each wave it normalises and refuses every wave, so the test can see when the
    // constructor normalises.
    void Normalize(SL::IWave& wave) override { wave.SetName("normalised"); }
    bool HasNormalized(SL::IWave const&) const override { return false; }
};

class CNamingDomain : public SL::CDefaultDomain {
public:
    // Only the wave rules are replaced; the rest comes from CDefaultDomain.
    SL::IEntityDescription<SL::IWave>& WaveDescription() override { return mWave; }

private:
    CNamingWaveDescription mWave;
};

TEST(WaveTest, NormalisationGoesThroughTheCurrentDomain)
{
    SL::SetDomain(boost::make_shared<CNamingDomain>());
    CInt16Wave wave(SL::CWaveFormat::Wave);
    EXPECT_EQ("normalised", wave.GetName());
    EXPECT_FALSE(wave.HasNormalized());
    wave.SetName("");
    // The deep copy does not normalise, so the name cleared above is not set again.
    CInt16Wave copy(wave, true);
    EXPECT_EQ("", copy.GetName());
    // Restores the default domain, whose rules accept this wave.
    SL::ConstructDomain();
    EXPECT_TRUE(wave.HasNormalized());
}

} // namespace
