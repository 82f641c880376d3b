// The ALSA backend without a sound server (AlsaNullRigSupport.h): listing,
// naming, probing and a named device's run. The backend's open observer
// counts PCM opens.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QX/Com/Player.h"
#include "SL/Linux/AlsaNullRigSupport.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace {

typedef SLTest::CAlsaNullTest AlsaNullDeviceTest;

// Plays the stereo 44.1 kHz floats on the device to their end, then stops it.
void PlayToEnd(SL::IAudioOutDevice& device, std::vector<float> const& values)
{
    EXPECT_TRUE(device.Play(boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, 44100.0)));
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.IsPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(device.Stop());
}

TEST_F(AlsaNullDeviceTest, ListsDefaultFirstAndTheHintedSink)
{
    EXPECT_EQ(AudioHardware::GetBackendKind(), AudioHardware::eBackendAlsa);
    EXPECT_FALSE(AudioHardware::SelectBackend(AudioHardware::eBackendVirtual));
    EXPECT_EQ(AudioHardware::UseVirtualBackend(), nullptr);
    std::vector<std::string> const names = mFacade.GetOutDeviceNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "default");
    EXPECT_NE(std::find(names.begin(), names.end(), "qxsink"), names.end());
    EXPECT_EQ(mFacade.GetOutDeviceCount(), static_cast<int>(names.size()));
    EXPECT_EQ(mFacade.GetDefaultOutDeviceName(), "default");
    // Probing found 32-bit float (through plug) and nothing else matches.
    SL::CSampleAttribute const floats(SL::CBitDepth::Float32, 22050.0, 1, GT::CEndianness::sPlatform);
    SL::CSampleAttribute const shorts(SL::CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::sPlatform);
    EXPECT_TRUE(mFacade.IsOutDeviceAvailable("qxsink", floats));
    EXPECT_FALSE(mFacade.IsOutDeviceAvailable("qxsink", shorts));
    EXPECT_FALSE(mFacade.IsOutDeviceAvailable("no such pcm", floats));
}

TEST_F(AlsaNullDeviceTest, NamedDevicePlaysToTheEndAndStops)
{
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxsink");
    auto* base = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->GetDeviceId(), 0u);
    std::vector<float> const values(2 * 22050, 0.25f);
    ASSERT_TRUE(device->Play(boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, 44100.0)));
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device->IsPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_EQ(device->GetCurrentFrame(), 22050);
    EXPECT_TRUE(device->Stop());

    // A name ALSA does not know: a device object without a device.
    std::unique_ptr<SL::IAudioOutDevice> nobody = mFacade.CreateOutDevice("no such pcm");
    EXPECT_FALSE(nobody->Play(boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, 44100.0)));
}

// Making the player (which names the default output and makes a device for
// it) and listing every device open no PCM: a device is opened when it is
// first used.
TEST_F(AlsaNullDeviceTest, StartUpAndListingOpenNoPcm)
{
    std::atomic<int> opens{0};
    AudioHardware::SetAlsaOpenObserver([&opens](std::string const&, bool) { ++opens; });
    {
        QX::CPlayer player(boost::make_shared<SL::CCaAudioDeviceFacade>());
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_GE(mFacade.GetOutDeviceCount(), 2);
        EXPECT_GE(mFacade.GetInDeviceNames().size(), 1u);
        EXPECT_EQ(opens.load(), 0);
    }
    // The first use opens the device once: the probe's PCM serves the run.
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxsink");
    std::vector<float> const values(2 * 4410, 0.25f);
    int const before = opens.load();
    ASSERT_TRUE(device->Play(boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, 44100.0)));
    EXPECT_LE(opens.load() - before, 1);
    EXPECT_TRUE(device->Stop());
    AudioHardware::SetAlsaOpenObserver(nullptr);
}

// Between auditions the device's PCM stays open, so that the next one starts
// without an open; after the idle time (shortened here: the device is used
// here first) it is closed and the next audition opens it again.
TEST_F(AlsaNullDeviceTest, PcmStaysOpenBetweenRunsAndClosesWhenIdle)
{
    std::atomic<int> opens{0};
    AudioHardware::SetAlsaOpenObserver([&opens](std::string const& name, bool) {
        if (name == "qxidle")
            ++opens;
    });
    AudioHardware::SetAlsaIdleTime(std::chrono::milliseconds(1000));
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxidle");
    std::vector<float> const values(2 * 441, 0.25f);
    auto play = [&] { PlayToEnd(*device, values); };
    play();
    int const first = opens.load();
    for (int i = 0; i < 3; ++i)
        play();
    EXPECT_EQ(opens.load(), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    play();
    EXPECT_EQ(opens.load(), first + 1);
    AudioHardware::SetAlsaOpenObserver(nullptr);
    AudioHardware::SetAlsaIdleTime(std::chrono::seconds(5));
}

// A run's statistics carry the time of each I/O procedure call only when
// the playback benchmark asks for them.
TEST_F(AlsaNullDeviceTest, RunTimingsAreKeptOnlyWhenAsked)
{
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxsink");
    auto* base = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    ASSERT_NE(base, nullptr);
    std::vector<float> const values(2 * 2205, 0.25f);
    for (bool const asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        AudioHardware::SetAlsaRunTimings(asked);
        PlayToEnd(*device, values);
        AudioHardware::CAlsaRunStatistics statistics;
        ASSERT_TRUE(AudioHardware::GetAlsaRunStatistics(base->GetDeviceId(), statistics));
        EXPECT_GT(statistics.mCycles, 0u);
        if (asked) {
            EXPECT_EQ(statistics.mProcNanoseconds.size(), statistics.mCycles);
        } else {
            EXPECT_EQ(statistics.mProcNanoseconds.capacity(), 0u);
        }
    }
    AudioHardware::SetAlsaRunTimings(false);
}

} // namespace
