/*
 * Runs the import dialog with a side panel that shows, for the one selected WAV or AIFF file, its
 * format, bits per sample, rate, channel count and converted size, plus the volume's free space,
 * and a Play/Stop button that auditions the file through the shared player. The dialog's
 * navigation events drive it: start and selection changes peek the file through the controller and
 * refresh the texts and the button, and termination stops any audition. Starting an audition also
 * starts repeating at 0.25; SpendTime stops the player and the repeating once the player no longer
 * plays.
 */
#include "Linux/Source/FileChooser.h"

#include <QFileDialog>
#include <cmath>

#include "QX/Com/Controller.h"
#include "QX/Com/Player.h"
#include "SL/Com/Model/Wave.h"
#include "UL/Com/Exception.h"

namespace {

// GetStaticText indexes this by item number minus 1 for items 1 to 6.
char const* const kLabels[6] = {
    "Format:",
    "Bits Per Sample:",
    "Sampling Frequency (Hz):",
    "Channel Count:",
    "Convert Size (Bytes):",
    "Drive Free Space (Bytes):",
};

// The panel: six labels with their value fields, and the Play button.
CFileDialogBase::CItemList ItemList()
{
    CFileDialogBase::CItemList list;
    for (std::int16_t label = 1; label <= 6; ++label) {
        // Pairs label item n with value item n + 6: "Format:" (item 1) with item 7.
        list.mRows.push_back(CFileDialogBase::CItemRow{label, static_cast<std::int16_t>(label + 6), {}});
    }
    list.mButtons.push_back(std::make_pair(std::int16_t(CFileChooser::kItemPlayButton), std::string("Play")));
    return list;
}

} // namespace

CFileChooser::CFileChooser(
    QX::AController& controller, QX::CPlayer& player, IVolumeSource const& volumes, VolumeRefNum volume)
    : CFileDialogBase(UL::CFilePanelDialog::ModeOpen, ItemList(), 400, 157),
      mController(controller),
      mPlayer(player),
      mHasPlayButton(false)
{
    CVolumeInfo info;
    // An unknown volume throws, so no chooser exists without its free space text.
    if (!volumes.GetVolume(volume, info)) {
        UL::ThrowException(kNoSuchVolumeError);
    }
    // Set only here: AttemptLoadFile writes and clears slots 0 to 4 alone, so selection changes
    // leave this text as it is.
    mValueTexts[kItemFreeSpace - kItemFormat] = GetByteSizeStr(info.mFreeBytes);
    SetTitle("Import");
}

CFileChooser::~CFileChooser() {}

bool CFileChooser::AskOpenFile(LFileTypeList const& types)
{
    if (QFileDialog* const dialog = GetDialog()) {
        QStringList filters;
        for (std::string const& type : types) {
            filters.push_back(QString::fromStdString(type));
        }
        // With no types given, the filter falls back to "*" and every file is shown.
        dialog->setNameFilters(filters.isEmpty() ? QStringList(QString("*")) : filters);
    }
    return Ask();
}

bool CFileChooser::GetFileSpec(std::size_t index, std::string& path) const
{
    std::vector<std::string> const paths = GetSelectedPaths();
    // The index is 1-based; 0 or one past the count gives false and leaves path untouched.
    if (index < 1 || index > paths.size()) {
        return false;
    }
    path = paths[index - 1];
    return true;
}

std::string CFileChooser::GetStaticText(std::int16_t n) const
{
    if (n >= 1 && n <= 6) {
        return kLabels[n - 1];
    }
    if (n >= kItemFormat && n <= kItemFreeSpace) {
        return mValueTexts[n - kItemFormat];
    }
    return std::string();
}

void CFileChooser::StopAudition()
{
    // The repeating ends with the player, so no poll runs on for an audition that is gone.
    mPlayer.Stop();
    StopRepeating();
}

void CFileChooser::HandleNavEvent(ENavEvent message, CNavParams& params)
{
    CFileDialogBase::HandleNavEvent(message, params);
    switch (message) {
    case kNavCBStart:
        InitMacStaticTexts(1, 6);
        // Set before UpdatePlayButton, which does nothing while this is false.
        mHasPlayButton = true;
        AttemptLoadFile(params.mSelection);
        UpdateStaticTexts(kItemFormat, kItemFreeSpace);
        UpdatePlayButton();
        break;
    case kNavCBSelectEntry:
        // Stopped first, so the button shows Play for the new selection.
        if (mPlayer.IsPlaying()) {
            StopAudition();
        }
        AttemptLoadFile(params.mSelection);
        UpdateStaticTexts(kItemFormat, kItemFreeSpace);
        UpdatePlayButton();
        break;
    case kNavCBTerminate:
        mHasPlayButton = false;
        // An audition that ended before its poll noticed is released too.
        if (mPlayer.IsPlaying() || IsRepeating()) {
            StopAudition();
        }
        break;
    default:
        break;
    }
}

void CFileChooser::AttemptLoadFile(std::vector<std::string> const& selection)
{
    // Before the item list is loaded, the texts and the selected path stay as they were.
    if (!IsItemListLoaded()) {
        return;
    }
    QX::AController::CPeekResult peek;
    std::string path;
    // Only a single selection is peeked; none or several leave peek empty, which clears the panel.
    if (selection.size() == 1) {
        path = selection.front();
        peek = QX::AController::PeekWave(path);
    }
    if (peek.first) {
        SL::IWave const& wave = *peek.first;
        mSelectedPath = path;
        std::string format;
        // Any other format leaves the format text empty.
        if (peek.second == SL::CWaveFileFormat::RiffWave) {
            format = "Windows RIFF Wave";
        } else if (peek.second == SL::CWaveFileFormat::FormAiff) {
            format = "Apple AIFF Wave";
        }
        mValueTexts[0] = format;
        mValueTexts[1] = std::to_string(wave.GetRecordBitDepth().GetValue() & 0xFFFF);
        // Truncated toward zero, 44100.7 shows as "44100"; NaN, infinity or a magnitude of 9e18 or
        // more leave the field empty rather than cast out of range.
        double const rate = std::trunc(wave.GetSampleRate());
        mValueTexts[2] = std::isfinite(rate) && std::fabs(rate) < 9.0e18
            ? std::to_string(static_cast<long long>(rate))
            : std::string();
        mValueTexts[3] = std::to_string(wave.Channels().size());
        std::int64_t const size = mController.ComputeImportedWaveByteSize(wave, peek.second);
        // A negative size is shown as 0.
        mValueTexts[4] = GetByteSizeStr(static_cast<std::uint64_t>(size < 0 ? 0 : size));
    } else {
        mSelectedPath.clear();
        for (int i = 0; i < 5; ++i) {
            mValueTexts[i].clear();
        }
    }
}

void CFileChooser::UpdatePlayButton()
{
    if (!mHasPlayButton) {
        return;
    }
    bool const playing = mPlayer.IsPlaying();
    // Enabled while playing, so it can stop, or while a file is selected, so it can play.
    SetItemEnabled(kItemPlayButton, playing || !mSelectedPath.empty());
    SetItemText(kItemPlayButton, playing ? "Stop" : "Play");
}

void CFileChooser::HandleMouseDown(std::int16_t item)
{
    if (item != kItemPlayButton) {
        return;
    }
    if (mPlayer.IsPlaying()) {
        StopAudition();
    } else if (!mSelectedPath.empty()) {
        mPlayer.PlayLinearWave(mSelectedPath);
        StartRepeating(0.25);
    }
    UpdatePlayButton();
}

void CFileChooser::SpendTime()
{
    // While the audition still plays there is nothing to release.
    if (mPlayer.IsPlaying()) {
        return;
    }
    // The audition has ended by itself: release its file and thread.
    mPlayer.Stop();
    UpdatePlayButton();
    StopRepeating();
}
