#pragma once

// The ALSA backend's dealings with one PCM: opening it, reading what it
// offers (the probe) and setting it up for a run. Only the ALSA backend's own
// sources include this header.

#include <alsa/asoundlib.h>

#include <cstdint>
#include <functional>
#include <string>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {
namespace Alsa {

// Frames per I/O cycle, and the periods of the buffer a run asks for.
constexpr std::uint32_t kCycleFrames = 512;
constexpr std::uint32_t kPeriodsPerBuffer = 4;

// Called on the opening thread just before every open (tests count opens and
// hold one back with it); empty to remove.
typedef std::function<void(std::string const& name, bool isInput)> COpenObserver;
void SetOpenObserver(COpenObserver observer);

// ALSA's own error texts go to the trace, never to stderr.
void RouteErrorsToTrace();

// Opens the PCM non-blocking for the side, after telling the open observer;
// null when it cannot be opened.
snd_pcm_t* Open(std::string const& name, bool isInput);

// Reads the formats the open PCM offers and commits nothing: 32-bit float when
// offered, else 32-, 16-, 24-bit signed or 8-bit unsigned; two channels when
// offered; 44.1 kHz or the nearest rate. False when it offers none of these.
bool ReadOffer(snd_pcm_t* pcm, AudioStreamBasicDescription& format);

// What a set-up negotiated.
struct CSetup {
    std::uint32_t mPeriodFrames = 0;
    std::uint32_t mBufferFrames = 0;
    double mSampleRate = 0.0;
};

// Sets the PCM up for interleaved access in the format, kCycleFrames per
// period and kPeriodsPerBuffer periods, and prepares it. A status: the format
// not taken, or the PCM not preparable.
OSStatus SetUp(snd_pcm_t* pcm, AudioStreamBasicDescription const& format, bool isInput, CSetup& setup);

} // namespace Alsa
} // namespace AudioHardware
