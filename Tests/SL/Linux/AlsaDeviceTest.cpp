// Playback through ALSA itself: the project's facade plays 1 s of a sine on
// "default", which a private configuration points at ALSA's file PCM over
// plug over the JACK PCM, so that the samples reach a running JACK server (a
// dummy driver started by scripts/test) and a file at once. The file must
// hold the sine at its frequency and level.
//
// Needs QX_JACK_RUNNING=1 (scripts/test sets it once `jack_wait` has seen
// the server); without it the test is skipped with a message, and the program
// exits with QxTest::kSkippedForWant.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AudioHardware.h"
#include "SL/Linux/JackRigSupport.h"

namespace {

// Runs a command and answers its standard output.
std::string Capture(std::string const& command)
{
    std::string text;
    FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    pclose(pipe);
    return text;
}

class AlsaDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sRunning = QxTest::JackWorksHere();
        if (!sRunning)
            return;
        std::string const folder = QxTest::RuntimeFolder();
        sRaw = folder + "/captured.raw";
        std::string const configuration = folder + "/asoundrc";
        std::remove(sRaw.c_str());
        std::ofstream out(configuration);
        out << "pcm.qxjack {\n"
               "  type jack\n"
               "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
               "  capture_ports { 0 system:capture_1 1 system:capture_2 }\n"
               "}\n"
               "pcm.qxplug {\n"
               "  type plug\n"
               "  slave.pcm \"qxjack\"\n"
               "}\n"
               "pcm.qxrecord {\n"
               "  type plug\n"
               "  slave.pcm \"qxjack\"\n"
               "  hint { show on description \"JACK capture\" }\n"
               "}\n"
               "pcm.!default {\n"
               "  type file\n"
               "  slave.pcm \"qxplug\"\n"
               "  file \""
            << sRaw
            << "\"\n"
               "  format \"raw\"\n"
               "}\n";
        out.close();
        // Before the first use of ALSA in this process: the stock
        // configuration, then ours.
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + configuration).c_str(), 1);
        sSelected = AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    }

    void SetUp() override
    {
        if (!sRunning) {
            QxTest::NoteSkippedForWant();
            GTEST_SKIP() << "no JACK server: scripts/test starts one (jackd -d dummy) and sets QX_JACK_RUNNING=1";
        }
        ASSERT_TRUE(sSelected);
    }

    static bool sRunning;
    static bool sSelected;
    static std::string sRaw;
};

bool AlsaDeviceTest::sRunning = false;
bool AlsaDeviceTest::sSelected = false;
std::string AlsaDeviceTest::sRaw;

TEST_F(AlsaDeviceTest, SinePlaysThroughAlsaIntoJackAndTheFile)
{
    std::string const folder = QxTest::RuntimeFolder();
    std::string const raw = sRaw;
    SL::CCaAudioDeviceFacade facade;
    std::string const name = facade.GetDefaultOutDeviceName();
    ASSERT_EQ(name, "default");
    std::vector<std::string> const names = facade.GetOutDeviceNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "default");

    std::unique_ptr<SL::IAudioOutDevice> device = facade.CreateOutDevice(name);
    double const rate = 44100.0;
    double const frequency = 997.0;
    double const level = 0.5;
    std::vector<float> values(2 * 44100);
    for (std::size_t f = 0; f < values.size() / 2; ++f) {
        float const value = static_cast<float>(level * std::sin(2.0 * M_PI * frequency * static_cast<double>(f) / rate));
        values[2 * f] = value;
        values[2 * f + 1] = value;
    }
    auto stream = boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, 2, rate);
    ASSERT_TRUE(device->IsAvailable(stream->GetAttribute()));
    auto const start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->Play(stream));
    while (device->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_EQ(device->GetCurrentFrame(), 44100);
    EXPECT_TRUE(device->Stop());
    device.reset();
    // At real-time pace: about a second, not instantly and not stuck.
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 5.0);

    // The file holds float32 stereo at 44.1 kHz (the device's format): the
    // dominant frequency and the level of its sounding part.
    std::string const script =
        "import sys, numpy as np\n"
        "x = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2)\n"
        "loud = np.nonzero(np.abs(x[:, 0]) > 0.01)[0]\n"
        "s = x[loud[0]:loud[-1] + 1, 0]\n"
        "w = s * np.hanning(len(s))\n"
        "f = np.argmax(np.abs(np.fft.rfft(w))) * 44100.0 / len(s)\n"
        "print(len(s), f, np.sqrt(np.mean(s ** 2)) * np.sqrt(2), np.max(np.abs(x[:, 0] - x[:, 1])))\n";
    std::string const scriptPath = folder + "/analyse.py";
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    std::string const answer = Capture("/usr/bin/python3 '" + scriptPath + "' '" + raw + "'");
    long frames = 0;
    double found = 0.0;
    double amplitude = 0.0;
    double difference = 1.0;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%ld %lf %lf %lf", &frames, &found, &amplitude, &difference), 4) << answer;
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 100.0);
    EXPECT_NEAR(found, frequency, 2.0);
    EXPECT_NEAR(amplitude, level, 0.01);
    EXPECT_EQ(difference, 0.0);
}

TEST_F(AlsaDeviceTest, RecordsFromJackAtRealTimePace)
{
    SL::CCaAudioDeviceFacade facade;
    std::vector<std::string> const names = facade.GetInDeviceNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "qxrecord"), names.end());
    std::unique_ptr<SL::IAudioInDevice> device = facade.CreateInDevice("qxrecord");
    auto stream = boost::make_shared<SLTest::CAudioOutput<SL::CBitDepth::eFloat32>>(2 * 22050, 2, 44100.0);
    auto const start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->Record(stream));
    while (device->IsRecording() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(device->IsRecording());
    EXPECT_EQ(device->GetCurrentFrame(), 22050);
    device.reset();
    EXPECT_GT(seconds, 0.4);
    EXPECT_LT(seconds, 5.0);
    // The dummy driver captures silence.
    ASSERT_EQ(stream->Values().size(), 2u * 22050);
    for (float const value : stream->Values())
        ASSERT_EQ(value, 0.0f);
}

} // namespace
