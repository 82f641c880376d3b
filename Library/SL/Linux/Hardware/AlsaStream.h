#pragma once

// One open PCM of the ALSA backend with its I/O thread. The stream is made
// open (by a probe or a start) and stays open between runs, so that the next
// run starts without opening and setting the PCM up again. Its state is one
// value, changed under the stream's lock:
//
//   idle     open, set up or not, not running; the thread waits. After the
//            idle time it closes the PCM and ends.
//   running  a procedure is attached: the thread moves one cycle of frames
//            between a block and the PCM and calls the procedure, cycle by
//            cycle, recovering from underruns. Detaching returns once no call
//            of the procedure runs and none will follow.
//   warm     (output) detached: the PCM keeps running, the thread writes
//            silence after what the run queued, so that what follows a run
//            is silence and a server that went away is noticed at once (the
//            PCM stops moving). It keeps no more than a period of silence
//            queued, so that a run attached meanwhile follows at once and
//            plays within a period. After the idle time the thread drops the
//            silence still queued, closes the PCM and ends; a set-up for
//            another format stops the PCM first (idle).
//            A recording's run, detached, is dropped and prepared again (idle).
//   ended    closed, by the idle time, by a close request, or because the
//            device made no progress for two seconds or failed past
//            recovery (lost). A stream asked to close is never lost. The end
//            handler is told on the stream's thread.
//
// Only the ALSA backend's own sources and its tests include this header.

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "SL/Linux/Hardware/AlsaPcm.h"
#include "SL/Linux/Hardware/AlsaRunStatistics.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {

class CAlsaStream {
public:
    // Called once on the stream's thread when the stream has ended and closed
    // its PCM; lost tells a device that failed from a stream that was closed
    // or idle too long. The handler must not destroy the stream.
    typedef std::function<void(CAlsaStream& stream, bool lost)> CEndHandler;

    // How long an open PCM waits for its next run; streams made later take it.
    static void SetIdleTime(std::chrono::milliseconds time);
    // Whether runs note the time of each procedure call.
    static void SetRecordTimings(bool record);

    // Takes the open PCM and starts the thread, idle.
    CAlsaStream(AudioDeviceID device, bool isInput, snd_pcm_t* pcm, CEndHandler onEnd);
    // Closes the PCM and joins the thread (not from the stream's own thread).
    ~CAlsaStream();
    CAlsaStream(CAlsaStream const&) = delete;
    CAlsaStream& operator=(CAlsaStream const&) = delete;

    AudioDeviceID GetDevice() const { return mDevice; }

    // Sets the PCM up for the format (nothing when it already is) and
    // prepares it; a status.
    OSStatus SetUp(AudioStreamBasicDescription const& format);
    // Runs cycles through the procedure; false when the stream has ended or
    // was not set up.
    bool Attach(AudioDeviceIOProc proc, void* client);
    // Ends the cycles: returns once no call of the procedure runs and none
    // will follow (at once when called from the procedure itself).
    void Detach();
    bool IsAttached() const;
    // Whether a run can use the stream: it has not ended nor been asked to
    // close, and its PCM, when it runs, still moves.
    bool IsServiceable() const;
    // Asks the thread to close the PCM and end; does not wait.
    void RequestClose();
    // Asks the thread to close the PCM and waits until it is closed (not
    // from the stream's own thread): a JACK PCM whose server went away must
    // be closed before the process opens another.
    void Close();

    // What the last run measured (complete once it was detached).
    CAlsaRunStatistics GetLastRun() const;

    // Tests: the output's PCM acts as one whose sound server went away (the
    // null rig has no server to end). The thread takes no more frames, so
    // that the stream is soon seen stalled, and finds its loss time come when
    // it is asked to close, or at once when lostNow. Returns once the thread
    // is stalled; false when it did not get there (an idle stream).
    bool Stall(bool lostNow);

private:
    enum EState { eIdle, eRunning, eWarm, eEnded };
    // How an output's cycles ended.
    enum ECyclesEnd { eLost, eIdleTooLong, eInterrupted };

    typedef std::chrono::steady_clock CClock;

    void Body();
    // An output's cycles, running and warm, until lost, idle too long, or
    // interrupted by a close request or a set-up.
    ECyclesEnd RunOutput(std::unique_lock<std::mutex>& lock);
    // A recording's run: cycles until detached or lost; false when lost.
    bool RunInput(std::unique_lock<std::mutex>& lock);
    // Waits (without the lock) until the PCM has room for frames; false when
    // lost. roomAfterWrite: the room the last write left (-1: none yet).
    bool WaitForRoom(snd_pcm_uframes_t frames, snd_pcm_sframes_t& roomAfterWrite, CClock::time_point& progress);
    bool Recover(snd_pcm_sframes_t error, CClock::time_point& progress);
    template <typename TTransfer>
    bool TransferCycle(TTransfer transfer, unsigned char* block, std::uint32_t frames, std::uint32_t bytesPerFrame,
                       std::uint32_t& done, CClock::time_point& progress);
    // Calls the procedure once; false when no run is attached (the lock is
    // held on entry and on return).
    bool CallProcedure(std::unique_lock<std::mutex>& lock, AudioBufferList& list, double& sampleTime);
    void NoteProgress(CClock::time_point& progress);
    // Tests (Stall): without the lock, waits while stalled until the loss
    // time comes; false when not stalled.
    bool StalledUntilLost();
    void ChangeState(EState state);

    AudioDeviceID const mDevice;
    bool const mIsInput;
    std::chrono::milliseconds const mIdleTime;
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
    bool mNewRun = false;       // the next cycle is a run's first
    bool mNeedsReset = false;   // a recording's run ended: drop and prepare
    bool mSetUpWanted = false;  // a set-up waits for the warm PCM to stop
    bool mClosed = false;       // the PCM is closed
    CClock::time_point mIdleSince;
    std::atomic<bool> mCloseRequested{false};
    enum EStall { eNotStalled, eStalled, eLostNow };
    std::atomic<int> mStall{eNotStalled};
    bool mInStall = false;
    std::atomic<std::int64_t> mProgressNanoseconds{0};
    CAlsaRunStatistics mStatistics;
    CAlsaRunStatistics mLastRun;
    std::thread mThread;
};

} // namespace AudioHardware
