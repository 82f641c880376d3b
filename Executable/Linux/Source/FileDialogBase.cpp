#include "Linux/Source/FileDialogBase.h"

#include <QFileDialog>

#include "UL/Com/Exception.h"

namespace {

struct CItemRow {
    std::int16_t mLabel;
    std::int16_t mField;
    bool mPopup;
    std::vector<std::string> mEntries;
};

struct CItemList {
    std::vector<CItemRow> mRows;
    std::vector<std::pair<std::int16_t, std::string> > mButtons;
};

// The panels' item lists: the import chooser's (1000) and the export
// designator's (1001). Labels get their texts when the dialog starts.
bool FindItemList(std::int16_t id, CItemList& list)
{
    switch (id) {
    case 1000:
        list.mRows = {
            {1, 7, false, {}}, {2, 8, false, {}}, {3, 9, false, {}},
            {4, 10, false, {}}, {5, 11, false, {}}, {6, 12, false, {}},
        };
        list.mButtons = {{13, "Play"}};
        return true;
    case 1001:
        list.mRows = {
            {1, 6, true, {"AIFF", "WAV"}}, {2, 4, false, {}}, {3, 5, false, {}},
        };
        return true;
    default:
        return false;
    }
}

} // namespace

CFileDialogBase::CFileDialogBase(
    UL::CFilePanelDialog::EMode mode, std::int16_t itemListId, std::int16_t width, std::int16_t height)
    : UL::CFilePanelDialog(mode),
      mItemListLoaded(false),
      mItemListAdded(false),
      mItemListId(itemListId),
      mPanelSize(width, height)
{
}

CFileDialogBase::~CFileDialogBase() {}

void CFileDialogBase::AddItemList()
{
    CItemList list;
    if (!FindItemList(mItemListId, list)) {
        UL::ThrowException(UL::kNilPointerError);
    }
    if (mItemListAdded) {
        return;
    }
    for (CItemRow const& row : list.mRows) {
        AddRow(row.mLabel, std::string(), row.mField, row.mPopup, row.mEntries);
    }
    for (std::pair<std::int16_t, std::string> const& button : list.mButtons) {
        AddPushButton(button.first, button.second);
    }
    mItemListAdded = true;
}

void CFileDialogBase::InitMacStaticTexts(std::int16_t first, std::int16_t last)
{
    for (std::int16_t n = first; n <= last; ++n) {
        InitMacStaticText(n, GetStaticText(n));
    }
}

void CFileDialogBase::InitMacStaticText(std::int16_t n, std::string const& text)
{
    UL::ThrowIfNot(GetItemKind(n) == ItemLabel);
    SetItemText(n, text);
}

void CFileDialogBase::UpdateStaticTexts(std::int16_t first, std::int16_t last)
{
    if (!mItemListLoaded) {
        return;
    }
    DrawStaticTexts(first, last);
}

void CFileDialogBase::DrawStaticTexts(std::int16_t first, std::int16_t last)
{
    if (!mItemListLoaded) {
        return;
    }
    for (std::int16_t n = first; n <= last; ++n) {
        Draw1StaticText(n, GetStaticText(n), true);
    }
}

void CFileDialogBase::Draw1StaticText(std::int16_t n, std::string const& text, bool /*framed*/)
{
    // Controls (labels, buttons, pop-ups) draw themselves; a value field is
    // framed by the panel and shows its text flush right.
    if (GetItemKind(n) == ItemValue) {
        SetItemText(n, text);
    }
}

void CFileDialogBase::HandleUpdate() {}

void CFileDialogBase::HandleMouseDown(std::int16_t /*item*/) {}

void CFileDialogBase::HandleNavEvent(ENavEvent message, CNavParams& params)
{
    switch (message) {
    case kNavCBCustomize:
        // A zero edge is ours to fill; a non-zero one is the dialog's
        // counter-proposal and stands.
        if (params.mCustomRect.right == 0) {
            params.mCustomRect.right = params.mCustomRect.left + mPanelSize.x;
        }
        if (params.mCustomRect.bottom == 0) {
            params.mCustomRect.bottom = params.mCustomRect.top + mPanelSize.y;
        }
        break;
    case kNavCBStart:
        AddItemList();
        mItemListLoaded = true;
        break;
    case kNavCBTerminate:
        mItemListLoaded = false;
        break;
    default:
        break;
    }
}

std::string CFileDialogBase::GetByteSizeStr(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    std::string out;
    for (std::string::size_type i = 0; i < digits.size(); ++i) {
        if (!out.empty() && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

void CFileDialogBase::OnStart()
{
    CNavParams customize;
    HandleNavEvent(kNavCBCustomize, customize);
    if (QFileDialog* const dialog = GetDialog()) {
        dialog->setMinimumWidth(customize.mCustomRect.right - customize.mCustomRect.left);
    }
    CNavParams start;
    start.mSelection = GetSelectedPaths();
    start.mLocation = GetDirectory();
    mLocation = start.mLocation;
    HandleNavEvent(kNavCBStart, start);
    // The dialog's first update draws the panel's values.
    HandleUpdate();
}

void CFileDialogBase::OnSelectionChanged(std::vector<std::string> const& paths)
{
    CNavParams params;
    params.mSelection = paths;
    params.mLocation = mLocation;
    HandleNavEvent(kNavCBSelectEntry, params);
}

void CFileDialogBase::OnLocationChanged(std::string const& folder)
{
    if (folder == mLocation) {
        return;
    }
    mLocation = folder;
    CNavParams params;
    params.mSelection = GetSelectedPaths();
    params.mLocation = folder;
    HandleNavEvent(kNavCBSelectEntry, params);
}

void CFileDialogBase::OnItemHit(std::int16_t item)
{
    HandleMouseDown(item);
}

void CFileDialogBase::OnTerminate()
{
    CNavParams params;
    HandleNavEvent(kNavCBTerminate, params);
}
