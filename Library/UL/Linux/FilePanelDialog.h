#pragma once

// File dialogs with a panel of our own below the standard open or save
// dialog: rows of a label and a value field (or a pop-up), and push buttons.
// Panel items are addressed by number. The derived dialog hears the dialog's
// start and end, every change of selection or browsed folder and every use of
// a panel control; each hook runs behind the exception barrier, so a failing
// hook leaves the dialog open with the values it had.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QPointer>

class QGridLayout;
class QWidget;

namespace UL {

// The folder a file dialog opens in unless it is given one: that of the last
// file or folder chosen in a file dialog of this session, else the user's
// home folder.
std::string DefaultDialogFolder();
// Notes a file or folder the user chose, for DefaultDialogFolder.
void NoteChosenPath(std::string const& path);
// Makes the dialog open tall enough to list at least 15 rows, and widens its
// name, size and type columns to their texts whenever a folder's rows
// arrive; the dialog stays wholly on its screen.
void FitFileDialogListing(QFileDialog* dialog);

class CFilePanelDialog {
public:
    enum EMode {
        ModeOpen,
        ModeSave
    };
    enum EItemKind {
        ItemNone = -1,
        ItemLabel = 0,
        ItemValue = 1,
        ItemPushButton = 2,
        ItemPopup = 3
    };

    explicit CFilePanelDialog(EMode mode);
    virtual ~CFilePanelDialog();

    CFilePanelDialog(CFilePanelDialog const&) = delete;
    CFilePanelDialog& operator=(CFilePanelDialog const&) = delete;

    // ---- The panel (build it before Ask) ----
    // A row: the label item, then a value field (read-only text, flush
    // right, framed) or, with popup, a pop-up menu of the entries.
    void AddRow(std::int16_t labelItem, std::string const& label, std::int16_t fieldItem, bool popup = false,
        std::vector<std::string> const& entries = std::vector<std::string>());
    // A push button below the rows.
    void AddPushButton(std::int16_t item, std::string const& title);
    // The panel is at least that large.
    void SetPanelMinimumSize(std::int32_t width, std::int32_t height);

    EItemKind GetItemKind(std::int16_t item) const;
    // Label or value text, button title, or the pop-up's current entry.
    void SetItemText(std::int16_t item, std::string const& text);
    std::string GetItemText(std::int16_t item) const;
    void SetItemEnabled(std::int16_t item, bool enabled);
    bool IsItemEnabled(std::int16_t item) const;
    // A pop-up's 1-based value (0 none); setting it tells no one.
    std::int32_t GetItemValue(std::int16_t item) const;
    void SetItemValue(std::int16_t item, std::int32_t value);
    // Acts as the user's use of a button or pop-up would (OnItemHit).
    void SimulateItemHit(std::int16_t item);

    // ---- The dialog ----
    void SetTitle(std::string const& title);
    void SetAllowMultiple(bool allow);
    // The folder the dialog opens in (DefaultDialogFolder unless set).
    void SetDirectory(std::string const& folder);
    // The save dialog's offered name.
    void SetDefaultFileName(std::string const& name);
    // The name being edited in a save dialog.
    std::string GetEditFileName() const;
    void SetEditFileName(std::string const& name);
    // The folder being browsed.
    std::string GetDirectory() const;

    // Runs the dialog modally; true when the user confirmed.
    bool Ask();
    // What was chosen (after Ask), or what is selected now (during it).
    std::vector<std::string> GetSelectedPaths() const;
    std::string GetSelectedPath() const;

    QFileDialog* GetDialog() const { return mDialog.data(); }
    // The dialog whose Ask is running (the innermost), or null: tests drive
    // it from a timer.
    static CFilePanelDialog* Current();

protected:
    virtual void OnStart() {}
    virtual void OnSelectionChanged(std::vector<std::string> const& /*paths*/) {}
    virtual void OnLocationChanged(std::string const& /*folder*/) {}
    virtual void OnItemHit(std::int16_t /*item*/) {}
    virtual void OnTerminate() {}

private:
    QWidget* Item(std::int16_t item) const;
    void ReportSelection();

    EMode mMode;
    QPointer<QFileDialog> mDialog;
    QWidget* mPanel;
    QGridLayout* mRows;
    QGridLayout* mButtons;
    std::map<std::int16_t, std::pair<EItemKind, QWidget*>> mItems;
    std::vector<std::string> mLastSelection;
    std::vector<std::string> mChosen;
    bool mAsked;
    CFilePanelDialog* mOuter;
};

} // namespace UL
