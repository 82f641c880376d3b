// Devices on the virtual backend at real-time pace: the I/O procedure runs on
// the backend's own thread while the test thread plays, stops, polls and
// injects events (playing the notification thread). Also run under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"

namespace {

using SL::CBitDepth;
using SLTest::CAudioInput;
using SLTest::CAudioOutput;

typedef CAudioInput<CBitDepth::eFloat32> CFloatInput;

class AudioDeviceThreadTest : public SLTest::CVirtualAudioTest {
protected:
    void SetUp() override
    {
        SLTest::CVirtualAudioTest::SetUp();
        if (mHardware != nullptr)
            mHardware->SetPacing(CBackend::eRealTime);
    }

    // Polls until the condition holds or ten seconds have passed.
    template <typename F>
    static bool WaitFor(F condition)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

class CountingListener : public SL::IAudioDeviceEventListener {
public:
    void Handle(SL::CAudioDeviceEvent const&) override { ++mCount; }
    std::atomic<int> mCount{0};
};

TEST_F(AudioDeviceThreadTest, PlaysToTheEndAndStopsMidStream)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(44100.0, 2), 64);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");

    // A short stream runs out by itself.
    std::vector<float> const values = SLTest::Ramp(2 * 2000);
    ASSERT_TRUE(device->Play(boost::make_shared<CFloatInput>(values, 2, 44100.0)));
    ASSERT_TRUE(WaitFor([&] { return !device->IsPlaying(); }));
    EXPECT_EQ(device->GetCurrentFrame(), 2000);
    EXPECT_TRUE(device->Stop());
    std::vector<float> const captured = SLTest::ToFloats(mHardware->Captured(id));
    ASSERT_GE(captured.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(captured[i], values[i]) << i;

    // A long one is stopped while cycles run; events arrive meanwhile, and
    // listeners are added while the device streams.
    auto early = boost::make_shared<CountingListener>();
    device->AddAudioDeviceEventListener(early);
    ASSERT_TRUE(device->Play(boost::make_shared<CFloatInput>(std::vector<float>(2 * 441000, 0.1f), 2, 44100.0)));
    auto late = boost::make_shared<CountingListener>();
    device->AddAudioDeviceEventListener(late);
    ASSERT_TRUE(WaitFor([&] { return device->GetCurrentFrame() > 2000 && late->mCount.load() > 2; }));
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_TRUE(device->Stop());
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_FALSE(mHardware->IsRunning(id));
    int const events = early->mCount.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(early->mCount.load(), events); // nothing after the stop
}

TEST_F(AudioDeviceThreadTest, EventsFromTheNotificationSideWhileCyclesRun)
{
    AudioHardware::AudioDeviceID const a = AddOutput("A", Float32(44100.0, 2), 64);
    AudioHardware::AudioDeviceID const b = AddOutput("B", Float32(48000.0, 2), 64);
    mHardware->SetDefaultDevice(false, a);
    std::unique_ptr<SL::IAudioOutDevice> follower = mFacade.CreateDefaultOutDevice();
    ASSERT_TRUE(follower->Play(boost::make_shared<CFloatInput>(std::vector<float>(2 * 441000, 0.1f), 2, 44100.0)));
    ASSERT_TRUE(WaitFor([&] { return mHardware->GetCycleCount(a) > 3; }));

    // Format change: restart while the pacer runs.
    mHardware->SetStreamFormat(a, false, Float32(22050.0, 1));
    EXPECT_TRUE(follower->IsPlaying());
    int const before = mHardware->GetCycleCount(a);
    ASSERT_TRUE(WaitFor([&] { return mHardware->GetCycleCount(a) > before + 3; }));

    // Default change from another thread: the run moves to B.
    std::thread notifier([&] { mHardware->SetDefaultDevice(false, b); });
    notifier.join();
    EXPECT_TRUE(follower->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return mHardware->GetCycleCount(b) > 3; }));
    EXPECT_FALSE(mHardware->IsRunning(a));

    // Death from another thread while the main thread polls.
    std::thread killer([&] { mHardware->SetAlive(b, false); });
    ASSERT_TRUE(WaitFor([&] { return !follower->IsPlaying(); }));
    killer.join();
    EXPECT_TRUE(follower->Stop());
    EXPECT_FALSE(mHardware->IsRunning(b));
}

TEST_F(AudioDeviceThreadTest, RecordsAtRealTimePace)
{
    AudioHardware::AudioDeviceID const id = AddInput("Mic", Float32(44100.0, 1), 64);
    std::vector<float> const fed = SLTest::Ramp(1000);
    mHardware->FeedInput(id, SLTest::FromFloats(fed));
    std::unique_ptr<SL::IAudioInDevice> device = mFacade.CreateInDevice("Mic");
    auto stream = boost::make_shared<CAudioOutput<CBitDepth::eFloat32>>(1000, 1, 44100.0);
    ASSERT_TRUE(device->Record(stream));
    ASSERT_TRUE(WaitFor([&] { return !device->IsRecording(); }));
    EXPECT_EQ(device->GetCurrentFrame(), 1000);
    device.reset();
    ASSERT_EQ(stream->Values().size(), fed.size());
    for (std::size_t i = 0; i < fed.size(); ++i)
        ASSERT_EQ(stream->Values()[i], fed[i]) << i;
}

TEST_F(AudioDeviceThreadTest, DeviceDestroyedWhileItsRunStreams)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(44100.0, 2), 32);
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("Speakers");
        ASSERT_TRUE(device->Play(boost::make_shared<CFloatInput>(std::vector<float>(2 * 44100, 0.1f), 2, 44100.0)));
        int const before = mHardware->GetCycleCount(id);
        ASSERT_TRUE(WaitFor([&] { return mHardware->GetCycleCount(id) > before + 1; }));
        device.reset();
        EXPECT_FALSE(mHardware->IsRunning(id));
    }
}

// A notification that reaches a device while another thread destroys it:
// the handler either runs to its end before the destruction goes on or does
// not run at all, and the device leaves no listener behind. 'dev#' reaches a
// named device whose device appears just then (its handler resolves the name
// and watches the new device); 'dOut' reaches a default follower (its handler
// rebinds it to the new default).
TEST_F(AudioDeviceThreadTest, NotificationsMeetingADeviceBeingDestroyed)
{
    enum ECase { eDeviceListChanges, eDefaultChanges };
    struct {
        ECase what;
        char const* label;
    } const cases[] = {{eDeviceListChanges, "'dev#' against a named device"},
                       {eDefaultChanges, "'dOut' against a default follower"}};
    for (auto const& c : cases) {
        for (int round = 0; round < 300; ++round) {
            mHardware->Reset();
            AudioHardware::AudioDeviceID first = 0;
            if (c.what == eDefaultChanges) {
                first = AddOutput("A", Float32(), 64);
                mHardware->SetDefaultDevice(false, first);
            }
            std::unique_ptr<SL::IAudioOutDevice> device =
                c.what == eDefaultChanges ? mFacade.CreateDefaultOutDevice() : mFacade.CreateOutDevice("Late");
            std::atomic<bool> go{false};
            std::atomic<AudioHardware::AudioDeviceID> added{0};
            std::thread notifier([&] {
                while (!go.load()) {
                }
                // Adding a device fires 'dev#'; making it the default fires 'dOut'.
                added.store(AddOutput(c.what == eDefaultChanges ? "B" : "Late", Float32(), 64));
                if (c.what == eDefaultChanges)
                    mHardware->SetDefaultDevice(false, added.load());
            });
            go.store(true);
            if (round % 2 == 1)
                std::this_thread::yield();
            device.reset();
            notifier.join();
            for (AudioHardware::AudioDeviceID const id : {first, added.load()}) {
                if (id == 0)
                    continue;
                for (std::uint32_t const property :
                     {AudioHardware::kAudioDevicePropertyDeviceIsAlive, AudioHardware::kAudioDevicePropertyStreamFormat})
                    ASSERT_EQ(mHardware->CountDevicePropertyListeners(id, property), 0) << c.label << ", round " << round;
            }
            ASSERT_EQ(mHardware->CountHardwarePropertyListeners(AudioHardware::kAudioHardwarePropertyDevices), 0)
                << c.label << ", round " << round;
            ASSERT_EQ(mHardware->CountHardwarePropertyListeners(AudioHardware::kAudioHardwarePropertyDefaultOutputDevice),
                      0)
                << c.label << ", round " << round;
        }
    }
}

} // namespace
