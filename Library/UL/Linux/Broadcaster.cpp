/*
 * Keeps an unowned list of listeners with no nulls and no duplicates, and tells each one a message
 * in the order they were added, unless broadcasting is stopped.
 */
#include "UL/Linux/Broadcaster.h"

#include <algorithm>

namespace UL {

void CBroadcaster::AddListener(IListener* listener)
{
    if (listener != nullptr && !HasListener(listener))
        mListeners.push_back(listener);
}

void CBroadcaster::RemoveListener(IListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

bool CBroadcaster::HasListener(IListener* listener) const
{
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void CBroadcaster::BroadcastMessage(MessageT message, void* param)
{
    if (!mBroadcasting)
        return;
    // A listener may add or remove listeners while it is told.
    std::vector<IListener*> const listeners = mListeners;
    // Looping over a copy stays valid when the list changes; HasListener skips a listener that an
    // earlier one removed in this round.
    for (IListener* listener : listeners)
        if (HasListener(listener))
            listener->ListenToMessage(message, param);
}

} // namespace UL
