// Playback benchmark driver (not a test: scripts/benchmark-playback builds
// and runs it on the real-device rig). Plays a sine for the given number of
// seconds on the default output device through the ALSA backend and prints
// the underruns, the I/O procedure's time per cycle (median, 99th percentile,
// worst) and the CPU the process used. Exits 1 when playback failed or
// underran.
//
//     PlaybackBenchmark [seconds]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Linux/CaAudioDevice.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace {

// A float32 sine generated on the fly.
class CSine : public SL::ITypedInputSampleIterator<SL::CBitDepth::eFloat32> {
public:
    // The attribute narrows the frame count to 32 bits; main's limit of 3600 s keeps it at most
    // 158,760,000 frames at 44.1 kHz, which fits.
    CSine(double rate, int channels, std::int64_t frames)
        : mRate(rate), mChannels(channels), mFrames(frames),
          mAttribute(SL::CBitDepth::Float32, rate, channels, static_cast<std::int32_t>(frames),
                     GT::CEndianness::sPlatform)
    {
    }
    // mIndex counts samples, not frames, so a stereo sine of 44100 frames ends after 88200 calls
    // to Next.
    bool HasNext() override { return mIndex < mFrames * mChannels; }
    void Next() override { ++mIndex; }
    float Get() override
    {
        // Integer division turns the sample index into its frame, so both channels of a frame
        // carry the same value: in stereo, index 5 is frame 2, at t = 2 / 44100 s.
        double const t = static_cast<double>(mIndex / mChannels) / mRate;
        return static_cast<float>(0.5 * std::sin(2.0 * M_PI * 997.0 * t));
    }
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    // The counts pass through unchanged, SetLocation is ignored and every location query gives 0.
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t TellLocation(std::int32_t) const override { return 0; }

private:
    double mRate;
    std::int64_t mChannels;
    std::int64_t mFrames;
    std::int64_t mIndex = 0;
    SL::CSampleAttribute mAttribute;
};

// User plus system time of the whole process, the I/O thread included; seconds and microseconds
// are summed separately and then combined.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    double const seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // The negated test also rejects NaN, and atof's 0 for text that is not a number.
    if (!(seconds > 0.0) || seconds > 3600.0) {
        std::fprintf(stderr, "seconds must be in (0, 3600]\n");
        return 2;
    }
    AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    // Each I/O procedure call's time is what this benchmark measures.
    AudioHardware::SetAlsaRunTimings(true);
    SL::CCaAudioDeviceFacade facade;
    std::string const name = facade.GetDefaultOutDeviceName();
    std::unique_ptr<SL::IAudioOutDevice> device = facade.CreateOutDevice(name);
    auto* base = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    // A device that is not a CCaAudioDeviceBase gives id 0, under which the statistics are then
    // looked up.
    std::uint32_t const id = base != nullptr ? base->GetDeviceId() : 0;
    double const rate = 44100.0;
    auto stream = boost::make_shared<CSine>(rate, 2, static_cast<std::int64_t>(seconds * rate));
    if (!device->Play(stream)) {
        std::fprintf(stderr, "the default output device \"%s\" does not play float32 stereo\n", name.c_str());
        return 1;
    }
    // Both clocks start after Play has returned, so the device's setup is not counted.
    double const cpuBefore = CpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    // Polled every 50 ms, so the wall time can exceed the audio played by up to one poll.
    while (device->IsPlaying())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    device->Stop();
    // 2,646,000 frames played at 44100 Hz give 60 s.
    double const played = static_cast<double>(device->GetCurrentFrame()) / rate;
    double const cpu = CpuSeconds() - cpuBefore;

    AudioHardware::CAlsaRunStatistics statistics;
    if (!AudioHardware::GetAlsaRunStatistics(id, statistics) || statistics.mProcNanoseconds.empty()) {
        std::fprintf(stderr, "no statistics for the run\n");
        return 1;
    }
    std::vector<std::uint32_t> times = statistics.mProcNanoseconds;
    std::sort(times.begin(), times.end());
    // On a sorted copy; for an even count this takes the upper of the two middle values.
    // Nanoseconds are divided by 1000 into microseconds.
    double const median = times[times.size() / 2] / 1000.0;
    // Index size * 99 / 100, clamped to the last: 1000 cycles give index 990, 50 cycles give 49,
    // the worst.
    double const p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)] / 1000.0;
    double const worst = times.back() / 1000.0;
    // max keeps a reported rate of 0 from dividing by zero; 512 frames at 44100 Hz give about
    // 11610 us.
    double const cycleMicroseconds = 1e6 * statistics.mCycleFrames / std::max(1.0, statistics.mSampleRate);
    std::printf("device:            \"%s\" at %.0f Hz, period %u frames, buffer %u frames (%.1f ms)\n", name.c_str(),
                statistics.mSampleRate, statistics.mPeriodFrames, statistics.mBufferFrames,
                1000.0 * statistics.mBufferFrames / std::max(1.0, statistics.mSampleRate));
    std::printf("played:            %.2f s of %.2f s of audio in %.2f s\n", played, seconds, wall);
    std::printf("cycles:            %llu of %u frames (%.0f us each)\n",
                static_cast<unsigned long long>(statistics.mCycles), statistics.mCycleFrames, cycleMicroseconds);
    std::printf("underruns:         %llu\n", static_cast<unsigned long long>(statistics.mUnderruns));
    std::printf("I/O procedure:     median %.1f us, 99th percentile %.1f us, worst %.1f us per cycle\n", median, p99,
                worst);
    // Several threads can take this above 100%.
    std::printf("CPU of the process: %.2f s over %.2f s (%.2f%% of one core)\n", cpu, wall, 100.0 * cpu / wall);
    // The 1 ms tolerance lets the frame count's rounding pass: 59.9995 s of 60 s counts as
    // complete.
    bool const complete = played + 0.001 >= seconds;
    if (!complete)
        std::printf("playback ended early (the device was lost)\n");
    // Succeeds only with no underruns and the whole sine played.
    return statistics.mUnderruns == 0 && complete ? 0 : 1;
}
