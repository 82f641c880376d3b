/*
 * Tests CPlayer end to end on the virtual backend: each test writes a file with known samples,
 * plays it, steps the device by hand and compares the captured floats with the expected conversion
 * frame by frame. Others check what Decorate refuses, that each failure reports "Playback failed."
 * exactly once, and how observers are held. A fake facade shows that buffer times reach the device
 * and that refusals to stop are reported. SetUp loads the text table, declares the device and only
 * then builds the player; the 16-bit device test swaps devices in the same order.
 */
#include "QX/Com/Player.h"

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <thread>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/PlayerSupport.h"
#include "QX/Com/Qx310CardSupport.h"
#include "SL/Com/Buffer/ReferentialSampleBuffer.h"
#include "SL/Com/Buffer/SampleBufferFactory.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/CaAudioDeviceFacade.h"

namespace {

using QX::CPlayer;
using QxPlayerTest::CapturedFloats;
using QxPlayerTest::Hardware;
using QxPlayerTest::RunUntilEnded;
using QxPlayerTest::WriteAudio;

std::string const kPlaybackFailed = "Playback failed.";

// The player over the virtual backend's "Speakers" (stereo 32-bit float at
// 44.1 kHz unless a test declares another device first), with the domain's
// texts loaded and its reports captured.
class PlayerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX::CDomain::InitializeTextCodeTable();
        mDevice = QxPlayerTest::UseVirtualSpeakers();
        // An ASSERT in SetUp skips the test body when no backend could be chosen; mPlayer then
        // stays null, which TearDown checks.
        ASSERT_NE(0u, mDevice);
        MakePlayer();
    }

    void MakePlayer()
    {
        mPlayer.reset(new CPlayer(boost::make_shared<SL::CCaAudioDeviceFacade>()));
        mPlayer->SetRingBufferTime(0.6);
        mPlayer->SetDeviceBufferTime(0.06);
    }

    void TearDown() override
    {
        if (mPlayer) {
            // TearDown stops a player that a test may have left running before destroying it.
            mPlayer->Stop();
        }
        mPlayer.reset();
    }

    // Samples written to the file as a ramp that visits every code of the
    // width, scrambled so that a byte-order or channel mix-up shows.
    static std::vector<double> Ramp(int count, int first, int step, int modulus)
    {
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            // The value is first + (i·step) mod modulus, with the product taken in long long. With
            // step 7 and modulus 256, the first 256 values hit each code once; for example, i = 37
            // gives 259 mod 256 = 3.
            values.push_back(first + (static_cast<long long>(i) * step) % modulus);
        }
        return values;
    }

    // The captured frames from the start, compared channel by channel.
    void ExpectCaptured(std::vector<float> const& expected, int channels)
    {
        std::vector<float> const captured = CapturedFloats(mDevice);
        // An ASSERT here returns from this helper only; the test goes on to its later checks.
        ASSERT_GE(captured.size(), expected.size());
        int mismatches = 0;
        // Reporting stops after five mismatches so that a shifted stream does not flood the log.
        // Captured samples past the end of expected are not checked.
        for (std::size_t i = 0; i < expected.size() && mismatches < 5; ++i) {
            if (std::fabs(captured[i] - expected[i]) > 1e-6f) {
                // Position i maps to frame i / channels and channel i % channels, so i = 7 in
                // stereo is frame 3, channel 1.
                ADD_FAILURE() << "frame " << i / channels << " channel " << i % channels << ": " << captured[i]
                              << " != " << expected[i];
                ++mismatches;
            }
        }
    }

    QxTest::CTempFolder mFolder;
    QxDomainTest::CCapturedErrors mErrors;
    AudioHardware::AudioDeviceID mDevice = 0;
    std::unique_ptr<CPlayer> mPlayer;
};

TEST_F(PlayerThreadTest, MonoUnsigned8BitPlaysAsStereoFloat)
{
    std::string const path = mFolder.File("u8.wav");
    std::vector<double> const samples = Ramp(5000, 0, 7, 256);
    ASSERT_TRUE(WriteAudio(path, samples, "unsigned-integer", 8, 1));

    mPlayer->PlayLinearWave(path);
    ASSERT_TRUE(mPlayer->IsPlaying());
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));

    std::vector<float> expected;
    for (double const x : samples) {
        // Unsigned 8-bit maps through (x − 128) / 127, so 0 gives about −1.0079 and 255 gives 1.0.
        // The mono value fills both stereo channels.
        float const value = static_cast<float>((x - 128.0) / 127.0);
        expected.push_back(value);
        expected.push_back(value);
    }
    ExpectCaptured(expected, 2);
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PlayerThreadTest, AiffPlaysInItsOwnByteOrder)
{
    std::string const path = mFolder.File("s16.aiff");
    // 8000 interleaved values make 4000 stereo frames. Step 4099 is odd, so modulo 65536 no code
    // repeats within the 8000 values.
    std::vector<double> const samples = Ramp(2 * 4000, -32768, 4099, 65536);
    ASSERT_TRUE(WriteAudio(path, samples, "signed-integer", 16, 2));

    mPlayer->PlayLinearWave(path);
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));

    std::vector<float> expected;
    for (double const x : samples) {
        // Signed values are divided by 32767, so −32768 maps just below −1.0 and 32767 maps to
        // 1.0.
        expected.push_back(static_cast<float>(x / 32767.0));
    }
    ExpectCaptured(expected, 2);
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PlayerThreadTest, StereoFloatPassesUnchanged)
{
    std::string const path = mFolder.File("f32.wav");
    std::vector<double> samples;
    for (int i = 0; i < 3000; ++i) {
        samples.push_back(0.9 * std::sin(i * 0.01));
        samples.push_back(-0.5 * std::cos(i * 0.03));
    }
    ASSERT_TRUE(WriteAudio(path, samples, "floating-point", 32, 2));

    mPlayer->PlayLinearWave(path);
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));
    // Converting the doubles to float matches the rounding WriteAudio applied when writing them,
    // so the expected data equals what the file holds.
    ExpectCaptured(std::vector<float>(samples.begin(), samples.end()), 2);
}

TEST_F(PlayerThreadTest, ChainGivesFloatStereoForMonoAndKeepsOtherChannelCounts)
{
    struct {
        char const* name;
        char const* encoding;
        int bits, channels;
        double rate;
        int expectedChannels;
    } const cases[] = {
        {"u8.wav", "unsigned-integer", 8, 1, 22050.0, 2},
        {"f32.wav", "floating-point", 32, 2, 44100.0, 2},
        {"s24.aiff", "signed-integer", 24, 1, 48000.0, 2},
        {"s16x3.aiff", "signed-integer", 16, 3, 44100.0, 3},
    };
    for (auto const& c : cases) {
        std::string const path = mFolder.File(c.name);
        // Each file holds 300 frames of silence; only the decorated chain's description is
        // checked, and nothing is played.
        ASSERT_TRUE(WriteAudio(path, std::vector<double>(300 * c.channels, 0.0), c.encoding, c.bits, c.channels,
                               c.rate));
        boost::shared_ptr<SL::IInputSampleIterator> const decorated =
            mPlayer->Decorate(mPlayer->CreateLinearWaveIterator(path));
        ASSERT_TRUE(decorated) << c.name;
        SL::CSampleAttribute const& attribute = decorated->GetAttribute();
        EXPECT_EQ(SL::CBitDepth::Float32, attribute.mBitDepth) << c.name;
        // Mono sources come out as two channels, the three-channel file keeps three, and rate and
        // frame count pass through.
        EXPECT_EQ(c.expectedChannels, attribute.mChannelCount) << c.name;
        EXPECT_EQ(c.rate, attribute.mSampleRate) << c.name;
        EXPECT_EQ(300, attribute.mFrameCount) << c.name;
    }
}

TEST_F(PlayerThreadTest, LofiPadPlaysItsSampleAndHold)
{
    std::string const path = mFolder.File("SMP0001L.QXD");
    QxTest::CSamples const tone = QxTest::TestTone(2048, 0.013, 12000.0, 7);
    ASSERT_TRUE(QxTest::WriteVorcFile(path, tone, 4));  // a lo-fi pad is stored at 4 bits
    // Decoding the written file gives the stored 4-bit values that playback is compared against; a
    // size of 2048 also shows the file was readable.
    QxTest::CSamples const decoded = QxTest::DecodeVorcFile(path, 4, 2048);
    ASSERT_EQ(2048u, decoded.size());

    mPlayer->PlayVorcWave({path}, true, 2048);
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));

    std::vector<float> expected;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        // Each group of four frames repeats its first decoded sample: k = 6 reads decoded[4], and
        // k = 8 reads decoded[8].
        float const held = static_cast<float>(decoded[k - k % 4] / 32767.0);
        expected.push_back(held);
        expected.push_back(held);
    }
    ExpectCaptured(expected, 2);
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PlayerThreadTest, StereoVorcPadPlaysLeftThenRight)
{
    std::string const left = mFolder.File("SMP0001L.QXD");
    std::string const right = mFolder.File("SMP0001R.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(left, QxTest::TestTone(1024, 0.01, 9000.0, 1), 8));
    ASSERT_TRUE(QxTest::WriteVorcFile(right, QxTest::TestTone(1024, 0.05, 3000.0, 2), 8));
    // Only the first 1000 of the 1024 written frames are decoded, matching the count passed to
    // PlayVorcWave.
    QxTest::CSamples const l = QxTest::DecodeVorcFile(left, 8, 1000);
    QxTest::CSamples const r = QxTest::DecodeVorcFile(right, 8, 1000);

    mPlayer->PlayVorcWave({left, right}, false, 1000);
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));

    std::vector<float> expected;
    for (std::size_t k = 0; k < 1000; ++k) {
        // The first file supplies the left channel and the second the right, interleaved per
        // frame.
        expected.push_back(static_cast<float>(l[k] / 32767.0));
        expected.push_back(static_cast<float>(r[k] / 32767.0));
    }
    ExpectCaptured(expected, 2);
}

TEST_F(PlayerThreadTest, StopAndReplayStartsFromTheBeginning)
{
    std::string const path = mFolder.File("long.wav");
    // −30000 + (13i mod 60000) keeps every value within −30000..29999, inside the 16-bit range.
    std::vector<double> const samples = Ramp(44100, -30000, 13, 60000);  // one second
    ASSERT_TRUE(WriteAudio(path, samples, "signed-integer", 16, 1));

    mPlayer->PlayLinearWave(path);
    // RunCycles answers the number of cycles actually run; all three run while the player is
    // active.
    EXPECT_EQ(3, Hardware().RunCycles(mDevice, 3));
    mPlayer->Stop();
    EXPECT_FALSE(mPlayer->IsPlaying());
    EXPECT_FALSE(Hardware().RunCycle(mDevice));  // the device no longer runs

    Hardware().ClearCaptured(mDevice);
    mPlayer->PlayLinearWave(path);
    ASSERT_TRUE(mPlayer->IsPlaying());
    // Two cycles of 512 frames give the 1024 expected frames. They must start at the file's first
    // sample, not where the first run stopped.
    EXPECT_EQ(2, Hardware().RunCycles(mDevice, 2));
    std::vector<float> expected;
    for (int i = 0; i < 1024; ++i) {
        float const value = static_cast<float>(samples[i] / 32767.0);
        expected.push_back(value);
        expected.push_back(value);
    }
    ExpectCaptured(expected, 2);
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PlayerThreadTest, PlayWhilePlayingIsIgnoredAndAfterTheEndStartsAgain)
{
    std::string const first = mFolder.File("first.wav");
    std::string const second = mFolder.File("second.wav");
    ASSERT_TRUE(WriteAudio(first, std::vector<double>(8000, 1000.0), "signed-integer", 16, 1));
    ASSERT_TRUE(WriteAudio(second, std::vector<double>(2000, -2000.0), "signed-integer", 16, 1));

    mPlayer->PlayLinearWave(first);
    Hardware().RunCycles(mDevice, 2);
    // Both calls arrive while the first file is still playing: one for the second file and one for
    // a Vorc file that does not exist.
    mPlayer->PlayLinearWave(second);
    mPlayer->PlayVorcWave({mFolder.File("none.QXD")}, false, -1);
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));
    std::vector<float> const captured = CapturedFloats(mDevice);
    ASSERT_GE(captured.size(), 16000u);
    // Index 2·1024+1 is the right channel of frame 1024, after the two ignored calls. Index 15999
    // is the last sample of frame 7999, the end of the first file.
    EXPECT_EQ(static_cast<float>(1000 / 32767.0), captured[2 * 1024 + 1]);  // still the first file
    EXPECT_EQ(static_cast<float>(1000 / 32767.0), captured[15999]);
    // A missing Vorc file reports a failure when it is attempted, as the failure test shows, so an
    // empty list means the call was dropped.
    EXPECT_TRUE(mErrors.Texts().empty());  // ignored, not refused

    Hardware().ClearCaptured(mDevice);
    mPlayer->PlayLinearWave(second);  // the first run has ended: this one plays
    // Starting the new run has already released the first file's chain.
    EXPECT_FALSE(QxPlayerTest::IsFileOpen(first));
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));
    // The new run starts from the second file's first sample, −2000/32767.
    EXPECT_EQ(static_cast<float>(-2000 / 32767.0), CapturedFloats(mDevice).at(0));
}

TEST_F(PlayerThreadTest, StopAfterTheEndClosesTheFileAndEndsTheThread)
{
    std::string const path = mFolder.File("short.wav");
    ASSERT_TRUE(WriteAudio(path, Ramp(10000, -100, 1, 200), "signed-integer", 16, 1));
    int const threadsBefore = QxPlayerTest::ThreadCount();

    mPlayer->PlayLinearWave(path);
    // One thread more than before is counted right after PlayLinearWave returns.
    EXPECT_EQ(threadsBefore + 1, QxPlayerTest::ThreadCount());  // the buffering thread
    ASSERT_TRUE(RunUntilEnded(*mPlayer, mDevice));
    // An ended run keeps its chain until it is released.
    EXPECT_TRUE(QxPlayerTest::IsFileOpen(path));

    mPlayer->Stop();
    // Stop releases the ended chain, and the file closes. The thread count is waited for because
    // the thread may still be exiting.
    EXPECT_FALSE(QxPlayerTest::IsFileOpen(path));
    EXPECT_TRUE(QxPlayerTest::WaitForThreadCount(threadsBefore));
    EXPECT_TRUE(mErrors.Texts().empty());

    mPlayer->Stop();  // idle: nothing reported either
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PlayerThreadTest, EachFailureReportsPlaybackFailedOnce)
{
    std::string const text = mFolder.File("notes.wav");
    ASSERT_TRUE(QxTest::WriteFile(text, QxTest::ToBytes("not a sound file at all, just some words")));
    // WAV files whose headers describe no playable stream: no rate, no channel.
    auto wav = [](std::uint32_t channels, std::uint32_t rate) {
        QxTest::CByteBuilder b;
        // The RIFF size 36 + 400 covers the header after the first eight bytes plus 400 data
        // bytes. Byte rate is rate·2·channels and block align is 2·channels for 16-bit samples, so
        // rate 0 or channels 0 zeroes those fields too.
        b.Tag("RIFF").U32LE(36 + 400).Tag("WAVE");
        b.Tag("fmt ").U32LE(16).U16LE(1).U16LE(channels).U32LE(rate).U32LE(rate * 2 * channels);
        b.U16LE(2 * channels).U16LE(16);
        b.Tag("data").U32LE(400).Fill(400, 0x11);
        return b.Get();
    };
    std::string const noRate = mFolder.File("rate0.wav");
    std::string const noChannel = mFolder.File("channels0.wav");
    ASSERT_TRUE(QxTest::WriteFile(noRate, wav(1, 0)));
    ASSERT_TRUE(QxTest::WriteFile(noChannel, wav(0, 44100)));
    std::string const vorc = mFolder.File("SMP0002L.QXD");
    // The Vorc file holds 160 frames: asking for 161 is too short, while asking for exactly 160
    // plays, as checked after the loop.
    ASSERT_TRUE(QxTest::WriteVorcFile(vorc, QxTest::TestTone(160, 0.01, 1000.0, 3), 8));

    struct {
        char const* what;
        std::function<void()> play;
    } const cases[] = {
        {"text file", [&] { mPlayer->PlayLinearWave(text); }},
        {"missing file", [&] { mPlayer->PlayLinearWave(mFolder.File("missing.wav")); }},
        {"rate 0", [&] { mPlayer->PlayLinearWave(noRate); }},
        {"no channel", [&] { mPlayer->PlayLinearWave(noChannel); }},
        {"missing Vorc file", [&] { mPlayer->PlayVorcWave({vorc, mFolder.File("SMP0002R.QXD")}, false, 100); }},
        {"Vorc file too short", [&] { mPlayer->PlayVorcWave({vorc}, false, 161); }},
    };
    for (auto const& c : cases) {
        std::size_t const before = mErrors.Texts().size();
        c.play();
        // Each failure must add exactly one text, neither zero nor two, and leave the player idle.
        ASSERT_EQ(before + 1, mErrors.Texts().size()) << c.what;
        EXPECT_EQ(kPlaybackFailed, mErrors.Texts().back()) << c.what;
        EXPECT_FALSE(mPlayer->IsPlaying()) << c.what;
    }
    // None of the failures left the virtual device running.
    EXPECT_FALSE(Hardware().IsRunning(mDevice));

    mPlayer->PlayVorcWave({vorc}, false, 160);  // the whole file plays
    EXPECT_TRUE(mPlayer->IsPlaying());
}

// A source that only describes itself.
class CDescribedSource : public SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16> {
public:
    explicit CDescribedSource(SL::CSampleAttribute const& attribute) : mAttribute(attribute) {}
    // Only the attribute matters to Decorate here, so the iteration members answer empty values.
    bool HasNext() override { return false; }
    void Next() override {}
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }
    short Get() override { return 0; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t TellLocation(std::int32_t) const override { return 0; }

private:
    SL::CSampleAttribute mAttribute;
};

TEST_F(PlayerThreadTest, DecorateRefusesStreamsThatCannotBeBuffered)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const infinity = std::numeric_limits<double>::infinity();
    struct {
        SL::CBitDepth format;
        double rate;
        int channels;
    } const cases[] = {
        {SL::CBitDepth::Integer16, 44100.0, 0}, {SL::CBitDepth::Integer16, 44100.0, -1},
        {SL::CBitDepth::Integer16, 0.0, 1},     {SL::CBitDepth::Integer16, -44100.0, 1},
        {SL::CBitDepth::Integer16, nan, 1},     {SL::CBitDepth::Integer16, infinity, 2},
        {SL::CBitDepth::Complex32, 44100.0, 1}, {SL::CBitDepth::None, 44100.0, 1},
    };
    for (auto const& c : cases) {
        SL::CSampleAttribute const attribute(c.format, c.rate, c.channels, 100, GT::CEndianness::sPlatform);
        EXPECT_FALSE(mPlayer->Decorate(boost::make_shared<CDescribedSource>(attribute)))
            << c.format.GetValue() << " " << c.rate << " " << c.channels;
    }
    // A null iterator is refused as well.
    EXPECT_FALSE(mPlayer->Decorate(boost::shared_ptr<SL::IInputSampleIterator>()));
}

TEST_F(PlayerThreadTest, DeviceThatCannotTakeFloatRefusesBothKinds)
{
    // The old player is destroyed before UseVirtualSpeakers resets the backend, and MakePlayer
    // then builds a new one over the 16-bit integer device.
    mPlayer.reset();
    mDevice = QxPlayerTest::UseVirtualSpeakers(16, false);  // a 16-bit integer device
    MakePlayer();
    std::string const path = mFolder.File("s16.wav");
    ASSERT_TRUE(WriteAudio(path, std::vector<double>(1000, 5.0), "signed-integer", 16, 1));
    std::string const vorc = mFolder.File("SMP0003L.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(vorc, QxTest::TestTone(320, 0.01, 1000.0, 4), 8));

    mPlayer->PlayLinearWave(path);
    mPlayer->PlayVorcWave({vorc}, false, -1);
    // The linear file and the Vorc file each report exactly one failure, in call order.
    EXPECT_EQ((std::vector<std::string>{kPlaybackFailed, kPlaybackFailed}), mErrors.Texts());
    EXPECT_FALSE(mPlayer->IsPlaying());
}

TEST_F(PlayerThreadTest, PlaysOnTheDeviceThreadAtItsOwnPace)
{
    std::string const path = mFolder.File("paced.wav");
    // 13230 frames at 44100 Hz last 0.3 s.
    std::vector<double> const samples = Ramp(13230, -20000, 31, 40000);  // 0.3 s
    ASSERT_TRUE(WriteAudio(path, samples, "signed-integer", 16, 1));
    // Real-time pacing lets the backend run cycles on its own, so the test only polls IsPlaying
    // every 10 ms up to a 10 s deadline.
    Hardware().SetPacing(AudioHardware::CVirtualBackend::eRealTime);

    mPlayer->PlayLinearWave(path);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mPlayer->IsPlaying() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(mPlayer->IsPlaying());
    mPlayer->Stop();
    std::vector<float> expected;
    for (double const x : samples) {
        expected.push_back(static_cast<float>(x / 32767.0));
        expected.push_back(static_cast<float>(x / 32767.0));
    }
    ExpectCaptured(expected, 2);
    // Pacing goes back to manual for the tests that step cycles by hand.
    Hardware().SetPacing(AudioHardware::CVirtualBackend::eManual);
}

class CCountingObserver : public GT::IMvcObserver {
public:
    void Update(boost::any const& a, boost::any const& b, boost::any const& c) override
    {
        // any_cast on a pointer answers null when a holds another type. That case is recorded as a
        // null entry rather than throwing.
        CPlayer* const* const player = boost::any_cast<CPlayer*>(&a);
        mPlayers.push_back(player ? *player : nullptr);
        // The flag stays true only while every call so far had the second and third values empty.
        mEmptyRest = mEmptyRest && b.empty() && c.empty();
    }
    std::vector<CPlayer*> mPlayers;
    bool mEmptyRest = true;
};

TEST_F(PlayerThreadTest, ObserversAreHeldOnceAndWeakly)
{
    // NotifyViews with no observers must complete without calling anything.
    mPlayer->NotifyViews();  // nobody to tell

    boost::shared_ptr<CCountingObserver> const kept = boost::make_shared<CCountingObserver>();
    boost::shared_ptr<CCountingObserver> dropped = boost::make_shared<CCountingObserver>();
    mPlayer->AddView(kept);
    mPlayer->AddView(kept);
    mPlayer->AddView(dropped);
    // Here the test gives up its only reference to dropped, so a player holding it weakly has
    // nothing left to notify.
    dropped.reset();
    mPlayer->NotifyViews();
    // A single entry pointing at the player itself shows that the duplicate add and the released
    // observer produced no calls.
    EXPECT_EQ(std::vector<CPlayer*>{mPlayer.get()}, kept->mPlayers);
    EXPECT_TRUE(kept->mEmptyRest);
}

// A facade whose one device records the buffer time it is given and can be
// told to refuse to stop.
class CFakeOutDevice : public SL::CAudioDeviceBase, public SL::IAudioOutDevice {
public:
    explicit CFakeOutDevice(SL::IAudioDeviceFacade const& facade)
        : SL::CAudioDeviceBase("fake", facade, boost::make_shared<SL::CReferentialSampleBufferFactory>())
    {
    }
    void StoreCurrentFrame() override {}
    std::string GetName() const override { return "fake"; }
    bool IsAvailable(SL::CSampleAttribute const&) const override { return true; }
    std::int64_t GetCurrentFrame() const override { return 0; }
    void AddAudioDeviceEventListener(boost::shared_ptr<SL::IAudioDeviceEventListener>) override {}
    // Play always refuses; the tests drive only the buffer time and Stop.
    bool Play(boost::shared_ptr<SL::IInputSampleIterator>) override { return false; }
    bool IsPlaying() const override { return mPlaying; }
    // Stop answers mStops, so a test can make the device refuse.
    bool Stop() override { return mStops; }

    bool mPlaying = false;
    bool mStops = true;
};

class CFakeFacade : public SL::IAudioDeviceFacade {
public:
    void Initialize() override {}
    int GetInDeviceCount() const override { return 0; }
    int GetOutDeviceCount() const override { return 1; }
    std::vector<std::string> GetInDeviceNames() const override { return {}; }
    std::vector<std::string> GetOutDeviceNames() const override { return {"fake"}; }
    std::string GetDefaultInDeviceName() const override { return ""; }
    std::string GetDefaultOutDeviceName() const override { return "fake"; }
    std::unique_ptr<SL::IAudioInDevice> CreateInDevice(std::string const&) const override { return nullptr; }
    std::unique_ptr<SL::IAudioOutDevice> CreateOutDevice(std::string const&) const override
    {
        CFakeOutDevice* const device = new CFakeOutDevice(*this);
        // The raw pointers let the test reach each device made, while the returned unique_ptr owns
        // it.
        mMade.push_back(device);
        return std::unique_ptr<SL::IAudioOutDevice>(device);
    }
    std::unique_ptr<SL::IAudioInDevice> CreateDefaultInDevice() const override { return nullptr; }
    std::unique_ptr<SL::IAudioOutDevice> CreateDefaultOutDevice() const override { return nullptr; }
    bool IsInDeviceAvailable(std::string const&, SL::CSampleAttribute const&) const override { return false; }
    bool IsOutDeviceAvailable(std::string const&, SL::CSampleAttribute const&) const override { return true; }

    // The vector is mutable because CreateOutDevice is const.
    mutable std::vector<CFakeOutDevice*> mMade;
};

TEST_F(PlayerThreadTest, BufferTimeReachesTheDeviceAndRefusalsToStopAreReported)
{
    boost::shared_ptr<CFakeFacade> const facade = boost::make_shared<CFakeFacade>();
    CPlayer player(facade);
    // The constructor created exactly one output device through the facade.
    ASSERT_EQ(1u, facade->mMade.size());
    EXPECT_TRUE(player.ClassInvariant());
    // Both times are zero when nothing has set them.
    EXPECT_EQ(0.0, player.GetRingBufferTime());
    EXPECT_EQ(0.0, player.GetDeviceBufferTime());
    player.SetDeviceBufferTime(0.25);
    EXPECT_EQ(0.25, player.GetDeviceBufferTime());
    // The device's buffer factory works by time and holds the 0.25 s that was set.
    EXPECT_TRUE(facade->mMade[0]->GetBufferFactory()->IsByTime());
    EXPECT_EQ(0.25, facade->mMade[0]->GetBufferFactory()->GetBufferTime());

    facade->mMade[0]->mStops = false;
    // A device that refuses to stop makes Stop report one failure.
    player.Stop();
    EXPECT_EQ(std::vector<std::string>{kPlaybackFailed}, mErrors.Texts());

    // Re-binding stops a playing device; a refusal is reported and the
    // binding goes on with a new device.
    facade->mMade[0]->mPlaying = true;
    player.SetDeviceFacade(facade);
    EXPECT_EQ(2u, mErrors.Texts().size());
    EXPECT_EQ(2u, facade->mMade.size());
    // The new device starts with mPlaying false, so the player reports idle after rebinding.
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
