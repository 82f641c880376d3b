#pragma once

// Tells when the sound cards may have changed, without polling: an inotify
// watch on /dev/snd, or on /dev for the making of /dev/snd while there is
// none. Only the ALSA backend's own sources include this header.

#include <set>

namespace AudioHardware {

class CAlsaCardWatch {
public:
    CAlsaCardWatch();
    ~CAlsaCardWatch();
    CAlsaCardWatch(CAlsaCardWatch const&) = delete;
    CAlsaCardWatch& operator=(CAlsaCardWatch const&) = delete;

    // The descriptor to poll for reading; -1 when inotify is not to be had
    // (the caller then looks at the cards once a second).
    int GetDescriptor() const { return mDescriptor; }

    // Reads the pending events; true when they may concern the cards. Moves
    // the watch between /dev and /dev/snd as /dev/snd comes and goes.
    bool ReadEvents();

    // The card numbers ALSA knows now.
    static std::set<int> ListCards();

private:
    void Watch();

    int mDescriptor = -1;
    int mWatch = -1;
    bool mWatchingSnd = false;
};

} // namespace AudioHardware
