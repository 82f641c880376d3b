#pragma once

// The composition root of the sampler domain. It holds the domain's texts on
// an English and a Japanese page, the reporting of errors by text code
// (through the logger, whose printer shows each one in a message box), and
// the factories of the profile, the progress window and the message box. It
// owns the card model, the controller of its target and the audition player,
// reads the domain's preferences at start-up and stores them at shut-down.

#include <boost/shared_ptr.hpp>

#include "GT/Com/Logger.h"
#include "GT/Com/Profile.h"
#include "GT/Com/Progress.h"
#include "GT/Com/StringTable.h"
#include "QX/Com/Code.h"
#include "QX/Com/TargetDescriptor.h"
#include "UL/Com/StateBitmap.h"
#include "UL/Com/TextDialog.h"

namespace QX {

class AController;
class CModel;
class CPlayer;

class CDomain {
public:
    // Creates the audio-device facade (over the audio layer's backend of the
    // process) and the player bound to its default output device; the model
    // and the controller stay empty until Initialize.
    explicit CDomain(ETarget target);
    // Releases the player, then the controller, then the model. A printer
    // installed by SetupLogger stays on the logger stack but shows nothing
    // once its domain is gone.
    virtual ~CDomain();

    CDomain(CDomain const&) = delete;
    CDomain& operator=(CDomain const&) = delete;

    ETarget GetTarget() const { return mTarget; }

    // Installs the printer that shows every reported text in a caution box
    // with an OK button. Before it, reported texts are dropped.
    void SetupLogger();
    // Writes the code's text of the current page to the logger and ends the
    // line, which hands it to the printer.
    static void HandleError(ECode code);
    // Both pages filled with the twenty texts; the page chosen by GetPage.
    static void InitializeTextCodeTable();
    // English when item 1 of string list 1001 reads "English", else Japanese.
    static GT::CTextCodeTable::EPage GetPage();

    // A new object on every call: NewProfile().
    virtual boost::shared_ptr<GT::IProfile> CreateProfile();
    // The domain's kind of profile, new on every call, for callers that have
    // no domain yet (the main window reads its position before it has one).
    static boost::shared_ptr<GT::IProfile> NewProfile();
    // A progress window, not yet shown.
    virtual boost::shared_ptr<GT::IProgress> CreateProgressUi();
    virtual boost::shared_ptr<UL::ITextDialog> CreateTextDialog();

    // Start-up: the texts, the pad and matrix bitmaps from the factory's
    // folder, a new model and the target's controller, then the stored
    // volume, bank and buffer times. A bank outside the card's banks becomes
    // bank 0. The buffer times are read only when "Preference/LoadsBufferTime"
    // is at least 1; a ring time outside (0, 10] s and a device time outside
    // (0, 1] s fall back to 0.6 s and 0.06 s.
    void Initialize(UL::IStateBitmapFactory& factory);
    // Shut-down: stops the player, stores the volume, bank and buffer times,
    // and unloads the bitmaps. Before Initialize it only stops the player.
    void Finalize();
    // The model and the controller are set.
    bool ClassInvariant() const;

    static GT::CTextCodeTable sTextCodeTable;

    static char const* const sProfilePathPreferenceVolumeName;
    static char const* const sProfilePathPreferenceBankId;
    static char const* const sProfilePathPreferenceLoadsBufferTime;
    static char const* const sProfilePathPreferenceRingBufferTime;
    static char const* const sProfilePathPreferenceDeviceBufferTime;

    // Buffer times used when none is stored or a stored one is out of range.
    static double const sDefaultRingBufferTime;
    static double const sDefaultDeviceBufferTime;
    static double const sMaximumRingBufferTime;
    static double const sMaximumDeviceBufferTime;

    // Read by the application and the main window.
    ETarget mTarget;
    boost::shared_ptr<CModel> mModel;
    boost::shared_ptr<AController> mController;
    boost::shared_ptr<CPlayer> mPlayer;

private:
    // The printer SetupLogger installed, told when the domain goes.
    boost::shared_ptr<SL::CGeneralStringBuffer::IPrinter> mPrinter;
};

} // namespace QX
