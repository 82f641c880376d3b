#pragma once

// One device (a PCM name and a side) of the ALSA backend and the states it
// goes through, as one value changed only by the transitions below. Every
// state has a way back to working:
//
//   unprobed  --probe succeeds-->   usable      (a failed probe stays unprobed)
//   usable    --start fails-->      unprobed    (what it offers may have changed)
//   usable    --start succeeds-->   usable, running
//   any       --lost-->             lost        (not alive)
//   lost      --probe succeeds-->   returning   (still not alive)
//   returning --start fails-->      lost
//   returning --start succeeds-->   usable, alive again
//   any but running --sound cards change--> unprobed
//
// Running is the device's stream's own state (AlsaStream.h): a procedure is
// attached. Between runs the stream keeps the PCM open (warm, for an output),
// and leaves that state by itself: it closes after its idle time, or is found
// no longer moving by the next start, which then opens the device afresh.
//
// Present (in the latest hint list) is apart from these: a device that is not
// listed is not alive. The backend changes a device under its lock; a probe
// or an open runs without it, with busy set so that a second one waits.
//
// Only the ALSA backend's own sources include this header.

#include <memory>
#include <string>

#include "SL/Linux/Hardware/AlsaRunStatistics.h"
#include "SL/Linux/Hardware/AlsaStream.h"

namespace AudioHardware {

class CAlsaDevice {
public:
    enum EState { eUnprobed, eUsable, eLost, eReturning };

    CAlsaDevice(AudioDeviceID id, std::string name, bool isInput)
        : mId(id), mName(std::move(name)), mIsInput(isInput)
    {
    }

    AudioDeviceID const mId;
    std::string const mName;
    bool const mIsInput;
    bool mPresent = true;
    bool mBusy = false; // a probe or an open is under way
    AudioDeviceIOProc mProc = nullptr;
    void* mClient = nullptr;
    std::shared_ptr<CAlsaStream> mStream; // the open PCM, running or between runs
    CAlsaRunStatistics mLastRun;          // of a stream that has ended

    EState GetState() const { return mState; }
    // What the device offers; known while IsUsable.
    AudioStreamBasicDescription const& GetFormat() const { return mFormat; }

    bool IsAlive() const { return mPresent && mState != eLost && mState != eReturning; }
    bool IsRunning() const { return mStream && mStream->IsAttached(); }
    // Whether its format can be answered without a probe.
    bool IsUsable() const { return mState == eUsable || mState == eReturning || IsRunning(); }

    void Probed(AudioStreamBasicDescription const& format)
    {
        mFormat = format;
        mState = mState == eLost || mState == eReturning ? eReturning : eUsable;
    }
    // A start failed: what the device offers may have changed, so the next
    // use probes again.
    void StartFailed() { mState = mState == eLost || mState == eReturning ? eLost : eUnprobed; }
    // Answers whether the device was lost (and so has come back).
    bool Started()
    {
        bool const returned = mState == eLost || mState == eReturning;
        mState = eUsable;
        return returned;
    }
    void Lost() { mState = eLost; }
    void CardsChanged()
    {
        if (!IsRunning())
            mState = eUnprobed;
    }

private:
    EState mState = eUnprobed;
    AudioStreamBasicDescription mFormat{};
};

} // namespace AudioHardware
