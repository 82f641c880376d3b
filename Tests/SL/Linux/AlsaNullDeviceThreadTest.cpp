// The ALSA backend without a sound server (AlsaNullRigSupport.h), where
// threads meet: a probe that waits in its open holds no other backend call
// back, and an output whose sound server went away (as the backend's test
// hook makes it act) ends without stopping the run that replaces it. Run
// under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SL/Linux/AlsaNullRigSupport.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioHardware.h"
#include "SL/Linux/Hardware/AlsaBackend.h"

namespace {

typedef SLTest::CAlsaNullTest AlsaNullDeviceThreadTest;
typedef std::chrono::steady_clock CClock;
typedef SLTest::CAudioInput<SL::CBitDepth::eFloat32> CFloatInput;

// Stereo 44.1 kHz floats that never end: a run over it plays until stopped,
// however fast the null sink takes it.
class CEndlessInput : public CFloatInput {
public:
    CEndlessInput() : CFloatInput(std::vector<float>(2 * 441, 0.25f), 2, 44100.0) {}
    bool HasNext() override { return true; }
    void Next() override {}
    float Get() override { return 0.25f; }
};

// Plays a short sound to its end and stops: the device's PCM is then open
// and running on silence.
void PlayToEnd(SL::IAudioOutDevice& device)
{
    ASSERT_TRUE(device.Play(boost::make_shared<CFloatInput>(std::vector<float>(2 * 2205, 0.25f), 2, 44100.0)));
    EXPECT_TRUE(SLTest::WaitFor(std::chrono::seconds(10), [&] { return !device.IsPlaying(); }));
    EXPECT_TRUE(device.Stop());
}

bool IsAlive(AudioHardware::AudioDeviceID id)
{
    return CoreAudio::CDevice(id).IsAlive();
}

// A listener of the device's alive property ('livn') of the test's own,
// installed on the backend for its lifetime. It counts the notices and, when
// asked to, holds each one (and so every listener installed after it) until
// released. The backend keeps one listener per procedure: a device has at
// most one watch that holds and one that does not.
class CAliveWatch {
public:
    CAliveWatch(AudioHardware::AudioDeviceID device, bool hold)
        : mDevice(device), mHold(hold), mProc(hold ? &Heard<true> : &Heard<false>)
    {
        EXPECT_EQ(AudioHardware::Backend().AddDevicePropertyListener(
                      device, 0, false, AudioHardware::kAudioDevicePropertyDeviceIsAlive, mProc, this),
                  0);
    }
    ~CAliveWatch()
    {
        Release();
        AudioHardware::Backend().RemoveDevicePropertyListener(mDevice, 0, false,
                                                              AudioHardware::kAudioDevicePropertyDeviceIsAlive,
                                                              mProc);
    }

    int Count() const { return mCount.load(); }
    bool WaitForNotice(std::chrono::milliseconds limit)
    {
        return SLTest::WaitFor(limit, [this] { return Count() > 0; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    template <bool>
    static AudioHardware::OSStatus Heard(AudioHardware::AudioDeviceID, std::uint32_t, bool,
                                         AudioHardware::PropertyID, void* client)
    {
        CAliveWatch& self = *static_cast<CAliveWatch*>(client);
        ++self.mCount;
        if (self.mHold) {
            std::unique_lock<std::mutex> lock(self.mMutex);
            self.mChanged.wait_for(lock, std::chrono::seconds(20), [&self] { return self.mReleased; });
        }
        return 0;
    }

    AudioHardware::AudioDeviceID const mDevice;
    bool const mHold;
    AudioHardware::AudioDevicePropertyListenerProc const mProc;
    std::atomic<int> mCount{0};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReleased = false;
};

// A probe that waits in its open holds no other backend call back: naming
// devices, their alive state and another device's format are answered while
// it waits.
TEST_F(AlsaNullDeviceThreadTest, AnOpenInProgressHoldsNoOtherCallBack)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    AudioHardware::SetAlsaOpenObserver([&](std::string const& name, bool) {
        if (name != "qxslow")
            return;
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    SL::CSampleAttribute const floats(SL::CBitDepth::Float32, 44100.0, 2, GT::CEndianness::sPlatform);
    std::future<bool> probe = std::async(std::launch::async, [&] {
        return mFacade.IsOutDeviceAvailable("qxslow", floats);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
    }
    std::future<std::string> other = std::async(std::launch::async, [&] {
        std::uint32_t const id = CoreAudio::CDevice::NameToDeviceID("qxsink", false);
        CoreAudio::CDevice const device(id);
        return mFacade.GetDefaultOutDeviceName() + "|" + device.GetDeviceName(false) + "|" +
               (device.IsAlive() ? "alive" : "dead") + "|" +
               (mFacade.IsOutDeviceAvailable("qxsink", floats) ? "available" : "unavailable");
    });
    bool const answered = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> const lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(probe.get());
    EXPECT_EQ(other.get(), "default|qxsink|alive|available");
    AudioHardware::SetAlsaOpenObserver(nullptr);
}

// A Play that finds the device's PCM stalled (its server went away) closes it
// and opens the device afresh. The old stream reaches its loss time just as
// it is asked to close: it ends closed, so the device is never lost, no one
// is told it died, and the new run plays on.
TEST_F(AlsaNullDeviceThreadTest, AStalledOutputClosedByAPlayReportsNoLoss)
{
    AudioHardware::AudioDeviceID const id = CoreAudio::CDevice::NameToDeviceID("qxstall", false);
    ASSERT_NE(id, 0u);
    CAliveWatch watch(id, false);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxstall");
    PlayToEnd(*device);
    ASSERT_TRUE(AudioHardware::StallAlsaOutput(id, false));
    // Longer than a start lets a running PCM go without progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The fresh open waits for the old stream's loss to reach the device (a
    // second at most), so that such a loss would come before the new run.
    std::atomic<bool> sawDead{false};
    AudioHardware::SetAlsaOpenObserver([&](std::string const& name, bool) {
        if (name == "qxstall")
            sawDead = SLTest::WaitFor(std::chrono::seconds(1), [&] { return !IsAlive(id); });
    });
    bool const played = device->Play(boost::make_shared<CEndlessInput>());
    AudioHardware::SetAlsaOpenObserver(nullptr);
    EXPECT_TRUE(played);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(sawDead.load()) << "the closed stream reported its device lost";
    EXPECT_EQ(watch.Count(), 0);
    EXPECT_TRUE(IsAlive(id));
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_TRUE(device->Stop());
}

// The device's PCM is found lost on its own between runs, and the news is
// delivered only after the next Play has opened the device afresh: that
// late notice leaves the new run playing.
TEST_F(AlsaNullDeviceThreadTest, ALossToldAfterTheNextPlayLeavesItsRunPlaying)
{
    AudioHardware::AudioDeviceID const id = CoreAudio::CDevice::NameToDeviceID("qxlost", false);
    ASSERT_NE(id, 0u);
    // Installed before the device's own listener, so it holds the notice
    // back from it; the second one, after it, tells when it has been heard.
    CAliveWatch held(id, true);
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxlost");
    CAliveWatch heard(id, false);
    PlayToEnd(*device);
    ASSERT_TRUE(AudioHardware::StallAlsaOutput(id, true));
    ASSERT_TRUE(held.WaitForNotice(std::chrono::seconds(10)));
    EXPECT_FALSE(IsAlive(id));
    EXPECT_TRUE(device->Play(boost::make_shared<CEndlessInput>()));
    EXPECT_TRUE(IsAlive(id));
    held.Release();
    ASSERT_TRUE(heard.WaitForNotice(std::chrono::seconds(10)));
    EXPECT_TRUE(device->IsPlaying()) << "the late loss stopped the new run";
    EXPECT_TRUE(device->Stop());
}

} // namespace
