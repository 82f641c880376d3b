// One stream of the ALSA backend on its own, over ALSA's file PCM in front of
// the null plugin: the file holds every byte the stream wrote. Between runs an
// output keeps its PCM running on silence of its own, made of the format's
// silent byte: the middle of the range for unsigned 8-bit samples, zero for
// signed ones. (The null plugin takes any format, which no device the backend
// probes offers first for 8-bit samples.)

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SL/Linux/Hardware/AlsaStream.h"
#include "SL/Linux/JackRigSupport.h"

namespace {

using namespace AudioHardware;

typedef std::chrono::steady_clock CClock;

// What every cycle of the run writes: a byte no silence is made of.
constexpr unsigned char kRunByte = 0x11;

std::string const kFile = QxTest::RuntimeFolder() + "/stream-silence.raw";

class AlsaStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before the first use of ALSA in this process.
        std::string const configuration = QxTest::RuntimeFolder() + "/asoundrc-stream";
        std::ofstream out(configuration);
        out << "pcm.qxrecorded {\n"
               "  type file\n"
               "  slave.pcm { type null }\n"
               "  file \""
            << kFile
            << "\"\n"
               "  format \"raw\"\n"
               "}\n";
        out.close();
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + configuration).c_str(), 1);
    }

    static AudioStreamBasicDescription Format(std::uint32_t bits, bool isSigned)
    {
        AudioStreamBasicDescription format{};
        format.mSampleRate = 44100.0;
        format.mFormatID = kAudioFormatLinearPCM;
        format.mFormatFlags = kAudioFormatFlagIsPacked | (isSigned ? kAudioFormatFlagIsSignedInteger : 0u);
        format.mBitsPerChannel = bits;
        format.mChannelsPerFrame = 2;
        format.mFramesPerPacket = 1;
        format.mBytesPerFrame = 2 * (bits / 8);
        format.mBytesPerPacket = format.mBytesPerFrame;
        return format;
    }

    // Fills each cycle with the run's byte and counts the cycles.
    static OSStatus Proc(AudioDeviceID, AudioTimeStamp const*, AudioBufferList const*, AudioTimeStamp const*,
                         AudioBufferList* output, AudioTimeStamp const*, void* client)
    {
        if (output != nullptr && output->mBuffers[0].mData != nullptr)
            std::memset(output->mBuffers[0].mData, kRunByte, output->mBuffers[0].mDataByteSize);
        ++*static_cast<std::atomic<int>*>(client);
        return 0;
    }
};

TEST_F(AlsaStreamTest, BetweenRunsTheOutputWritesTheFormatsOwnSilence)
{
    struct CCase {
        char const* mName;
        std::uint32_t mBits;
        bool mSigned;
        unsigned char mSilence;
    };
    CCase const cases[] = {
        {"unsigned 8-bit", 8, false, 0x80},
        {"signed 16-bit", 16, true, 0x00},
    };
    for (CCase const& c : cases) {
        SCOPED_TRACE(c.mName);
        std::remove(kFile.c_str());
        snd_pcm_t* pcm = nullptr;
        ASSERT_EQ(snd_pcm_open(&pcm, "qxrecorded", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), 0);
        AudioStreamBasicDescription const format = Format(c.mBits, c.mSigned);
        std::atomic<int> cycles{0};
        {
            CAlsaStream stream(1, false, pcm, [](CAlsaStream&, bool) {});
            ASSERT_EQ(stream.SetUp(format), kAudioHardwareNoError);
            ASSERT_TRUE(stream.Attach(&Proc, &cycles));
            auto const until = CClock::now() + std::chrono::seconds(10);
            while (cycles.load() < 4 && CClock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stream.Detach();
            ASSERT_GE(cycles.load(), 4);
            // Silence at the pace it would play: some 17 cycles.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stream.Close();
        }
        std::ifstream in(kFile, std::ios::binary);
        std::vector<unsigned char> const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t const run = static_cast<std::size_t>(cycles.load()) * 512 * format.mBytesPerFrame;
        ASSERT_GE(bytes.size(), run + 4 * 512 * format.mBytesPerFrame) << "too little silence after the run";
        std::size_t wrong = 0;
        std::size_t firstWrong = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            unsigned char const wanted = i < run ? kRunByte : c.mSilence;
            if (bytes[i] != wanted) {
                ++wrong;
                firstWrong = std::min(firstWrong, i);
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at byte " << firstWrong << " of " << bytes.size() << " (the run's end at "
                             << run << "): " << static_cast<int>(bytes[std::min(firstWrong, bytes.size() - 1)]);
    }
}

} // namespace
