#pragma once

// The open dialog of the Import command. Its panel describes the file
// selected in the browser before the user commits: format, bits per sample,
// sampling frequency, channel count, the size it will take on the card once
// converted, and the free space of the card. Its Play button auditions the
// selected file; it reads Stop while the player plays, and a change of
// selection or the end of the dialog stops the audition.

#include <string>
#include <vector>

#include "Linux/Source/FileDialogBase.h"
#include "Linux/Source/VolumeSource.h"
#include "UL/Linux/Periodical.h"

namespace QX {
class AController;
class CPlayer;
} // namespace QX

// Name filters of the files offered ("*.wav"); empty offers every file.
typedef std::vector<std::string> LFileTypeList;

class CFileChooser : public CFileDialogBase, public UL::CPeriodical {
public:
    enum {
        kItemFormat = 7,
        kItemBitsPerSample = 8,
        kItemSampleRate = 9,
        kItemChannelCount = 10,
        kItemConvertSize = 11,
        kItemFreeSpace = 12,
        kItemPlayButton = 13
    };

    // The free space is that of the volume in the source; a volume that is not
    // mounted throws its error code (UL::CException), so no chooser exists for it.
    CFileChooser(QX::AController& controller, QX::CPlayer& player, IVolumeSource const& volumes, VolumeRefNum volume);
    ~CFileChooser() override;

    // Runs the open dialog; true when the user chose a file, which
    // GetFileSpec gives.
    virtual bool AskOpenFile(LFileTypeList const& types);
    // The index-th chosen file (1 first); false when there is none.
    bool GetFileSpec(std::size_t index, std::string& path) const;

    std::string GetStaticText(std::int16_t n) const override;
    void HandleMouseDown(std::int16_t item) override;
    void HandleNavEvent(ENavEvent message, CNavParams& params) override;

    // The audition poll, every 0.25 s while playing.
    void SpendTime() override;

    void UpdatePlayButton();
    void AttemptLoadFile(std::vector<std::string> const& selection);

    std::string const& GetSelectedPathName() const { return mSelectedPath; }
    bool HasPlayButton() const { return mHasPlayButton; }

private:
    // Ends an audition and its poll.
    void StopAudition();

    QX::AController& mController;
    QX::CPlayer& mPlayer;
    std::string mSelectedPath;
    bool mHasPlayButton;
    std::string mValueTexts[6];  // items 7 to 12
};
