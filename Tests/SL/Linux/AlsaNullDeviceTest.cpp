// The ALSA backend without a sound server: a private configuration (the
// stock one first) declares a listed PCM over ALSA's null plugin and makes it
// the default. Listing, naming, probing and a named device's run go through
// ALSA itself; nothing here needs a sound card. The backend's open observer
// counts PCM opens and holds one back.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "QX/Com/Player.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace {

class AlsaNullDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char const* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string const folder = runtime != nullptr && *runtime != '\0' ? runtime : ".";
        std::string const configuration = folder + "/asoundrc-null";
        std::ofstream out(configuration);
        out << "pcm.qxsink {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "  hint { show on description \"Test sink\" }\n"
               "}\n"
               "pcm.qxslow {\n"
               "  type plug\n"
               "  slave.pcm { type null }\n"
               "  hint { show on description \"Slow sink\" }\n"
               "}\n"
               "pcm.!default \"qxsink\"\n";
        out.close();
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + configuration).c_str(), 1);
        sSelected = AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    }

    void SetUp() override { ASSERT_TRUE(sSelected); }

    static bool sSelected;
    SL::CCaAudioDeviceFacade mFacade;
};

bool AlsaNullDeviceTest::sSelected = false;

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

// Between auditions the device's PCM stays open and prepared, so that the
// next one starts without an open; after five idle seconds it is closed and
// the next audition opens it again.
TEST_F(AlsaNullDeviceTest, PcmStaysOpenBetweenRunsAndClosesWhenIdle)
{
    std::atomic<int> opens{0};
    AudioHardware::SetAlsaOpenObserver([&opens](std::string const& name, bool) {
        if (name == "qxsink")
            ++opens;
    });
    std::unique_ptr<SL::IAudioOutDevice> device = mFacade.CreateOutDevice("qxsink");
    std::vector<float> const values(2 * 441, 0.25f);
    auto play = [&] {
        EXPECT_TRUE(
            device->Play(boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, 44100.0)));
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (device->IsPlaying() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(device->Stop());
    };
    play();
    int const first = opens.load();
    for (int i = 0; i < 3; ++i)
        play();
    EXPECT_EQ(opens.load(), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(5600));
    play();
    EXPECT_EQ(opens.load(), first + 1);
    AudioHardware::SetAlsaOpenObserver(nullptr);
}

// A probe that waits in its open holds no other backend call back: naming
// devices, their alive state and another device's format are answered while
// it waits.
TEST_F(AlsaNullDeviceTest, AnOpenInProgressHoldsNoOtherCallBack)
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

// Whether the process holds an inotify descriptor with at least one watch.
bool HasInotifyWatch()
{
    for (int fd = 0; fd < 1024; ++fd) {
        char link[64];
        char target[256];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t const length = readlink(link, target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        if (std::string(target) != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
        std::string line;
        while (std::getline(info, line))
            if (line.compare(0, 11, "inotify wd:") == 0)
                return true;
    }
    return false;
}

// The notification thread learns of sound cards coming and going from an
// inotify watch (on /dev/snd, or on /dev while there is none) instead of
// trying every card's control device once a second.
TEST_F(AlsaNullDeviceTest, SoundCardsAreWatchedNotPolled)
{
    EXPECT_FALSE(mFacade.GetOutDeviceNames().empty());
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!HasInotifyWatch() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(HasInotifyWatch());
}

} // namespace
