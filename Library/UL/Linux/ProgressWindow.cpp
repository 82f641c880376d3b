/*
 * Supplies the Qt progress windows and the handler that the portable progress bar drives.
 * Registered builders create a CProgressWindow with a caption, a 0 to 100 bar and, when
 * cancelable, a Cancel button. The factory registers these builders on demand and wraps the built
 * window in a CDialogHandler. The handler forwards setters to panes found by ID and hands each
 * message to the owning progress bar before the base handler.
 */
#include "UL/Linux/ProgressWindow.h"

#include "UL/Linux/Application.h"

#include "UL/Linux/Controls.h"

namespace UL {

CProgressIndicator::CProgressIndicator(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

CProgressWindow::CProgressWindow(bool cancelable, CCommander* superCommander) : CWindow(superCommander)
{
    std::int32_t const width = 380;
    // Cancelable windows are 32 pixels taller to make room for the button row below the bar.
    SetContentSize(width, cancelable ? 104 : 72);
    AddPane(kProgressTextPane, new CCaption(), GT::CRectT<std::int32_t>(16, 12, width - 16, 32));
    AddPane(kProgressBarPane, new CProgressIndicator(), GT::CRectT<std::int32_t>(16, 40, width - 16, 58));
    if (cancelable) {
        AddPane(kProgressCancelPane, new CPushButton(CCarbonDialogHandler::kMessageCancel, "Cancel"),
            GT::CRectT<std::int32_t>(width - 106, 68, width - 16, 94));
    }
}

void CProgressWindow::AttemptClose()
{
    // Pressing the button, rather than hiding the window, sends Cancel along its usual message
    // route; with no button the close does nothing.
    if (CPushButton* const cancel = dynamic_cast<CPushButton*>(FindPane(kProgressCancelPane)))
        cancel->SimulateHotSpotClick(10);
}

void RegisterProgressWindows()
{
    // Builders that are already registered are kept, so an application's own windows take
    // precedence.
    if (!CWindowResources::IsRegistered(CProgressBar::kWindowPlain)) {
        CWindowResources::Register(CProgressBar::kWindowPlain,
            [](CCommander* super) -> CWindow* { return new CProgressWindow(false, super); });
    }
    if (!CWindowResources::IsRegistered(CProgressBar::kWindowCancelable)) {
        CWindowResources::Register(CProgressBar::kWindowCancelable,
            [](CCommander* super) -> CWindow* { return new CProgressWindow(true, super); });
    }
}

CProgressBar::CDialogHandler::CDialogHandler(CProgressBar* owner, std::int16_t windowResourceId,
    CCommander* superCommander)
    : CCarbonDialogHandler(windowResourceId, superCommander, std::string()), mOwner(owner)
{
    SetSleepTime(1);
    // The window needs both panes.
    GetDialog()->FindPaneByID<QProgressBar>(kProgressBarPane);
    GetDialog()->FindPaneByID<CCaption>(kProgressTextPane);
}

void CProgressBar::CDialogHandler::ListenToMessage(MessageT message, void* param)
{
    mOwner->ListenToMessage(message, param);
    CCarbonDialogHandler::ListenToMessage(message, param);
}

void CProgressBar::CDialogHandler::SetTitle(std::string const& title)
{
    GetDialog()->SetDescriptor(title);
}

void CProgressBar::CDialogHandler::SetText(std::string const& text)
{
    GetDialog()->FindPaneByID<CCaption>(kProgressTextPane)->SetDescriptor(text);
}

void CProgressBar::CDialogHandler::SetMaximum(std::int32_t maximum)
{
    QProgressBar* const bar = GetDialog()->FindPaneByID<QProgressBar>(kProgressBarPane);
    bar->setMinimum(0);
    // A negative maximum is clamped to 0, which leaves an empty 0..0 range.
    bar->setMaximum(maximum < 0 ? 0 : maximum);
}

void CProgressBar::CDialogHandler::SetValue(std::int32_t value)
{
    QProgressBar* const bar = GetDialog()->FindPaneByID<QProgressBar>(kProgressBarPane);
    // The bar shows values outside its range at its ends.
    bar->setValue(value < bar->minimum() ? bar->minimum() : value > bar->maximum() ? bar->maximum() : value);
}

void CProgressBar::CDialogHandler::Show()
{
    BeginModalState();
    CWindow* const window = GetDialog();
    // Centred only when first shown, so a window the user has moved stays where it is on later
    // Show calls.
    if (!window->isVisible())
        CenterOnOwner(window, window->parentWidget());
    GetDialog()->show();
    GetDialog()->raise();
}

bool CProgressBar::CDialogHandler::HandleEvents()
{
    return HandleEventsOnce();
}

void CProgressBar::CDialogHandler::UpdatePort()
{
    GetDialog()->repaint();
}

std::unique_ptr<IProgressWindow> CQtProgressWindowFactory::Create(std::int16_t windowResourceId, CProgressBar& owner)
{
    // No window without an application to show it in.
    if (!HasWidgets())
        return std::unique_ptr<IProgressWindow>();
    RegisterProgressWindows();
    // Built without a super commander.
    return std::unique_ptr<IProgressWindow>(new CProgressBar::CDialogHandler(&owner, windowResourceId, nullptr));
}

} // namespace UL
