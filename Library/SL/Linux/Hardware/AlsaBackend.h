#pragma once

// The ALSA backend of the audio hardware layer. Its header shows no ALSA type.
//
// Devices: "default" first (on a desktop it reaches the sound server), then
// every PCM that ALSA's name hints list, with its side from the hint's
// direction. A PCM usable both ways is two devices, one per side, so that a
// run opens only the side it uses. Ids are given per name and side and are
// never reused. The hint list is read again only when the sound cards change.
//
// Listing never opens a device. The first read of a device's stream format
// probes it: a non-blocking open that reads the formats it offers and commits
// nothing (AlsaPcm.h). The probe's PCM stays open for the run that usually
// follows, and a run's PCM stays open between runs (AlsaStream.h; an output's
// keeps running on silence) until it has been idle for five seconds. A probe
// that fails is not remembered: the next read probes again. A start that finds
// its device's open PCM closed, or an output's PCM no longer moving (its
// sound server went away), closes it and opens the device afresh.
//
// A device that makes no progress for two seconds, or fails past recovery, is
// lost: its alive property turns 0 and 'livn' listeners are told on the
// notification thread. A lost device is probed and opened afresh by the next
// read of its format or start; a start that succeeds makes it alive again and
// reports 'dev#', so that its users watch it again. The notification thread
// also watches /dev/snd (or /dev while there is no /dev/snd) and reports 'dev#'
// when the sound cards change. No PCM is opened, and no probe waits, with the
// backend's lock held.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "SL/Linux/Hardware/AlsaRunStatistics.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {

// A new ALSA backend (the process keeps one, made by SelectBackend).
IBackend* CreateAlsaBackend();

// Whether runs note the time of each I/O procedure call in their statistics
// (the playback benchmark asks; off unless set).
void SetAlsaRunTimings(bool record);

// False when the process's backend is not ALSA or the device is unknown.
bool GetAlsaRunStatistics(AudioDeviceID device, CAlsaRunStatistics& statistics);

// Called on the opening thread just before every PCM open of the ALSA backend
// (tests count opens and hold one back with it); empty to remove.
typedef std::function<void(std::string const& name, bool isInput)> CAlsaOpenObserver;
void SetAlsaOpenObserver(CAlsaOpenObserver observer);

// How long a device's PCM stays open after its last run (five seconds unless
// set; tests shorten it). Streams opened later take it.
void SetAlsaIdleTime(std::chrono::milliseconds time);

// Tests: the device's open output, running or between runs, acts as one whose
// sound server went away (the null rig has no server to end). Its PCM takes
// no more frames, so that the next start finds it stalled and opens the
// device afresh, and it reaches its loss time when it is asked to close, or
// at once when lostNow. False when the device has no such stream.
bool StallAlsaOutput(AudioDeviceID device, bool lostNow);

} // namespace AudioHardware
