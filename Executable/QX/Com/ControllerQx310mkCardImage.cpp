// The conversion of a QX-310 card into the QX-310MK card that is selected:
// every pad is decoded to a 16-bit 44.1 kHz AIFF file and imported through
// the ordinary import onto a temporary card in the user's temporary folder,
// the pad parameters and pattern files are carried over, and only then are
// the card's sample folder and pattern folder replaced.

#include "QX/Com/ControllerQx310mk.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Com/Trace.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/Domain.h"
#include "QX/Com/Model.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/PatternFileConverter.h"
#include "QX/Com/PatternFileDetector.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace QX {

namespace {

// Added to every exported size in the space check: it brings the exported
// AIFF header (54 bytes) up to the 512-byte header of a card file.
std::int64_t const kPerSampleOverhead = 458;
// QX-310 bank k (letter 'C' + k) lands on QX-310MK bank k + 2, same letter.
std::int32_t const kBankOffset = 2;
char const* const kTemporaryDirectoryName = "___OSTREL_QX_TEMPORARY_DIRECTORY___";
char const* const kWavesDirectoryName = "waves";
char const* const kCardDirectoryName = "qx310mk";
char const* const kCardFolderName = "OSTREL";

// The bytes a removal gives back: only a real file counts, a link planted on
// the card is neither followed nor measured (0). False when the status
// cannot be read.
bool GetAllocatedFileSize(std::string const& path, std::int64_t& size)
{
    size = 0;
    struct stat status;
    GT::EItemStatus const found = GT::QueryItem(path, status, false);
    if (found == GT::eItemUnreadable)
        return false;
    if (found == GT::eItemPresent && S_ISREG(status.st_mode) && status.st_blocks > 0)
        // st_blocks counts 512-byte units whatever the file system's block.
        size = static_cast<std::int64_t>(status.st_blocks) * 512;
    return true;
}

// Every file and every folder of a tree, each folder's entries before those
// of its subfolders. Links are listed as files and never entered, the top
// one included.
class CRecursiveFileCollector {
public:
    // False when a folder of the tree could not be listed, or the top
    // folder's status could not be read: the lists are then incomplete. A
    // missing top folder (or a link there) is an empty tree.
    bool Collect(std::string const& folder)
    {
        struct stat status;
        GT::EItemStatus const found = GT::QueryItem(folder, status, false);
        if (found == GT::eItemUnreadable)
            return false;
        if (found == GT::eItemAbsent || !S_ISDIR(status.st_mode))
            return true;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        if (!GT::ScanDirectory(folder, folders, files))
            return false;
        mFiles.insert(mFiles.end(), files.begin(), files.end());
        mFolders.insert(mFolders.end(), folders.begin(), folders.end());
        bool collected = true;
        for (std::string const& child : folders)
            collected = Collect(child) && collected;
        return collected;
    }

    // What removing the files would give back, leaving out one of them;
    // false when a file's size cannot be read.
    bool ComputeAllocatedByteSize(std::string const& except, std::int64_t& total) const
    {
        total = 0;
        for (std::string const& file : mFiles) {
            std::int64_t size = 0;
            if (file == except)
                continue;
            if (!GetAllocatedFileSize(file, size))
                return false;
            total += size;
        }
        return true;
    }

    std::vector<std::string> mFolders;
    std::vector<std::string> mFiles;
};

// Deletes a folder tree bottom up; the first failure (a folder that cannot
// be listed included) ends it. Links inside are removed themselves, never
// followed; a link in place of the folder is not deleted through.
class CRecursiveFileDeleter {
public:
    bool Delete(std::string const& folder)
    {
        if (!IsRealDirectory(folder)) {
            TRACE("failed to delete: %s\n", folder.c_str());
            return false;
        }
        std::vector<std::string> folders;
        std::vector<std::string> files;
        if (!GT::ScanDirectory(folder, folders, files)) {
            TRACE("failed to delete: %s\n", folder.c_str());
            return false;
        }
        for (std::string const& child : folders) {
            if (!Delete(child))
                return false;
        }
        for (std::string const& file : files) {
            if (!GT::RemoveFile(file)) {
                TRACE("failed to delete: %s\n", file.c_str());
                return false;
            }
        }
        if (!GT::RemoveDirectoryX(folder)) {
            TRACE("failed to delete: %s\n", folder.c_str());
            return false;
        }
        return true;
    }
};

// Removes the conversion's temporary folder on every exit.
class CTemporaryDirectoryJanitor {
public:
    explicit CTemporaryDirectoryJanitor(std::string const& folder) : mFolder(folder) {}
    ~CTemporaryDirectoryJanitor() { RemoveDirectory(mFolder); }
    CTemporaryDirectoryJanitor(CTemporaryDirectoryJanitor const&) = delete;
    CTemporaryDirectoryJanitor& operator=(CTemporaryDirectoryJanitor const&) = delete;

    static bool RemoveDirectory(std::string const& folder)
    {
        return CRecursiveFileDeleter().Delete(folder);
    }

private:
    std::string mFolder;
};

// The QX-310MK name of a QX-310 pattern number: the number + 1 in the
// pattern's '?' positions.
std::string ToDestinationPatternName(std::string pattern, std::int32_t number)
{
    std::string::size_type const start = pattern.find('?');
    if (start == std::string::npos)
        return pattern;
    std::string::size_type width = 0;
    for (char c : pattern) {
        if (c == '?')
            ++width;
    }
    return pattern.substr(0, start) +
           GT::FormatString("%0*d", static_cast<int>(width), static_cast<int>(number + 1)) +
           pattern.substr(start + width);
}

// Clears the working folder's name for a new run: a leftover folder tree is
// deleted, and whatever else stands there (a file, a link) is removed
// itself, never followed.
bool ClearWorkingFolder(std::string const& folder)
{
    struct stat status;
    GT::EItemStatus const found = GT::QueryItem(folder, status, false);
    if (found != GT::eItemPresent)
        return found == GT::eItemAbsent;
    if (S_ISDIR(status.st_mode))
        return CRecursiveFileDeleter().Delete(folder);
    return GT::RemoveFile(folder);
}

// Removes every item of a folder but one; false when any stays.
bool RemoveAllBut(std::string const& folder, std::string const& kept)
{
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(folder, folders, files))
        return false;
    bool removed = true;
    for (std::string const& child : folders)
        removed = GT::RemoveDirectoryX(child) && removed;
    for (std::string const& file : files) {
        if (file != kept)
            removed = GT::RemoveFile(file) && removed;
    }
    return SyncDirectoryOf(kept) && removed;
}

} // namespace

// The conversion's steps and what they share. Each step answers Done to go
// on; the first that does not ends the conversion with its outcome.
class CCardConversion {
public:
    typedef CControllerQx310mk::COutcome COutcome;

    explicit CCardConversion(CControllerQx310mk& card)
        : mCard(card),
          mSourceModel(eTargetQx310),
          mSource(AController::Create(&mSourceModel, nullptr, card.Domain())),
          mTemporaryModel(eTargetQx310mk),
          mTemporary(boost::dynamic_pointer_cast<CControllerQx310mk>(
              AController::Create(&mTemporaryModel, nullptr, card.Domain()))),
          mQx310(eTargetQx310),
          mQx310mk(eTargetQx310mk),
          mInPlace(false),
          mEmptied(false)
    {
        mNamingParameter.mFileType = SL::CWaveFileFormat::eFormAiff;
        std::string const volume = card.GetCurrentVolumeName();
        mSampleFolder = volume + card.TargetDescriptor().GetSampleDirectoryPathName();
        mPatternFolderName = GT::CPathSplitter(card.TargetDescriptor().GetPatternFilePathName(), '/').GetDirectoryName();
        // Without its trailing '/', so that a link there is seen as a link.
        mPatternFolder = GT::UnterminateDirectoryName(volume + mPatternFolderName, '/');
        // No path is built on a missing private temporary folder: the
        // conversion fails before anything (see Run).
        mTemporaryFolder = GT::GetTemporaryDirectoryName();
        if (!mTemporaryFolder.empty()) {
            mWorkingFolder = mTemporaryFolder + "/" + kTemporaryDirectoryName;
            mWavesFolder = mWorkingFolder + "/" + kWavesDirectoryName;
            mTemporaryVolume = mWorkingFolder + "/" + kCardDirectoryName;
        }
    }

    std::int32_t Run(std::string const& folder)
    {
        COutcome outcome = mSource && mTemporary && !mTemporaryFolder.empty()
                               ? ResolveSourceCard(folder)
                               : COutcome::Failed(eCodeCardConversionFailed);
        if (outcome.IsDone())
            outcome = FindPatterns();
        if (outcome.IsDone())
            outcome = CheckSpace();
        if (!outcome.IsDone())
            return Reported(outcome);

        // From here every exit removes the working folder.
        CTemporaryDirectoryJanitor const janitor(mWorkingFolder);
        outcome = PrepareTemporaryCard();
        if (outcome.IsDone())
            outcome = ConvertPads();
        if (outcome.IsDone())
            outcome = FinishTemporaryCard();
        if (outcome.IsDone())
            outcome = SwitchCard();
        if (outcome.IsDone())
            ShowNewCard();
        return Reported(outcome);
    }

private:
    static std::int32_t Reported(COutcome const& outcome)
    {
        if (outcome.IsFailed())
            CDomain::HandleError(outcome.GetFailureCode());
        return outcome.GetResult();
    }

    // The card's volume folder, or its "OSTREL" folder; nothing else.
    COutcome ResolveSourceCard(std::string const& folder)
    {
        if (!mSource->SelectCurrentVolume(folder, 0, false)) {
            std::string::size_type const slash = folder.rfind('/');
            if (slash == std::string::npos || folder.substr(slash + 1) != kCardFolderName ||
                !mSource->SelectCurrentVolume(folder.substr(0, slash), 0, false))
                return COutcome::Failed(eCodeNotQx310Card);
        }
        return COutcome::Done();
    }

    COutcome FindPatterns()
    {
        if (!CPatternFileDetector().Detect(mSource->GetCurrentVolumeName(), mPatterns))
            return COutcome::Failed(eCodeCardConversionFailed);
        // Two source files of one number (a name with letters reads as 0)
        // would land on one destination file: refused rather than one lost.
        std::set<std::int32_t> numbers;
        for (CPatternFileDetector::CFile const& pattern : mPatterns) {
            if (!numbers.insert(pattern.mNumber).second)
                return COutcome::Failed(eCodeCardConversionFailed);
        }
        return COutcome::Done();
    }

    // Both volumes are measured before anything is written: the card must
    // take the new contents, the temporary folder the temporary card and
    // the working files. Each file counts in whole blocks of its volume.
    COutcome CheckSpace()
    {
        std::vector<std::int64_t> exported;
        for (std::int32_t bank = 0; bank < mQx310.GetBankCount(); ++bank) {
            mSource->SelectCurrentBank(bank);
            for (std::int32_t pad = 0; pad < mQx310.GetPadsPerBank(); ++pad) {
                if (mSource->IsPadValid(pad))
                    exported.push_back(
                        mSource->ComputeExportedWaveByteSize(bank, pad, SL::CWaveFileFormat::FormAiff));
            }
        }
        // A pattern file gone since it was found adds nothing; one whose size
        // cannot be read fails the conversion rather than being left out of
        // the count.
        std::vector<std::int64_t> patterns;
        for (CPatternFileDetector::CFile const& pattern : mPatterns) {
            struct stat status;
            GT::EItemStatus const found = GT::QueryItem(pattern.mPathName, status, true);
            if (found == GT::eItemUnreadable)
                return COutcome::Failed(eCodeCardConversionFailed);
            if (found == GT::eItemPresent && !S_ISDIR(status.st_mode))
                patterns.push_back(static_cast<std::int64_t>(status.st_size));
        }
        std::int64_t const information = mQx310mk.GetSampleInformationFileByteSize();

        // The new card in the card's blocks.
        std::string const volume = mCard.GetCurrentVolumeName();
        std::int64_t const cardBlock = CControllerQx310mk::GetBlockSize(volume);
        std::int64_t const cardInformation = CControllerQx310mk::ToAllocatedByteSize(information, cardBlock);
        std::int64_t needed = cardInformation;
        for (std::int64_t size : exported)
            needed += CControllerQx310mk::ToAllocatedByteSize(size + kPerSampleOverhead, cardBlock);
        for (std::int64_t size : patterns)
            needed += CControllerQx310mk::ToAllocatedByteSize(size, cardBlock);
        std::uint64_t freeBytes = 0;
        std::int64_t const free = GetVolumeFreeSpace(volume, freeBytes)
                                      ? static_cast<std::int64_t>(std::min<std::uint64_t>(freeBytes, INT64_MAX / 2))
                                      : 0;
        // Without room beside the old contents, the old samples go before the
        // new ones come; the pad-information file is always replaced by a
        // copy written beside it, and the pattern folder by one built beside
        // it, so neither counts as given back.
        CRecursiveFileCollector replaced;
        std::int64_t givenBack = 0;
        if (!replaced.Collect(mSampleFolder) ||
            !replaced.ComputeAllocatedByteSize(mCard.Model().GetSampleInformationFilePathName(), givenBack))
            return COutcome::Failed(eCodeCardConversionFailed);
        if (free < needed && (free < cardInformation || free + givenBack < needed))
            return COutcome::Failed(eCodeCardFull);
        mInPlace = free < needed;

        // The temporary folder: every exported file, the temporary card
        // (samples, pad-information file, patterns), and the largest
        // import's working files (its converted file, and its pad-information
        // file in the temporary folder and beside the temporary card's).
        if (GetVolumeFreeSpace(mTemporaryFolder, freeBytes)) {
            std::int64_t const block = CControllerQx310mk::GetBlockSize(mTemporaryFolder);
            std::int64_t const informationBlocks = CControllerQx310mk::ToAllocatedByteSize(information, block);
            std::int64_t working = 3 * informationBlocks;
            std::int64_t largest = 0;
            for (std::int64_t size : exported) {
                std::int64_t const sample = CControllerQx310mk::ToAllocatedByteSize(size + kPerSampleOverhead, block);
                working += CControllerQx310mk::ToAllocatedByteSize(size, block) + sample;
                largest = std::max(largest, sample);
            }
            for (std::int64_t size : patterns)
                working += CControllerQx310mk::ToAllocatedByteSize(size, block);
            if (static_cast<std::uint64_t>(working + largest) > freeBytes)
                return COutcome::Failed(eCodeDiskFull);
        }
        return COutcome::Done();
    }

    COutcome PrepareTemporaryCard()
    {
        if (!ClearWorkingFolder(mWorkingFolder) || !GT::MakeDirectory(mWorkingFolder, true) ||
            !GT::MakeDirectory(mWavesFolder, true) || !GT::MakeDirectory(mTemporaryVolume, true) ||
            !mTemporary->CreateCurrentVolume(mTemporaryVolume))
            return COutcome::Failed(eCodeCardConversionFailed);
        return COutcome::Done();
    }

    // Every assigned pad is exported and imported onto the same bank letter
    // of the temporary card. A file the import refuses leaves its pad empty;
    // any other failure ends the conversion.
    COutcome ConvertPads()
    {
        for (std::int32_t bank = 0; bank < mQx310.GetBankCount(); ++bank) {
            mSource->SelectCurrentBank(bank);
            mTemporary->SelectCurrentBank(bank + kBankOffset);
            for (std::int32_t pad = 0; pad < mQx310.GetPadsPerBank(); ++pad) {
                if (!mSource->IsPadValid(pad))
                    continue;
                mSource->SelectCurrentPad(pad);
                mTemporary->SelectCurrentPad(pad);
                std::string const exported =
                    mWavesFolder + "/" +
                    GT::CPathSplitter(mQx310mk.GetSampleFilePathName(bank + kBankOffset, pad, 0, mNamingParameter),
                                      '/')
                        .GetElementName();
                std::int32_t const exportStatus = mSource->Export(exported, SL::CWaveFileFormat::FormAiff);
                if (exportStatus == 2)
                    return COutcome::Cancelled();
                if (exportStatus != 1)
                    return COutcome::Failed(eCodeCardConversionFailed);
                COutcome const imported = mTemporary->ImportReporting(exported);
                if (imported.IsCancelled())
                    return COutcome::Cancelled();
                if (imported.IsFailed()) {
                    if (imported.GetFailureCode() != eCodeUnsupportedQx310mkWave)
                        return COutcome::Failed(eCodeCardConversionFailed);
                    mFailedSlots.insert(
                        mQx310mk.ToIndex(mTemporary->GetCurrentBankId(), mTemporary->GetCurrentPadId()));
                }
            }
        }
        return COutcome::Done();
    }

    // The QX-310's parameters and pattern files go onto the temporary card.
    COutcome FinishTemporaryCard()
    {
        // The QX-310's parameters replace what the imports wrote, from bank C on.
        std::size_t const offset = static_cast<std::size_t>(kBankOffset * mQx310mk.GetPadsPerBank());
        for (std::size_t n = 0; n < mSourceModel.mSampleParameters.size() &&
                                offset + n < mTemporaryModel.mSampleParameters.size();
             ++n)
            mTemporaryModel.mSampleParameters[offset + n] = mSourceModel.mSampleParameters[n];
        for (std::size_t j = 0; j < mTemporaryModel.mSampleParameters.size(); ++j) {
            CSampleParameter& parameter = mTemporaryModel.mSampleParameters[j];
            if (mFailedSlots.count(static_cast<std::int32_t>(j)))
                parameter = CSampleParameter();
            parameter.mFileType = SL::CWaveFileFormat::eFormAiff;
            // A lo-fi pad was exported at twice its stored length. The shift
            // wraps in 32 bits, as the card's records do, for the garbage a
            // damaged card may hold in an empty slot.
            if (parameter.mLofi == 1) {
                for (std::int32_t* position :
                     {&parameter.mStart, &parameter.mEnd, &parameter.mLoopStart, &parameter.mLoopEnd})
                    *position = static_cast<std::int32_t>(static_cast<std::uint32_t>(*position) << 1);
            }
            parameter.mLofi = 0;
        }
        if (!CModelPersister().Save(mTemporaryModel, mTemporaryModel.GetSampleInformationFilePathName()))
            return COutcome::Failed(eCodeCardConversionFailed);

        std::string const destinationPattern =
            mTemporary->GetCurrentVolumeName() + mCard.TargetDescriptor().GetPatternFilePathName();
        for (CPatternFileDetector::CFile const& pattern : mPatterns) {
            std::string const destination = ToDestinationPatternName(destinationPattern, pattern.mNumber);
            if (!GT::CopyFileX(pattern.mPathName, destination, true) ||
                !CPatternFileConverter().Convert(destination))
                return COutcome::Failed(eCodeCardConversionFailed);
        }
        return COutcome::Done();
    }

    // The card's sample folder and pattern folder take the temporary card's
    // ones. Both are built beside the old ones before either is swapped in,
    // and a failure to swap the second swaps the first back: the card ends
    // old or new as a whole. A swapped-out folder keeps a backup name until
    // the card is new as a whole, so that a run cut off between the swaps
    // leaves every old file on the card. (Short of room, the samples are
    // replaced in place and a failure leaves the empty layout.)
    COutcome SwitchCard()
    {
        std::string const newSamples = mTemporary->GetCurrentVolumeName() + mQx310mk.GetSampleDirectoryPathName();
        CRecursiveFileCollector collected;
        if (!collected.Collect(newSamples))
            return COutcome::Failed(eCodeCardConversionFailed);
        boost::shared_ptr<GT::IProgress> const progress = mCard.CreateProgressUi();
        progress->SetTitle(CDomain::sTextCodeTable.ToText(eCodeCopying));
        progress->SetCancelable(false);
        progress->SetRange(static_cast<std::int32_t>(std::min<std::size_t>(collected.mFiles.size(), INT32_MAX)));
        progress->SetPosition(0);
        AController::CProgressUiJanitor const progressJanitor(*progress);
        CStagedFolders staged;
        std::string const newPatterns = mTemporary->GetCurrentVolumeName() + mPatternFolderName;
        std::string patterns;
        std::string samples;
        std::string oldSamples;
        std::string oldPatterns;
        if (mInPlace) {
            // The new patterns only have room once the old samples are gone;
            // they come in before the new pad-information file, which makes
            // the card the new one: until then the card holds the empty
            // layout, and the old patterns are kept.
            bool replaced = ReplaceSamplesInPlace(newSamples, collected, *progress) &&
                            staged.Stage(newPatterns, mPatternFolder, patterns) &&
                            SwapInFolder(patterns, mPatternFolder, oldPatterns, eSwapInNew);
            if (replaced) {
                progress->Increase();
                replaced = GT::CopyFileX(mTemporaryModel.GetSampleInformationFilePathName(),
                                         mCard.Model().GetSampleInformationFilePathName(), true);
            }
            if (!replaced) {
                // Once the old samples began to go the card holds the empty
                // layout with its old patterns, and so does the model. (The
                // last copy may have put the new pad-information file in
                // place before failing to sync: the empty one goes back
                // before any sample goes.)
                if (mEmptied) {
                    std::string back;
                    if (EmptyTheCard() && !oldPatterns.empty() && SwapInFolder(oldPatterns, mPatternFolder, back, eSwapInOld))
                        Discard(back);
                    CModel empty(eTargetQx310mk);
                    empty.mCurrentVolumeName = mCard.GetCurrentVolumeName();
                    empty.mCurrentBankId = 0;
                    mCard.SetModel(empty);
                }
                return COutcome::Failed(eCodeCardConversionFailed);
            }
        } else {
            if (!staged.Stage(newPatterns, mPatternFolder, patterns) || !staged.Stage(newSamples, mSampleFolder, samples))
                return COutcome::Failed(eCodeCardConversionFailed);
            progress->SetPosition(progress->GetRange());
            if (!SwapInFolder(samples, mSampleFolder, oldSamples, eSwapInNew))
                return COutcome::Failed(eCodeCardConversionFailed);
            if (!SwapInFolder(patterns, mPatternFolder, oldPatterns, eSwapInNew)) {
                std::string back;
                if (!SwapInFolder(oldSamples, mSampleFolder, back, eSwapInOld)) {
                    // Neither the old card nor the new one can be put
                    // together: the model follows what the card holds, and
                    // the old samples stay under their backup name.
                    ShowNewCard();
                    return COutcome::Failed(eCodeCardConversionFailed);
                }
                Discard(back);
                return COutcome::Failed(eCodeCardConversionFailed);
            }
        }
        // The card is the new one; the old folders are discarded, the
        // samples first: a pattern folder left under its backup name then
        // tells that the card as it was is gone. (What a removal cut off
        // midway leaves goes when the card is next selected.) A folder that
        // cannot take its discarded name stays whole under its own; while
        // the old samples stay so, so do the old patterns, and the two still
        // give back the card as it was.
        if (!oldSamples.empty() && !Discard(oldSamples) && IsRealDirectory(oldSamples))
            return COutcome::Done();
        if (!oldPatterns.empty())
            Discard(oldPatterns);
        return COutcome::Done();
    }

    // Removes the staged folders that were not swapped in on every exit. A
    // folder swapped in has left its staged name, and the folder it
    // replaced never takes it: what stands there is only ever a copy.
    class CStagedFolders {
    public:
        CStagedFolders() {}
        ~CStagedFolders()
        {
            for (std::string const& folder : mFolders) {
                if (IsRealDirectory(folder))
                    CRecursiveFileDeleter().Delete(folder);
            }
        }
        CStagedFolders(CStagedFolders const&) = delete;
        CStagedFolders& operator=(CStagedFolders const&) = delete;

        bool Stage(std::string const& source, std::string const& target, std::string& staged)
        {
            if (!StageFolderCopy(source, target, staged))
                return false;
            mFolders.push_back(staged);
            return true;
        }

    private:
        std::vector<std::string> mFolders;
    };

    // The empty layout of a card short of room: a pad-information file in
    // which no pad holds a sample, and no sample.
    bool EmptyTheCard()
    {
        std::string const information = mCard.Model().GetSampleInformationFilePathName();
        if (!CControllerQx310mk::SaveModelAtomically(CModel(eTargetQx310mk), information))
            return false;
        mEmptied = true;
        return RemoveAllBut(mSampleFolder, information);
    }

    // Without room beside the old samples: the card first gets a
    // pad-information file in which no pad holds a sample, then loses its
    // old samples, then gets the new ones (their pad-information file comes
    // last, see SwitchCard). A failure on the way is for the caller to turn
    // into the empty layout, never records naming missing files.
    bool ReplaceSamplesInPlace(std::string const& source, CRecursiveFileCollector const& collected,
                               GT::IProgress& progress)
    {
        std::string const information = mCard.Model().GetSampleInformationFilePathName();
        std::string const newInformation = mTemporaryModel.GetSampleInformationFilePathName();
        if (!GT::MakeDirectory(mSampleFolder, true) || !IsRealDirectory(mSampleFolder) ||
            !CControllerQx310mk::SaveModelAtomically(CModel(eTargetQx310mk), information))
            return false;
        mEmptied = true;
        bool copied = SyncDirectoryOf(information) && RemoveAllBut(mSampleFolder, information);
        for (std::size_t i = 0; copied && i < collected.mFolders.size(); ++i)
            copied = GT::MakeDirectory(mSampleFolder + collected.mFolders[i].substr(source.size()), true);
        for (std::size_t i = 0; copied && i < collected.mFiles.size(); ++i) {
            std::string const& file = collected.mFiles[i];
            if (file == newInformation)
                continue;
            progress.Increase();
            copied = GT::CopyFileX(file, mSampleFolder + file.substr(source.size()), true);
        }
        return copied;
    }

    // The card's model becomes the temporary card's, which the card now
    // holds (read from memory: the card is not read again), on bank C.
    void ShowNewCard()
    {
        CModel shown(mTemporaryModel);
        shown.mCurrentVolumeName = mCard.GetCurrentVolumeName();
        mCard.SetModel(shown);
        mCard.SelectCurrentBank(kBankOffset);
        mCard.SelectCurrentPad(0);
    }

    CControllerQx310mk& mCard;
    CModel mSourceModel;
    boost::shared_ptr<AController> const mSource;
    CModel mTemporaryModel;
    boost::shared_ptr<CControllerQx310mk> const mTemporary;
    CTargetDescriptor const mQx310;
    CTargetDescriptor const mQx310mk;
    CSampleParameter mNamingParameter;
    std::set<std::int32_t> mFailedSlots;
    std::vector<CPatternFileDetector::CFile> mPatterns;
    std::string mSampleFolder;
    std::string mPatternFolderName;
    std::string mPatternFolder;
    std::string mTemporaryFolder;  // the user's private one; empty when there is none
    std::string mWorkingFolder;
    std::string mWavesFolder;
    std::string mTemporaryVolume;
    bool mInPlace;
    bool mEmptied;  // the card's pad-information file was replaced by an empty one
};

std::int32_t CControllerQx310mk::ImportQx310CardImage(std::string const& folder)
{
    COperationGuard const running;
    StopPlayer();
    return CCardConversion(*this).Run(folder);
}

} // namespace QX
