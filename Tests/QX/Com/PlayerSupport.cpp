/*
 * Helpers for the player tests drive the process-wide virtual audio backend, build audio files
 * through sox, and inspect the process through /proc. UseVirtualSpeakers must run before the
 * player is built, since it resets the backend and installs the default device. Hardware,
 * CapturedFloats and RunUntilEnded then step and read that device.
 */
#include "QX/Com/PlayerSupport.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace QxPlayerTest {

// Dereferences the backend without a check; tests reach it only after asserting that
// UseVirtualSpeakers returned a nonzero id.
AudioHardware::CVirtualBackend& Hardware() { return *AudioHardware::UseVirtualBackend(); }

AudioHardware::AudioDeviceID UseVirtualSpeakers(std::uint32_t bits, bool isFloat, double rate,
                                                std::uint32_t channels)
{
    AudioHardware::CVirtualBackend* const hw = AudioHardware::UseVirtualBackend();
    if (!hw) {
        return 0;
    }
    // Reset runs before the device is added so that nothing declared by an earlier test stays
    // around.
    hw->Reset();
    AudioHardware::CVirtualBackend::CDeviceDescription description;
    description.mName = "Speakers";
    description.mOutputFormat = AudioHardware::CVirtualBackend::MakeFormat(rate, channels, bits, isFloat);
    AudioHardware::AudioDeviceID const id = hw->AddDevice(description);
    hw->SetDefaultDevice(false, id);
    return id;
}

std::vector<float> CapturedFloats(AudioHardware::AudioDeviceID device)
{
    std::vector<unsigned char> const bytes = Hardware().Captured(device);
    // Only whole floats are kept: a 10-byte capture gives 2 values and its last 2 bytes are
    // ignored. The copy is skipped when there is no whole float.
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty()) {
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    }
    return values;
}

bool RunUntilEnded(QX::CPlayer& player, AudioHardware::AudioDeviceID device, int maxCycles)
{
    for (int i = 0; i < maxCycles && player.IsPlaying(); ++i) {
        Hardware().RunCycle(device);
    }
    return !player.IsPlaying();
}

bool WriteAudio(std::string const& path, std::vector<double> const& interleaved, std::string const& encoding,
                int bits, int channels, double rate)
{
    QxTest::CBytes raw;
    for (double const value : interleaved) {
        // Floats are copied in the machine's byte order, while integers are laid out low byte
        // first below; sox reads both with -L.
        if (encoding == "floating-point") {
            float const f = static_cast<float>(value);
            unsigned char b[sizeof f];
            std::memcpy(b, &f, sizeof f);
            raw.insert(raw.end(), b, b + sizeof f);
        } else {
            // Little-endian integers of the width.
            std::int64_t const v = static_cast<std::int64_t>(std::llround(value));
            // Each sample is rounded, then its low bits/8 bytes are written, so -2 at 16 bits
            // gives FE FF and 200 at 8 bits gives C8.
            for (int i = 0; i < bits / 8; ++i) {
                raw.push_back(static_cast<unsigned char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
            }
        }
    }
    std::string const rawPath = path + ".raw";
    if (!QxTest::WriteFile(rawPath, raw)) {
        return false;
    }
    // The rate is truncated to an integer, so 22050.7 becomes "22050"; -D tells sox to add no
    // dither. The raw file is removed whether sox succeeds or not.
    bool const ok = QxTest::Sox({"-D", "-t", "raw", "-r", std::to_string(static_cast<int>(rate)), "-e", encoding,
                                 "-b", std::to_string(bits), "-c", std::to_string(channels), "-L", rawPath, path});
    ::unlink(rawPath.c_str());
    return ok;
}

bool IsFileOpen(std::string const& path)
{
    char resolved[PATH_MAX];
    // realpath resolves links and fails on a missing file, which answers false. The descriptor
    // links in /proc hold absolute paths, so both sides compare alike.
    if (!::realpath(path.c_str(), resolved)) {
        return false;
    }
    DIR* const folder = ::opendir("/proc/self/fd");
    if (!folder) {
        return false;
    }
    bool found = false;
    while (dirent* const entry = ::readdir(folder)) {
        std::string const link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        // readlink does not terminate its result, hence the reserved byte and the terminator.
        ssize_t const length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            if (std::strcmp(target, resolved) == 0) {
                found = true;
            }
        }
    }
    ::closedir(folder);
    return found;
}

int ThreadCount()
{
    DIR* const folder = ::opendir("/proc/self/task");
    if (!folder) {
        return -1;
    }
    int count = 0;
    while (dirent* const entry = ::readdir(folder)) {
        // Skips "." and ".."; every other entry is one thread of the process.
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(folder);
    return count;
}

bool WaitForThreadCount(int count)
{
    for (int i = 0; i < 100; ++i) {
        if (ThreadCount() <= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace QxPlayerTest
