#pragma once

// Fixtures for the player's tests: the virtual audio backend with one output
// device as the default, captured output as 32-bit floats, audio files made
// by sox from known samples, and probes of the process (open files, threads).

#include <cstdint>
#include <string>
#include <vector>

#include "QX/Com/Player.h"
#include "SL/Linux/Hardware/VirtualBackend.h"

namespace QxPlayerTest {

// Selects the virtual backend for the process, forgets its devices, and
// declares "Speakers" (the format given, 512 frames per cycle, cycles run by
// hand) as the default output. Answers its id; 0 when the backend could not
// be chosen.
AudioHardware::AudioDeviceID UseVirtualSpeakers(std::uint32_t bits = 32, bool isFloat = true,
                                                double rate = 44100.0, std::uint32_t channels = 2);
AudioHardware::CVirtualBackend& Hardware();

// The device's captured output read as native 32-bit floats.
std::vector<float> CapturedFloats(AudioHardware::AudioDeviceID device);

// Runs cycles by hand until the player stops playing; false when it still
// plays after the cycles.
bool RunUntilEnded(QX::CPlayer& player, AudioHardware::AudioDeviceID device, int maxCycles = 400);

// Writes the samples as raw bytes and has sox make the file: encoding
// "signed-integer", "unsigned-integer" or "floating-point"; bits per sample;
// the output type is taken from the path's extension.
bool WriteAudio(std::string const& path, std::vector<double> const& interleaved, std::string const& encoding,
                int bits, int channels, double rate = 44100.0);

// Whether the process holds the file open.
bool IsFileOpen(std::string const& path);
// The number of threads of the process.
int ThreadCount();
// Waits up to a second for the thread count to drop to at most the count.
bool WaitForThreadCount(int count);

} // namespace QxPlayerTest
