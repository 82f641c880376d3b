/*
 * Provides the Qt side of the platform hooks and the application object. InstallQtFactories puts
 * Qt implementations behind the alert, progress window, cursor and picture hooks, and
 * UninstallQtFactories clears them again. CApplication runs Initialize from inside the event loop
 * and passes every event delivery through Guarded. CQtAlertPresenter turns a generic alert into a
 * QMessageBox and reports the button pressed as item 1 to 3. CQtCursorEffect pushes at most one
 * override cursor and remembers it, so Normalize pops exactly that one.
 */
#include "UL/Linux/Application.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "UL/Com/ProgressBar.h"
#include "UL/Com/StateBitmap.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/DrawInfo.h"
#include "UL/Linux/ProgressWindow.h"
#include "UL/Linux/Window.h"

namespace UL {

// Message boxes need a widget application, not only a QGuiApplication or QCoreApplication.
bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void InstallQtFactories()
{
    SetAlertPresenter(boost::shared_ptr<IAlertPresenter>(new CQtAlertPresenter));
    SetProgressWindowFactory(boost::shared_ptr<IProgressWindowFactory>(new CQtProgressWindowFactory));
    SetCursorEffect(boost::shared_ptr<ICursorEffect>(new CQtCursorEffect));
    SetPictureLoader(boost::shared_ptr<IPictureLoader>(new CQtPictureLoader));
    RegisterProgressWindows();
}

// With null hooks, message boxes answer Cancel and state bitmaps fail to load.
void UninstallQtFactories()
{
    SetAlertPresenter(boost::shared_ptr<IAlertPresenter>());
    SetProgressWindowFactory(boost::shared_ptr<IProgressWindowFactory>());
    SetCursorEffect(boost::shared_ptr<ICursorEffect>());
    SetPictureLoader(boost::shared_ptr<IPictureLoader>());
}

// ---- Application -------------------------------------------------------------

CApplication::CApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Windows close through their own commands; the loop ends on Quit.
    setQuitOnLastWindowClosed(false);
}

CApplication::~CApplication()
{
    // The factories' Qt objects must not outlive the application.
    UninstallQtFactories();
}

int CApplication::Run()
{
    // A zero-delay timer runs Initialize once exec has started the loop; when Guarded reports
    // failure the loop is told to quit, and exec returns.
    QTimer::singleShot(0, this, [this] {
        if (!Guarded([this] { Initialize(); }))
            DoQuit();
    });
    return exec();
}

bool CApplication::ObeyCommand(CommandT command, void* param)
{
    switch (command) {
    case kCommandQuit:
        DoQuit();
        return true;
    case kCommandAbout:
        ShowAboutBox();
        return true;
    default:
        // Commands other than Quit and About go to CCommander.
        return CCommander::ObeyCommand(command, param);
    }
}

void CApplication::FindCommandStatus(CommandT command, bool& enabled)
{
    if (command == kCommandQuit || command == kCommandAbout)
        enabled = true;
    else
        CCommander::FindCommandStatus(command, enabled);
}

void CApplication::DoQuit()
{
    quit();
}

bool CApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    // When the guarded delivery does not complete, result stays false and the event counts as
    // unhandled.
    Guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

// ---- Message box ---------------------------------------------------------------

namespace {

// A message box takes its final size as it is shown; it is placed then,
// before the window manager sees it.
class CPlacedMessageBox : public QMessageBox {
public:
    explicit CPlacedMessageBox(QWidget* owner) : QMessageBox(owner), mOwner(owner) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base handler runs first so the box has its final size before it is centred; the
        // QPointer becomes null if the owner is deleted while the box is open.
        QMessageBox::showEvent(event);
        CenterOnOwner(this, mOwner.data());
    }

private:
    QPointer<QWidget> mOwner;
};

} // namespace

std::int32_t CQtAlertPresenter::Alert(ITextDialog::EIcon icon, std::string const& heading, std::string const& text,
    CButtons const& buttons)
{
    // -1 makes CTextDialog::ToResult answer Cancel.
    if (!HasWidgets())
        return -1;
    // A dialog of the window in front, centred on it.
    CPlacedMessageBox box(DialogOwner());
    switch (icon) {
    case ITextDialog::IconNote:
        box.setIcon(QMessageBox::Information);
        break;
    case ITextDialog::IconCaution:
        box.setIcon(QMessageBox::Warning);
        break;
    case ITextDialog::IconStop:
        box.setIcon(QMessageBox::Critical);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // The heading serves as both the window title and the main text, and the message goes below it
    // as informative text.
    box.setWindowTitle(QString::fromStdString(heading));
    box.setText(QString::fromStdString(heading));
    box.setInformativeText(QString::fromStdString(text));
    // The texts are names and messages, never markup: setTextFormat reaches
    // only the heading's label, so every label of the box is told.
    for (QLabel* const label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* const first = box.addButton(QString::fromStdString(buttons.mDefault), QMessageBox::AcceptRole);
    QPushButton* second = nullptr;
    QPushButton* third = nullptr;
    if (!buttons.mCancel.empty())
        second = box.addButton(QString::fromStdString(buttons.mCancel), QMessageBox::RejectRole);
    if (!buttons.mOther.empty())
        third = box.addButton(QString::fromStdString(buttons.mOther), QMessageBox::DestructiveRole);
    box.setDefaultButton(first);
    // Escape and the close button answer as the second button (Cancel or
    // No), or OK when there is only one.
    box.setEscapeButton(second != nullptr ? second : first);
    box.exec();
    QAbstractButton* const clicked = box.clickedButton();
    if (clicked == first)
        return 1;
    // The null checks matter because an absent button is null, and it would otherwise match a null
    // clicked button.
    if (clicked != nullptr && clicked == second)
        return 2;
    if (clicked != nullptr && clicked == third)
        return 3;
    // When no known button is recorded, the answer follows the same rule as Escape.
    return second != nullptr ? 2 : 1;
}

// ---- Cursor ---------------------------------------------------------------------

CQtCursorEffect::CQtCursorEffect() : mOverriding(false) {}

CQtCursorEffect::~CQtCursorEffect() {}

// Without a GUI application nothing is shown. The first call pushes an override cursor and later
// calls replace it, so only one stack entry is ever owned.
void CQtCursorEffect::Show(int shape)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QCursor const cursor(static_cast<Qt::CursorShape>(shape));
    if (mOverriding) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        mOverriding = true;
    }
}

void CQtCursorEffect::ShowBusy(std::int32_t)
{
    // The argument is ignored; every busy state shows the wait cursor.
    Show(Qt::WaitCursor);
}

void CQtCursorEffect::ShowArrow()
{
    Show(Qt::ArrowCursor);
}

void CQtCursorEffect::ShowResource(std::int32_t resourceId)
{
    // Only the arrow (10000) is used; every resource shows the arrow.
    (void)resourceId;
    Show(Qt::ArrowCursor);
}

void CQtCursorEffect::Normalize()
{
    // The flag is cleared even when no GUI application is left to restore the cursor.
    if (!mOverriding)
        return;
    mOverriding = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

GT::CPointT<std::int32_t> CQtCursorEffect::GetGlobalMouse() const
{
    // Without a GUI application the default point is returned; otherwise the mouse position is in
    // global screen coordinates.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return GT::CPointT<std::int32_t>();
    QPoint const point = QCursor::pos();
    return GT::CPointT<std::int32_t>(point.x(), point.y());
}

} // namespace UL
