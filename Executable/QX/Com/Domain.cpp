/*
 * Sets the domain up and takes it down. The constructor creates only the player. Initialize fills
 * the two-page text table from sTexts, loads the bitmaps, creates the model and then the
 * controller, and reads the volume, bank and buffer times from a profile. Finalize writes those
 * values back through a new profile. Reported errors go to the logger, and the CPrinter installed
 * by SetupLogger turns each line into a caution box. The destructor detaches that printer first,
 * because the logger may still hold it after the domain is gone.
 */
#include "QX/Com/Domain.h"

#include <cmath>
#include <ostream>

#include "GT/Com/Logger.h"
#include "GT/Com/String.h"
#include "GT/Linux/IniProfile.h"
#include "QX/Com/Controller.h"
#include "QX/Com/Model.h"
#include "QX/Com/Pad.h"
#include "QX/Com/PadMatrix.h"
#include "QX/Com/Player.h"
#include "SL/Com/Audio/AudioDevice.h"
#include "UL/Com/ProgressBar.h"
#include "UL/Com/StringList.h"

namespace QX {

namespace {

// Shows each text that reaches the logger in a caution box with an OK button.
class CPrinter : public SL::CGeneralStringBuffer::IPrinter {
public:
    // Holds a plain pointer to the domain, which it does not own. Detach is the only way the
    // domain tells it that it is going.
    explicit CPrinter(CDomain* domain) : mDomain(domain) {}

    // The domain is going: texts that still arrive are dropped.
    void Detach() { mDomain = nullptr; }

    void Print(std::string const& text) override
    {
        // The logger keeps its own reference to the printer, so Print can still be called after
        // the domain's destructor has run. Without this check it would call through a dangling
        // pointer.
        if (!mDomain) {
            return;
        }
        // CreateTextDialog is virtual, so a domain subclass chooses the dialog here, and that
        // subclass may return an empty pointer.
        boost::shared_ptr<UL::ITextDialog> const dialog = mDomain->CreateTextDialog();
        if (dialog) {
            // A box that cannot be shown is ignored.
            dialog->Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconCaution, text);
        }
    }

private:
    CDomain* mDomain;
};

// One code's text in the two languages of the table's pages.
struct CText {
    char const* mEnglish;
    char const* mJapanese;
};

// Indexed by ECode value: entry n is the text of code n, and InitializeTextCodeTable reads all
// eCodeCount entries. A new code therefore needs its pair at the matching position.
CText const sTexts[eCodeCount] = {
    {"A sample already exists at the specified pad. OK to overwrite it?",
     "指定されたパッドにはサンプルが存在します。上書きして良いですか？"},
    {"OK to delete?", "削除して良いですか？"},
    {"OK to overwrite the QX-310MK memory card?", "QX-310MK メモリー・カードを上書きして良いですか？"},
    {"Importing...", "インポート中です。"},
    {"Exporting...", "エクスポート中です。"},
    {"Converting...", "変換中です。"},
    {"Copying...", "コピー中です。"},
    {"Finalizing...", "終了中です。"},
    {"The selected drive is not for the QX-310.", "QX-310 メモリー・カード以外のドライブを選択しました。"},
    {"The selected drive is not for the QX-720.", "QX-720 メモリー・カード以外のドライブを選択しました。"},
    {"The selected drive is not for the QX-310MK.", "QX-310MK メモリー・カード以外のドライブを選択しました。"},
    {"Failed to load the wave file. The converter supports wave files that meet the following conditions.\n"
     "- Format is WAV or AIFF\n"
     "- Bit depth is 16 bits per sample\n"
     "- 44.1 kHz sampling frequency\n"
     "- One or two channels\n"
     "- Length greater than 70 ms",
     "ウェーブ・ファイルの読み込みに失敗しました。\n"
     "コンバーターが対応するのは以下の形式のウェーブ・ファイルです。\n"
     "- フォーマットが WAV 又は AIFF\n"
     "- 1 サンプルあたりのビット数が 16 ビット\n"
     "- サンプリング周波数が 44.1kHz\n"
     "- チャンネル数が 1 又は 2\n"
     "- 長さが 70ms 以上"},
    {"Failed to load the wave file. The converter supports wave files that meet the following conditions.\n"
     "- Format is WAV or AIFF\n"
     "- One or two channels\n"
     "- Length greater than 100 ms\n"
     "- Size less than 2 GB",
     "ウェーブ・ファイルの読み込みに失敗しました。\n"
     "コンバーターが対応するのは以下の形式のウェーブ・ファイルです。\n"
     "- フォーマットが WAV 又は AIFF\n"
     "- チャンネル数が 1 又は 2\n"
     "- 長さが 100ms 以上\n"
     "- サイズが 2GB 以下"},
    {"Playback failed.", "再生に失敗しました。"},
    {"The import failed.", "インポートに失敗しました。"},
    {"The export failed.", "エクスポートに失敗しました。"},
    {"The deletion failed.", "デリートに失敗しました。"},
    {"Insufficient space on the save-destination memory card.", "保存先のメモリー・カードの容量が足りません。"},
    {"Insufficient space on the save-destination disk.", "保存先のディスクの容量が足りません。"},
    {"Failed to convert the QX-310 memory card.", "QX-310 メモリー・カードの変換に失敗しました。"},
};

} // namespace

// Shared by every domain and used by the static HandleError, so InitializeTextCodeTable must run
// before the first error is reported.
GT::CTextCodeTable CDomain::sTextCodeTable;

char const* const CDomain::sProfilePathPreferenceVolumeName = "Preference/VolumeName";
char const* const CDomain::sProfilePathPreferenceBankId = "Preference/BankId";
char const* const CDomain::sProfilePathPreferenceLoadsBufferTime = "Preference/LoadsBufferTime";
char const* const CDomain::sProfilePathPreferenceRingBufferTime = "Preference/RingBufferTime";
char const* const CDomain::sProfilePathPreferenceDeviceBufferTime = "Preference/DeviceBufferTime";

double const CDomain::sDefaultRingBufferTime = 0.6;
double const CDomain::sDefaultDeviceBufferTime = 0.06;
// A ring keeps this much audio of the source's format in memory, and the
// device buffer delays the sound by its length: larger stored values are
// taken for damage, not for a choice.
double const CDomain::sMaximumRingBufferTime = 10.0;
double const CDomain::sMaximumDeviceBufferTime = 1.0;

// mModel and mController stay empty here, so ClassInvariant is false until Initialize runs.
CDomain::CDomain(ETarget target) : mTarget(target)
{
    mPlayer.reset(new CPlayer(SL::CreateAudioDeviceFacade()));
}

CDomain::~CDomain()
{
    // Detaching comes before the resets so that any text logged while the members are released is
    // dropped rather than shown through this object.
    if (mPrinter) {
        static_cast<CPrinter&>(*mPrinter).Detach();
    }
    mPrinter.reset();
    mPlayer.reset();
    // The controller was handed a raw model pointer in Initialize, and it is released before the
    // model.
    mController.reset();
    mModel.reset();
}

void CDomain::SetupLogger()
{
    // Touches the logger singleton so that it exists before the push below.
    SL::CLogger::Instance();
    if (mPrinter) {
        // A second call installs a second printer; the first stops showing.
        static_cast<CPrinter&>(*mPrinter).Detach();
    }
    // The domain keeps its own reference so that a later SetupLogger call or the destructor can
    // detach this printer.
    mPrinter.reset(new CPrinter(this));
    SL::CLogger::Push(mPrinter);
}

namespace {

// A stored time, or the default when it is not in (0, maximum].
double BoundedTime(double stored, double maximum, double fallback)
{
    // The isfinite test is needed for NaN, which fails both comparisons and would otherwise pass.
    // With a maximum of 10: a stored 0 gives the fallback, 0.2 is kept, and 12 gives the fallback.
    if (!std::isfinite(stored) || stored <= 0.0 || stored > maximum) {
        return fallback;
    }
    return stored;
}

} // namespace

void CDomain::Initialize(UL::IStateBitmapFactory& factory)
{
    // The texts are filled first so that any error reported during the rest of start-up finds its
    // text.
    InitializeTextCodeTable();
    CPadMatrix::SetupBitmap(factory);
    APad::SetupBitmap(factory);
    // The model must exist before the controller, which receives its raw pointer.
    mModel.reset(new CModel(mTarget));
    mController = AController::Create(mModel.get(), mPlayer.get(), this);

    boost::shared_ptr<GT::IProfile> const profile = CreateProfile();
    mModel->mCurrentVolumeName = profile->Read(sProfilePathPreferenceVolumeName, std::string());
    // A missing key reads as 0. The check below turns a negative or too-large bank into 0 as well.
    std::int32_t const bank = profile->Read(sProfilePathPreferenceBankId, std::int32_t(0));
    // The controller's reselection at start-up decides the selection; a bank
    // the card does not have is never handed on.
    mModel->mCurrentBankId = (bank >= 0 && bank < mModel->mTargetDescriptor.GetBankCount()) ? bank : 0;
    // Finalize never writes this key. The ring and device times it stores are therefore read back
    // only where the key was set to 1 or more by other means; otherwise the defaults apply on
    // every start.
    std::int32_t const gate = profile->Read(sProfilePathPreferenceLoadsBufferTime, std::int32_t(0));
    double ring = sDefaultRingBufferTime;
    double device = sDefaultDeviceBufferTime;
    if (gate >= 1) {
        ring = BoundedTime(GT::ToDouble(profile->Read(sProfilePathPreferenceRingBufferTime, std::string("0"))),
                           sMaximumRingBufferTime, sDefaultRingBufferTime);
        device = BoundedTime(GT::ToDouble(profile->Read(sProfilePathPreferenceDeviceBufferTime, std::string("0"))),
                             sMaximumDeviceBufferTime, sDefaultDeviceBufferTime);
    }
    // Applied on every path, so the player always runs with a checked value or a default.
    mPlayer->SetRingBufferTime(ring);
    mPlayer->SetDeviceBufferTime(device);
}

void CDomain::Finalize()
{
    if (mPlayer) {
        // The player is stopped even when Initialize never ran, since the constructor always
        // creates it.
        mPlayer->Stop();
    }
    // Without a model nothing was loaded, so nothing is stored and the bitmaps, never set up, are
    // not torn down.
    if (mModel && mPlayer) {
        boost::shared_ptr<GT::IProfile> const profile = CreateProfile();
        profile->Write(sProfilePathPreferenceVolumeName, mModel->mCurrentVolumeName);
        profile->Write(sProfilePathPreferenceBankId, mModel->mCurrentBankId);
        profile->Write(sProfilePathPreferenceRingBufferTime,
                       GT::ToString(mPlayer->GetRingBufferTime(), GT::StringFormatDec, 15, GT::StringTruncateZeroNone));
        profile->Write(sProfilePathPreferenceDeviceBufferTime,
                       GT::ToString(mPlayer->GetDeviceBufferTime(), GT::StringFormatDec, 15,
                                    GT::StringTruncateZeroNone));
        CPadMatrix::TeardownBitmap();
        APad::TeardownBitmap();
    }
}

bool CDomain::ClassInvariant() const { return mModel && mController; }

void CDomain::HandleError(ECode code)
{
    SL::CLogger::Instance() << sTextCodeTable.ToText(code) << std::endl;
}

void CDomain::InitializeTextCodeTable()
{
    sTextCodeTable.Initialize();
    // Both pages receive every code from 0 to eCodeCount - 1, so switching pages later never meets
    // a missing text.
    for (int code = 0; code < eCodeCount; ++code) {
        sTextCodeTable.Add(GT::CTextCodeTable::PageEnglish, code, sTexts[code].mEnglish);
        sTextCodeTable.Add(GT::CTextCodeTable::PageJapanese, code, sTexts[code].mJapanese);
    }
    // The page is chosen only after both pages are filled.
    sTextCodeTable.SetPage(GetPage());
}

GT::CTextCodeTable::EPage CDomain::GetPage()
{
    // Any other text in that string-list item, including an empty one, selects Japanese.
    return UL::GetIndString(UL::kStringListLanguage, 1) == "English" ? GT::CTextCodeTable::PageEnglish
                                                                      : GT::CTextCodeTable::PageJapanese;
}

boost::shared_ptr<GT::IProfile> CDomain::CreateProfile()
{
    return NewProfile();
}

boost::shared_ptr<GT::IProfile> CDomain::NewProfile()
{
    return boost::shared_ptr<GT::IProfile>(new GT::CIniProfile());
}

boost::shared_ptr<GT::IProgress> CDomain::CreateProgressUi()
{
    return boost::shared_ptr<GT::IProgress>(new UL::CProgressBar());
}

boost::shared_ptr<UL::ITextDialog> CDomain::CreateTextDialog()
{
    return boost::shared_ptr<UL::ITextDialog>(new UL::CTextDialog());
}

} // namespace QX
