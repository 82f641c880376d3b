#pragma once

// The pad listeners the main window hands to the pad matrix: a click makes
// the pad the controller's current pad (and stops an audition), a double
// click auditions the pad's sample.

#include <cstdint>

#include "QX/Com/Pad.h"

namespace QX {

class AController;
class CPlayer;

class CPadSelectionEventListener : public APad::ISelectionEventListener {
public:
    CPadSelectionEventListener(AController& controller, CPlayer& player);
    // Selects the pad as the current pad, then stops a running audition.
    void Handle(APad& pad) override;

private:
    AController& mController;
    CPlayer& mPlayer;
};

class CPadExecuteEventListener : public APad::IExecuteEventListener {
public:
    CPadExecuteEventListener(AController& controller, CPlayer& player);
    // Auditions the pad's sample of the current bank (nothing for a pad
    // without one): its WAV or AIFF file on a QX-310MK card, else its Vorc
    // files at the pad's length and lo-fi setting; then tells the player's
    // observers.
    void Handle(APad& pad) override;

    // The bank and pad of the last audition; -1 before the first.
    std::int32_t GetLastBankId() const { return mLastBankId; }
    std::int32_t GetLastPadId() const { return mLastPadId; }

private:
    AController& mController;
    CPlayer& mPlayer;
    std::int32_t mLastBankId;
    std::int32_t mLastPadId;
};

} // namespace QX
