// A sound server that goes away and comes back, on the real ALSA rig: this
// test starts its own JACK server (dummy driver, a name of its own, so that
// the server scripts/test shares is left alone) after a play has failed for
// want of it, plays through the player the program uses on ALSA's "default"
// (a file PCM over plug over the JACK PCM), ends the server while it plays,
// starts it again and waits for it with jack_wait; the first play on the same
// player then plays to its end.
//
// Skipped with a message where jackd or jack_wait is missing or the server
// cannot start (a failure under scripts/test, whose own server shows that
// jackd works); the program then exits with QxTest::kSkippedForWant.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "QX/Com/Player.h"
#include "QX/Com/PlayerSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AudioHardware.h"
#include "SL/Linux/JackRigSupport.h"

namespace {

std::string const kServer = QxTest::JackServerName("return");

long long FileSize(std::string const& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

TEST(AlsaJackReturnTest, FirstPlayAfterTheServerReturnsPlaysOnTheSamePlayer)
{
    for (char const* tool : {"jackd", "jack_wait", "sox"}) {
        if (!QxTest::HasProgram(tool)) {
            QxTest::NoteSkippedForWant();
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    std::string const folder = QxTest::RuntimeFolder();
    std::string const raw = folder + "/return.raw";
    std::remove(raw.c_str());
    // Before the first use of ALSA (and of libjack) in this process.
    QxTest::UseAlsaConfiguration(kServer, "asoundrc-return",
                                 "pcm.qxjack {\n"
                                 "  type jack\n"
                                 "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
                                 "}\n"
                                 "pcm.!default {\n"
                                 "  type file\n"
                                 "  slave.pcm { type plug slave.pcm \"qxjack\" }\n"
                                 "  file \"" +
                                     raw +
                                     "\"\n"
                                     "  format \"raw\"\n"
                                     "}\n");
    ASSERT_TRUE(AudioHardware::SelectBackend(AudioHardware::eBackendAlsa));

    QxTest::CTempFolder files;
    std::string const longer = files.Path() + "/long.wav";
    std::string const shorter = files.Path() + "/short.wav";
    std::vector<double> samples;
    for (int i = 0; i < 4 * 44100; ++i)
        samples.push_back(std::round(8000.0 * std::sin(i * 0.05)));
    ASSERT_TRUE(QxPlayerTest::WriteAudio(longer, samples, "signed-integer", 16, 1));
    samples.resize(44100 / 2);
    ASSERT_TRUE(QxPlayerTest::WriteAudio(shorter, samples, "signed-integer", 16, 1));

    QX::CPlayer player(boost::make_shared<SL::CCaAudioDeviceFacade>());
    player.SetRingBufferTime(0.6);

    // The program started before the server: the device cannot start yet,
    // and once the server is there, the next play starts it.
    player.PlayLinearWave(shorter);
    EXPECT_FALSE(player.IsPlaying());
    QxTest::CJackServer server(kServer);
    if (!server.Start(folder + "/jackd-return.log")) {
        // Where scripts/test's own server ran, something holds ours.
        ASSERT_FALSE(QxTest::JackWorksHere()) << "jackd could not start (see " << folder << "/jackd-return.log)";
        QxTest::NoteSkippedForWant();
        GTEST_SKIP() << "jackd could not start (see " << folder << "/jackd-return.log)";
    }

    // Playing; the server goes away while it plays: the playback ends.
    player.PlayLinearWave(longer);
    ASSERT_TRUE(player.IsPlaying());
    ASSERT_TRUE(SLTest::WaitFor(std::chrono::seconds(10), [&] { return FileSize(raw) > 44100; }));
    server.Kill();
    EXPECT_TRUE(SLTest::WaitFor(std::chrono::seconds(20), [&] { return !player.IsPlaying(); }));
    player.Stop();

    // It comes back: the first play on the same player plays to its end.
    ASSERT_TRUE(server.Start(folder + "/jackd-return.log"));
    long long const before = FileSize(raw);
    player.PlayLinearWave(shorter);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(SLTest::WaitFor(std::chrono::seconds(10), [&] { return !player.IsPlaying(); }));
    // Stereo 32-bit float frames reached the file PCM behind which JACK runs
    // (most of them: the last ones may still be queued).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(FileSize(raw) - before, static_cast<long long>(44100 / 4) * 8);
    player.Stop();
}

} // namespace
