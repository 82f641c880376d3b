// What reaches the sound server, on the real ALSA rig: this test starts its
// own JACK server (dummy driver, a name of its own) and a JACK client of its
// own (a program of its own) that records, cycle by cycle, what the ALSA
// JACK PCM hands the graph.
// ALSA's "default" is plug over the JACK PCM, whose ports feed the recorder.
// Devices are made as the player makes them, on "default".
//
// - After an audition is stopped while it sounds, and after one that ended by
//   itself, nothing but silence reaches the graph: no sounding frame well
//   after the run's end, and no cycle that repeats the one before it.
// - After the server is ended and started again while the device's PCM is
//   idle, every Play that answers true puts sound into the new graph.
// - An audition that follows another on the running PCM waits behind at most
//   one period of the silence the PCM runs on between them.
//
// Each case is repeated: a stale period reaches the graph on most runs of a
// faulty stream, not on all. Skipped with a message where jackd, jack_wait or
// libjack is missing or the server cannot start (a failure under scripts/test,
// whose own server shows that jackd works); the program then exits with
// QxTest::kSkippedForWant.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioDevice.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/AudioHardware.h"
#include "SL/Linux/JackGraphRecording.h"
#include "SL/Linux/JackRigSupport.h"

#ifdef QX_GRAPH_RECORDER
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#endif

namespace {

typedef std::chrono::steady_clock CClock;

#ifdef QX_GRAPH_RECORDER

std::string const kServer = QxTest::JackServerName("graph");
char const kRecorder[] = "qxgraph";

// The graph recorder (a program of its own, QX_GRAPH_RECORDER) run on the
// rig's server: its client takes the ports the ALSA PCM plays into, and
// notes every cycle that sounded, when it came and whether it repeated the
// cycle before it.
class CGraphRecorder {
public:
    ~CGraphRecorder() { Close(); }

    // Starts the recorder. On a loaded machine its client may fail to
    // activate (libjack gives a thread it starts a second to run): it is
    // started again then, twice at most.
    bool Open()
    {
        Close();
        mFile = QxTest::RuntimeFolder() + "/graph-" + std::to_string(++mOpened) + ".txt";
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Spawn())
                return true;
        }
        return false;
    }

    // Ends the recorder; true when it recorded every cycle and wrote it out.
    bool Close()
    {
        if (mPid == 0)
            return true;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Sounding frames in the cycles that came within [from, to).
    std::uint64_t Sounding(CClock::time_point from, CClock::time_point to) const
    {
        std::uint64_t sounding = 0;
        ForCycles(from, to, [&](CCycle const& cycle) { sounding += cycle.mSounding; });
        return sounding;
    }

    // Cycles within [from, to) that sounded and repeated the one before.
    int Repeats(CClock::time_point from, CClock::time_point to) const
    {
        int repeats = 0;
        ForCycles(from, to, [&](CCycle const& cycle) { repeats += cycle.mRepeat ? 1 : 0; });
        return repeats;
    }

private:
    typedef QxTest::CRecordedCycle CCycle;

    // The cycles of every recording so far.
    template <typename TVisit>
    void ForCycles(CClock::time_point from, CClock::time_point to, TVisit visit) const
    {
        for (int i = 1; i <= mOpened; ++i)
            QxTest::ForRecordedCycles(QxTest::RuntimeFolder() + "/graph-" + std::to_string(i) + ".txt", from, to,
                                      visit);
    }

    // Its standard output goes nowhere: a recorder left behind by a test
    // program that crashed must not hold the test runner's pipe.
    bool Spawn()
    {
        std::remove(mFile.c_str());
        std::string const command = "exec '" + std::string(QX_GRAPH_RECORDER) + "' '" + kServer + "' " + kRecorder +
                                    " '" + mFile + "' >/dev/null 2>>'" + QxTest::RuntimeFolder() +
                                    "/graph-recorder.log'";
        mPid = QxTest::SpawnTiedToProcess(command);
        if (mPid == 0)
            return false;
        auto const until = CClock::now() + std::chrono::seconds(20);
        while (access(mFile.c_str(), F_OK) != 0) {
            if (waitpid(mPid, nullptr, WNOHANG) != 0) {
                mPid = 0;
                return false;
            }
            if (CClock::now() > until) {
                Close();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string mFile;
    int mOpened = 0;
    pid_t mPid = 0;
};

// A source of the given rate, channels and length with no zero sample and no
// two equal periods: a sine that is no whole number of samples long over a
// constant.
boost::shared_ptr<SLTest::CAudioInput<SL::CBitDepth::eFloat32>> Source(double rate, int channels, double seconds)
{
    std::size_t const frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> values(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.3f + 0.2f * static_cast<float>(std::sin(static_cast<double>(i / channels) * 0.0613));
    return boost::make_shared<SLTest::CAudioInput<SL::CBitDepth::eFloat32>>(values, channels, rate);
}

class AlsaJackGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before the first use of ALSA (and of libjack) in this process.
        QxTest::UseAlsaConfiguration(kServer, "asoundrc-graph",
                                     std::string("pcm.!default {\n"
                                                 "  type plug\n"
                                                 "  slave.pcm { type jack playback_ports { 0 ") +
                                         kRecorder + ":in_1 1 " + kRecorder + ":in_2 } }\n}\n");
        sSelected = AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    }

    void SetUp() override
    {
        for (char const* tool : {"jackd", "jack_wait"}) {
            if (!QxTest::HasProgram(tool)) {
                QxTest::NoteSkippedForWant();
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ASSERT_TRUE(sSelected);
        mLog = QxTest::RuntimeFolder() + "/jackd-graph.log";
        if (!mServer.Start(mLog)) {
            // Where scripts/test's own server ran, something holds ours.
            ASSERT_FALSE(QxTest::JackWorksHere()) << "jackd could not start (see " << mLog << ")";
            QxTest::NoteSkippedForWant();
            GTEST_SKIP() << "jackd could not start (see " << mLog << ")";
        }
        ASSERT_TRUE(mRecorder.Open());
        mDevice = mFacade.CreateOutDevice("default");
        ASSERT_NE(mDevice, nullptr);
    }

    void TearDown() override
    {
        if (mDevice)
            mDevice->Stop();
        mDevice.reset();
        EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
        mServer.Kill();
    }

    // Waits until the device has played to its end (at most limit).
    void WaitForEnd(std::chrono::milliseconds limit)
    {
        auto const until = CClock::now() + limit;
        while (mDevice->IsPlaying() && CClock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    static bool sSelected;
    std::string mLog;
    QxTest::CJackServer mServer{kServer};
    CGraphRecorder mRecorder;
    SL::CCaAudioDeviceFacade mFacade;
    std::unique_ptr<SL::IAudioOutDevice> mDevice;
};

bool AlsaJackGraphTest::sSelected = false;

TEST_F(AlsaJackGraphTest, NothingButSilenceFollowsAnAudition)
{
    struct CCase {
        char const* mName;
        double mRate;
        int mChannels;
        double mSeconds;
        double mStopAfter; // 0: it ends by itself
    };
    CCase const cases[] = {
        {"stopped while it sounds, 44.1 kHz stereo", 44100.0, 2, 40.0, 0.5},
        {"ended by itself, 48 kHz mono", 48000.0, 1, 1.0, 0.0},
        {"ended by itself, 22.05 kHz stereo", 22050.0, 2, 0.6, 0.0},
    };
    // The run's last frames are at most a buffer (a few periods) behind its
    // end; what sounds later than this, repeated or not, is stale.
    auto const margin = std::chrono::milliseconds(400);
    auto const watched = std::chrono::milliseconds(1500);
    std::uint64_t stale = 0;
    int repeats = 0;
    for (int round = 0; round < 4; ++round) {
        for (CCase const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mName << ", round " << round);
            auto const start = CClock::now();
            ASSERT_TRUE(mDevice->Play(Source(c.mRate, c.mChannels, c.mSeconds)));
            if (c.mStopAfter > 0.0)
                std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(c.mStopAfter * 1000)));
            else
                WaitForEnd(std::chrono::seconds(10));
            EXPECT_TRUE(mDevice->Stop());
            auto const end = CClock::now();
            std::this_thread::sleep_for(watched);
            EXPECT_GT(mRecorder.Sounding(start, end + margin), 0u) << "the audition did not reach the graph";
            std::uint64_t const late = mRecorder.Sounding(end + margin, end + watched);
            // (A run starved of the processor under load may repeat a
            // period while it plays; that is not what is looked for here.)
            int const repeated = mRecorder.Repeats(end + margin, end + watched);
            EXPECT_EQ(late, 0u) << "sound after the audition's end";
            EXPECT_EQ(repeated, 0) << "repeated periods";
            stale += late;
            repeats += repeated;
        }
    }
    std::printf("graph after auditions: %d repeated periods, %llu stale sounding frames\n", repeats,
                static_cast<unsigned long long>(stale));
    EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
}

TEST_F(AlsaJackGraphTest, EveryPlayThatAnswersTrueAfterTheServerReturnsSounds)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The device's PCM is open and idle after an audition.
        ASSERT_TRUE(mDevice->Play(Source(44100.0, 2, 0.3)));
        WaitForEnd(std::chrono::seconds(10));
        EXPECT_TRUE(mDevice->Stop());
        // The server goes and comes back within the PCM's idle time.
        EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
        mServer.Kill();
        ASSERT_TRUE(mServer.Start(mLog));
        ASSERT_TRUE(mRecorder.Open());
        int answeredTrue = 0;
        bool lastAnswer = false;
        int silent = 0;
        for (int i = 0; i < 5; ++i) {
            auto const start = CClock::now();
            lastAnswer = mDevice->Play(Source(44100.0, 2, 0.3));
            bool ended = false;
            if (lastAnswer) {
                ++answeredTrue;
                // A device that takes nothing is found lost within seconds.
                WaitForEnd(std::chrono::milliseconds(5000));
                ended = !mDevice->IsPlaying();
            }
            mDevice->Stop();
            auto const stopped = CClock::now();
            // What was queued reaches the graph.
            std::this_thread::sleep_for(std::max<CClock::duration>(start + std::chrono::milliseconds(1300) - stopped,
                                                                   std::chrono::milliseconds(300)));
            if (lastAnswer && mRecorder.Sounding(start, CClock::now()) == 0) {
                ++silent;
                ADD_FAILURE() << "play " << i << " answered true and stayed silent (it "
                              << (ended ? "ended" : "was stopped") << " after "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(stopped - start).count()
                              << " ms)";
            }
        }
        // The server is back: the device plays again.
        EXPECT_TRUE(lastAnswer);
        EXPECT_GT(answeredTrue, 0);
        std::printf("after the server returned: %d plays answered true, %d of them silent\n", answeredTrue, silent);
    }
    EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
}

// The window after a crash of the server, measured on request only
// (QX_MEASURE_RESTART_WINDOW=1): it takes about a minute. In each round the
// device's PCM runs on silence after an audition, the server is killed and
// started again at once, and one Play lands 1.80-2.30 s after the kill (25 ms
// further each round), about when the old PCM reaches its loss time. Prints a
// line per Play; none may be cut short or silent, and every Play made 1 s or
// more after the server accepted clients again answers true.
class AlsaJackRestartWindow : public AlsaJackGraphTest {
protected:
    void SetUp() override
    {
        char const* asked = std::getenv("QX_MEASURE_RESTART_WINDOW");
        if (asked == nullptr || std::string(asked) != "1")
            GTEST_SKIP() << "a measurement: set QX_MEASURE_RESTART_WINDOW=1 to take it";
        AlsaJackGraphTest::SetUp();
    }
};

TEST_F(AlsaJackRestartWindow, PlaysAroundTheOldPcmsLossTime)
{
    std::uint64_t const frames = 44100 * 3 / 10;
    int whole = 0;
    int cutShort = 0;
    int silent = 0;
    int refused = 0;
    int refusedLate = 0;
    for (int round = 0; round < 21; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto const offset = std::chrono::milliseconds(1800 + 25 * round);
        ASSERT_TRUE(mDevice->Play(Source(44100.0, 2, 0.3)));
        WaitForEnd(std::chrono::seconds(10));
        EXPECT_TRUE(mDevice->Stop());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
        auto const kill = CClock::now();
        mServer.Crash();
        bool restarted = false;
        std::thread restart([&] { restarted = mServer.Start(mLog) && mRecorder.Open(); });
        std::this_thread::sleep_until(kill + offset);
        auto const start = CClock::now();
        bool const answer = mDevice->Play(Source(44100.0, 2, 0.3));
        auto const answered = CClock::now();
        WaitForEnd(std::chrono::seconds(5));
        auto const ended = CClock::now();
        mDevice->Stop();
        restart.join();
        ASSERT_TRUE(restarted) << "the server did not come back";
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1500));
        std::uint64_t const sounding = mRecorder.Sounding(start, CClock::now());
        auto const ms = [](CClock::duration d) {
            return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0;
        };
        double const back = ms(start - mServer.ReadySince());
        char const* verdict = "whole";
        if (!answer) {
            verdict = "answered false";
            ++refused;
            if (back >= 1000.0)
                ++refusedLate;
        } else if (sounding == 0) {
            verdict = "silent";
            ++silent;
        } else if (sounding < frames) {
            verdict = "cut short";
            ++cutShort;
        } else {
            ++whole;
        }
        std::printf("play %.3f s after the kill, server back %.0f ms before it: %s (answered in %.0f ms, "
                    "ended after %.0f ms, %llu of %llu frames at the graph)\n",
                    ms(start - kill) / 1000.0, back, verdict, ms(answered - start), ms(ended - start),
                    static_cast<unsigned long long>(sounding), static_cast<unsigned long long>(frames));
    }
    std::printf("restart window: %d whole, %d cut short, %d silent, %d answered false (%d of them 1 s or more "
                "after the server was back)\n",
                whole, cutShort, silent, refused, refusedLate);
    EXPECT_EQ(cutShort, 0);
    EXPECT_EQ(silent, 0);
    EXPECT_EQ(refusedLate, 0);
}

TEST_F(AlsaJackGraphTest, ARepeatAuditionWaitsBehindAtMostOnePeriodOfSilence)
{
    auto* base = dynamic_cast<SL::CCaAudioDeviceBase*>(mDevice.get());
    ASSERT_NE(base, nullptr);
    // The first audition starts the PCM; the others find it running on
    // silence, some soon after the last one's sound has played out, some
    // later, at different places in the server's cycle.
    ASSERT_TRUE(mDevice->Play(Source(44100.0, 2, 0.2)));
    WaitForEnd(std::chrono::seconds(10));
    EXPECT_TRUE(mDevice->Stop());
    struct CCase {
        char const* mName;
        int mPause;    // milliseconds after the last audition
        int mStopAfter; // 0: it ends by itself
    };
    CCase const cases[] = {
        {"after one that ended by itself", 150, 0},
        {"after one that was stopped while it sounded", 170, 100},
        {"a second after the last", 1000, 0},
        {"after one that ended by itself, later in the cycle", 155, 0},
        {"after one that was stopped, later in the cycle", 277, 100},
    };
    for (int round = 0; round < 2; ++round) {
        for (CCase const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mName << ", round " << round);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.mPause));
            auto const start = CClock::now();
            ASSERT_TRUE(mDevice->Play(Source(44100.0, 2, 0.2)));
            if (c.mStopAfter > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.mStopAfter));
            else
                WaitForEnd(std::chrono::seconds(10));
            EXPECT_TRUE(mDevice->Stop());
            AudioHardware::CAlsaRunStatistics statistics;
            ASSERT_TRUE(AudioHardware::GetAlsaRunStatistics(base->GetDeviceId(), statistics));
            ASSERT_GT(statistics.mPeriodFrames, 0u);
            EXPECT_LE(statistics.mQueuedAhead, statistics.mPeriodFrames)
                << "frames queued ahead of the audition (periods of " << statistics.mPeriodFrames << ")";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_GT(mRecorder.Sounding(start, CClock::now()), 0u) << "the audition did not reach the graph";
        }
    }
    EXPECT_TRUE(mRecorder.Close()) << "the recorder missed cycles";
}

#else

TEST(AlsaJackGraphTest, NeedsTheGraphRecorder)
{
    QxTest::NoteSkippedForWant();
    GTEST_SKIP() << "built without libjack: no graph recorder";
}

#endif

} // namespace
