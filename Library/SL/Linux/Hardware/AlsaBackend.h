#pragma once

// The ALSA backend of the audio hardware layer. Its header shows no ALSA type.
//
// Devices: "default" first (on a desktop it reaches the sound server), then
// every PCM that ALSA's name hints list. A PCM usable both ways is two
// devices, one per side, so that a run opens only the side it uses. Ids are
// given per name and side and are never reused.
//
// Listing never opens a device. The first read of a device's stream format
// probes it with a non-blocking open that reads the formats it offers and
// commits nothing: 32-bit float when offered, else 32-, 16-, 24-bit signed
// or 8-bit unsigned; two channels when offered; 44.1 kHz or the nearest rate.
// A run opens the device non-blocking with that format, 512 frames per cycle
// and a buffer of four periods, and one I/O thread per running device writes
// (or reads) cycle by cycle, recovering from underruns. A device that makes
// no progress for two seconds, or fails past recovery, is reported lost: its
// alive property turns 0 and 'livn' listeners are told on the notification
// thread. That thread also watches the sound cards once a second and reports
// 'dev#' when they change. ALSA's own error texts go to the trace.

#include <cstdint>
#include <vector>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {

// A new ALSA backend (the process keeps one, made by SelectBackend).
IBackend* CreateAlsaBackend();

// What the I/O thread of a device measured during its last run, for the
// playback benchmark; read after the run stopped.
struct CAlsaRunStatistics {
    std::uint64_t mCycles = 0;
    std::uint64_t mUnderruns = 0;          // underruns (overruns when recording) recovered
    std::uint32_t mPeriodFrames = 0;       // negotiated
    std::uint32_t mBufferFrames = 0;       // negotiated
    std::uint32_t mCycleFrames = 0;        // frames per I/O procedure call
    double mSampleRate = 0.0;              // negotiated
    std::vector<std::uint32_t> mProcNanoseconds; // time of each I/O procedure call (the first 2^20)
};

// False when the process's backend is not ALSA or the device is unknown.
bool GetAlsaRunStatistics(AudioDeviceID device, CAlsaRunStatistics& statistics);

} // namespace AudioHardware
