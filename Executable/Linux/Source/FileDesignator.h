#pragma once

// The save dialog of an export of the current pad's sample: a format pop-up
// (AIFF or WAV), the size the exported file will have and the free space of
// the folder being browsed. The file name's extension follows the format,
// and the last name and format are kept in the preferences.
//
// No command of the main window opens it: the QX-310MK controller exports
// nothing.

#include <string>

#include "GT/Linux/FileSystem.h"
#include "Linux/Source/FileDialogBase.h"

namespace QX {
class AController;
class CDomain;
} // namespace QX

class CFileDesignator : public CFileDialogBase {
public:
    enum {
        kItemConvertSize = 4,
        kItemFreeSpace = 5,
        kItemFormatPopup = 6
    };

    explicit CFileDesignator(QX::CDomain* domain);
    ~CFileDesignator() override;

    // Runs the save dialog with the stored name and format; true when the
    // user confirmed a file (GetFileSpec gives it), whose name and format are
    // then stored.
    virtual bool AskDesignateFile();
    // The designated file (its folder exists; the file may not).
    bool GetFileSpec(GT::FSSpec& spec) const;
    bool IsAiffChosen() const { return mAiffChosen; }

    std::string GetStaticText(std::int16_t n) const override;
    void HandleMouseDown(std::int16_t item) override;
    void HandleNavEvent(ENavEvent message, CNavParams& params) override;

    // The pop-up shows the chosen format.
    void UpdateFormatPopup();
    // The exported size in the chosen format, and the free space of the
    // folder being browsed (empty when it is not a folder), shown at once.
    void UpdateConvertSizeText();
    void UpdateDriveFreeSpaceText();

    static char const* const sProfilePathExportFileName;
    static char const* const sProfilePathExportFileType;

private:
    bool mAiffChosen;
    QX::CDomain* mDomain;
    QX::AController* mController;
    std::string mConvertSizeText;
    std::string mFreeSpaceText;
};

// The POSIX path (UTF-8) of a designated item whose folder exists; the item
// itself need not exist. Never throws; false when no path can be made.
bool FSSpecToPath(GT::FSSpec const& spec, std::string& path);
