#pragma once

// The common base of the program's two file dialogs, the import file chooser
// and the export file designator: the standard open or save dialog with a
// panel of our own below it. The panel is an item list (labels, value fields
// and the derived dialog's own controls) addressed by item number; the
// derived dialog supplies the texts through GetStaticText.
//
// The dialog's life reaches the object as navigation events: customize (the
// panel's size), start (the item list is loaded and added), select entry (the
// selection or the browsed folder changed), adjust rect, terminate (the item
// list is released), and the panel's mouse-downs and updates.

#include <cstdint>
#include <string>
#include <vector>

#include "GT/Com/Numeric.h"
#include "UL/Linux/FilePanelDialog.h"

class CFileDialogBase : public UL::CFilePanelDialog {
public:
    enum ENavEvent {
        kNavCBEvent = 0,
        kNavCBCustomize = 1,
        kNavCBStart = 2,
        kNavCBTerminate = 3,
        kNavCBAdjustRect = 4,
        kNavCBSelectEntry = 7
    };

    // What a navigation event carries.
    struct CNavParams {
        CNavParams() : mCustomRect(0, 0, 0, 0) {}
        GT::CRectT<std::int32_t> mCustomRect;  // customize: the proposed panel rectangle
        std::vector<std::string> mSelection;    // select entry: the selected items
        std::string mLocation;                  // the folder being browsed
    };

    // The panel's item list id and size (the chooser: 1000, 400 x 157; the
    // designator: 1001, 400 x 77).
    CFileDialogBase(UL::CFilePanelDialog::EMode mode, std::int16_t itemListId, std::int16_t width, std::int16_t height);
    ~CFileDialogBase() override;

    // The text of panel item n.
    virtual std::string GetStaticText(std::int16_t n) const = 0;
    // Gives the labels first .. last their texts.
    virtual void InitMacStaticTexts(std::int16_t first, std::int16_t last);
    // Item n must be a label.
    virtual void InitMacStaticText(std::int16_t n, std::string const& text);
    // Shows the texts of items first .. last (only while the item list is
    // loaded).
    virtual void UpdateStaticTexts(std::int16_t first, std::int16_t last);
    virtual void DrawStaticTexts(std::int16_t first, std::int16_t last);
    // A control shows itself; a value field shows the text.
    virtual void Draw1StaticText(std::int16_t n, std::string const& text, bool framed);
    virtual void HandleUpdate();
    // A mouse-down on panel item n.
    virtual void HandleMouseDown(std::int16_t item);
    virtual void HandleNavEvent(ENavEvent message, CNavParams& params);

    // The decimal form of the value with a ',' before every group of three
    // digits from the right ("1,234,567").
    static std::string GetByteSizeStr(std::uint64_t value);

    bool IsItemListLoaded() const { return mItemListLoaded; }
    GT::CPointT<std::int32_t> GetPanelSize() const { return mPanelSize; }

protected:
    // The dialog's own hooks, turned into navigation events.
    void OnStart() override;
    void OnSelectionChanged(std::vector<std::string> const& paths) override;
    void OnLocationChanged(std::string const& folder) override;
    void OnItemHit(std::int16_t item) override;
    void OnTerminate() override;

private:
    // Adds the items of the item list to the panel, once.
    void AddItemList();

    bool mItemListLoaded;
    bool mItemListAdded;
    std::int16_t mItemListId;
    GT::CPointT<std::int32_t> mPanelSize;  // x: width, y: height
    std::string mLocation;
};
