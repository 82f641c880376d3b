// Input devices on the virtual backend, cycles run by hand, input fed from a
// buffer.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>

#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"

namespace {

using SL::CBitDepth;
using SLTest::CAudioOutput;

class AudioInDeviceTest : public SLTest::CVirtualAudioTest {};

class InputCounter : public SL::IAudioDeviceEventListener {
public:
    void Handle(SL::CAudioDeviceEvent const& event) override
    {
        if (event.GetType() == SL::CAudioDeviceEvent::eInputHandled)
            ++mCount;
    }
    int mCount = 0;
};

TEST_F(AudioInDeviceTest, RecordsFedInputUntilTheStreamIsFull)
{
    AudioHardware::AudioDeviceID const id = AddInput("Mic", Float32(44100.0, 2), 128);
    std::vector<float> const fed = SLTest::Ramp(2 * 1000);
    mHardware->FeedInput(id, SLTest::FromFloats(fed));
    std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice("Mic");
    auto counter = boost::make_shared<InputCounter>();
    device->AddAudioDeviceEventListener(counter);
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(2 * 600, 2, 44100.0);
    ASSERT_TRUE(device->Record(stream));
    EXPECT_TRUE(device->IsRecording());
    EXPECT_FALSE(device->Record(boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(10, 2, 44100.0)));

    EXPECT_EQ(mHardware->RunCycles(id, 5), 5); // 5 x 128 frames offered, 600 taken
    EXPECT_TRUE(device->IsRecording());
    EXPECT_EQ(counter->mCount, 5);
    mHardware->RunCycle(id);                   // finds the stream full
    EXPECT_FALSE(device->IsRecording());
    EXPECT_EQ(counter->mCount, 5);
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    ASSERT_NE(ca->Transaction(), nullptr);
    EXPECT_TRUE(ca->Transaction()->HasExhausted());
    EXPECT_EQ(device->GetCurrentFrame(), 600);

    ASSERT_EQ(stream->Values().size(), 2u * 600);
    for (std::size_t i = 0; i < stream->Values().size(); ++i)
        ASSERT_EQ(stream->Values()[i], fed[i]) << i;

    // A run that ended stays held; Stop changes nothing and answers true.
    EXPECT_TRUE(device->Stop());
    EXPECT_NE(ca->Transaction(), nullptr);
    EXPECT_EQ(device->GetCurrentFrame(), 600);
    // Destroying the device ends the held run and the device's procedure.
    device.reset();
    EXPECT_FALSE(mHardware->IsRunning(id));
    EXPECT_FALSE(mHardware->HasIOProc(id));
}

TEST_F(AudioInDeviceTest, RecordsIntoAnotherFormatWithoutAskingAvailability)
{
    // Stereo float device, mono 16-bit stream: the mean of the channels.
    AudioHardware::AudioDeviceID const id = AddInput("Mic", Float32(44100.0, 2), 64);
    std::vector<float> fed;
    for (int f = 0; f < 64; ++f) {
        fed.push_back(0.5f);
        fed.push_back(f % 2 == 0 ? 0.0f : -0.5f);
    }
    mHardware->FeedInput(id, SLTest::FromFloats(fed));
    std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice("Mic");
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eInteger16>>(64, 1, 44100.0);
    EXPECT_FALSE(device->IsAvailable(stream->GetAttribute()));
    ASSERT_TRUE(device->Record(stream));
    mHardware->RunCycle(id);
    ASSERT_EQ(stream->Values().size(), 64u);
    for (int f = 0; f < 64; ++f)
        ASSERT_EQ(stream->Values()[f], f % 2 == 0 ? 8192 : 0) << f; // round(0.25 x 32767)
    EXPECT_TRUE(device->Stop());
}

TEST_F(AudioInDeviceTest, ResampledRecordingJoinsItsCyclesWithoutSeams)
{
    // A 1 kHz sine from a 48 kHz device recorded at 44.1 kHz, 256 frames a
    // cycle: the resampler's history carries over from cycle to cycle.
    AudioHardware::AudioDeviceID const id = AddInput("Mic", Float32(48000.0, 1), 256);
    std::vector<float> const fed = SLTest::Sine(48000, 1000.0, 48000.0);
    mHardware->FeedInput(id, SLTest::FromFloats(fed));
    std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice("Mic");
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(40000, 1, 44100.0);
    ASSERT_TRUE(device->Record(stream));
    mHardware->RunCycles(id, 160);
    std::vector<float> const& got = stream->Values();
    ASSERT_NEAR(static_cast<double>(got.size()), 160 * 256 * 44100.0 / 48000.0, 300.0);
    // After the filter's start: no jump beyond the sine's own steepest step
    // (0.5 x 2 pi x 1000 / 44100 = 0.071), and the level and pitch hold.
    double steepest = 0.0;
    double peak = 0.0;
    int crossings = 0;
    for (std::size_t i = 2000; i < 37000; ++i) {
        steepest = std::max(steepest, std::fabs(static_cast<double>(got[i] - got[i - 1])));
        peak = std::max(peak, std::fabs(static_cast<double>(got[i])));
        if (got[i - 1] < 0.0f && got[i] >= 0.0f)
            ++crossings;
    }
    EXPECT_LT(steepest, 0.075);
    EXPECT_NEAR(peak, 0.5, 0.01);
    EXPECT_NEAR(crossings, 35000.0 / 44.1, 2.0);
}

// Recording at six times the device's rate: every cycle's input arrives,
// the same frames the same conversion gives offline for the whole input.
TEST_F(AudioInDeviceTest, UpsampledRecordingKeepsEveryFrame)
{
    AudioHardware::AudioDeviceID const id = AddInput("Mic", Float32(8000.0, 1), 256);
    std::vector<float> const fed = SLTest::Sine(40 * 256, 300.0, 8000.0);
    mHardware->FeedInput(id, SLTest::FromFloats(fed));
    std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice("Mic");
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(100000, 1, 48000.0);
    ASSERT_TRUE(device->Record(stream));
    EXPECT_EQ(mHardware->RunCycles(id, 40), 40);
    std::vector<float> const expected = SLTest::Resampled(fed, 1, 6.0, false);
    std::vector<float> const& got = stream->Values();
    EXPECT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        ASSERT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(device->GetCurrentFrame(), static_cast<std::int64_t>(expected.size()));
    EXPECT_TRUE(device->Stop());
}

TEST_F(AudioInDeviceTest, RefusalsAndTheDefaultFollower)
{
    AudioHardware::AudioDeviceID const a = AddInput("A", Float32(44100.0, 2), 64);
    AudioHardware::AudioDeviceID const b = AddInput("B", Float32(44100.0, 2), 64);
    AddOutput("Speakers", Float32(), 64);

    // A name that no input device carries (an output's name included).
    for (char const* name : {"Nobody", "Speakers"}) {
        std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice(name);
        EXPECT_FALSE(device->Record(boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(10, 2, 44100.0))) << name;
        EXPECT_FALSE(device->IsRecording());
        EXPECT_TRUE(device->Stop());
    }
    // Signed 8-bit has no copier: refused.
    std::unique_ptr<SL::IAudioInDevice> named = mFacade.CreateInDevice("A");
    EXPECT_FALSE(named->Record(boost::make_shared<CAudioOutput<CBitDepth::eInteger8S>>(10, 2, 44100.0)));

    mHardware->SetDefaultDevice(true, a);
    std::unique_ptr<SL::IAudioInDevice> follower = mFacade.CreateDefaultInDevice();
    EXPECT_EQ(follower->GetName(), "A");
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(2 * 1000, 2, 44100.0);
    ASSERT_TRUE(follower->Record(stream));
    mHardware->FeedInput(a, SLTest::FromFloats(std::vector<float>(2 * 64, 0.25f)));
    mHardware->FeedInput(b, SLTest::FromFloats(std::vector<float>(2 * 64, -0.75f)));
    mHardware->RunCycle(a);
    mHardware->SetDefaultDevice(true, b);
    EXPECT_EQ(follower->GetName(), "B");
    EXPECT_TRUE(follower->IsRecording());
    EXPECT_FALSE(mHardware->IsRunning(a));
    mHardware->RunCycle(b);
    ASSERT_EQ(stream->Values().size(), 2u * 128);
    EXPECT_EQ(stream->Values()[0], 0.25f);
    EXPECT_EQ(stream->Values()[2 * 64], -0.75f);
    // The device dies: the run stops, not exhausted.
    mHardware->SetAlive(b, false);
    EXPECT_FALSE(follower->IsRecording());
    auto* ca = dynamic_cast<SL::CCaAudioDeviceBase*>(follower.get());
    EXPECT_TRUE(ca->Transaction()->HasStopped());
}

} // namespace
