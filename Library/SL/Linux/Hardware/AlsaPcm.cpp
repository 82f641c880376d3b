/*
 * Thin helpers around ALSA PCM calls. Open tells the optional open observer, then opens the PCM
 * non-blocking. ReadOffer tests hardware parameters without committing them and picks a stream
 * description. SetUp commits hardware and software parameters for such a description and prepares
 * the PCM. The format table links the two: ReadOffer turns a table entry into a description, and
 * ChoiceOf turns the description back into the entry.
 */
#include "SL/Linux/Hardware/AlsaPcm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>

#include "GT/Com/Trace.h"

namespace AudioHardware {

namespace {

// Tried first; another rate is sought only when the device refuses this one.
constexpr double kPreferredRate = 44100.0;

std::mutex& ObserverMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

Alsa::COpenObserver& Observer()
{
    static Alsa::COpenObserver sObserver;
    return sObserver;
}

// Has the signature of ALSA's error handler; the message is cut to 511 characters.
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

// Packed, one frame per packet: two channels of S24_3LE give 2 × 3 = 6 bytes per frame. U8 carries
// neither the float nor the signed flag.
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

// Matches on bits and the float flag only, first in table order: 32-bit integer maps to S32_LE,
// 8-bit to U8.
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

} // namespace

namespace Alsa {

void SetOpenObserver(COpenObserver observer)
{
    std::lock_guard<std::mutex> const lock(ObserverMutex());
    Observer() = std::move(observer);
}

void RouteErrorsToTrace()
{
    snd_lib_error_set_handler(&ErrorToTrace);
}

snd_pcm_t* Open(std::string const& name, bool isInput)
{
    // The observer is copied under the lock and called outside it, so an observer that holds an
    // open back does not block SetOpenObserver.
    COpenObserver observer;
    {
        std::lock_guard<std::mutex> const lock(ObserverMutex());
        observer = Observer();
    }
    if (observer)
        observer(name, isInput);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), isInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return nullptr;
    return pcm;
}

bool ReadOffer(snd_pcm_t* pcm, AudioStreamBasicDescription& format)
{
    snd_pcm_hw_params_t* params = nullptr;
    // Stack storage, freed on return; nothing here is committed to the PCM.
    snd_pcm_hw_params_alloca(&params);
    if (snd_pcm_hw_params_any(pcm, params) < 0)
        return false;
    for (CFormatChoice const& choice : kFormats) {
        // A result of 0 means allowed; the first allowed format in table order wins, and channels
        // and rate are chosen for it alone.
        if (snd_pcm_hw_params_test_format(pcm, params, choice.mFormat) != 0)
            continue;
        std::uint32_t channels = 2;
        // Stereo is preferred; otherwise the smallest count the device takes, with 1 when the
        // minimum reads 0.
        if (snd_pcm_hw_params_test_channels(pcm, params, 2) != 0) {
            unsigned int minimum = 0;
            snd_pcm_hw_params_get_channels_min(params, &minimum);
            channels = minimum == 0 ? 1 : minimum;
        }
        double rate = kPreferredRate;
        if (snd_pcm_hw_params_test_rate(pcm, params, static_cast<unsigned int>(kPreferredRate), 0) != 0) {
            // Setting the rate narrows a parameter space, so a copy takes it and params stays as
            // read.
            snd_pcm_hw_params_t* copy = nullptr;
            snd_pcm_hw_params_alloca(&copy);
            snd_pcm_hw_params_copy(copy, params);
            unsigned int near = static_cast<unsigned int>(kPreferredRate);
            if (snd_pcm_hw_params_set_rate_near(pcm, copy, &near, nullptr) == 0)
                rate = near;
        }
        format = Describe(choice, channels, rate);
        return true;
    }
    return false;
}

OSStatus SetUp(snd_pcm_t* pcm, AudioStreamBasicDescription const& format, bool isInput, CSetup& setup)
{
    CFormatChoice choice;
    if (!ChoiceOf(format, choice))
        return kAudioDeviceUnsupportedFormatError;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_sw_params_alloca(&sw);
    // The "near" setters may move rate, period and buffer; the granted rate is checked below and
    // the granted sizes are read back.
    unsigned int rate = static_cast<unsigned int>(format.mSampleRate);
    snd_pcm_uframes_t period = kCycleFrames;
    snd_pcm_uframes_t buffer = kCycleFrames * kPeriodsPerBuffer;
    int error = snd_pcm_hw_params_any(pcm, hw);
    if (error >= 0)
        error = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (error >= 0)
        error = snd_pcm_hw_params_set_format(pcm, hw, choice.mFormat);
    if (error >= 0)
        error = snd_pcm_hw_params_set_channels(pcm, hw, format.mChannelsPerFrame);
    if (error >= 0)
        error = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
    if (error >= 0)
        error = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    if (error >= 0)
        error = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (error >= 0)
        error = snd_pcm_hw_params(pcm, hw);
    // A moved rate means a different format: asking for 44100 and being granted 48000 fails here.
    if (error < 0 || static_cast<double>(rate) != format.mSampleRate)
        return kAudioDeviceUnsupportedFormatError;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    error = snd_pcm_sw_params_current(pcm, sw);
    // Waking needs one period to be ready to transfer.
    if (error >= 0)
        error = snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    if (error >= 0 && !isInput)
        error = snd_pcm_sw_params_set_start_threshold(pcm, sw, std::min<snd_pcm_uframes_t>(buffer, 2 * period));
    if (error >= 0)
        error = snd_pcm_sw_params(pcm, sw);
    if (error < 0)
        return kAudioDeviceUnsupportedFormatError;
    // Preparing leaves the PCM ready to start; a failure here is reported as not running rather
    // than as an unsupported format.
    if (snd_pcm_prepare(pcm) < 0)
        return kAudioHardwareNotRunningError;
    // The setup is filled only when every step has succeeded.
    setup.mPeriodFrames = static_cast<std::uint32_t>(period);
    setup.mBufferFrames = static_cast<std::uint32_t>(buffer);
    setup.mSampleRate = rate;
    return kAudioHardwareNoError;
}

} // namespace Alsa
} // namespace AudioHardware
