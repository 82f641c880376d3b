// A probe that waits in its open holds no other backend call back, on the
// ALSA backend without a sound server (AlsaNullRigSupport.h); run under
// ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "SL/Linux/AlsaNullRigSupport.h"
#include "SL/Linux/CaAudioHardware.h"
#include "SL/Linux/Hardware/AlsaBackend.h"

namespace {

typedef SLTest::CAlsaNullTest AlsaNullDeviceThreadTest;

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

} // namespace
