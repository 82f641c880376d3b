/*
 * Shared helpers for application UI tests. One application lives for the whole process and is
 * built only after the virtual audio backend is chosen; ResetTestAudio gives each test a single
 * default output device. CScriptedAlerts swaps in a presenter that records alerts and returns
 * queued answers, and the input helpers send key events straight to widgets, then drain the event
 * queue.
 */
#include "Linux/AppTestSupport.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <cstdlib>
#include <QWidget>

#include "Linux/Source/TrellinApp.h"
#include "SL/Linux/Hardware/AudioHardware.h"

namespace AppTest {

namespace {

class CScriptedPresenter : public UL::IAlertPresenter {
public:
    explicit CScriptedPresenter(boost::shared_ptr<CScriptedAlerts::CState> state) : mState(state) {}

    // Records each alert's icon and text, ignores heading and buttons, and answers with the next
    // queued item, or 1 once the queue is empty.
    std::int32_t Alert(UL::ITextDialog::EIcon icon, std::string const& /*heading*/, std::string const& text,
        CButtons const& /*buttons*/) override
    {
        mState->mAlerts.push_back(CScriptedAlerts::CAlert{icon, text});
        if (mState->mAnswers.empty()) {
            return 1;
        }
        std::int32_t const item = mState->mAnswers.front();
        mState->mAnswers.pop_front();
        return item;
    }

private:
    boost::shared_ptr<CScriptedAlerts::CState> mState;
};

} // namespace

AudioHardware::CVirtualBackend& TestAudio()
{
    // Chosen once per process; a null result means the real backend was already in use, and the
    // process aborts rather than let tests touch real devices.
    static AudioHardware::CVirtualBackend* sBackend = AudioHardware::UseVirtualBackend();
    if (sBackend == nullptr) {
        // The real backend was chosen first: a test made an audio device
        // before the application.
        std::abort();
    }
    return *sBackend;
}

CTrellinApp& TestApplication()
{
    // The virtual backend must be chosen before the application is made; argc and argv are static
    // because the application keeps referring to them, and it is never deleted.
    TestAudio();
    static int argc = 1;
    static char name[] = "qx-card-utility-test";
    static char* argv[] = {name, nullptr};
    static CTrellinApp* sApplication = new CTrellinApp(argc, argv);
    return *sApplication;
}

AudioHardware::AudioDeviceID ResetTestAudio()
{
    AudioHardware::CVirtualBackend& backend = TestAudio();
    // Every call drops earlier devices and leaves exactly one: "Speakers", 44100 Hz, 2 channels,
    // 32 bits, 512-frame buffer, made the default device.
    backend.Reset();
    AudioHardware::CVirtualBackend::CDeviceDescription description;
    description.mName = "Speakers";
    description.mOutputFormat = AudioHardware::CVirtualBackend::MakeFormat(44100.0, 2, 32, true);
    description.mBufferFrameSize = 512;
    AudioHardware::AudioDeviceID const id = backend.AddDevice(description);
    backend.SetDefaultDevice(false, id);
    return id;
}

CScriptedAlerts::CScriptedAlerts() : mState(new CState)
{
    Install();
}

void CScriptedAlerts::Install()
{
    // The presenter shares mState with this object, so answers queued here and alerts it records
    // are seen on both sides.
    UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>(new CScriptedPresenter(mState)));
}

CScriptedAlerts::~CScriptedAlerts()
{
    // Installing an empty pointer removes the scripted presenter when this object ends.
    UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>());
}

void CScriptedAlerts::Answer(std::vector<std::int32_t> const& items)
{
    // Replaces any answers still queued from earlier.
    mState->mAnswers.assign(items.begin(), items.end());
}

std::vector<CScriptedAlerts::CAlert> CScriptedAlerts::Take()
{
    std::vector<CAlert> alerts;
    // Swapping empties the record, so each call returns only alerts shown since the previous one.
    alerts.swap(mState->mAlerts);
    return alerts;
}

void TypeText(QWidget* widget, std::string const& text)
{
    // Each character is sent as a press and release carrying its text with key code 0; queued
    // events are processed once after the whole text.
    for (QChar const c : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
    ProcessEvents();
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
    ProcessEvents();
}

void ChooseInMenu(QComboBox* popup, std::string const& item)
{
    // Space opens the popup; when the item is missing or the list did not show, the popup is
    // closed and the selection stays as it was.
    PressKey(popup, Qt::Key_Space);
    QAbstractItemView* const menu = popup->view();
    int const row = popup->findText(QString::fromStdString(item));
    if (row < 0 || !menu->isVisible()) {
        popup->hidePopup();
        return;
    }
    menu->setCurrentIndex(popup->model()->index(row, popup->modelColumn()));
    PressKey(menu, Qt::Key_Return);
}

void ProcessEvents()
{
    // Posted events can queue more work, so events are processed again after sending them.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

} // namespace AppTest
