#pragma once

// One open PCM of the ALSA backend with its I/O thread. The stream is made
// open (by a probe or a start) and stays open between runs, so that the next
// run starts without opening and setting the PCM up again:
//
//   idle     open, set up or not; the thread waits. After kIdleSeconds idle it
//            closes the PCM and ends.
//   running  a procedure is attached: the thread moves one cycle of frames
//            between a block and the PCM and calls the procedure, cycle by
//            cycle, recovering from underruns. Detaching returns once no call
//            of the procedure runs; the thread then, on its own, lets what is
//            queued play out when the last cycle was silence (the sound ended
//            by itself, its end is still queued) or drops it when the last
//            cycle sounded (the sound was stopped), prepares the PCM again,
//            and the stream is idle. A run attached meanwhile follows what
//            is still queued.
//   ended    closed, by the idle time, by a close request, or because the
//            device made no progress for two seconds or failed past
//            recovery (lost). The end handler is told on the stream's thread.
//
// Only the ALSA backend's own sources include this header.

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/AlsaPcm.h"

namespace AudioHardware {

class CAlsaStream {
public:
    // Called once on the stream's thread when the stream has ended and closed
    // its PCM; lost tells a device that failed from a stream that was closed
    // or idle too long. The handler must not destroy the stream.
    typedef std::function<void(CAlsaStream& stream, bool lost)> CEndHandler;

    static constexpr int kIdleSeconds = 5;

    // Takes the open PCM and starts the thread, idle.
    CAlsaStream(AudioDeviceID device, bool isInput, snd_pcm_t* pcm, CEndHandler onEnd);
    // Closes the PCM and joins the thread (not from the stream's own thread).
    ~CAlsaStream();
    CAlsaStream(CAlsaStream const&) = delete;
    CAlsaStream& operator=(CAlsaStream const&) = delete;

    AudioDeviceID GetDevice() const { return mDevice; }

    // Sets the idle PCM up for the format (nothing when it already is) and
    // prepares it; a status.
    OSStatus SetUp(AudioStreamBasicDescription const& format);
    // Runs cycles through the procedure; false when the stream has ended or
    // was not set up.
    bool Attach(AudioDeviceIOProc proc, void* client);
    // Ends the cycles: returns once no call of the procedure runs and none
    // will follow (at once when called from the procedure itself).
    void Detach();
    bool IsAttached() const;
    bool HasEnded() const;
    // Asks the thread to close the PCM and end; does not wait.
    void RequestClose();

    // What the last run measured (complete once it was detached).
    CAlsaRunStatistics GetLastRun() const;

private:
    enum EState { eIdle = 0, eRunning = 1, eEnded = 2 };

    void Body();
    // One run: cycles until detached or lost; false when lost.
    bool RunCycles(std::unique_lock<std::mutex>& lock);
    // Waits (without the lock) until what is queued has played, the PCM has
    // stopped, a run is attached or the stream is to close; bounded by the
    // buffer's time.
    void PlayOut(Alsa::CSetup const& setup);
    bool Recover(snd_pcm_sframes_t error, std::chrono::steady_clock::time_point& progress);
    template <typename TTransfer>
    bool TransferCycle(TTransfer transfer, unsigned char* block, std::uint32_t frames, std::uint32_t bytesPerFrame,
                       std::uint32_t& done, std::chrono::steady_clock::time_point& progress);

    AudioDeviceID const mDevice;
    bool const mIsInput;
    snd_pcm_t* mPcm;
    CEndHandler const mOnEnd;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    EState mState = eIdle;
    bool mSetUp = false;
    AudioStreamBasicDescription mFormat{};
    Alsa::CSetup mSetup;
    AudioDeviceIOProc mProc = nullptr;
    void* mClient = nullptr;
    std::atomic<bool> mAttached{false};
    bool mInCycle = false;
    bool mNeedsReset = false;
    bool mLastCycleSilent = false;
    std::atomic<bool> mCloseRequested{false};
    CAlsaRunStatistics mStatistics;
    CAlsaRunStatistics mLastRun;
    std::thread mThread;
};

} // namespace AudioHardware
