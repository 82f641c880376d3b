/*
 * Connects pad events to the controller and the player. Selection makes the pad current and stops
 * playback. Execute reads the pad's parameters in the current bank and plays its files through the
 * player suited to the card's target. It then records the bank and pad it played.
 */
#include "QX/Com/PadEventListener.h"

#include <string>
#include <vector>

#include "QX/Com/Controller.h"
#include "QX/Com/Model.h"
#include "QX/Com/Player.h"

namespace QX {

CPadSelectionEventListener::CPadSelectionEventListener(AController& controller, CPlayer& player)
    : mController(controller), mPlayer(player)
{
}

void CPadSelectionEventListener::Handle(APad& pad)
{
    mController.SelectCurrentPad(pad.GetId());
    if (mPlayer.IsPlaying()) {
        mPlayer.Stop();
    }
}

CPadExecuteEventListener::CPadExecuteEventListener(AController& controller, CPlayer& player)
    : mController(controller), mPlayer(player), mLastBankId(-1), mLastPadId(-1)
{
}

void CPadExecuteEventListener::Handle(APad& pad)
{
    std::int32_t const bank = mController.GetCurrentBankId();
    std::int32_t const padId = pad.GetId();
    // A pad without a sample returns here, leaving the last bank and pad from the previous
    // audition.
    if (!mController.IsPadValid(padId)) {
        return;
    }
    CModel const& model = mController.GetModel();
    CSampleParameter const& parameter = model.SampleParameter(bank, padId);
    // The left file is always first; the QX-310MK branch plays only this one.
    std::vector<std::string> files(1, model.GetSampleFilePathNameL(bank, padId));
    if (parameter.mStereo) {
        files.push_back(model.GetSampleFilePathNameR(bank, padId));
    }
    if (model.mTargetDescriptor.GetTarget() == eTargetQx310mk) {
        mPlayer.PlayLinearWave(files.front());
    } else {
        bool const lofi = parameter.mLofi == 1;
        // A lo-fi sample holds twice as many frames as its stored end; a
        // length beyond the stream's range is left to the factory to refuse.
        std::int64_t frames = parameter.mEnd;
        if (lofi) {
            // Example: a lo-fi end of 30000 gives 60000 frames. The doubling is done in 64 bits,
            // so it cannot overflow before the clamp.
            frames *= 2;
        }
        if (frames > INT32_MAX) {
            frames = INT32_MAX;
        }
        mPlayer.PlayVorcWave(files, lofi, static_cast<std::int32_t>(frames));
    }
    mPlayer.NotifyViews();
    // Updated only after the play calls return.
    mLastBankId = bank;
    mLastPadId = padId;
}

} // namespace QX
