/*
 * Implements the export save dialog on top of CFileDialogBase, with a panel of three labelled
 * rows: format pop-up, exported size and free space. ItemList builds the rows, and GetStaticText
 * serves their texts from kLabels and two cached strings. AskDesignateFile reads the stored name
 * and format from a profile, runs the dialog, and on success writes the chosen name and a format
 * code back (1 for AIFF, 2 for WAV). While the dialog runs, HandleNavEvent fills the panel on
 * start and refreshes the free space on each selection or folder change. HandleMouseDown follows a
 * format change with a new extension and size.
 */
#include "Linux/Source/FileDesignator.h"

#include "GT/Com/StringField.h"
#include "Linux/Source/VolumeSource.h"
#include "QX/Com/Controller.h"
#include "QX/Com/Domain.h"
#include "UL/Com/Exception.h"

char const* const CFileDesignator::sProfilePathExportFileName = "ExportFileName";
char const* const CFileDesignator::sProfilePathExportFileType = "ExportFileType";

namespace {

// Indexed by n - 1 for items 1 to 3, the label numbers given in ItemList.
char const* const kLabels[3] = {
    "Format:",
    "Convert Size (Bytes):",
    "Drive Free Space (Bytes):",
};

// The name without its extension (after the last '/', before the last run of
// '.'), as the path splitter gives it.
std::string BaseName(std::string const& name)
{
    GT::CPathSplitter const splitter(name, '/');
    return splitter.GetBaseName();
}

// The panel: the format pop-up, then the exported size and the free space.
CFileDialogBase::CItemList ItemList()
{
    CFileDialogBase::CItemList list;
    // The first row has entries, so it becomes a pop-up whose values are 1 for AIFF and 2 for WAV;
    // UpdateFormatPopup and HandleMouseDown rely on that order.
    list.mRows = {
        {1, CFileDesignator::kItemFormatPopup, {"AIFF", "WAV"}},
        {2, CFileDesignator::kItemConvertSize, {}},
        {3, CFileDesignator::kItemFreeSpace, {}},
    };
    return list;
}

} // namespace

// With a null domain mController stays null, and UpdateConvertSizeText then shows a size of 0.
CFileDesignator::CFileDesignator(QX::CDomain* domain)
    : CFileDialogBase(UL::CFilePanelDialog::ModeSave, ItemList(), 400, 77),
      mAiffChosen(true),
      mDomain(domain),
      mController(domain != nullptr ? domain->mController.get() : nullptr)
{
    SetTitle("Export");
}

CFileDesignator::~CFileDesignator() {}

bool CFileDesignator::AskDesignateFile()
{
    boost::shared_ptr<GT::IProfile> profile = mDomain->CreateProfile();
    std::string const name = profile->Read(sProfilePathExportFileName, std::string("Untitled.aif"));
    // Any stored value other than 1 selects WAV; the default 1 gives AIFF, matching the default
    // name "Untitled.aif".
    mAiffChosen = profile->Read(sProfilePathExportFileType, std::int32_t(1)) == 1;
    SetDefaultFileName(name);
    if (!Ask()) {
        return false;
    }
    GT::FSSpec spec;
    if (!GetFileSpec(spec)) {
        return false;
    }
    // Only the element name, the last path component, is stored, so the folder is not remembered
    // between exports.
    profile = mDomain->CreateProfile();
    GT::CPathSplitter const splitter(spec.mPath, '/');
    profile->Write(sProfilePathExportFileName, splitter.GetElementName());
    profile->Write(sProfilePathExportFileType, std::int32_t(mAiffChosen ? 1 : 2));
    return true;
}

bool CFileDesignator::GetFileSpec(GT::FSSpec& spec) const
{
    std::string const path = GetSelectedPath();
    if (path.empty()) {
        return false;
    }
    // An empty selection fails before conversion; otherwise success means ToFSSpec returned 0.
    return GT::ToFSSpec(path, spec) == 0;
}

std::string CFileDesignator::GetStaticText(std::int16_t n) const
{
    // Items 1 to 3 are labels and 4 and 5 are cached values; anything else, including the pop-up
    // item 6, gets an empty text.
    if (n >= 1 && n <= 3) {
        return kLabels[n - 1];
    }
    if (n == kItemConvertSize) {
        return mConvertSizeText;
    }
    if (n == kItemFreeSpace) {
        return mFreeSpaceText;
    }
    return std::string();
}

void CFileDesignator::HandleNavEvent(ENavEvent message, CNavParams& params)
{
    // The base call comes first so IsItemListLoaded is already true on start; otherwise both
    // Update calls below would return without filling their fields.
    CFileDialogBase::HandleNavEvent(message, params);
    switch (message) {
    case kNavCBStart:
        // Throws if any of items 1 to 3 is not a label.
        InitMacStaticTexts(1, 3);
        UpdateConvertSizeText();
        UpdateDriveFreeSpaceText();
        UpdateFormatPopup();
        break;
    // A select entry event comes for a selection or a folder change; only the free space depends
    // on the folder, so the size is left as it is.
    case kNavCBSelectEntry:
        UpdateDriveFreeSpaceText();
        break;
    default:
        break;
    }
}

void CFileDesignator::UpdateFormatPopup()
{
    SetItemValue(kItemFormatPopup, mAiffChosen ? 1 : 2);
}

void CFileDesignator::UpdateConvertSizeText()
{
    if (!IsItemListLoaded()) {
        return;
    }
    SL::CWaveFileFormat const& format = mAiffChosen ? SL::CWaveFileFormat::FormAiff : SL::CWaveFileFormat::RiffWave;
    std::int64_t size = 0;
    if (mController != nullptr) {
        size = mController->ComputeExportedWaveByteSize(
            mController->GetCurrentBankId(), mController->GetCurrentPadId(), format);
    }
    // A negative size is shown as "0"; 1234567 is shown as "1,234,567".
    mConvertSizeText = GetByteSizeStr(static_cast<std::uint64_t>(size < 0 ? 0 : size));
    UpdateStaticTexts(kItemConvertSize, kItemConvertSize);
}

void CFileDesignator::UpdateDriveFreeSpaceText()
{
    if (!IsItemListLoaded()) {
        return;
    }
    std::string const location = GetDirectory();
    mFreeSpaceText.clear();
    // An empty or invalid folder leaves the text empty, so the field is cleared rather than left
    // stale.
    if (!location.empty() && GT::IsDirectoryValid(location)) {
        std::int64_t total = 0;
        std::int64_t free = 0;
        // A valid folder whose capacity cannot be read throws out of the event handling.
        if (!GT::GetDriveCapacity(location, total, free)) {
            UL::ThrowException(kNoSuchVolumeError);
        }
        mFreeSpaceText = GetByteSizeStr(static_cast<std::uint64_t>(free < 0 ? 0 : free));
    }
    UpdateStaticTexts(kItemFreeSpace, kItemFreeSpace);
}

void CFileDesignator::HandleMouseDown(std::int16_t item)
{
    if (item != kItemFormatPopup) {
        return;
    }
    // Choosing the format already in force returns early, so the typed name is not rewritten.
    bool const newAiff = GetItemValue(kItemFormatPopup) == 1;
    if (newAiff == mAiffChosen) {
        return;
    }
    mAiffChosen = newAiff;
    std::string const name = GetEditFileName();
    // For example "Kick.wav" with AIFF chosen becomes "Kick" + ".aif" = "Kick.aif".
    SetEditFileName(BaseName(name) + (mAiffChosen ? ".aif" : ".wav"));
    UpdateConvertSizeText();
}

bool FSSpecToPath(GT::FSSpec const& spec, std::string& path)
{
    path.clear();
    try {
        std::string::size_type const slash = spec.mPath.rfind('/');
        // No slash, or a path ending in a slash (no element name), gives false.
        if (slash == std::string::npos || slash + 1 == spec.mPath.size()) {
            return false;
        }
        // For a file directly under the root, such as "/a.aif", the slash is at 0 and the folder
        // is "/"; substr(0, 0) would give an empty folder.
        std::string const folder = slash == 0 ? std::string("/") : spec.mPath.substr(0, slash);
        if (!GT::IsDirectoryValid(folder)) {
            return false;
        }
        path = spec.mPath;
        return true;
    } catch (...) {
        path.clear();
        return false;
    }
}
