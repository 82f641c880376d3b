#pragma once

// One device (a PCM name and a side) of the ALSA backend and the states it
// goes through. Every state has a way back to working:
//
//   unprobed --probe succeeds--> usable          (a failed probe stays unprobed)
//   usable   --start succeeds--> running         (a failed start: unprobed)
//   running  --stop-->           usable          (the PCM stays open a while)
//   running  --lost-->           unprobed, lost  (not alive)
//   lost     --probe and start succeed--> running, alive again
//   any state but running --sound cards change--> unprobed, not lost
//
// Present (in the latest hint list) is apart from these: a device that is not
// listed is not alive. The backend changes a device under its lock; a probe
// or an open runs without it, with busy set so that a second one waits.
//
// Only the ALSA backend's own sources include this header.

#include <memory>
#include <string>

#include "SL/Linux/Hardware/AlsaStream.h"

namespace AudioHardware {

struct CAlsaDevice {
    AudioDeviceID mId = 0;
    std::string mName;
    bool mIsInput = false;
    bool mPresent = true;
    bool mUsable = false;  // probed: mFormat holds what it offers
    bool mLost = false;
    bool mBusy = false;    // a probe or an open is under way
    AudioStreamBasicDescription mFormat{};
    AudioDeviceIOProc mProc = nullptr;
    void* mClient = nullptr;
    std::shared_ptr<CAlsaStream> mStream; // the open PCM, running or idle
    CAlsaRunStatistics mLastRun;          // of a stream that has ended

    bool IsAlive() const { return mPresent && !mLost; }
    bool IsRunning() const { return mStream && mStream->IsAttached(); }
    // Whether its format can be answered without a probe.
    bool IsUsable() const { return mUsable || IsRunning(); }

    void Probed(AudioStreamBasicDescription const& format)
    {
        mFormat = format;
        mUsable = true;
    }
    // What the device offers may have changed: the next use probes again.
    void Failed() { mUsable = false; }
    // Answers whether the device was lost (and so has come back).
    bool Started()
    {
        bool const returned = mLost;
        mLost = false;
        return returned;
    }
    void Lost()
    {
        mLost = true;
        mUsable = false;
    }
    void CardsChanged()
    {
        if (IsRunning())
            return;
        mUsable = false;
        mLost = false;
    }
};

} // namespace AudioHardware
