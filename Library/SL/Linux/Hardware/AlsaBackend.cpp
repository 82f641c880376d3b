#include "SL/Linux/Hardware/AlsaBackend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GT/Com/Trace.h"
#include "SL/Linux/Hardware/BackendBase.h"

namespace AudioHardware {

namespace {

constexpr std::uint32_t kCycleFrames = 512;
constexpr std::uint32_t kPeriodsPerBuffer = 4;
constexpr double kPreferredRate = 44100.0;
constexpr int kWaitMilliseconds = 100;
constexpr auto kLostAfter = std::chrono::seconds(2);
constexpr std::size_t kMaximumSamples = std::size_t(1) << 20;

std::uint64_t NowNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// ALSA's error texts go to the trace, never to stderr.
void ErrorToTrace(char const* file, int line, char const* function, int error, char const* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    TRACE("ALSA %s:%d %s: %s (%d)\n", file != nullptr ? file : "", line, function != nullptr ? function : "", text,
          error);
}

struct CFormatChoice {
    snd_pcm_format_t mFormat;
    std::uint32_t mBits;
    bool mIsFloat;
    bool mIsSigned;
};

// In order of preference.
CFormatChoice const kFormats[] = {
    {SND_PCM_FORMAT_FLOAT_LE, 32, true, true}, {SND_PCM_FORMAT_S32_LE, 32, false, true},
    {SND_PCM_FORMAT_S16_LE, 16, false, true},  {SND_PCM_FORMAT_S24_3LE, 24, false, true},
    {SND_PCM_FORMAT_U8, 8, false, false},
};

AudioStreamBasicDescription Describe(CFormatChoice const& choice, std::uint32_t channels, double rate)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsPacked | (choice.mIsFloat ? kAudioFormatFlagIsFloat : 0u) |
                          (!choice.mIsFloat && choice.mIsSigned ? kAudioFormatFlagIsSignedInteger : 0u);
    format.mBitsPerChannel = choice.mBits;
    format.mChannelsPerFrame = channels;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = channels * (choice.mBits / 8);
    format.mBytesPerPacket = format.mBytesPerFrame;
    return format;
}

bool ChoiceOf(AudioStreamBasicDescription const& format, CFormatChoice& choice)
{
    for (CFormatChoice const& candidate : kFormats) {
        if (candidate.mBits == format.mBitsPerChannel &&
            candidate.mIsFloat == ((format.mFormatFlags & kAudioFormatFlagIsFloat) != 0)) {
            choice = candidate;
            return true;
        }
    }
    return false;
}

class CAlsaBackend;
CAlsaBackend* sAlsa = nullptr;

class CAlsaBackend : public CBackendBase {
public:
    CAlsaBackend()
    {
        snd_lib_error_set_handler(&ErrorToTrace);
        // Probing the JACK PCM must never start a sound server of its own.
        setenv("JACK_NO_START_SERVER", "1", 0);
        mCards = ListCards();
        mNotifier = std::thread(&CAlsaBackend::NotifierBody, this);
    }

    // The backend lives as long as the process; its notification thread is
    // ended at exit (EndNotifications), before the wrappers' registries go.
    ~CAlsaBackend() override { EndNotifications(); }

    void EndNotifications()
    {
        {
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            mQuit = true;
        }
        mQueueChanged.notify_all();
        if (mNotifier.joinable() && mNotifier.get_id() != std::this_thread::get_id())
            mNotifier.join();
    }

    bool Statistics(AudioDeviceID id, CAlsaRunStatistics& statistics)
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device == nullptr)
            return false;
        statistics = device->mLastRun;
        return true;
    }

    OSStatus GetHardwarePropertyInfo(PropertyID property, std::uint32_t& size) override
    {
        // Only the device list needs the lock and a fresh look at the cards.
        return GetHardwarePropertySize(property, size, [this] {
            std::lock_guard<std::mutex> const lock(mMutex);
            Refresh();
            return mListed.size();
        });
    }

    OSStatus GetHardwareProperty(PropertyID property, std::uint32_t& size, void* data) override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        switch (property) {
        case kAudioHardwarePropertyDevices:
            Refresh();
            return ReadDeviceList(mListed, size, data);
        case kAudioHardwarePropertyDefaultInputDevice:
        case kAudioHardwarePropertyDefaultOutputDevice: {
            if (data == nullptr || size < sizeof(AudioDeviceID))
                return kAudioHardwareBadPropertySizeError;
            AudioDeviceID const id = IdOf("default", property == kAudioHardwarePropertyDefaultInputDevice);
            std::memcpy(data, &id, sizeof id);
            size = sizeof id;
            return kAudioHardwareNoError;
        }
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus SetHardwareProperty(PropertyID, std::uint32_t, void const*) override
    {
        // The default devices are ALSA's configuration, not ours to change.
        return kAudioHardwareIllegalOperationError;
    }

    OSStatus GetDevicePropertyInfo(AudioDeviceID id, std::uint32_t, bool isInput, PropertyID property,
                                   std::uint32_t& size) override
    {
        size = 0;
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        switch (property) {
        case kAudioDevicePropertyDeviceName:
            size = static_cast<std::uint32_t>(device->mName.size() + 1);
            return kAudioHardwareNoError;
        case kAudioDevicePropertyDeviceIsAlive:
        case kAudioDevicePropertyBufferFrameSize:
            size = sizeof(std::uint32_t);
            return kAudioHardwareNoError;
        case kAudioDevicePropertyStreamFormat:
            if (isInput != device->mIsInput || !Probe(*device))
                return kAudioHardwareUnknownPropertyError;
            size = sizeof(AudioStreamBasicDescription);
            return kAudioHardwareNoError;
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus GetDeviceProperty(AudioDeviceID id, std::uint32_t, bool isInput, PropertyID property,
                               std::uint32_t& size, void* data) override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        switch (property) {
        case kAudioDevicePropertyDeviceName:
            return ReadName(device->mName, size, data);
        case kAudioDevicePropertyDeviceIsAlive:
            return ReadScalar<std::uint32_t>(device->mAlive.load() && device->mPresent ? 1u : 0u, size, data);
        case kAudioDevicePropertyBufferFrameSize:
            return ReadScalar<std::uint32_t>(kCycleFrames, size, data);
        case kAudioDevicePropertyStreamFormat:
            if (isInput != device->mIsInput || !Probe(*device))
                return kAudioHardwareUnknownPropertyError;
            return ReadScalar(device->mFormat, size, data);
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }

    OSStatus SetDeviceProperty(AudioDeviceID, std::uint32_t, bool, PropertyID, std::uint32_t, void const*) override
    {
        return kAudioHardwareIllegalOperationError;
    }

    OSStatus AddIOProc(AudioDeviceID id, AudioDeviceIOProc proc, void* client) override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        if (proc == nullptr || (device->mProc != nullptr && device->mProc != proc))
            return kAudioHardwareIllegalOperationError;
        device->mProc = proc;
        device->mClient = client;
        return kAudioHardwareNoError;
    }

    OSStatus RemoveIOProc(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        StopRun(id);
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        if (device->mProc != proc)
            return kAudioHardwareIllegalOperationError;
        device->mProc = nullptr;
        device->mClient = nullptr;
        return kAudioHardwareNoError;
    }

    OSStatus Start(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        CDevice* device = Find(id);
        if (device == nullptr)
            return kAudioHardwareBadDeviceError;
        if (device->mProc == nullptr || device->mProc != proc)
            return kAudioHardwareIllegalOperationError;
        if (device->mRun)
            return kAudioHardwareNoError;
        if (!device->mAlive.load() || !device->mPresent || !Probe(*device))
            return kAudioHardwareNotRunningError;
        std::unique_ptr<CRun> run(new CRun);
        run->mDevice = id;
        run->mProc = device->mProc;
        run->mClient = device->mClient;
        run->mIsInput = device->mIsInput;
        run->mFormat = device->mFormat;
        std::string const name = device->mName;
        lock.unlock();
        OSStatus const status = Open(name, *run);
        lock.lock();
        device = Find(id);
        if (status != kAudioHardwareNoError) {
            if (run->mPcm != nullptr)
                snd_pcm_close(run->mPcm);
            // What the device offers may have changed: probe it again next time.
            if (device != nullptr && !device->mRun)
                device->mProbed = false;
            return status;
        }
        if (device == nullptr || device->mRun) {
            snd_pcm_close(run->mPcm);
            return device == nullptr ? kAudioHardwareBadDeviceError : kAudioHardwareNoError;
        }
        CRun* const started = run.get();
        device->mRun = std::move(run);
        started->mThread = std::thread(&CAlsaBackend::RunBody, this, started);
        return kAudioHardwareNoError;
    }

    OSStatus Stop(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CDevice* const device = Find(id);
            if (device == nullptr)
                return kAudioHardwareBadDeviceError;
            if (device->mProc != proc)
                return kAudioHardwareIllegalOperationError;
        }
        StopRun(id);
        return kAudioHardwareNoError;
    }

protected:
    bool HasDevice(AudioDeviceID id) const override
    {
        std::lock_guard<std::mutex> const lock(mMutex);
        return const_cast<CAlsaBackend*>(this)->Find(id) != nullptr;
    }

private:
    // One run of a device: the open PCM and its I/O thread.
    struct CRun {
        AudioDeviceID mDevice = 0;
        AudioDeviceIOProc mProc = nullptr;
        void* mClient = nullptr;
        bool mIsInput = false;
        AudioStreamBasicDescription mFormat{};
        snd_pcm_t* mPcm = nullptr;
        std::atomic<bool> mStop{false};
        std::thread mThread;
        CAlsaRunStatistics mStatistics;
    };

    struct CDevice {
        AudioDeviceID mId = 0;
        std::string mName;
        bool mIsInput = false;
        bool mPresent = true;       // in the latest list
        bool mProbed = false;
        bool mUsable = false;       // the probe found a format
        AudioStreamBasicDescription mFormat{};
        std::atomic<bool> mAlive{true};
        AudioDeviceIOProc mProc = nullptr;
        void* mClient = nullptr;
        std::unique_ptr<CRun> mRun;
        CAlsaRunStatistics mLastRun;
    };

    CDevice* Find(AudioDeviceID id)
    {
        auto const it = mDevices.find(id);
        return it == mDevices.end() ? nullptr : it->second.get();
    }

    // The id of a name and side, made on first sight.
    AudioDeviceID IdOf(std::string const& name, bool isInput)
    {
        auto const key = std::make_pair(name, isInput);
        auto const it = mIds.find(key);
        if (it != mIds.end())
            return it->second;
        AudioDeviceID const id = mNextId++;
        std::unique_ptr<CDevice> device(new CDevice);
        device->mId = id;
        device->mName = name;
        device->mIsInput = isInput;
        mDevices[id] = std::move(device);
        mIds[key] = id;
        return id;
    }

    // Rebuilds the list from the name hints (no device is opened).
    void Refresh()
    {
        std::vector<AudioDeviceID> listed;
        listed.push_back(IdOf("default", false));
        listed.push_back(IdOf("default", true));
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) == 0 && hints != nullptr) {
            for (void** hint = hints; *hint != nullptr; ++hint) {
                char* const name = snd_device_name_get_hint(*hint, "NAME");
                char* const direction = snd_device_name_get_hint(*hint, "IOID");
                if (name != nullptr && std::strcmp(name, "default") != 0 && std::strcmp(name, "null") != 0) {
                    bool const output = direction == nullptr || std::strcmp(direction, "Output") == 0;
                    bool const input = direction == nullptr || std::strcmp(direction, "Input") == 0;
                    if (output)
                        listed.push_back(IdOf(name, false));
                    if (input)
                        listed.push_back(IdOf(name, true));
                }
                std::free(name);
                std::free(direction);
            }
            snd_device_name_free_hint(hints);
        }
        for (auto& entry : mDevices)
            entry.second->mPresent = false;
        for (AudioDeviceID const id : listed)
            mDevices[id]->mPresent = true;
        mListed = listed;
    }

    // Reads the formats the device offers (once); false when it cannot be
    // opened or offers none we know. Called with the lock held: the open is
    // non-blocking.
    bool Probe(CDevice& device)
    {
        if (device.mProbed)
            return device.mUsable;
        device.mProbed = true;
        device.mUsable = false;
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, device.mName.c_str(), device.mIsInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                         SND_PCM_NONBLOCK) < 0)
            return false;
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_malloc(&params);
        if (params != nullptr && snd_pcm_hw_params_any(pcm, params) >= 0) {
            for (CFormatChoice const& choice : kFormats) {
                if (snd_pcm_hw_params_test_format(pcm, params, choice.mFormat) != 0)
                    continue;
                std::uint32_t channels = 2;
                if (snd_pcm_hw_params_test_channels(pcm, params, 2) != 0) {
                    unsigned int minimum = 0;
                    snd_pcm_hw_params_get_channels_min(params, &minimum);
                    channels = minimum == 0 ? 1 : minimum;
                }
                double rate = kPreferredRate;
                if (snd_pcm_hw_params_test_rate(pcm, params, static_cast<unsigned int>(kPreferredRate), 0) != 0) {
                    snd_pcm_hw_params_t* copy = nullptr;
                    snd_pcm_hw_params_malloc(&copy);
                    if (copy != nullptr) {
                        snd_pcm_hw_params_copy(copy, params);
                        unsigned int near = static_cast<unsigned int>(kPreferredRate);
                        if (snd_pcm_hw_params_set_rate_near(pcm, copy, &near, nullptr) == 0)
                            rate = near;
                        snd_pcm_hw_params_free(copy);
                    }
                }
                device.mFormat = Describe(choice, channels, rate);
                device.mUsable = true;
                break;
            }
        }
        if (params != nullptr)
            snd_pcm_hw_params_free(params);
        snd_pcm_close(pcm);
        return device.mUsable;
    }

    // Opens and sets up the PCM of a run, non-blocking, in the probed format.
    OSStatus Open(std::string const& name, CRun& run)
    {
        CFormatChoice choice;
        if (!ChoiceOf(run.mFormat, choice))
            return kAudioDeviceUnsupportedFormatError;
        int error = snd_pcm_open(&run.mPcm, name.c_str(),
                                 run.mIsInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (error < 0) {
            run.mPcm = nullptr;
            return kAudioHardwareNotRunningError;
        }
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        snd_pcm_sw_params_alloca(&sw);
        unsigned int rate = static_cast<unsigned int>(run.mFormat.mSampleRate);
        snd_pcm_uframes_t period = kCycleFrames;
        snd_pcm_uframes_t buffer = kCycleFrames * kPeriodsPerBuffer;
        error = snd_pcm_hw_params_any(run.mPcm, hw);
        if (error >= 0)
            error = snd_pcm_hw_params_set_access(run.mPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (error >= 0)
            error = snd_pcm_hw_params_set_format(run.mPcm, hw, choice.mFormat);
        if (error >= 0)
            error = snd_pcm_hw_params_set_channels(run.mPcm, hw, run.mFormat.mChannelsPerFrame);
        if (error >= 0)
            error = snd_pcm_hw_params_set_rate_near(run.mPcm, hw, &rate, nullptr);
        if (error >= 0)
            error = snd_pcm_hw_params_set_period_size_near(run.mPcm, hw, &period, nullptr);
        if (error >= 0)
            error = snd_pcm_hw_params_set_buffer_size_near(run.mPcm, hw, &buffer);
        if (error >= 0)
            error = snd_pcm_hw_params(run.mPcm, hw);
        if (error < 0)
            return kAudioDeviceUnsupportedFormatError;
        if (static_cast<double>(rate) != run.mFormat.mSampleRate)
            return kAudioDeviceUnsupportedFormatError;
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        error = snd_pcm_sw_params_current(run.mPcm, sw);
        if (error >= 0)
            error = snd_pcm_sw_params_set_avail_min(run.mPcm, sw, period);
        if (error >= 0 && !run.mIsInput)
            error = snd_pcm_sw_params_set_start_threshold(run.mPcm, sw, std::min<snd_pcm_uframes_t>(buffer, 2 * period));
        if (error >= 0)
            error = snd_pcm_sw_params(run.mPcm, sw);
        if (error < 0)
            return kAudioDeviceUnsupportedFormatError;
        error = snd_pcm_prepare(run.mPcm);
        if (error < 0)
            return kAudioHardwareNotRunningError;
        if (run.mIsInput && snd_pcm_start(run.mPcm) < 0)
            return kAudioHardwareNotRunningError;
        run.mStatistics.mPeriodFrames = static_cast<std::uint32_t>(period);
        run.mStatistics.mBufferFrames = static_cast<std::uint32_t>(buffer);
        run.mStatistics.mCycleFrames = kCycleFrames;
        run.mStatistics.mSampleRate = rate;
        run.mStatistics.mProcNanoseconds.reserve(kMaximumSamples);
        return kAudioHardwareNoError;
    }

    void StopRun(AudioDeviceID id)
    {
        std::unique_ptr<CRun> run;
        {
            std::lock_guard<std::mutex> const lock(mMutex);
            CDevice* const device = Find(id);
            if (device == nullptr || !device->mRun)
                return;
            run = std::move(device->mRun);
        }
        run->mStop.store(true);
        if (run->mThread.get_id() == std::this_thread::get_id()) {
            // Stopped from its own I/O procedure: the thread ends by itself.
            run->mThread.detach();
            run.release();
            return;
        }
        run->mThread.join();
        std::lock_guard<std::mutex> const lock(mMutex);
        CDevice* const device = Find(id);
        if (device != nullptr)
            device->mLastRun = std::move(run->mStatistics);
    }

    // Waits for the device to take or give frames; false when it made no
    // progress for too long or failed past recovery.
    bool Recover(CRun& run, snd_pcm_sframes_t error, std::chrono::steady_clock::time_point& progress)
    {
        if (error == -EAGAIN) {
            int const ready = snd_pcm_wait(run.mPcm, kWaitMilliseconds);
            if (ready > 0) {
                return true;
            }
            if (ready == 0)
                return std::chrono::steady_clock::now() - progress < kLostAfter;
            error = ready;
        }
        if (error == -EPIPE)
            ++run.mStatistics.mUnderruns;
        if (snd_pcm_recover(run.mPcm, static_cast<int>(error), 1) < 0)
            return false;
        if (run.mIsInput && snd_pcm_start(run.mPcm) < 0 && snd_pcm_state(run.mPcm) != SND_PCM_STATE_RUNNING)
            return false;
        return std::chrono::steady_clock::now() - progress < kLostAfter;
    }

    // Moves one cycle's frames between the block and the device through
    // transfer (snd_pcm_readi or snd_pcm_writei), resuming after short
    // transfers, until done reaches frames or the run is stopped; false when
    // the device is lost.
    template <typename TTransfer>
    bool TransferCycle(CRun& run, TTransfer transfer, unsigned char* block, std::uint32_t frames,
                       std::uint32_t bytesPerFrame, std::uint32_t& done,
                       std::chrono::steady_clock::time_point& progress)
    {
        while (done < frames && !run.mStop.load()) {
            snd_pcm_sframes_t const moved =
                transfer(run.mPcm, block + static_cast<std::size_t>(done) * bytesPerFrame, frames - done);
            if (moved > 0) {
                done += static_cast<std::uint32_t>(moved);
                progress = std::chrono::steady_clock::now();
            } else if (!Recover(run, moved == 0 ? -EAGAIN : moved, progress)) {
                return false;
            }
        }
        return true;
    }

    void RunBody(CRun* run)
    {
        std::uint32_t const frames = kCycleFrames;
        std::uint32_t const bytesPerFrame = run->mFormat.mBytesPerFrame;
        std::vector<unsigned char> block(static_cast<std::size_t>(frames) * bytesPerFrame, 0);
        AudioBufferList list{};
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = run->mFormat.mChannelsPerFrame;
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(block.size());
        list.mBuffers[0].mData = block.data();
        double sampleTime = 0.0;
        bool lost = false;
        auto progress = std::chrono::steady_clock::now();
        while (!run->mStop.load() && !lost) {
            if (run->mIsInput) {
                std::uint32_t done = 0;
                lost = !TransferCycle(*run, &snd_pcm_readi, block.data(), frames, bytesPerFrame, done, progress);
                if (done < frames)
                    continue;
            } else {
                std::fill(block.begin(), block.end(), 0);
            }
            AudioTimeStamp stamp{};
            stamp.mSampleTime = sampleTime;
            stamp.mHostTime = NowNanoseconds();
            stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
            list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(block.size());
            std::uint64_t const before = NowNanoseconds();
            if (run->mIsInput)
                run->mProc(run->mDevice, &stamp, &list, &stamp, nullptr, &stamp, run->mClient);
            else
                run->mProc(run->mDevice, &stamp, nullptr, &stamp, &list, &stamp, run->mClient);
            std::uint64_t const spent = NowNanoseconds() - before;
            ++run->mStatistics.mCycles;
            if (run->mStatistics.mProcNanoseconds.size() < kMaximumSamples)
                run->mStatistics.mProcNanoseconds.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(spent, 0xFFFFFFFFu)));
            sampleTime += frames;
            if (!run->mIsInput) {
                std::uint32_t done = 0;
                lost = !TransferCycle(*run, &snd_pcm_writei, block.data(), frames, bytesPerFrame, done, progress);
            }
        }
        if (!lost && !run->mIsInput) {
            // Let what was written play out (bounded by the buffer's time).
            double const seconds = static_cast<double>(run->mStatistics.mBufferFrames) /
                                   std::max(1.0, run->mStatistics.mSampleRate);
            auto const until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(static_cast<int>(seconds * 1000.0) + 200);
            snd_pcm_sframes_t delay = 0;
            while (std::chrono::steady_clock::now() < until && snd_pcm_state(run->mPcm) == SND_PCM_STATE_RUNNING &&
                   snd_pcm_delay(run->mPcm, &delay) == 0 && delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        snd_pcm_drop(run->mPcm);
        snd_pcm_close(run->mPcm);
        run->mPcm = nullptr;
        if (lost) {
            {
                std::lock_guard<std::mutex> const lock(mMutex);
                CDevice* const device = Find(run->mDevice);
                if (device != nullptr)
                    device->mAlive.store(false);
            }
            Post(run->mDevice, kAudioDevicePropertyDeviceIsAlive);
        }
    }

    static std::set<int> ListCards()
    {
        std::set<int> cards;
        int card = -1;
        while (snd_card_next(&card) == 0 && card >= 0)
            cards.insert(card);
        return cards;
    }

    void Post(AudioDeviceID device, PropertyID property)
    {
        {
            std::lock_guard<std::mutex> const lock(mQueueMutex);
            mQueue.push_back(std::make_pair(device, property));
        }
        mQueueChanged.notify_all();
    }

    // The notification thread: delivers queued changes and watches the cards.
    void NotifierBody()
    {
        std::unique_lock<std::mutex> lock(mQueueMutex);
        while (!mQuit) {
            mQueueChanged.wait_for(lock, std::chrono::seconds(1), [this] { return mQuit || !mQueue.empty(); });
            if (mQuit)
                return;
            std::deque<std::pair<AudioDeviceID, PropertyID>> pending;
            pending.swap(mQueue);
            lock.unlock();
            for (auto const& change : pending) {
                if (change.first == 0)
                    NotifyHardwareProperty(change.second);
                else
                    NotifyDeviceProperty(change.first, change.second);
            }
            std::set<int> const cards = ListCards();
            if (cards != mCards) {
                mCards = cards;
                {
                    std::lock_guard<std::mutex> const devices(mMutex);
                    for (auto& entry : mDevices) {
                        if (!entry.second->mRun) {
                            entry.second->mProbed = false;
                            entry.second->mAlive.store(true);
                        }
                    }
                }
                NotifyHardwareProperty(kAudioHardwarePropertyDevices);
            }
            lock.lock();
        }
    }

    mutable std::mutex mMutex;
    std::map<AudioDeviceID, std::unique_ptr<CDevice>> mDevices;
    std::map<std::pair<std::string, bool>, AudioDeviceID> mIds;
    std::vector<AudioDeviceID> mListed;
    AudioDeviceID mNextId = 1;

    std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    std::deque<std::pair<AudioDeviceID, PropertyID>> mQueue;
    bool mQuit = false;
    std::set<int> mCards; // the notification thread's own
    std::thread mNotifier;
};

} // namespace

IBackend* CreateAlsaBackend()
{
    sAlsa = new CAlsaBackend;
    // Registered after the registries were constructed, so it runs before
    // they are destroyed.
    std::atexit([] { sAlsa->EndNotifications(); });
    return sAlsa;
}

bool GetAlsaRunStatistics(AudioDeviceID device, CAlsaRunStatistics& statistics)
{
    if (GetBackendKind() != eBackendAlsa || sAlsa == nullptr)
        return false;
    return sAlsa->Statistics(device, statistics);
}

} // namespace AudioHardware
