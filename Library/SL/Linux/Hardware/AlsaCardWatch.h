#pragma once

// Tells when the sound cards may have changed, without polling: an inotify
// watch on /dev/snd, or on /dev for the making of /dev/snd while there is
// none. Only the ALSA backend's own sources (and its tests) include this
// header.

#include <set>
#include <string>

namespace AudioHardware {

class CAlsaCardWatch {
public:
    // Watches folder (the sound cards' device folder unless tests name one of
    // their own), or its parent while it is not there.
    explicit CAlsaCardWatch(std::string folder = "/dev/snd");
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

    std::string const mFolder;
    std::string const mParent;
    std::string const mName; // the folder's name in its parent
    int mDescriptor = -1;
    int mWatch = -1;
    bool mWatchingSnd = false;
};

} // namespace AudioHardware
