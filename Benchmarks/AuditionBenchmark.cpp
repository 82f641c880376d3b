// Audition benchmark driver (not a test: scripts/benchmark-audition builds and
// runs it on the real-device rig). Auditions each given file the given number
// of times through QX::CPlayer on the default output, as the main window and
// the import chooser do: play, wait for the end, stop, pause. What reaches
// ALSA is seen by this program's own snd_pcm_writei, which stands in front of
// ALSA's (the product's code calls it unchanged).
//
//     AuditionBenchmark count expected-frames file [expected-frames file ...]
//
// expected-frames is the number of frames the file gives once converted to
// the device's rate. A file's samples must never be exactly zero, so that its
// first and last frame can be told from the silence around it. Prints one
// line per file and kind, and last:
//
//     audition first_ms=F repeat_ms=R play_call_ms=P stop_call_ms=S tail_frames_missing=T
//
// (medians; first = the first audition after start-up, repeat = the others,
// tail = the expected frames minus the frames from the first to the last
// non-silent frame handed to ALSA, summed over every audition).

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "QX/Com/Player.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace {

typedef std::chrono::steady_clock CClock;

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
            }
        }
        mFrames += frames;
    }

    // The frames from the first to the last non-silent one; 0 when none.
    long long Sounding() const
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        return mFirst < 0 ? 0 : mLast - mFirst + 1;
    }

    bool FirstTime(CClock::time_point& time) const
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        time = mFirstTime;
        return mFirst >= 0;
    }

private:
    mutable std::mutex mMutex;
    long long mFrames = 0;
    long long mFirst = -1;
    long long mLast = -1;
    CClock::time_point mFirstTime;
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
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: %s count expected-frames file [expected-frames file ...]\n", argv[0]);
        return 2;
    }
    int const count = std::atoi(argv[1]);
    if (count < 1) {
        std::fprintf(stderr, "count must be at least 1\n");
        return 2;
    }
    if (!AudioHardware::SelectBackend(AudioHardware::eBackendAlsa)) {
        std::fprintf(stderr, "the ALSA backend could not be chosen\n");
        return 1;
    }
    QX::CPlayer player(boost::make_shared<SL::CCaAudioDeviceFacade>());
    player.SetRingBufferTime(0.6);
    player.SetDeviceBufferTime(0.06);

    std::vector<double> latencies;
    std::vector<double> playCalls;
    std::vector<double> stopCalls;
    long long missing = 0;
    bool failed = false;
    for (int file = 2; file + 1 < argc; file += 2) {
        long long const expected = std::atoll(argv[file]);
        std::string const path = argv[file + 1];
        std::vector<double> fileLatencies;
        long long fileMissing = 0;
        for (int i = 0; i < count; ++i) {
            sLog.Reset();
            auto const start = CClock::now();
            player.PlayLinearWave(path);
            auto const called = CClock::now();
            if (!player.IsPlaying()) {
                std::fprintf(stderr, "%s: playback failed\n", path.c_str());
                failed = true;
                break;
            }
            while (player.IsPlaying())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The end of the run reaches ALSA a cycle or two later.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            auto const stopStart = CClock::now();
            player.Stop();
            auto const stopped = CClock::now();
            CClock::time_point first;
            if (!sLog.FirstTime(first)) {
                std::fprintf(stderr, "%s: nothing reached ALSA\n", path.c_str());
                failed = true;
                break;
            }
            double const latency = Milliseconds(first - start);
            latencies.push_back(latency);
            fileLatencies.push_back(latency);
            playCalls.push_back(Milliseconds(called - start));
            stopCalls.push_back(Milliseconds(stopped - stopStart));
            fileMissing += expected - sLog.Sounding();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        missing += fileMissing;
        std::printf("%s: %zu auditions, median first frame %.1f ms, frames missing %lld\n", path.c_str(),
                    fileLatencies.size(), Median(fileLatencies), fileMissing);
        if (failed)
            break;
    }
    player.Stop();
    if (failed || latencies.empty())
        return 1;
    std::vector<double> const repeats(latencies.begin() + 1, latencies.end());
    std::printf("audition first_ms=%.1f repeat_ms=%.1f play_call_ms=%.1f stop_call_ms=%.1f tail_frames_missing=%lld\n",
                latencies.front(), Median(repeats), Median(playCalls), Median(stopCalls), missing);
    return 0;
}
