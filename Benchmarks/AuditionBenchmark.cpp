// Audition benchmark driver (not a test: scripts/benchmark-audition builds and
// runs it on the real-device rig). Auditions each given file the given number
// of times through QX::CPlayer on the default output, as the main window and
// the import chooser do. What reaches ALSA is seen by this program's own
// snd_pcm_writei, which stands in front of ALSA's (the product's code calls
// it unchanged); what reaches the sound server's graph is read from the graph
// recorder's file (QX_GRAPH_FILE, see Tests/SL/Linux/JackGraphRecorder.cpp).
//
//     AuditionBenchmark count expected-frames file [expected-frames file ...]
//     AuditionBenchmark --first file
//
// expected-frames is the number of frames the file gives once converted to
// the device's rate. A file's samples must never be exactly zero, so that its
// first and last frame can be told from the silence around it. Each file is
// auditioned count times to its end and count times stopped halfway, 300 ms
// apart. --first auditions the file once, as the first audition of a fresh
// process, and prints first_ms=F first_to_alsa_ms=G. Prints one line per
// file, and last:
//
//     audition first_ms=F repeat_ms=R play_call_ms=P stop_call_ms=S tail_frames_missing=T stale_frames_after_end=A
//         first_to_alsa_ms=G repeat_to_alsa_ms=H
//
// (one line). first: the median, over five fresh processes, of the time from
// the play call to the first sounding frame at the graph in the process's
// first audition: the time stamp of the graph cycle that carries it plus its
// place in the cycle; repeat: the median of the same for every audition of
// this process but its first; play call: the median time a play call holds
// the caller; stop call: the longest stop made while the file still sounded;
// tail: the most frames missing from any one audition played to its end;
// stale: the sounding frames that reached the graph after an audition's last
// sounding frame had had time to play (what is queued, plus a margin), until
// the next audition; first and repeat to ALSA: the medians as first and
// repeat, to the first sounding frame handed to ALSA.

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "QX/Com/Player.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AudioHardware.h"

// The graph recorder is a tool of the rig tests, which this benchmark shares.
#include "../Tests/SL/Linux/JackGraphRecording.h"

namespace {

typedef std::chrono::steady_clock CClock;

// A run's last frames are at most a buffer (four 512-frame periods) and a
// server period behind the last write; what sounds later than this is stale.
constexpr auto kPlayOutMargin = std::chrono::milliseconds(150);
constexpr int kColdRuns = 5;
// The rig's graph runs at 44.1 kHz in periods of 512 frames.
constexpr double kGraphRate = 44100.0;
constexpr auto kGraphPeriod = std::chrono::microseconds(11610);

// What the I/O thread handed to ALSA since the last Reset.
class CWriteLog {
public:
    void Reset()
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        mFrames = 0;
        mFirst = -1;
        mLast = -1;
        mFirstTime = CClock::time_point();
        mLastTime = CClock::time_point();
    }

    void Record(snd_pcm_t* pcm, void const* buffer, snd_pcm_sframes_t frames)
    {
        ssize_t const bytesPerFrame = snd_pcm_frames_to_bytes(pcm, 1);
        if (bytesPerFrame <= 0)
            return;
        auto const now = CClock::now();
        unsigned char const* const bytes = static_cast<unsigned char const*>(buffer);
        std::lock_guard<std::mutex> const lock(mMutex);
        for (snd_pcm_sframes_t f = 0; f < frames; ++f) {
            unsigned char const* const frame = bytes + f * bytesPerFrame;
            bool const silent = std::all_of(frame, frame + bytesPerFrame, [](unsigned char b) { return b == 0; });
            if (!silent) {
                if (mFirst < 0) {
                    mFirst = mFrames + f;
                    mFirstTime = now;
                }
                mLast = mFrames + f;
                mLastTime = now;
            }
        }
        mFrames += frames;
    }

    long long Written() const
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        return mFrames;
    }

    // The frames from the first to the last non-silent one; 0 when none.
    long long Sounding() const
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        return mFirst < 0 ? 0 : mLast - mFirst + 1;
    }

    bool Times(CClock::time_point& first, CClock::time_point& last) const
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        first = mFirstTime;
        last = mLastTime;
        return mFirst >= 0;
    }

private:
    mutable std::mutex mMutex;
    long long mFrames = 0;
    long long mFirst = -1;
    long long mLast = -1;
    CClock::time_point mFirstTime;
    CClock::time_point mLastTime;
};

CWriteLog sLog;

double Milliseconds(CClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t const n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The sounding frames the graph recorder saw within [from, to).
long long GraphSounding(CClock::time_point from, CClock::time_point to)
{
    char const* const file = std::getenv("QX_GRAPH_FILE");
    long long sounding = 0;
    if (file != nullptr)
        QxTest::ForRecordedCycles(file, from, to,
                                  [&](QxTest::CRecordedCycle const& cycle) { sounding += cycle.mSounding; });
    return sounding;
}

// The time of the first sounding frame at the graph at or after from (a cycle
// the server began up to a period earlier can carry frames written after
// from); false when none reached it before to.
bool GraphFirstSound(CClock::time_point from, CClock::time_point to, CClock::time_point& first)
{
    char const* const file = std::getenv("QX_GRAPH_FILE");
    if (file == nullptr)
        return false;
    bool found = false;
    QxTest::ForRecordedCycles(file, from - kGraphPeriod, to, [&](QxTest::CRecordedCycle const& cycle) {
        if (found || cycle.mSounding == 0)
            return;
        found = true;
        first = cycle.mTime + std::chrono::duration_cast<CClock::duration>(
                                  std::chrono::duration<double>(cycle.mFirstSounding / kGraphRate));
    });
    return found;
}

// Waits until the graph recorder's file accounts for every cycle up to until
// (on a loaded machine its writing may lag); false when it does not within
// seconds.
bool WaitForGraph(CClock::time_point until)
{
    char const* const file = std::getenv("QX_GRAPH_FILE");
    if (file == nullptr)
        return true;
    auto const limit = CClock::now() + std::chrono::seconds(10);
    while (QxTest::RecordedUntil(file) < until) {
        if (CClock::now() > limit) {
            std::fprintf(stderr, "the graph recorder fell behind\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct CAudition {
    bool mOk = false;
    CClock::time_point mStart;
    double mLatency = 0.0; // to the first sounding frame at the graph (once GraphLatency has found it)
    double mAlsaLatency = 0.0; // to the first sounding frame handed to ALSA
    double mPlayCall = 0.0;
    double mStopCall = 0.0;
    long long mSounding = 0;
    CClock::time_point mLastSound;
};

// One audition: played to its end, or stopped after stopAfter while it sounds.
CAudition Audition(QX::CPlayer& player, std::string const& path, CClock::duration stopAfter)
{
    CAudition audition;
    sLog.Reset();
    auto const start = CClock::now();
    audition.mStart = start;
    player.PlayLinearWave(path);
    auto const called = CClock::now();
    if (!player.IsPlaying()) {
        std::fprintf(stderr, "%s: playback failed\n", path.c_str());
        return audition;
    }
    if (stopAfter > CClock::duration::zero()) {
        std::this_thread::sleep_until(start + stopAfter);
        if (!player.IsPlaying()) {
            std::fprintf(stderr, "%s: ended before its stop\n", path.c_str());
            return audition;
        }
    } else {
        while (player.IsPlaying())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto const stopStart = CClock::now();
    player.Stop();
    auto const stopped = CClock::now();
    CClock::time_point first;
    if (!sLog.Times(first, audition.mLastSound)) {
        std::fprintf(stderr, "%s: nothing sounding reached ALSA (%lld frames written)\n", path.c_str(), sLog.Written());
        return audition;
    }
    audition.mOk = true;
    audition.mAlsaLatency = Milliseconds(first - start);
    audition.mPlayCall = Milliseconds(called - start);
    audition.mStopCall = Milliseconds(stopped - stopStart);
    audition.mSounding = sLog.Sounding();
    return audition;
}

// Sets the audition's latency at the graph, from what reached it before to
// (the recorder's file accounts for it); false when none of its sound did.
bool GraphLatency(CAudition& audition, std::string const& path, CClock::time_point to)
{
    CClock::time_point first;
    if (!GraphFirstSound(audition.mStart, to, first)) {
        std::fprintf(stderr, "%s: nothing reached the graph\n", path.c_str());
        return false;
    }
    audition.mLatency = Milliseconds(first - audition.mStart);
    return true;
}

QX::CPlayer* MakePlayer()
{
    if (!AudioHardware::SelectBackend(AudioHardware::eBackendAlsa)) {
        std::fprintf(stderr, "the ALSA backend could not be chosen\n");
        return nullptr;
    }
    QX::CPlayer* const player = new QX::CPlayer(boost::make_shared<SL::CCaAudioDeviceFacade>());
    player->SetRingBufferTime(0.6);
    player->SetDeviceBufferTime(0.06);
    return player;
}

// The first audition of a fresh process (this program run with --first).
bool ColdFirst(char const* self, std::string const& path, double& latency, double& alsaLatency)
{
    std::string const command = std::string("'") + self + "' --first '" + path + "'";
    std::FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        found = std::sscanf(line, "first_ms=%lf first_to_alsa_ms=%lf", &latency, &alsaLatency) == 2 || found;
    return pclose(pipe) == 0 && found;
}

} // namespace

// Stands in front of ALSA's snd_pcm_writei for the calls of this program's
// own code (the backend linked into it); ALSA's inner calls are not seen.
extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, void const* buffer, snd_pcm_uframes_t size)
{
    typedef snd_pcm_sframes_t (*CWrite)(snd_pcm_t*, void const*, snd_pcm_uframes_t);
    static CWrite const real = reinterpret_cast<CWrite>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    snd_pcm_sframes_t const written = real(pcm, buffer, size);
    if (written > 0)
        sLog.Record(pcm, buffer, written);
    return written;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) {
        std::unique_ptr<QX::CPlayer> player(MakePlayer());
        if (!player)
            return 1;
        CAudition audition = Audition(*player, argv[2], CClock::duration::zero());
        auto const until = CClock::now();
        if (!audition.mOk || !WaitForGraph(until) || !GraphLatency(audition, argv[2], until))
            return 1;
        std::printf("first_ms=%.3f first_to_alsa_ms=%.3f\n", audition.mLatency, audition.mAlsaLatency);
        return 0;
    }
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: %s count expected-frames file [expected-frames file ...]\n"
                             "       %s --first file\n",
                     argv[0], argv[0]);
        return 2;
    }
    int const count = std::atoi(argv[1]);
    if (count < 1) {
        std::fprintf(stderr, "count must be at least 1\n");
        return 2;
    }

    std::vector<double> firsts;
    std::vector<double> alsaFirsts;
    for (int i = 0; i < kColdRuns; ++i) {
        double latency = 0.0;
        double alsaLatency = 0.0;
        if (!ColdFirst(argv[0], argv[3], latency, alsaLatency)) {
            std::fprintf(stderr, "a cold first audition failed\n");
            return 1;
        }
        firsts.push_back(latency);
        alsaFirsts.push_back(alsaLatency);
    }

    std::unique_ptr<QX::CPlayer> player(MakePlayer());
    if (!player)
        return 1;
    std::vector<double> repeats;
    std::vector<double> alsaRepeats;
    std::vector<double> playCalls;
    double worstStop = 0.0;
    long long worstMissing = 0;
    long long stale = 0;
    bool first = true;
    for (int file = 2; file + 1 < argc; file += 2) {
        long long const expected = std::atoll(argv[file]);
        std::string const path = argv[file + 1];
        auto const length = std::chrono::duration_cast<CClock::duration>(
            std::chrono::duration<double>(static_cast<double>(expected) / 44100.0));
        std::vector<double> latencies;
        long long fileMissing = 0;
        for (int i = 0; i < 2 * count; ++i) {
            // Every other audition is stopped halfway, while it sounds.
            bool const stop = i % 2 == 1;
            CAudition audition = Audition(*player, path, stop ? length / 2 : CClock::duration::zero());
            if (!audition.mOk)
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            auto const until = CClock::now();
            if (!WaitForGraph(until) || !GraphLatency(audition, path, until))
                return 1;
            // After the run's last sounding frame has had time to play,
            // until the next audition: nothing should sound.
            stale += GraphSounding(audition.mLastSound + kPlayOutMargin, until);
            if (!first) {
                repeats.push_back(audition.mLatency);
                alsaRepeats.push_back(audition.mAlsaLatency);
            }
            first = false;
            latencies.push_back(audition.mLatency);
            playCalls.push_back(audition.mPlayCall);
            if (stop) {
                worstStop = std::max(worstStop, audition.mStopCall);
            } else {
                fileMissing = std::max(fileMissing, expected - audition.mSounding);
            }
        }
        worstMissing = std::max(worstMissing, fileMissing);
        std::printf("%s: %zu auditions, median first frame at the graph %.1f ms, most frames missing %lld\n", path.c_str(),
                    latencies.size(), Median(latencies), fileMissing);
    }
    player->Stop();
    std::printf("audition first_ms=%.1f repeat_ms=%.1f play_call_ms=%.1f stop_call_ms=%.1f tail_frames_missing=%lld "
                "stale_frames_after_end=%lld first_to_alsa_ms=%.1f repeat_to_alsa_ms=%.1f\n",
                Median(firsts), Median(repeats), Median(playCalls), worstStop, std::max(0LL, worstMissing), stale,
                Median(alsaFirsts), Median(alsaRepeats));
    return 0;
}
