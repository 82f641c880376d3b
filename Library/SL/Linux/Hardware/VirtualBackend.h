#pragma once

// The virtual audio backend: devices declared in code, I/O cycles run by hand
// (deterministic) or by a thread at real-time pace, the output of every cycle
// captured, input fed from a buffer, and every event the device wrappers
// handle injectable (device death, stream-format change, default device
// change, device added or removed, start failure).
//
// Injected events call the listeners on the injecting thread, which plays
// the part of the notification thread. Cycles run by hand call the I/O
// procedure on the thread that runs them.
//
//     AudioHardware::CVirtualBackend& hw = *AudioHardware::UseVirtualBackend();
//     hw.Reset();
//     AudioHardware::CVirtualBackend::CDeviceDescription d;
//     d.mName = "Speakers";
//     d.mOutputFormat = AudioHardware::CVirtualBackend::MakeFormat(44100, 2, 32, true);
//     AudioHardware::AudioDeviceID id = hw.AddDevice(d);
//     hw.SetDefaultDevice(false, id);
//     ... play ...; hw.RunCycles(id, 10); hw.Captured(id) ...

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SL/Linux/Hardware/BackendBase.h"

namespace AudioHardware {

class CVirtualBackend : public CBackendBase {
public:
    struct CDeviceDescription {
        std::string mName;
        // A side with zero channels per frame does not exist.
        AudioStreamBasicDescription mInputFormat{};
        AudioStreamBasicDescription mOutputFormat{};
        std::uint32_t mBufferFrameSize = 512;
    };

    enum EPacing { eManual = 0, eRealTime = 1 };

    CVirtualBackend();
    ~CVirtualBackend() override;

    // A packed linear-PCM description: integer formats signed (8-bit
    // unsigned), float when asked, big-endian when asked.
    static AudioStreamBasicDescription MakeFormat(double rate, std::uint32_t channels, std::uint32_t bits,
                                                  bool isFloat, bool isBigEndian = false);

    // Stops every device, forgets every device, listener-free defaults; the
    // pacing goes back to manual. The listener registries are kept (they
    // belong to the wrappers' objects).
    void Reset();

    // Declares a device (ids start at 1 and are never reused); fires 'dev#'.
    AudioDeviceID AddDevice(CDeviceDescription const& description);
    // Takes a device away: it stops, is no longer alive ('livn' fires), and
    // leaves the list ('dev#' fires). A default that was this device becomes 0.
    bool RemoveDevice(AudioDeviceID device);
    // Makes the device the default of a side (0 for none); fires 'dIn ' or 'dOut'.
    void SetDefaultDevice(bool isInput, AudioDeviceID device);
    // Kills or revives a device; fires 'livn'. A dead device runs no cycle.
    // A device that comes back also fires 'dev#' (the set of working devices
    // changed), as a returning ALSA device does.
    void SetAlive(AudioDeviceID device, bool alive);
    // Changes a side's stream format; fires 'sfmt'.
    void SetStreamFormat(AudioDeviceID device, bool isInput, AudioStreamBasicDescription const& format);
    // Frames per cycle; with readable false, reading 'fsiz' fails.
    void SetBufferFrameSize(AudioDeviceID device, std::uint32_t frames, bool readable = true);
    // The next Start of the device answers the status (once).
    void FailNextStart(AudioDeviceID device, OSStatus status);
    // Called by every Start of the device before it starts, without the
    // backend's lock (a slow open: the hook may wait); empty to remove.
    void SetStartHook(AudioDeviceID device, std::function<void()> hook);
    // Manual: cycles run only through RunCycle. Real time: a started device
    // runs its cycles on its own thread, one every buffer-frame-size / rate.
    void SetPacing(EPacing pacing);

    // Runs one I/O cycle of a started, alive device on the calling thread;
    // false when the device does not run.
    bool RunCycle(AudioDeviceID device);
    // Runs up to count cycles; answers how many ran.
    int RunCycles(AudioDeviceID device, int count);

    // Appends bytes (in the input format) that the next cycles hand over as
    // input; a cycle that finds too few hands the rest as zeros.
    void FeedInput(AudioDeviceID device, std::vector<unsigned char> const& bytes);
    // The bytes of every output block the cycles produced, in the output format.
    std::vector<unsigned char> Captured(AudioDeviceID device) const;
    void ClearCaptured(AudioDeviceID device);

    bool IsRunning(AudioDeviceID device) const;
    bool HasIOProc(AudioDeviceID device) const;
    int GetCycleCount(AudioDeviceID device) const;
    int GetStartCount(AudioDeviceID device) const;
    // Reads of any device's stream format ('sfmt', size or value) since the
    // last ResetCounters.
    int GetStreamFormatReadCount() const;
    void ResetCounters();

    // IBackend.
    OSStatus GetHardwarePropertyInfo(PropertyID property, std::uint32_t& size) override;
    OSStatus GetHardwareProperty(PropertyID property, std::uint32_t& size, void* data) override;
    OSStatus SetHardwareProperty(PropertyID property, std::uint32_t size, void const* data) override;
    OSStatus GetDevicePropertyInfo(AudioDeviceID device, std::uint32_t channel, bool isInput, PropertyID property,
                                   std::uint32_t& size) override;
    OSStatus GetDeviceProperty(AudioDeviceID device, std::uint32_t channel, bool isInput, PropertyID property,
                               std::uint32_t& size, void* data) override;
    OSStatus SetDeviceProperty(AudioDeviceID device, std::uint32_t channel, bool isInput, PropertyID property,
                               std::uint32_t size, void const* data) override;
    OSStatus AddIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* client) override;
    OSStatus RemoveIOProc(AudioDeviceID device, AudioDeviceIOProc proc) override;
    OSStatus Start(AudioDeviceID device, AudioDeviceIOProc proc) override;
    OSStatus Stop(AudioDeviceID device, AudioDeviceIOProc proc) override;

protected:
    bool HasDevice(AudioDeviceID device) const override;

private:
    struct CDevice {
        CDeviceDescription mDescription;
        bool mAlive = true;
        bool mFrameSizeReadable = true;
        OSStatus mNextStartFailure = 0;
        std::function<void()> mStartHook;
        AudioDeviceIOProc mProc = nullptr;
        void* mClient = nullptr;
        bool mRunning = false;
        int mCycles = 0;
        int mStarts = 0;
        int mInCycle = 0;                    // cycles being run right now
        std::thread::id mCycleThread;        // the thread running the last of them
        std::vector<unsigned char> mPendingInput;
        std::vector<unsigned char> mCaptured;
        std::vector<unsigned char> mInputBlock;
        std::vector<unsigned char> mOutputBlock;
        std::unique_ptr<std::thread> mPacer;
        bool mPacerStop = false;
    };

    // Finds a device; call with mMutex held.
    CDevice* Find(AudioDeviceID device);
    CDevice const* Find(AudioDeviceID device) const;
    // Stops the device's run: ends its pacer and waits for running cycles
    // (not for one on the calling thread). Called with the lock held.
    void StopLocked(std::unique_lock<std::mutex>& lock, AudioDeviceID device);
    bool RunCycleLocked(std::unique_lock<std::mutex>& lock, AudioDeviceID device);
    void PacerBody(AudioDeviceID device);

    mutable std::mutex mMutex;
    std::condition_variable mCycleDone;
    std::map<AudioDeviceID, std::unique_ptr<CDevice>> mDevices;
    std::vector<AudioDeviceID> mOrder;
    AudioDeviceID mNextId = 1;
    AudioDeviceID mDefaultInput = 0;
    AudioDeviceID mDefaultOutput = 0;
    EPacing mPacing = eManual;
    int mStreamFormatReads = 0;
};

} // namespace AudioHardware
