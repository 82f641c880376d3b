/*
 * Keeps a pop-up's items and its stored selection in step with a CVolumes object. SetupVolumeMenu
 * fills the items and the parallel mListedVolumes list; UpdateVolumeInfo turns the pop-up's
 * 1-based value into the stored reference number and root path. SetVolumes registers
 * HandleVolumeEvent with the volume events, which broadcasts the value message when the selected
 * card leaves or returns. The destructor unregisters the handler.
 */
#include "Linux/Source/VolumePopup.h"

CVolumePopup::CVolumePopup(UL::MessageT valueMessage, QWidget* parent)
    : UL::CPopupButton(valueMessage, parent), mSelectedRefNum(0), mVolumes(nullptr), mVolumeEventToken(0)
{
}

CVolumePopup::~CVolumePopup()
{
    // Unregisters, so later volume events cannot call into a destroyed pop-up.
    SetVolumes(nullptr);
}

void CVolumePopup::FinishCreateSelf()
{
    SetMenuItems(std::vector<std::string>());
}

void CVolumePopup::SetVolumes(CVolumes* volumes)
{
    // A token of 0 means no handler is registered; the event tokens start at 1.
    if (mVolumes != nullptr && mVolumeEventToken != 0) {
        mVolumes->GetEvents().RemoveHandler(mVolumeEventToken);
    }
    mVolumeEventToken = 0;
    mVolumes = volumes;
    if (mVolumes != nullptr) {
        mVolumeEventToken = mVolumes->GetEvents().AddHandler(
            [this](CVolumeEvents::EKind kind, VolumeRefNum refNum) { HandleVolumeEvent(kind, refNum); });
    }
}

void CVolumePopup::SetupVolumeMenu(char const* path)
{
    mListedVolumes.clear();
    std::vector<std::string> names;
    // The 1-based item to select, 0 for no match. For example, volumes A (size 0), B and C with
    // C's root equal to path list B as item 1 and C as item 2, so selected becomes 2.
    std::size_t selected = 0;
    std::vector<CVolumeInfo> const volumes =
        mVolumes != nullptr ? mVolumes->GetSource().GetVolumes() : std::vector<CVolumeInfo>();
    for (CVolumeInfo const& volume : volumes) {
        // Skipped volumes get no item, so entry i of mListedVolumes is always menu item i + 1.
        if (volume.mTotalBytes == 0 || volume.mName.empty()) {
            continue;
        }
        names.push_back(volume.mName);
        mListedVolumes.push_back(volume.mRefNum);
        if (path != nullptr) {
            if (volume.mRootPath == path) {
                selected = mListedVolumes.size();
            }
        } else if (volume.mRefNum == mSelectedRefNum) {
            selected = mListedVolumes.size();
        }
    }
    SetMenuItems(names);
    if (selected == 0) {
        return;
    }
    if (GetValue() != static_cast<std::int32_t>(selected)) {
        StopBroadcasting();
        // This goes to this class's SetValue override, which also refreshes the stored reference
        // number and path.
        SetValue(static_cast<std::int32_t>(selected));
        StartBroadcasting();
    }
}

void CVolumePopup::UpdateVolumeInfo()
{
    mSelectedRefNum = 0;
    mSelectedPath.clear();
    // An out-of-range value, including 0 for no item, empties the menu and leaves the selection
    // cleared.
    std::int32_t const index = GetValue() - 1;
    if (index < 0 || index >= static_cast<std::int32_t>(mListedVolumes.size())) {
        SetMenuItems(std::vector<std::string>());
        return;
    }
    VolumeRefNum const refNum = mListedVolumes[static_cast<std::size_t>(index)];
    std::string path;
    // A volume unmounted since the menu was built leaves the selection cleared.
    if (mVolumes == nullptr || VolumeRefNumToPath(mVolumes->GetSource(), refNum, path) != 0) {
        return;
    }
    mSelectedPath = path;
    mSelectedRefNum = refNum;
}

void CVolumePopup::SetValue(std::int32_t value)
{
    StopBroadcasting();
    UL::CPopupButton::SetValue(value);
    StartBroadcasting();
    UpdateVolumeInfo();
}

void CVolumePopup::BeforePopup()
{
    SetupVolumeMenu(nullptr);
    UL::CPopupButton::BeforePopup();
}

void CVolumePopup::ChoiceMade()
{
    UpdateVolumeInfo();
    BroadcastValueMessage();
}

void CVolumePopup::HandleVolumeEvent(CVolumeEvents::EKind kind, VolumeRefNum refNum)
{
    switch (kind) {
    case CVolumeEvents::kMounted: {
        // A card mounted again gets a new reference number: the selection
        // follows it when its root is the stored path.
        std::string path;
        // Matches by root path, since the reference number changed; an empty stored path never
        // matches.
        if (mVolumes != nullptr && VolumeRefNumToPath(mVolumes->GetSource(), refNum, path) == 0 &&
            !mSelectedPath.empty() && path == mSelectedPath) {
            mSelectedRefNum = refNum;
            BroadcastValueMessage();
        }
        break;
    }
    case CVolumeEvents::kUnmounted:
        // The stored reference number is kept; the listener then reselects by path.
        if (refNum == mSelectedRefNum && mSelectedRefNum != 0) {
            BroadcastValueMessage();
        }
        break;
    default:
        break;
    }
}

std::int32_t CVolumePopup::VolumeRefNumToPath(IVolumeSource const& source, VolumeRefNum refNum, std::string& path)
{
    path.clear();
    CVolumeInfo info;
    if (!source.GetVolume(refNum, info)) {
        // Both failure paths leave path empty.
        return kNoSuchVolumeError;
    }
    path = info.mRootPath;
    return 0;
}
