/*
 * Implements the test hooks declared in the header: a printer that records logger output, a
 * presenter that records alert boxes, and a progress-window factory whose windows cancel on a
 * scripted cue. Each fixture installs its hook in its constructor and removes it in its
 * destructor. It shares its record with the hook through a shared_ptr, so the record stays valid
 * while either one holds it. Every window a CScriptedProgress's factory makes writes into the same
 * CState, while each window counts its own values. A global environment also switches audio to the
 * virtual backend before any test runs.
 */
#include "QX/Com/DomainTestSupport.h"

#include <gtest/gtest.h>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace QxDomainTest {

namespace {

class CCapturingPrinter : public SL::CGeneralStringBuffer::IPrinter {
public:
    explicit CCapturingPrinter(boost::shared_ptr<std::vector<std::string> > texts) : mTexts(texts) {}
    void Print(std::string const& text) override
    {
        std::string line = text;
        // Strips every trailing newline and carriage return, so "done\r\n" is stored as "done" and
        // a text made only of line ends becomes an empty entry.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        mTexts->push_back(line);
    }

private:
    boost::shared_ptr<std::vector<std::string> > mTexts;
};

class CRecordingPresenter : public UL::IAlertPresenter {
public:
    explicit CRecordingPresenter(boost::shared_ptr<std::vector<CRecordedAlerts::CAlert> > alerts) : mAlerts(alerts) {}
    std::int32_t Alert(UL::ITextDialog::EIcon icon, std::string const&, std::string const& text,
                       CButtons const& buttons) override
    {
        mAlerts->push_back(CRecordedAlerts::CAlert{icon, text, buttons});
        // Every box gets the same answer, whatever buttons it offers.
        return 1;
    }

private:
    boost::shared_ptr<std::vector<CRecordedAlerts::CAlert> > mAlerts;
};

} // namespace

// Shared by the fixture and every window: the cancel word, the value count that cancels (-1
// disables it) and the log of shown titles and texts.
struct CScriptedProgress::CState {
    std::string mCancelOnText;
    std::int32_t mCancelAfterValues = -1;
    std::vector<std::string> mShown;
};

namespace {

class CScriptedWindow : public UL::IProgressWindow {
public:
    CScriptedWindow(boost::shared_ptr<CScriptedProgress::CState> state, UL::CProgressBar& owner)
        : mState(state), mOwner(owner), mValues(0)
    {
    }
    void SetTitle(std::string const& title) override { mState->mShown.push_back(title); }
    void SetText(std::string const& text) override
    {
        mState->mShown.push_back(text);
        // Matching is by substring, and an empty word never matches; the cancel goes to the owning
        // bar as its own cancel message.
        if (!mState->mCancelOnText.empty() && text.find(mState->mCancelOnText) != std::string::npos) {
            mOwner.ListenToMessage(UL::CProgressBar::kMessageCancel, nullptr);
        }
    }
    void SetMaximum(std::int32_t) override {}
    void SetValue(std::int32_t) override
    {
        // The count is per window while the threshold is shared. With a threshold of 2, the second
        // SetValue on a window cancels, and so does every one after it; with 0, the very first
        // does.
        ++mValues;
        if (mState->mCancelAfterValues >= 0 && mValues >= mState->mCancelAfterValues) {
            mOwner.ListenToMessage(UL::CProgressBar::kMessageCancel, nullptr);
        }
    }
    void Show() override {}
    bool HandleEvents() override { return false; }
    void UpdatePort() override {}

private:
    boost::shared_ptr<CScriptedProgress::CState> mState;
    UL::CProgressBar& mOwner;
    std::int32_t mValues;
};

class CScriptedFactory : public UL::IProgressWindowFactory {
public:
    explicit CScriptedFactory(boost::shared_ptr<CScriptedProgress::CState> state) : mState(state) {}
    // The int16 argument is ignored; each call returns a new window bound to its owner and to the
    // shared state.
    std::unique_ptr<UL::IProgressWindow> Create(std::int16_t, UL::CProgressBar& owner) override
    {
        return std::unique_ptr<UL::IProgressWindow>(new CScriptedWindow(mState, owner));
    }

private:
    boost::shared_ptr<CScriptedProgress::CState> mState;
};

} // namespace

CCapturedErrors::CCapturedErrors() : mTexts(new std::vector<std::string>())
{
    SL::CLogger::Instance();
    SL::CLogger::Push(SL::CLogger::PrinterPtr(new CCapturingPrinter(mTexts)));
}

CCapturedErrors::~CCapturedErrors()
{
    // Pop takes the top printer, so nested fixtures must end in the reverse order of their
    // creation.
    SL::CLogger::Pop();
}

std::vector<std::string> const& CCapturedErrors::Texts() const
{
    return *mTexts;
}

CRecordedAlerts::CRecordedAlerts() : mAlerts(new std::vector<CAlert>())
{
    UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>(new CRecordingPresenter(mAlerts)));
}

CRecordedAlerts::~CRecordedAlerts()
{
    // An empty pointer clears the presenter; a presenter installed before the fixture is not
    // restored.
    UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>());
}

std::vector<CRecordedAlerts::CAlert> const& CRecordedAlerts::Alerts() const
{
    return *mAlerts;
}

CScriptedProgress::CScriptedProgress(std::string const& cancelOnText) : mState(new CState())
{
    mState->mCancelOnText = cancelOnText;
    UL::SetProgressWindowFactory(boost::shared_ptr<UL::IProgressWindowFactory>(new CScriptedFactory(mState)));
}

CScriptedProgress::~CScriptedProgress()
{
    // Likewise clears the factory when the fixture ends.
    UL::SetProgressWindowFactory(boost::shared_ptr<UL::IProgressWindowFactory>());
}

std::vector<std::string> const& CScriptedProgress::Shown() const
{
    return mState->mShown;
}

void CScriptedProgress::CancelAfterValues(std::int32_t count)
{
    mState->mCancelAfterValues = count;
}

} // namespace QxDomainTest

namespace {

// The domain builds its audio facade itself: every program using these
// fixtures plays on the virtual backend, never on the machine's devices.
class CVirtualAudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override { AudioHardware::UseVirtualBackend(); }
};

// Registered during static initialization; gtest owns the environment and calls its SetUp before
// the first test. The pointer is kept only so the registration runs.
[[maybe_unused]] ::testing::Environment* const sVirtualAudio =
    ::testing::AddGlobalTestEnvironment(new CVirtualAudioEnvironment);

} // namespace
