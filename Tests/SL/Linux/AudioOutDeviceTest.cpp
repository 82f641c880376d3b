// Output devices on the virtual backend, cycles run by hand.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "SL/Com/Buffer/MemorySampleBuffer.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"

namespace {

using SLTest::CAudioInput;
using SLTest::ToFloats;
using SL::CBitDepth;

typedef CAudioInput<CBitDepth::eFloat32> CFloatInput;
typedef CAudioInput<CBitDepth::eInteger16> CShortInput;

class AudioOutDeviceTest : public SLTest::CVirtualAudioTest {
protected:
    // Builds a float input stream from interleaved values, stereo at 44.1 kHz unless told
    // otherwise, so most tests pass only the samples and change channels or rate just where a
    // refusal or a resampling is under test.
    static boost::shared_ptr<CFloatInput> FloatStream(std::vector<float> const& values, int channels = 2,
                                                      double rate = 44100.0)
    {
        return boost::make_shared<CFloatInput>(values, channels, rate);
    }
};

// Counts every event it is handed, of any type, and keeps the type and device of the last one;
// each event is also expected to carry no buffer.
class CountingListener : public SL::IAudioDeviceEventListener {
public:
    void Handle(SL::CAudioDeviceEvent const& event) override
    {
        ++mCount;
        mLastType = event.GetType();
        mLastDevice = event.GetDevice();
        EXPECT_EQ(event.GetBuffer(), nullptr);
    }
    int mCount = 0;
    // Starts at the input type, so a later check for eOutputHandled proves that at least one
    // output event arrived.
    SL::CAudioDeviceEvent::EType mLastType = SL::CAudioDeviceEvent::eInputHandled;
    SL::CAudioDeviceBase* mLastDevice = nullptr;
};

TEST_F(AudioOutDeviceTest, FacadeNamesCountsAndDefaults)
{
    // With no device added yet, the default output name reads as the empty string.
    EXPECT_EQ(mFacade.GetDefaultOutDeviceName(), "");
    AudioHardware::AudioDeviceID const a = AddOutput("Speakers", Float32());
    AddInput("Microphone", Float32(48000.0, 1));
    // A device may carry an empty name; the later default check shows that such a name comes back
    // as "", the same text as when no default name is reported.
    AudioHardware::AudioDeviceID const b = AddOutput("", Int16());
    EXPECT_EQ(mFacade.GetOutDeviceCount(), 2);
    EXPECT_EQ(mFacade.GetInDeviceCount(), 1);
    // Names come back in the order the outputs were added, and the input device is left out; the
    // empty name still counts as an entry.
    EXPECT_EQ(mFacade.GetOutDeviceNames(), (std::vector<std::string>{"Speakers", ""}));
    EXPECT_EQ(mFacade.GetInDeviceNames(), (std::vector<std::string>{"Microphone"}));
    mHardware->SetDefaultDevice(false, a);
    EXPECT_EQ(mFacade.GetDefaultOutDeviceName(), "Speakers");
    mHardware->SetDefaultDevice(false, b);
    EXPECT_EQ(mFacade.GetDefaultOutDeviceName(), "");
    EXPECT_EQ(mFacade.GetDefaultInDeviceName(), "");
}

TEST_F(AudioOutDeviceTest, AvailabilityComparesKindAndSampleSizeOnly)
{
    AddOutput("Float", Float32(48000.0, 2));
    // The last argument stays false here, while the unserviceable four-channel format in the
    // format-change test passes true with 32 bits.
    AddOutput("Int24", CBackend::MakeFormat(44100.0, 2, 24, false));
    AddOutput("Int8", CBackend::MakeFormat(44100.0, 1, 8, false));
    // Two outputs share one name, so the cases below show which of them a lookup by name picks.
    AddOutput("Twin", Int16());
    AddOutput("Twin", Float32());
    AddInput("Mic", Float32());
    struct {
        char const* name;
        int code;
        bool available;
    } const cases[] = {
        {"Float", CBitDepth::eFloat32, true},     // other rate and channels do not matter
        {"Float", CBitDepth::eInteger16, false},
        {"Float", CBitDepth::eFloat64, false},
        {"Int24", CBitDepth::eInteger24, true},
        {"Int24", CBitDepth::eInteger32, false},
        {"Int8", CBitDepth::eInteger8, true},     // the signedness bit is not compared
        {"Float", CBitDepth::eNone, false},
        {"Float", CBitDepth::eComplex32, false},
        {"Nobody", CBitDepth::eFloat32, false},
        {"Mic", CBitDepth::eFloat32, false},      // right name, wrong side
        {"Twin", CBitDepth::eInteger16, true},    // the first of two equal names
        {"Twin", CBitDepth::eFloat32, false},
    };
    // Each attribute is mono at 22050 Hz with the platform's byte order, so only the bit depth
    // code varies against devices of other rates and channel counts.
    for (auto const& c : cases) {
        SL::CSampleAttribute const attribute(CBitDepth(c.code), 22050.0, 1, GT::CEndianness::sPlatform);
        EXPECT_EQ(mFacade.IsOutDeviceAvailable(c.name, attribute), c.available) << c.name << " " << c.code;
    }
    // The input side is checked through its own call; an output's name gives false there, just as
    // the input's name gives false on the output side.
    SL::CSampleAttribute const mono(CBitDepth::Float32, 8000.0, 1, GT::CEndianness::sPlatform);
    EXPECT_TRUE(mFacade.IsInDeviceAvailable("Mic", mono));
    EXPECT_FALSE(mFacade.IsInDeviceAvailable("Float", mono));
}

TEST_F(AudioOutDeviceTest, PlaysSampleExactAndEndsAfterTheLastFrame)
{
    // 256 frames a cycle: the 1000-frame stream fills three full cycles (768 frames) and part of a
    // fourth.
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 256);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    auto listener = boost::make_shared<CountingListener>();
    device->AddAudioDeviceEventListener(listener);
    // Adding the same listener twice must not double its events; the count of 4 below would read 8
    // otherwise.
    device->AddAudioDeviceEventListener(listener); // held once
    EXPECT_EQ(device->GetCurrentFrame(), 0);

    std::vector<float> const values = SLTest::Ramp(2 * 1000);
    // The last argument sets the stream's starting frame, so the device's frame counter reads 5000
    // plus the frames played.
    auto stream = boost::make_shared<CAudioInput<CBitDepth::eFloat32>>(values, 2, 44100.0,
                                                                       GT::CEndianness::sPlatform, 5000);
    ASSERT_TRUE(device->Play(stream));
    EXPECT_TRUE(device->IsPlaying());
    // The factory describes the stream being played.
    auto* base = dynamic_cast<SL::CAudioDeviceBase*>(device.get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetBufferFactory()->GetAttribute().mBitDepth, CBitDepth::Float32);
    EXPECT_EQ(base->GetBufferFactory()->GetAttribute().mChannelCount, 2);

    EXPECT_EQ(mHardware->RunCycles(id, 3), 3);
    EXPECT_TRUE(device->IsPlaying());
    // Three cycles of 256 frames give 5000 + 768.
    EXPECT_EQ(device->GetCurrentFrame(), 5000 + 768);
    // The fourth cycle takes the last 232 frames (768 to 999); its final 24 frames are left as
    // silence, as the zero check below shows.
    mHardware->RunCycle(id); // frames 768..1000, the rest of the block untouched
    EXPECT_TRUE(device->IsPlaying());
    // Only the fifth cycle finds the stream empty and ends the run; that cycle raises no handled
    // event, so the listener counts 4, not 5.
    mHardware->RunCycle(id); // finds no next sample
    EXPECT_FALSE(device->IsPlaying());
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    ASSERT_NE(ca->Transaction(), nullptr);
    EXPECT_TRUE(ca->Transaction()->HasExhausted());
    EXPECT_FALSE(ca->Transaction()->HasStopped());
    EXPECT_EQ(device->GetCurrentFrame(), 5000 + 1000);
    EXPECT_EQ(listener->mCount, 4);
    EXPECT_EQ(listener->mLastType, SL::CAudioDeviceEvent::eOutputHandled);
    EXPECT_EQ(listener->mLastDevice, base);

    std::vector<float> const captured = ToFloats(mHardware->Captured(id));
    // Five cycles were captured: 5 x 256 frames x 2 channels = 2560 floats, the first 2000 equal
    // to the stream and every one after it zero.
    ASSERT_EQ(captured.size(), 5u * 256 * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(captured[i], values[i]) << i;
    for (std::size_t i = values.size(); i < captured.size(); ++i)
        ASSERT_EQ(captured[i], 0.0f) << i;

    // Unlike the input test, where an ended run stays held, this Stop releases the transaction and
    // removes the device's I/O procedure.
    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(ca->Transaction(), nullptr);
    EXPECT_EQ(device->GetCurrentFrame(), 5000 + 1000); // kept after the run
    EXPECT_FALSE(mHardware->IsRunning(id));
    EXPECT_FALSE(mHardware->HasIOProc(id));
    EXPECT_TRUE(device->Stop()); // idle: true, nothing changes
}

TEST_F(AudioOutDeviceTest, PlayWhilePlayingIsRefusedAndTheFirstRunGoesOn)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 128);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    // At 128 frames a cycle, 1000 frames of 0.25 outlast both cycles run here.
    std::vector<float> const first(2 * 1000, 0.25f);
    ASSERT_TRUE(device->Play(FloatStream(first)));
    mHardware->RunCycle(id);
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(2 * 1000, -0.5f))));
    EXPECT_TRUE(device->IsPlaying());
    mHardware->RunCycle(id);
    std::vector<float> const captured = ToFloats(mHardware->Captured(id));
    // Two cycles of 128 stereo frames, all 0.25: not one sample of the refused -0.5 stream reached
    // the device.
    ASSERT_EQ(captured.size(), 2u * 128 * 2);
    for (float const value : captured)
        ASSERT_EQ(value, 0.25f);
    // After a stop the device plays again.
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Play(FloatStream(std::vector<float>(2 * 10, -0.5f))));
}

TEST_F(AudioOutDeviceTest, RefusalsLeaveTheDeviceIdle)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 128);
    AddOutput("Bytes", CBackend::MakeFormat(44100.0, 2, 8, false), 128);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");

    // A 16-bit stream on a float device: not available unchanged.
    auto shorts = boost::make_shared<CShortInput>(std::vector<std::int16_t>(200, 1000), 2, 44100.0);
    // A float device takes only a float stream as it is; the 16-bit stream is refused before any
    // run starts.
    EXPECT_FALSE(device->Play(shorts));
    EXPECT_FALSE(device->IsPlaying());

    // Streams the converter cannot take: no channel, a rate that is not a
    // positive finite number.
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(10, 0.1f), 0)));
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(10, 0.1f), 2, 0.0)));
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(10, 0.1f), 2, std::nan(""))));
    // Thirty values in three channels is also refused, though the count divides evenly into
    // frames.
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(30, 0.1f), 3)));

    // A start failure of the hardware.
    mHardware->FailNextStart(id, AudioHardware::kAudioHardwareIllegalOperationError);
    // The injected start failure must leave no I/O procedure behind on the device.
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(10, 0.1f))));
    EXPECT_FALSE(mHardware->HasIOProc(id));

    // A device whose frames per cycle cannot be read cannot start.
    mHardware->SetBufferFrameSize(id, 128, false);
    EXPECT_FALSE(device->Play(FloatStream(std::vector<float>(10, 0.1f))));
    mHardware->SetBufferFrameSize(id, 128, true);
    EXPECT_TRUE(device->Play(FloatStream(std::vector<float>(10, 0.1f))));
    EXPECT_TRUE(device->Stop());

    // A name no device carries: a device object all the same, never playing.
    std::unique_ptr<SL::IAudioOutDevice> nobody = mFacade.CreateOutDevice("Nobody");
    // An unknown name still yields an object with that name; it reports nothing available and
    // refuses to play, while Stop answers true.
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(nobody->GetName(), "Nobody");
    EXPECT_FALSE(nobody->IsAvailable(SL::CSampleAttribute(CBitDepth::Float32, 44100.0, 2, GT::CEndianness::sPlatform)));
    EXPECT_FALSE(nobody->Play(FloatStream(std::vector<float>(10, 0.1f))));
    EXPECT_TRUE(nobody->Stop());

    // Signed 8-bit on an 8-bit device: available by format, but no copier
    // can move it, so the run is refused instead of failing on the I/O thread.
    std::unique_ptr<SL::IAudioOutDevice> bytes = mFacade.CreateOutDevice("Bytes");
    auto signedBytes = boost::make_shared<CAudioInput<CBitDepth::eInteger8S>>(std::vector<std::int8_t>(20, 5), 2,
                                                                             44100.0);
    // IsAvailable compares only kind and sample size, so the signed bytes pass here although Play
    // then refuses them.
    EXPECT_TRUE(bytes->IsAvailable(signedBytes->GetAttribute()));
    EXPECT_FALSE(bytes->Play(signedBytes));
    auto unsignedBytes = boost::make_shared<CAudioInput<CBitDepth::eInteger8>>(std::vector<std::uint8_t>(20, 200), 2,
                                                                              44100.0);
    EXPECT_TRUE(bytes->Play(unsignedBytes));
}

// Silence in an unsigned 8-bit device is the middle of the range: the rest of
// the cycle after the stream's last frame, and the cycles after it.
TEST_F(AudioOutDeviceTest, AnUnsignedByteDeviceGetsItsOwnSilenceAfterTheLastFrame)
{
    // Unsigned 8-bit stereo at 128 frames a cycle; the 100-frame stream of 200s ends inside the
    // first cycle.
    AudioHardware::AudioDeviceID const id = AddOutput("Bytes", CBackend::MakeFormat(44100.0, 2, 8, false), 128);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Bytes");
    auto stream = boost::make_shared<CAudioInput<CBitDepth::eInteger8>>(std::vector<std::uint8_t>(2 * 100, 200), 2,
                                                                       44100.0);
    ASSERT_TRUE(device->Play(stream));
    // All three cycles are captured, including those after the run ended, each byte past the
    // stream holding 0x80.
    EXPECT_EQ(mHardware->RunCycles(id, 3), 3);
    EXPECT_FALSE(device->IsPlaying());
    std::vector<unsigned char> const captured = mHardware->Captured(id);
    // 3 x 128 x 2 = 768 bytes: the first 200 come from the stream, all others are the device's
    // silence 0x80 rather than zero.
    ASSERT_EQ(captured.size(), 3u * 128 * 2);
    for (std::size_t i = 0; i < captured.size(); ++i)
        ASSERT_EQ(captured[i], i < 2 * 100 ? 200 : 0x80) << i;
    EXPECT_TRUE(device->Stop());
}

TEST_F(AudioOutDeviceTest, FloatStreamOfAnotherRateIsResampledToTheDeviceRate)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(48000.0, 2), 512);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    // 1 s of a 1 kHz sine at 44.1 kHz, mono: played as stereo at 48 kHz.
    std::vector<float> const values = SLTest::Sine(44100, 1000.0, 44100.0);
    // Mono 44.1 kHz into a stereo 48 kHz device: both a channel change and a rate change.
    ASSERT_TRUE(device->Play(FloatStream(values, 1, 44100.0)));
    // Runs cycles until the run ends or the virtual hardware declines a cycle.
    while (device->IsPlaying() && mHardware->RunCycle(id)) {
    }
    std::vector<float> const captured = ToFloats(mHardware->Captured(id));
    std::size_t const frames = captured.size() / 2;
    // One second of source should give about 48000 device frames; the margin of three 512-frame
    // cycles covers the cycle that ends the run and the resampler's tail.
    EXPECT_NEAR(static_cast<double>(frames), 48000.0, 3 * 512.0);
    // Both channels equal; the tone's period is 48 device frames.
    double crossings = 0;
    double peak = 0.0;
    // The first and last frames are skipped, away from the filter's start and tail; at 48 kHz a 1
    // kHz tone has a 48-frame period, so 44000 frames hold about 917 upward crossings.
    for (std::size_t f = 1000; f < 45000; ++f) {
        ASSERT_EQ(captured[2 * f], captured[2 * f + 1]);
        peak = std::max(peak, std::fabs(static_cast<double>(captured[2 * f])));
        if (captured[2 * (f - 1)] < 0.0f && captured[2 * f] >= 0.0f)
            ++crossings;
    }
    EXPECT_NEAR(crossings, 44000.0 / 48.0, 2.0);
    EXPECT_NEAR(peak, 0.5, 0.01);
}

// A stream of another rate plays to its end: the device receives every frame
// the same conversion gives offline for the whole source, tail included,
// then silence, and the run ends at the next cycle.
TEST_F(AudioOutDeviceTest, ResampledStreamPlaysEveryConvertedFrameThenSilence)
{
    struct {
        double rate;
        std::size_t frames;
    } const cases[] = {{48000.0, 48000}, {22050.0, 22050 / 2 + 77}, {8000.0, 8000}};
    for (auto const& c : cases) {
        mHardware->Reset();
        AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(44100.0, 2), 512);
        std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
        // A 440 Hz tone, the channels apart, loud to the last frame (a cut
        // there would click).
        std::vector<float> values(2 * c.frames);
        for (std::size_t f = 0; f < c.frames; ++f) {
            double const phase = 2.0 * M_PI * 440.0 * static_cast<double>(f) / c.rate;
            values[2 * f] = 0.5f * static_cast<float>(std::sin(phase));
            values[2 * f + 1] = 0.3f * static_cast<float>(std::cos(phase));
        }
        // The expected frames come from converting the whole source at once, with the ratio of
        // device rate to stream rate.
        std::vector<float> const expected = SLTest::Resampled(values, 2, 44100.0 / c.rate, true);
        ASSERT_TRUE(device->Play(FloatStream(values, 2, c.rate))) << c.rate;
        int cycles = 0;
        // The cycle cap keeps the loop finite if the run never ends.
        while (device->IsPlaying() && mHardware->RunCycle(id) && ++cycles < 1000) {
        }
        EXPECT_FALSE(device->IsPlaying()) << c.rate;
        std::vector<float> const captured = ToFloats(mHardware->Captured(id));
        ASSERT_GE(captured.size(), expected.size()) << c.rate;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(captured[i], expected[i]) << c.rate << " Hz, sample " << i << " of " << expected.size();
        for (std::size_t i = expected.size(); i < captured.size(); ++i)
            ASSERT_EQ(captured[i], 0.0f) << c.rate << " Hz, sample " << i << " after the tail";
        // The cycle after the one that gave out the last frame ends the run.
        std::size_t const blocks = (expected.size() / 2 + 511) / 512;
        // One more cycle than that is captured, the silent one that finds no next frame and ends
        // the run.
        EXPECT_EQ(captured.size(), (blocks + 1) * 512 * 2) << c.rate;
    }
}

TEST_F(AudioOutDeviceTest, BigEndianStreamIsCapturedSampleExact)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Int16(44100.0, 2), 64);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    std::vector<std::int16_t> values;
    for (int i = 0; i < 2 * 300; ++i)
        values.push_back(static_cast<std::int16_t>((i * 977) % 65536 - 32768));
    // The two extremes check that the swap from big-endian keeps the sign and the limits exact.
    values[0] = -32768;
    values[1] = 32767;
    auto stream = boost::make_shared<CShortInput>(values, 2, 44100.0, GT::CEndianness::EndianBig);
    ASSERT_TRUE(device->Play(stream));
    while (device->IsPlaying() && mHardware->RunCycle(id)) {
    }
    std::vector<std::int16_t> const captured = SLTest::ToInt16(mHardware->Captured(id));
    ASSERT_GE(captured.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(captured[i], values[i]) << i;
}

TEST_F(AudioOutDeviceTest, FormatChangeRestartsAndPlaybackContinues)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(44100.0, 2), 100);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    // A change while idle does nothing.
    mHardware->SetStreamFormat(id, false, Float32(48000.0, 2));
    EXPECT_FALSE(mHardware->IsRunning(id));
    mHardware->SetStreamFormat(id, false, Float32(44100.0, 2));

    std::vector<float> const values = SLTest::Ramp(2 * 400);
    ASSERT_TRUE(device->Play(FloatStream(values)));
    mHardware->RunCycle(id);
    // The device turns mono: the converter is rebuilt, the run goes on.
    mHardware->SetStreamFormat(id, false, Float32(44100.0, 1));
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_TRUE(mHardware->IsRunning(id));
    mHardware->RunCycle(id);
    std::vector<float> const captured = ToFloats(mHardware->Captured(id));
    // One stereo cycle of 100 frames (200 floats) before the change, then one mono cycle of 100
    // floats: 300 in all.
    ASSERT_EQ(captured.size(), 2u * 100 + 100);
    for (std::size_t f = 0; f < 100; ++f) {
        ASSERT_EQ(captured[2 * f], values[2 * f]);
        // Frame 100 on: the mean of the two channels.
        ASSERT_FLOAT_EQ(captured[200 + f], 0.5f * (values[2 * (100 + f)] + values[2 * (100 + f) + 1]));
    }
    // A format the converter cannot serve stops the run (not exhausted).
    mHardware->SetStreamFormat(id, false, CBackend::MakeFormat(44100.0, 4, 32, true));
    EXPECT_FALSE(device->IsPlaying());
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    EXPECT_TRUE(ca->Transaction()->HasStopped());
    EXPECT_FALSE(mHardware->IsRunning(id));
    // Stop on a run that the device already stopped still answers true.
    EXPECT_TRUE(device->Stop());
}

TEST_F(AudioOutDeviceTest, DeviceDeathStopsWithoutExhaustingAndIsNotRestarted)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 128);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    ASSERT_TRUE(device->Play(FloatStream(SLTest::Ramp(2 * 1000))));
    mHardware->RunCycle(id);
    mHardware->SetAlive(id, false);
    EXPECT_FALSE(device->IsPlaying());
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    ASSERT_NE(ca->Transaction(), nullptr);
    EXPECT_FALSE(ca->Transaction()->HasExhausted());
    EXPECT_TRUE(ca->Transaction()->HasStopped());
    EXPECT_FALSE(mHardware->IsRunning(id));
    // The dead device's alive listener is gone, so reviving the device below cannot restart the
    // run.
    EXPECT_EQ(mHardware->CountDevicePropertyListeners(id, AudioHardware::kAudioDevicePropertyDeviceIsAlive), 0);
    mHardware->SetAlive(id, true);
    EXPECT_FALSE(device->IsPlaying());
    // The held run is released by the next play, which works again.
    EXPECT_TRUE(device->Play(FloatStream(SLTest::Ramp(2 * 10))));
    EXPECT_TRUE(device->Stop());
}

TEST_F(AudioOutDeviceTest, RemovedDeviceIsFoundAgainByNameWhenItReturns)
{
    AudioHardware::AudioDeviceID const first = AddOutput("Speakers", Float32(), 128);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    EXPECT_EQ(ca->GetDeviceId(), first);
    mHardware->RemoveDevice(first);
    // Removing the device leaves the object's id at 0; adding a device with the same name rebinds
    // the object to the new id.
    EXPECT_EQ(ca->GetDeviceId(), 0u);
    AudioHardware::AudioDeviceID const second = AddOutput("Speakers", Float32(), 128);
    EXPECT_EQ(ca->GetDeviceId(), second);
    ASSERT_TRUE(device->Play(FloatStream(SLTest::Ramp(2 * 10))));
    EXPECT_EQ(mHardware->RunCycle(second), true);
}

TEST_F(AudioOutDeviceTest, TwoRegistrationsOnOneDeviceShareItsProcedure)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 100);
    std::unique_ptr<SL::IAudioOutDevice> one = mFacade.CreateOutDevice("Speakers");
    std::unique_ptr<SL::IAudioOutDevice> two = mFacade.CreateOutDevice("Speakers");
    ASSERT_TRUE(one->Play(FloatStream(std::vector<float>(2 * 1000, 0.25f))));
    ASSERT_TRUE(two->Play(FloatStream(std::vector<float>(2 * 150, -0.5f))));
    // Both runs share one start of the device.
    EXPECT_EQ(mHardware->GetStartCount(id), 1);
    // The later registration is asked first; while it serves, the first waits.
    mHardware->RunCycles(id, 2);
    std::vector<float> captured = ToFloats(mHardware->Captured(id));
    // At 100 frames a cycle the second stream's 150 frames cover cycle one and half of cycle two.
    EXPECT_EQ(captured[0], -0.5f);
    EXPECT_EQ(captured[2 * 100 + 2 * 49], -0.5f);
    // Frame 150, just after the second stream's end, is silence rather than 0.25: the first
    // registration waits for the rest of that cycle.
    EXPECT_EQ(captured[2 * 100 + 2 * 50], 0.0f);
    // The second ran out: the first is served again in the same cycle.
    mHardware->ClearCaptured(id);
    // In this cycle the second stream has nothing left, ends, and the first fills the cycle from
    // its start.
    mHardware->RunCycle(id);
    EXPECT_FALSE(two->IsPlaying());
    captured = ToFloats(mHardware->Captured(id));
    EXPECT_EQ(captured[0], 0.25f);
    // Stopping one leaves the device running for the other.
    EXPECT_TRUE(two->Stop());
    EXPECT_TRUE(mHardware->IsRunning(id));
    EXPECT_TRUE(one->IsPlaying());
    EXPECT_TRUE(one->Stop());
    // Only after both stop does the device halt and lose its I/O procedure.
    EXPECT_FALSE(mHardware->IsRunning(id));
    EXPECT_FALSE(mHardware->HasIOProc(id));
}

TEST_F(AudioOutDeviceTest, DefaultFollowerMovesWhenTheDefaultChangesAndANamedDeviceStays)
{
    AudioHardware::AudioDeviceID const a = AddOutput("A", Float32(), 100);
    // B differs in both sample kind and rate, so the follower's run must be rebuilt for 16-bit at
    // 48 kHz.
    AudioHardware::AudioDeviceID const b = AddOutput("B", Int16(48000.0, 2), 100);
    mHardware->SetDefaultDevice(false, a);
    std::unique_ptr<SL::IAudioOutDevice> follower = mFacade.CreateDefaultOutDevice();
    std::unique_ptr<SL::IAudioOutDevice> named = mFacade.CreateOutDevice("A");
    EXPECT_EQ(follower->GetName(), "A");
    ASSERT_TRUE(follower->Play(FloatStream(std::vector<float>(2 * 44100, 0.25f))));
    mHardware->RunCycle(a);

    mHardware->SetDefaultDevice(false, b);
    EXPECT_EQ(follower->GetName(), "B");
    EXPECT_EQ(named->GetName(), "A");
    EXPECT_TRUE(follower->IsPlaying());
    EXPECT_FALSE(mHardware->IsRunning(a));
    EXPECT_TRUE(mHardware->IsRunning(b));
    mHardware->RunCycles(b, 4);
    std::vector<std::int16_t> const moved = SLTest::ToInt16(mHardware->Captured(b));
    ASSERT_FALSE(moved.empty());
    // After 4 cycles of 100 stereo frames (800 samples), sample 700 should be near 0.25 x 32767 =
    // 8192; the margin of 200 allows for resampling.
    EXPECT_NEAR(moved[700], 0.25 * 32767, 200);
    // The follower watches the new device: its death stops the run.
    mHardware->SetAlive(b, false);
    EXPECT_FALSE(follower->IsPlaying());
    EXPECT_TRUE(follower->Stop());
}

// A listener that removes its own entries from inside its callback.
class SelfRemovingListener {
public:
    // The listener is given the static Proc and this object as its user pointer.
    SelfRemovingListener()
        : mListener(new CoreAudio::CHardwarePropertyListener(&Proc, this))
    {
    }
    // Counts the call, then removes every entry of its own listener while the hardware callback is
    // still running.
    static CoreAudio::OSStatus Proc(std::uint32_t, void* user)
    {
        auto* self = static_cast<SelfRemovingListener*>(user);
        ++self->mCalls;
        self->mListener->RemoveAll();
        return 0;
    }
    std::unique_ptr<CoreAudio::CHardwarePropertyListener> mListener;
    int mCalls = 0;
};

TEST_F(AudioOutDeviceTest, SharedListenerRemovedInsideItsOwnCallback)
{
    SelfRemovingListener first;
    SelfRemovingListener second;
    // Both objects listen to the same property; the checks below show that they share a single
    // hardware listener.
    ASSERT_EQ(first.mListener->Install(CoreAudio::kPropertyDefaultOutputDevice), 0);
    ASSERT_EQ(second.mListener->Install(CoreAudio::kPropertyDefaultOutputDevice), 0);
    // Two objects, one hardware listener.
    EXPECT_EQ(mHardware->CountHardwarePropertyListeners(AudioHardware::kAudioHardwarePropertyDefaultOutputDevice), 1);
    // The one change reaches both objects once; each removes itself, so no entry is left and the
    // hardware listener is released.
    mHardware->SetDefaultDevice(false, 0);
    EXPECT_EQ(first.mCalls, 1);
    EXPECT_EQ(second.mCalls, 1);
    EXPECT_FALSE(CoreAudio::CHardwarePropertyListener::HasEntryGlobally(CoreAudio::kPropertyDefaultOutputDevice));
    EXPECT_EQ(mHardware->CountHardwarePropertyListeners(AudioHardware::kAudioHardwarePropertyDefaultOutputDevice), 0);
    // A second change calls no one.
    mHardware->SetDefaultDevice(false, 0);
    EXPECT_EQ(first.mCalls, 1);
}

TEST_F(AudioOutDeviceTest, ListenerReleasedByItsOwnerIsNotCalled)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 100);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    auto kept = boost::make_shared<CountingListener>();
    auto dropped = boost::make_shared<CountingListener>();
    device->AddAudioDeviceEventListener(kept);
    device->AddAudioDeviceEventListener(dropped);
    // The test's only pointer to dropped is released before the run starts; only the kept listener
    // is checked, 3 events for 3 cycles.
    dropped.reset();
    ASSERT_TRUE(device->Play(FloatStream(std::vector<float>(2 * 1000, 0.1f))));
    mHardware->RunCycles(id, 3);
    EXPECT_EQ(kept->mCount, 3);
}

TEST_F(AudioOutDeviceTest, TransactionFillsAndDrainsSampleBuffers)
{
    AddOutput("Speakers", Float32(), 64);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
    auto& base = dynamic_cast<SL::CCaAudioDeviceBase&>(*device);
    // Sized for four stereo frames, eight floats, as the expected results below show.
    SL::CSampleAttribute const attribute(CBitDepth::Float32, 44100.0, 2, 4, GT::CEndianness::sPlatform);

    // Playing: the stream's 3 frames, then silence.
    SL::CCaAudioDeviceBase::CTransaction playing(base, FloatStream({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    SL::CSampleBuffer<CBitDepth::eFloat32> block(attribute);
    // Every byte is set to 0xFF first, so the zeros read back prove that the fill wrote silence
    // after the stream's three frames.
    std::fill(block.begin(), block.end(), 0xFF);
    // The fill hands back the same buffer it was given.
    EXPECT_EQ(playing.FillDeviceBuffer(&block), &block);
    EXPECT_EQ(SLTest::ToFloats(std::vector<unsigned char>(block.begin(), block.end())),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.0f, 0.0f}));

    // Recording: as far as the stream takes.
    auto taken = boost::make_shared<SLTest::CAudioOutput<CBitDepth::eFloat32>>(5, 2, 44100.0);
    SL::CCaAudioDeviceBase::CTransaction recording(base, taken);
    EXPECT_TRUE(recording.IsInput());
    EXPECT_EQ(recording.DrainDeviceBuffer(&block), &block);
    EXPECT_EQ(taken->Values(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
}

} // namespace
