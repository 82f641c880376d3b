#pragma once

// Shared fixtures of the domain's tests: a printer that captures the texts
// the domain reports, a message-box presenter that records what it shows,
// and a progress window factory whose windows can cancel at a chosen step.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Logger.h"
#include "UL/Com/ProgressBar.h"
#include "UL/Com/TextDialog.h"

namespace QxDomainTest {

// Pushes a printer collecting every flushed text on the logger stack for its
// lifetime.
class CCapturedErrors {
public:
    CCapturedErrors();
    ~CCapturedErrors();
    CCapturedErrors(CCapturedErrors const&) = delete;
    CCapturedErrors& operator=(CCapturedErrors const&) = delete;

    // The texts, each without its line end.
    std::vector<std::string> const& Texts() const;

private:
    boost::shared_ptr<std::vector<std::string> > mTexts;
};

// Installs a presenter recording every box for its lifetime; answers item 1.
class CRecordedAlerts {
public:
    struct CAlert {
        UL::ITextDialog::EIcon mIcon;
        std::string mText;
        UL::IAlertPresenter::CButtons mButtons;
    };

    CRecordedAlerts();
    ~CRecordedAlerts();
    CRecordedAlerts(CRecordedAlerts const&) = delete;
    CRecordedAlerts& operator=(CRecordedAlerts const&) = delete;

    std::vector<CAlert> const& Alerts() const;

private:
    boost::shared_ptr<std::vector<CAlert> > mAlerts;
};

// Installs a progress window factory for its lifetime. Every text shown and
// every window opened is recorded; when a text containing the cancel word is
// shown (or, with an empty word, never) the window presses Cancel.
class CScriptedProgress {
public:
    explicit CScriptedProgress(std::string const& cancelOnText = std::string());
    ~CScriptedProgress();
    CScriptedProgress(CScriptedProgress const&) = delete;
    CScriptedProgress& operator=(CScriptedProgress const&) = delete;

    // Titles and texts in the order shown, all windows together.
    std::vector<std::string> const& Shown() const;
    // Presses Cancel when a window has shown this many values (its first
    // is shown when it opens; -1: never).
    void CancelAfterValues(std::int32_t count);

    struct CState;

private:
    boost::shared_ptr<CState> mState;
};

} // namespace QxDomainTest
