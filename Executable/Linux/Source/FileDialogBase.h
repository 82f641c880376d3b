#pragma once

// The common base of the program's two file dialogs, the import file chooser
// and the export file designator: the standard open or save dialog with a
// panel of our own below it. The derived dialog describes the panel, its item
// list: rows of a label and a value field (or a pop-up menu) and push
// buttons, each addressed by its item number; it supplies the labels' and
// values' texts through GetStaticText.
//
// The dialog's life reaches the derived dialog through HandleNavEvent: start
// (the dialog opens; the labels get their texts), select entry (the
// selection or the folder being browsed changed) and terminate (the dialog
// has closed). A use of a panel control reaches it through HandleMouseDown.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GT/Com/Numeric.h"
#include "UL/Linux/FilePanelDialog.h"

class CFileDialogBase : public UL::CFilePanelDialog {
public:
    enum ENavEvent {
        kNavCBStart = 2,
        kNavCBTerminate = 3,
        kNavCBSelectEntry = 7
    };

    // What a navigation event carries.
    struct CNavParams {
        std::vector<std::string> mSelection;  // the selected items
        std::string mLocation;                // the folder being browsed
    };

    // A row of the panel: a label, then a value field or, with entries, a
    // pop-up menu of them.
    struct CItemRow {
        std::int16_t mLabel;
        std::int16_t mField;
        std::vector<std::string> mPopupEntries;
    };
    struct CItemList {
        std::vector<CItemRow> mRows;
        std::vector<std::pair<std::int16_t, std::string> > mButtons;  // item, title
    };

    // The panel of the item list, at least width x height pixels (the
    // chooser: 400 x 157; the designator: 400 x 77).
    CFileDialogBase(UL::CFilePanelDialog::EMode mode, CItemList const& itemList, std::int16_t width,
        std::int16_t height);
    ~CFileDialogBase() override;

    // The text of panel item n.
    virtual std::string GetStaticText(std::int16_t n) const = 0;
    // The labels first .. last get their texts; each item must be a label.
    virtual void InitMacStaticTexts(std::int16_t first, std::int16_t last);
    // The value fields among first .. last show their texts now (nothing
    // while the dialog is not running).
    virtual void UpdateStaticTexts(std::int16_t first, std::int16_t last);
    // The user used panel item n (pressed a button, chose a pop-up item).
    virtual void HandleMouseDown(std::int16_t item);
    virtual void HandleNavEvent(ENavEvent message, CNavParams& params);

    // The decimal form of the value with a ',' before every group of three
    // digits from the right ("1,234,567").
    static std::string GetByteSizeStr(std::uint64_t value);

    // True while the dialog runs, from start to terminate.
    bool IsItemListLoaded() const { return mItemListLoaded; }

protected:
    // The panel dialog's hooks, told as navigation events.
    void OnStart() override;
    void OnSelectionChanged(std::vector<std::string> const& paths) override;
    void OnLocationChanged(std::string const& folder) override;
    void OnItemHit(std::int16_t item) override;
    void OnTerminate() override;

private:
    bool mItemListLoaded;
    std::string mLocation;
};
