/*
 * Drives a progress window made by an installed IProgressWindowFactory, and keeps the range,
 * position, title and text even while no window exists. Setters push changes into an open window.
 * The update helpers remember what was last shown, so unchanged values are not sent again.
 * Position and text changes, and IsCanceled, pump the window's events briefly through DoDialog;
 * during that pumping a cancel message sets the canceled flag. Without a factory, or when Create
 * fails, the bar works with no window.
 */
#include "UL/Com/ProgressBar.h"

#include "GT/Com/Numeric.h"
#include "UL/Com/Cursor.h"
#include "UL/Com/StringList.h"

namespace UL {

namespace {

boost::shared_ptr<IProgressWindowFactory>& Installed()
{
    // Empty until SetProgressWindowFactory is called, and while it is empty OpenDialog opens no
    // window.
    static boost::shared_ptr<IProgressWindowFactory> sFactory;
    return sFactory;
}

// The window shows at most 255 bytes of a title or text.
std::string ToWindowText(std::string const& text)
{
    return LimitText(text, 255);
}

} // namespace

void SetProgressWindowFactory(boost::shared_ptr<IProgressWindowFactory> factory)
{
    Installed() = factory;
}

boost::shared_ptr<IProgressWindowFactory> GetProgressWindowFactory()
{
    return Installed();
}

// The shown maximum and value start at -1, meaning nothing has been sent to a window yet.
CProgressBar::CProgressBar()
    : mRange(100),
      mPosition(0),
      mShownMaximum(-1),
      mShownValue(-1),
      mTitle(GetIndString(kStringListAlert, 1)),
      mCanceled(false),
      mHandlingEvents(false),
      mWindowResourceId(kWindowPlain)
{
}

CProgressBar::~CProgressBar()
{
    mDialog.reset();
}

void CProgressBar::Start()
{
    // Each run starts at position 0 and not canceled; a window that is already open is kept.
    mPosition = 0;
    mCanceled = false;
    if (!mDialog)
        OpenDialog();
}

void CProgressBar::Stop()
{
    // A listener reacting inside the event loop must not close the window
    // under the loop; the next Stop or the destructor closes it.
    if (mDialog && !mHandlingEvents)
        mDialog.reset();
}

void CProgressBar::SetRange(std::int32_t range)
{
    mRange = range;
    // Only the maximum is sent again; the shown value is recomputed at the next SetPosition.
    if (mDialog)
        UpdateRange();
}

std::int32_t CProgressBar::GetRange() const
{
    return mRange;
}

void CProgressBar::SetPosition(std::int32_t position)
{
    mPosition = position;
    // Events are pumped only when the shown value actually changed.
    if (mDialog && UpdatePosition())
        DoDialog(2);
}

std::int32_t CProgressBar::GetPosition() const
{
    return mPosition;
}

void CProgressBar::SetTitle(std::string const& title)
{
    mTitle = title;
    if (mDialog)
        UpdateTitle();
}

std::string CProgressBar::GetTitle() const
{
    return mTitle;
}

void CProgressBar::SetText(std::string const& text)
{
    mText = text;
    if (mDialog) {
        UpdateText();
        DoDialog(2);
    }
}

std::string CProgressBar::GetText() const
{
    return mText;
}

void CProgressBar::SetCancelable(bool cancelable)
{
    mWindowResourceId = cancelable ? kWindowCancelable : kWindowPlain;
}

bool CProgressBar::IsCancelable() const
{
    return mWindowResourceId == kWindowCancelable;
}

bool CProgressBar::IsCanceled() const
{
    // Pumping first lets a waiting Cancel click reach ListenToMessage before the flag is read.
    DoDialog(2);
    return mCanceled;
}

void CProgressBar::DoDialog(std::uint32_t ticks) const
{
    if (!mDialog)
        return;
    // Saving the previous flag lets nested calls from a listener restore it, so Stop keeps
    // refusing to close the window until the outermost call ends.
    bool const wasHandling = mHandlingEvents;
    mHandlingEvents = true;
    try {
        // Ticks are sixtieths, so the usual 2 ticks pump for about a thirtieth of a second.
        std::uint32_t const end = TickCount() + ticks;
        // The difference keeps the comparison right across the tick
        // counter's wrap.
        while (static_cast<std::int32_t>(end - TickCount()) > 0) {
            bool const handled = mDialog->HandleEvents();
            Cursor()->Update(GetCursorEffect().GetGlobalMouse());
            // HandleEvents returning false ends the pumping early, after the cursor has still been
            // updated once.
            if (!handled)
                break;
        }
        mDialog->UpdatePort();
    } catch (...) {
        // Whatever the event handling throws stays inside the window.
    }
    mHandlingEvents = wasHandling;
}

void CProgressBar::ListenToMessage(std::int32_t message, void*)
{
    if (message == kMessageCancel)
        mCanceled = true;
}

bool CProgressBar::OpenDialog()
{
    if (!mDialog) {
        boost::shared_ptr<IProgressWindowFactory> const factory = GetProgressWindowFactory();
        if (!factory)
            return false;
        try {
            mDialog = factory->Create(mWindowResourceId, *this);
        } catch (...) {
            mDialog.reset();
        }
        if (!mDialog)
            return false;
        // A fresh window shows nothing yet, so the -1 values make every update below send its
        // value.
        mShownMaximum = -1;
        mShownValue = -1;
    }
    UpdateTitle();
    UpdateText();
    // The range goes before the position because UpdatePosition scales by mShownMaximum.
    UpdateRange();
    UpdatePosition();
    mDialog->Show();
    return true;
}

bool CProgressBar::UpdateTitle()
{
    mDialog->SetTitle(ToWindowText(mTitle));
    return true;
}

bool CProgressBar::UpdateText()
{
    mDialog->SetText(ToWindowText(mText));
    return true;
}

bool CProgressBar::UpdateRange()
{
    // The window's maximum is capped at kMaximumShown; a range below the cap is shown as it is.
    std::int32_t const maximum = mRange < kMaximumShown ? mRange : static_cast<std::int32_t>(kMaximumShown);
    if (maximum == mShownMaximum)
        return false;
    mDialog->SetMaximum(maximum);
    mShownMaximum = maximum;
    return true;
}

bool CProgressBar::UpdatePosition()
{
    std::int32_t value = 0;
    // A zero range shows 0 instead of dividing by zero.
    if (mRange != 0) {
        // The position is scaled to the shown maximum, so position 250 of range 1000 gives a
        // quarter of it.
        value = GT::RoundClipPrivate<std::int32_t>(
            static_cast<double>(mPosition) * static_cast<double>(mShownMaximum) / static_cast<double>(mRange),
            GT::Int2Type<1>());
    }
    if (value == mShownValue)
        return false;
    mDialog->SetValue(value);
    mShownValue = value;
    return true;
}

} // namespace UL
