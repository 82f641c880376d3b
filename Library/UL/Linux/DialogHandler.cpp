/*
 * Builds or adopts a window, gives it a super commander, an owner and application modality, and
 * listens to its controls. DoDialog then runs a nested event loop until the sleep time ends or a
 * control's message quits the loop early, and returns the last message. The handler deletes the
 * window when it is destroyed.
 */
#include "UL/Linux/DialogHandler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace UL {

CCarbonDialogHandler::CCarbonDialogHandler(std::int16_t windowResourceId, CCommander* superCommander,
    std::string const& bundleId)
    : GT::CBundleResMap(bundleId), mModalState(false), mMessage(0), mSleepTime(6), mLoop(nullptr)
{
    mDialog = ThrowIfNil(CWindow::CreateWindow(windowResourceId, superCommander));
    Setup(superCommander);
}

CCarbonDialogHandler::CCarbonDialogHandler(CWindow* window, CCommander* superCommander, std::string const& bundleId)
    : GT::CBundleResMap(bundleId), mModalState(false), mMessage(0), mSleepTime(6), mLoop(nullptr)
{
    mDialog = ThrowIfNil(window);
    Setup(superCommander);
}

void CCarbonDialogHandler::Setup(CCommander* superCommander)
{
    // A super commander the window already has is kept.
    if (mDialog->GetSuperCommander() == nullptr)
        mDialog->SetSuperCommander(superCommander);
    // A dialog of the window in front, centred on it.
    if (mDialog->parentWidget() == nullptr && !mDialog->isVisible()) {
        if (QWidget* const owner = DialogOwner(mDialog.data())) {
            // Keeping every flag except the window type and adding Qt::Dialog makes the window a
            // dialog of its owner rather than a child widget inside it.
            mDialog->setParent(owner, (mDialog->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
            CenterOnOwner(mDialog.data(), owner);
        }
    }
    // Modality takes effect when the window is shown, so it is set before.
    if (!mDialog->isVisible())
        mDialog->setWindowModality(Qt::ApplicationModal);
    mDialog->LinkListenerToControls(this);
    mDialog->Refresh();
}

CCarbonDialogHandler::~CCarbonDialogHandler()
{
    EndModalState();
    // If DoDialog's loop is still running, quitting it lets that exec return once control goes
    // back to it.
    if (mLoop != nullptr)
        mLoop->quit();
    delete mDialog.data();
}

void CCarbonDialogHandler::BeginModalState()
{
    if (mModalState)
        return;
    mModalState = true;
    if (mDialog && mDialog->isVisible() && !mDialog->isModal()) {
        // A window already shown becomes modal only when shown again.
        mDialog->hide();
        mDialog->setWindowModality(Qt::ApplicationModal);
        mDialog->show();
    }
}

void CCarbonDialogHandler::EndModalState()
{
    if (!mModalState)
        return;
    mModalState = false;
}

bool CCarbonDialogHandler::HandleEventsOnce()
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    QAbstractEventDispatcher* const dispatcher = QCoreApplication::eventDispatcher();
    if (dispatcher == nullptr)
        return false;
    QCoreApplication::sendPostedEvents();
    // Posted events are delivered first, then one pass handles what is pending without waiting for
    // more.
    return dispatcher->processEvents(QEventLoop::AllEvents);
}

MessageT CCarbonDialogHandler::DoDialog()
{
    BeginModalState();
    if (QCoreApplication::instance() == nullptr)
        return mMessage;
    if (mSleepTime == 0) {
        HandleEventsOnce();
        return mMessage;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Ticks become milliseconds: the default 6 ticks give 6 * 1000 / 60 = 100 ms, and 1 tick gives
    // 16 ms after integer division.
    timer.start(static_cast<int>(mSleepTime * 1000u / 60u));
    // mLoop points at the stack loop only while exec runs, so ListenToMessage can quit it, and it
    // is cleared before the loop goes out of scope.
    mLoop = &loop;
    loop.exec();
    mLoop = nullptr;
    return mMessage;
}

void CCarbonDialogHandler::ListenToMessage(MessageT message, void*)
{
    mMessage = message;
    if (mLoop != nullptr)
        mLoop->quit();
}

} // namespace UL
