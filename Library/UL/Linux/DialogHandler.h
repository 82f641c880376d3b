#pragma once

// The modal dialog handler: runs a window as an application-modal dialog,
// listens to its controls and, on every DoDialog, handles events for a
// bounded time (the sleep time, in ticks of 1/60 s) and returns the last
// message a control broadcast. The window is owned by the handler and goes
// with it.

#include <cstdint>
#include <string>

#include <QPointer>

#include "GT/Linux/BundleResMap.h"
#include "UL/Linux/Broadcaster.h"
#include "UL/Linux/Window.h"

class QEventLoop;

namespace UL {

class CCarbonDialogHandler : public GT::CBundleResMap, public IListener {
public:
    enum : MessageT {
        kMessageOk = 900,
        kMessageCancel = 901
    };

    // The window made from the registered window resource (the nil-pointer
    // error when there is none).
    CCarbonDialogHandler(std::int16_t windowResourceId, CCommander* superCommander, std::string const& bundleId);
    // An existing window, now owned by the handler.
    CCarbonDialogHandler(CWindow* window, CCommander* superCommander, std::string const& bundleId);
    ~CCarbonDialogHandler() override;

    // One bounded turn of event handling; the last message broadcast (0
    // until one was; not reset between calls). A message ends the turn early.
    virtual MessageT DoDialog();
    // Stores the message as the last one.
    void ListenToMessage(MessageT message, void* param) override;

    void BeginModalState();
    void EndModalState();
    bool IsInModalState() const { return mModalState; }

    // Handles the events pending now without waiting; true when any was.
    static bool HandleEventsOnce();

    CWindow* GetDialog() const { return mDialog.data(); }
    MessageT GetLastMessage() const { return mMessage; }
    void SetSleepTime(std::uint32_t ticks) { mSleepTime = ticks; }
    std::uint32_t GetSleepTime() const { return mSleepTime; }

private:
    void Setup(CCommander* superCommander);

    QPointer<CWindow> mDialog;
    bool mModalState;
    MessageT mMessage;
    std::uint32_t mSleepTime;
    QEventLoop* mLoop;
};

} // namespace UL
