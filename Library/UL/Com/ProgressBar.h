#pragma once

// The modal progress window of long operations, as a GT::IProgress. All of it
// runs on the main thread, so the window handles events itself: whenever the
// bar's shown value or the text changes and whenever cancellation is asked,
// it turns the event loop (returning as soon as no event is pending, within
// at most 2 ticks), which keeps the window drawn, the Cancel button live and
// the busy cursor turning.
//
// The window itself comes from the installed IProgressWindowFactory. Without
// one, or when the window cannot be made, the progress stays closed: every
// operation only keeps its values and the operation runs without visible
// progress, never cancelled.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Progress.h"

namespace UL {

class CProgressBar;

// One open progress window.
class IProgressWindow {
public:
    virtual ~IProgressWindow() {}
    virtual void SetTitle(std::string const& title) = 0;
    virtual void SetText(std::string const& text) = 0;
    // The bar runs from 0 to the maximum.
    virtual void SetMaximum(std::int32_t maximum) = 0;
    virtual void SetValue(std::int32_t value) = 0;
    virtual void Show() = 0;
    // One short turn of event handling; true when an event was handled (so
    // more may be pending).
    virtual bool HandleEvents() = 0;
    // Redraws what needs it at once.
    virtual void UpdatePort() = 0;
};

// Makes the windows; the application installs one at start-up.
class IProgressWindowFactory {
public:
    virtual ~IProgressWindowFactory() {}
    // A window of the given form (10010 plain, 10011 with a Cancel button,
    // whose press, or the close box, calls owner.ListenToMessage(901)).
    // Null, or an exception, when it cannot be made.
    virtual std::unique_ptr<IProgressWindow> Create(std::int16_t windowResourceId, CProgressBar& owner) = 0;
};

void SetProgressWindowFactory(boost::shared_ptr<IProgressWindowFactory> factory);
boost::shared_ptr<IProgressWindowFactory> GetProgressWindowFactory();

class CProgressBar : public GT::IProgress {
public:
    // The window's dialog handler on the platform side.
    class CDialogHandler;

    enum : std::int16_t {
        kWindowPlain = 10010,
        kWindowCancelable = 10011
    };
    enum : std::int32_t {
        kMessageCancel = 901,
        kMaximumShown = 1000
    };

    CProgressBar();
    ~CProgressBar() override;

    CProgressBar(CProgressBar const&) = delete;
    CProgressBar& operator=(CProgressBar const&) = delete;

    void Start() override;
    void Stop() override;
    void SetRange(std::int32_t range) override;
    std::int32_t GetRange() const override;
    void SetPosition(std::int32_t position) override;
    std::int32_t GetPosition() const override;
    void SetTitle(std::string const& title) override;
    std::string GetTitle() const override;
    void SetText(std::string const& text) override;
    std::string GetText() const override;
    void SetCancelable(bool cancelable) override;
    bool IsCancelable() const override;
    bool IsCanceled() const override;

    // Handles events for at most the given ticks, returning early when none
    // is pending.
    virtual void DoDialog(std::uint32_t ticks) const;
    // 901 (Cancel) sets the cancelled flag; other messages are ignored.
    virtual void ListenToMessage(std::int32_t message, void* param);

    bool IsOpen() const { return mDialog != nullptr; }
    std::int32_t GetShownMaximum() const { return mShownMaximum; }
    std::int32_t GetShownValue() const { return mShownValue; }

private:
    bool OpenDialog();
    bool UpdateTitle();
    bool UpdateText();
    bool UpdateRange();
    bool UpdatePosition();

    std::int32_t mRange;
    std::int32_t mPosition;
    std::int32_t mShownMaximum;
    std::int32_t mShownValue;
    std::string mTitle;
    std::string mText;
    bool mCanceled;
    mutable bool mHandlingEvents;
    std::unique_ptr<IProgressWindow> mDialog;
    std::int16_t mWindowResourceId;
};

} // namespace UL
