#pragma once

// The progress window on Qt: windows 10010 (bar and text) and 10011 (with a
// Cancel button broadcasting 901), and the dialog handler that the portable
// progress bar drives. Pane 1 is the bar, pane 2 the text line.

#include <QProgressBar>

#include "UL/Com/ProgressBar.h"
#include "UL/Linux/DialogHandler.h"

namespace UL {

constexpr PaneIDT kProgressBarPane = 1;
constexpr PaneIDT kProgressTextPane = 2;
constexpr PaneIDT kProgressCancelPane = FourCharCode("Cncl");

// The bar control: minimum 0, a maximum and a value.
class CProgressIndicator : public QProgressBar {
public:
    explicit CProgressIndicator(QWidget* parent = nullptr);
};

// The window of both forms; its close box presses Cancel when there is one
// and is ignored otherwise.
class CProgressWindow : public CWindow {
public:
    CProgressWindow(bool cancelable, CCommander* superCommander);
    void AttemptClose() override;
};

// Registers the built-in windows 10010 and 10011 unless the application
// registered its own.
void RegisterProgressWindows();

class CProgressBar::CDialogHandler : public CCarbonDialogHandler, public IProgressWindow {
public:
    CDialogHandler(CProgressBar* owner, std::int16_t windowResourceId, CCommander* superCommander);

    // The owner hears every message first.
    void ListenToMessage(MessageT message, void* param) override;

    void SetTitle(std::string const& title) override;
    void SetText(std::string const& text) override;
    void SetMaximum(std::int32_t maximum) override;
    void SetValue(std::int32_t value) override;
    void Show() override;
    bool HandleEvents() override;
    void UpdatePort() override;

private:
    CProgressBar* mOwner;
};

class CQtProgressWindowFactory : public IProgressWindowFactory {
public:
    std::unique_ptr<IProgressWindow> Create(std::int16_t windowResourceId, CProgressBar& owner) override;
};

} // namespace UL
