/*
 * Turns the file panel dialog's hooks into the navigation events that derived dialogs handle, and
 * builds the panel from an item list. The constructor adds each row, then each button, then sets
 * the panel's minimum size. mItemListLoaded is set on start and cleared on terminate; it gates
 * UpdateStaticTexts. mLocation remembers the folder being browsed, so selection events can carry
 * it and repeated location reports can be dropped.
 */
#include "Linux/Source/FileDialogBase.h"

#include "UL/Com/Exception.h"

CFileDialogBase::CFileDialogBase(
    UL::CFilePanelDialog::EMode mode, CItemList const& itemList, std::int16_t width, std::int16_t height)
    : UL::CFilePanelDialog(mode), mItemListLoaded(false)
{
    // The labels get their texts when the dialog starts.
    for (CItemRow const& row : itemList.mRows) {
        // The label is added with an empty text that InitMacStaticTexts fills on start; a row
        // becomes a pop-up only when it has entries.
        AddRow(row.mLabel, std::string(), row.mField, !row.mPopupEntries.empty(), row.mPopupEntries);
    }
    for (std::pair<std::int16_t, std::string> const& button : itemList.mButtons) {
        AddPushButton(button.first, button.second);
    }
    SetPanelMinimumSize(width, height);
}

CFileDialogBase::~CFileDialogBase() {}

void CFileDialogBase::InitMacStaticTexts(std::int16_t first, std::int16_t last)
{
    for (std::int16_t n = first; n <= last; ++n) {
        // Throws unless the item is a label; value fields are filled by UpdateStaticTexts instead.
        UL::ThrowIfNot(GetItemKind(n) == ItemLabel);
        SetItemText(n, GetStaticText(n));
    }
}

void CFileDialogBase::UpdateStaticTexts(std::int16_t first, std::int16_t last)
{
    if (!mItemListLoaded) {
        return;
    }
    for (std::int16_t n = first; n <= last; ++n) {
        // Items in the range that are not value fields are skipped, so a range may span labels
        // too.
        if (GetItemKind(n) == ItemValue) {
            SetItemText(n, GetStaticText(n));
        }
    }
}

void CFileDialogBase::HandleMouseDown(std::int16_t /*item*/) {}

void CFileDialogBase::HandleNavEvent(ENavEvent message, CNavParams& /*params*/)
{
    if (message == kNavCBStart) {
        mItemListLoaded = true;
    } else if (message == kNavCBTerminate) {
        mItemListLoaded = false;
    }
}

std::string CFileDialogBase::GetByteSizeStr(std::uint64_t value)
{
    std::string digits;
    // A do-while, so a value of 0 still yields "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    std::string out;
    for (std::string::size_type i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that leaves a multiple of three digits to its end. For
        // 1234567 (7 digits) that happens at i = 1 and i = 4, giving "1,234,567". The empty check
        // stops a leading comma for 123456.
        if (!out.empty() && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

void CFileDialogBase::OnStart()
{
    CNavParams params;
    params.mSelection = GetSelectedPaths();
    params.mLocation = GetDirectory();
    // Kept so later selection events carry the folder and OnLocationChanged can tell a real
    // change.
    mLocation = params.mLocation;
    HandleNavEvent(kNavCBStart, params);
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
    // A report of the folder already browsed raises no event.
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
    // A terminate event carries empty params.
    HandleNavEvent(kNavCBTerminate, params);
}
