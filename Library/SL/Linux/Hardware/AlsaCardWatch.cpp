/*
 * Keeps one non-blocking inotify descriptor with a single watch, on the card folder while it
 * exists and on its parent otherwise. ReadEvents drains the descriptor, judges whether the events
 * touch the cards, and calls Watch to move the watch when the folder appears, vanishes or moves.
 * ListCards asks ALSA for the card numbers and does not use the watch.
 */
#include "SL/Linux/Hardware/AlsaCardWatch.h"

#include <alsa/asoundlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace AudioHardware {

namespace {

// On the folder itself: any entry made, removed, renamed or changed in attributes, and the
// folder's own removal or move.
constexpr std::uint32_t kSndEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                     IN_DELETE_SELF | IN_MOVE_SELF;
// On the parent only arrivals matter, since the one event wanted is the folder coming into being.
constexpr std::uint32_t kDevEvents = IN_CREATE | IN_MOVED_TO;

} // namespace

// For "/dev/snd" the last '/' is at 4, giving parent "/dev" and name "snd"; for a folder right
// under the root the max keeps the parent "/" rather than empty.
CAlsaCardWatch::CAlsaCardWatch(std::string folder)
    : mFolder(std::move(folder)), mParent(mFolder.substr(0, std::max<std::size_t>(1, mFolder.rfind('/')))),
      mName(mFolder.substr(mFolder.rfind('/') + 1))
{
    // On failure the descriptor stays -1, GetDescriptor reports it, and ReadEvents then answers
    // true on every call.
    mDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mDescriptor >= 0)
        Watch();
}

CAlsaCardWatch::~CAlsaCardWatch()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
}

void CAlsaCardWatch::Watch()
{
    // Dropping the old watch first keeps at most one watch on the descriptor.
    if (mWatch >= 0)
        inotify_rm_watch(mDescriptor, mWatch);
    mWatch = inotify_add_watch(mDescriptor, mFolder.c_str(), kSndEvents);
    mWatchingSnd = mWatch >= 0;
    // When neither folder nor parent can be watched, mWatch stays -1 and no event matches it.
    if (!mWatchingSnd)
        mWatch = inotify_add_watch(mDescriptor, mParent.c_str(), kDevEvents);
}

bool CAlsaCardWatch::ReadEvents()
{
    // Without inotify nothing can rule a change out, so every call counts as one.
    if (mDescriptor < 0)
        return true;
    bool concerned = false;
    bool rewatch = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking: reading stops at EAGAIN, and only an interrupted read is
        // tried again.
        ssize_t const got = read(mDescriptor, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        // Events vary in length: a fixed header followed by len bytes of name.
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event const* const event = reinterpret_cast<inotify_event const*>(buffer + offset);
            // A watch given up tells nothing (its removal is reported too:
            // taken for the folder's, it would have the watch moved again
            // and again).
            bool const current = event->wd == mWatch;
            if (current && mWatchingSnd) {
                concerned = true;
                // IN_IGNORED comes when the watched folder is gone; rewatching then falls back to
                // the parent.
                if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                    rewatch = true;
            } else if (current && event->len > 0 && mName == event->name) {
                concerned = true;
                rewatch = true;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Rewatching after the whole drain keeps every event read checked against the same watch.
    if (rewatch)
        Watch();
    return concerned;
}

std::set<int> CAlsaCardWatch::ListCards()
{
    std::set<int> cards;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
        cards.insert(card);
    return cards;
}

} // namespace AudioHardware
