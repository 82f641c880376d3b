#pragma once

// Broadcasters and listeners: a control tells its listeners its value
// message when the user acts on it. Setting a value from code broadcasts
// nothing. Listeners are not owned; a listener must leave (or outlive) the
// broadcasters it listens to.

#include <vector>

#include "UL/Linux/Commander.h"

namespace UL {

class IListener {
public:
    virtual ~IListener() {}
    virtual void ListenToMessage(MessageT message, void* param) = 0;
};

class CBroadcaster {
public:
    CBroadcaster() : mBroadcasting(true) {}
    virtual ~CBroadcaster() {}

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    bool HasListener(IListener* listener) const;
    // Tells every listener, in the order they were added; nothing while
    // broadcasting is off.
    void BroadcastMessage(MessageT message, void* param);
    void StartBroadcasting() { mBroadcasting = true; }
    void StopBroadcasting() { mBroadcasting = false; }
    bool IsBroadcasting() const { return mBroadcasting; }

private:
    std::vector<IListener*> mListeners;
    bool mBroadcasting;
};

} // namespace UL
