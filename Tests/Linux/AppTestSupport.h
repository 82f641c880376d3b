#pragma once

// The application under test: one application object per test program (Qt
// allows one), on the virtual audio backend, with message boxes answered by
// script, modal dialogs driven from timers and keys typed as a user would.

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SL/Linux/Hardware/VirtualBackend.h"
#include "UL/Com/TextDialog.h"

class CTrellinApp;

namespace AppTest {

// The program's application object, made at the first call after the
// virtual audio backend has been chosen; Initialize is not run.
CTrellinApp& TestApplication();

// Forgets the audio devices of earlier tests and declares a stereo float
// output "Speakers" as the default; its id.
AudioHardware::AudioDeviceID ResetTestAudio();
AudioHardware::CVirtualBackend& TestAudio();

// Installs a message-box presenter for its lifetime that records every box
// and answers from a script: item 1 (OK, Yes) unless told otherwise.
class CScriptedAlerts {
public:
    struct CAlert {
        UL::ITextDialog::EIcon mIcon;
        std::string mText;
    };
    CScriptedAlerts();
    ~CScriptedAlerts();
    CScriptedAlerts(CScriptedAlerts const&) = delete;
    CScriptedAlerts& operator=(CScriptedAlerts const&) = delete;

    // Installs the presenter again (after something else replaced it).
    void Install();

    // The next boxes answer these items in turn (1 the default button, 2 the
    // cancel button); afterwards item 1 again.
    void Answer(std::vector<std::int32_t> const& items);
    std::vector<CAlert> Take();

    struct CState {
        std::deque<std::int32_t> mAnswers;
        std::vector<CAlert> mAlerts;
    };

private:
    boost::shared_ptr<CState> mState;
};

// Waits, from inside the modal loop of whatever opens next, until a modal
// widget of type T is up, and acts on it once (nothing after 20 s). The
// returned poll may be deleted to give up waiting.
template <typename T>
QTimer* WhenModal(std::function<void(T*)> act)
{
    QTimer* const poll = new QTimer;
    auto const started = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
        T* const widget = dynamic_cast<T*>(QApplication::activeModalWidget());
        bool const late = std::chrono::steady_clock::now() - started > std::chrono::seconds(20);
        if (widget == nullptr && !late) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (widget != nullptr) {
            act(widget);
        }
    });
    poll->start(10);
    return poll;
}

// Key presses and releases sent to the widget: one per character of the
// text, or one key.
void TypeText(QWidget* widget, std::string const& text);
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Handles the events pending now.
void ProcessEvents();

// Opens the pop-up's menu with the Space key and chooses the item in it with
// the Return key, as a user would.
void ChooseInMenu(QComboBox* popup, std::string const& item);

} // namespace AppTest
