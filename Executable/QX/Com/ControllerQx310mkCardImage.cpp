// The conversion of a QX-310 card into the QX-310MK card that is selected:
// every pad is decoded to a 16-bit 44.1 kHz AIFF file and imported through
// the ordinary import onto a temporary card in the user's temporary folder,
// the pad parameters and pattern files are carried over, and only then are
// the card's sample folder and pattern folder replaced.

#include "QX/Com/ControllerQx310mk.h"

#include <sys/stat.h>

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

// Only a real file counts: a link planted on the card is neither followed
// nor measured.
bool GetRegularFileSize(std::string const& path, std::int64_t& size)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::int64_t>(status.st_size);
    return true;
}

// Every file and every folder of a tree, each folder's entries before those
// of its subfolders. Links are listed as files and never entered, the top
// one included.
class CRecursiveFileCollector {
public:
    void Collect(std::string const& folder)
    {
        if (!IsRealDirectory(folder))
            return;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        if (!GT::ScanDirectory(folder, folders, files))
            return;
        mFiles.insert(mFiles.end(), files.begin(), files.end());
        mFolders.insert(mFolders.end(), folders.begin(), folders.end());
        for (std::string const& child : folders)
            Collect(child);
    }

    std::int64_t ComputeFileByteSize() const
    {
        std::int64_t total = 0;
        for (std::string const& file : mFiles) {
            std::int64_t size = 0;
            if (GetRegularFileSize(file, size))
                total += size;
        }
        return total;
    }

    std::vector<std::string> mFolders;
    std::vector<std::string> mFiles;
};

// Deletes a folder tree bottom up; the first failure ends it. Links inside
// are removed themselves, never followed; a link in place of the folder is
// not deleted through.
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
        GT::ScanDirectory(folder, folders, files);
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

// Puts the temporary card's sample folder in place of the card's. With room
// for both, the general tools' copy builds the new folder beside the old one
// and swaps it in, keeping the old one on failure. Otherwise the old folder
// goes first and the files are copied one by one; when that fails the card is
// left with an empty layout (a pad-information file in which no pad holds a
// sample), never with records that name missing files.
bool ReplaceSampleFolder(std::string const& source, std::string const& destination, bool inPlace,
                         GT::IProgress& progress, std::string const& informationPath)
{
    CRecursiveFileCollector collected;
    collected.Collect(source);
    progress.SetTitle(CDomain::sTextCodeTable.ToText(eCodeCopying));
    progress.SetCancelable(false);
    progress.SetRange(static_cast<std::int32_t>(std::min<std::size_t>(collected.mFiles.size(), INT32_MAX)));
    progress.SetPosition(0);
    AController::CProgressUiJanitor const progressJanitor(progress);
    if (!inPlace) {
        if (!GT::CopyDirectory(source, destination, true))
            return false;
        progress.SetPosition(progress.GetRange());
        return true;
    }

    bool copied = !(GT::IsDirectoryValid(destination) && !GT::RemoveDirectoryX(destination)) &&
                  GT::MakeDirectory(destination, true);
    for (std::size_t i = 0; copied && i < collected.mFiles.size(); ++i) {
        std::string const& file = collected.mFiles[i];
        progress.Increase();
        copied = GT::CopyFileX(file, destination + file.substr(source.size()), true);
    }
    if (copied)
        return true;
    if (!(GT::IsDirectoryValid(destination) && !GT::RemoveDirectoryX(destination)) &&
        GT::MakeDirectory(destination, true))
        CModelPersister().Save(CModel(eTargetQx310mk), informationPath);
    return false;
}

} // namespace

std::int32_t CControllerQx310mk::ImportQx310CardImage(std::string const& folder)
{
    StopPlayer();

    CModel sourceModel(eTargetQx310);
    boost::shared_ptr<AController> const source = AController::Create(&sourceModel, nullptr, Domain());
    CModel temporaryModel(eTargetQx310mk);
    boost::shared_ptr<AController> const temporary = AController::Create(&temporaryModel, nullptr, Domain());
    CTargetDescriptor const qx310(eTargetQx310);
    CTargetDescriptor const qx310mk(eTargetQx310mk);
    SL::CWaveFileFormat const& exportFormat = SL::CWaveFileFormat::FormAiff;
    CSampleParameter namingParameter;
    namingParameter.mFileType = SL::CWaveFileFormat::eFormAiff;
    std::set<std::int32_t> failedSlots;
    if (!source || !temporary) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }

    // The card's volume folder, or its "OSTREL" folder; nothing else.
    if (!source->SelectCurrentVolume(folder, 0, false)) {
        std::string::size_type const slash = folder.rfind('/');
        if (slash == std::string::npos || folder.substr(slash + 1) != kCardFolderName ||
            !source->SelectCurrentVolume(folder.substr(0, slash), 0, false)) {
            CDomain::HandleError(eCodeNotQx310Card);
            return 0;
        }
    }
    std::string const sourceVolume = source->GetCurrentVolumeName();

    std::vector<CPatternFileDetector::CFile> const patterns = CPatternFileDetector().Detect(sourceVolume);
    // Two source files of one number (a name with letters reads as 0) would
    // land on one destination file: refused rather than one lost.
    std::set<std::int32_t> numbers;
    for (CPatternFileDetector::CFile const& pattern : patterns) {
        if (!numbers.insert(pattern.mNumber).second) {
            CDomain::HandleError(eCodeCardConversionFailed);
            return 0;
        }
    }

    // Space: what the new contents need against the card's free space.
    std::int64_t needed = 0;
    for (std::int32_t bank = 0; bank < qx310.GetBankCount(); ++bank) {
        source->SelectCurrentBank(bank);
        for (std::int32_t pad = 0; pad < qx310.GetPadsPerBank(); ++pad) {
            if (source->IsPadValid(pad))
                needed += source->ComputeExportedWaveByteSize(bank, pad, exportFormat) + kPerSampleOverhead;
        }
    }
    needed += qx310mk.GetSampleInformationFileByteSize();
    for (CPatternFileDetector::CFile const& pattern : patterns) {
        std::int64_t size = 0;
        if (GT::GetFileSize(pattern.mPathName, size))
            needed += size;
    }

    std::string const volume = GetCurrentVolumeName();
    std::string const sampleFolder = volume + TargetDescriptor().GetSampleDirectoryPathName();
    std::string const patternFolderName =
        GT::CPathSplitter(TargetDescriptor().GetPatternFilePathName(), '/').GetDirectoryName();
    // Without its trailing '/', so that a link there is seen as a link.
    std::string const patternFolder = GT::UnterminateDirectoryName(volume + patternFolderName, '/');
    std::uint64_t freeBytes = 0;
    std::int64_t const free = GetVolumeFreeSpace(volume, freeBytes)
                                  ? static_cast<std::int64_t>(std::min<std::uint64_t>(freeBytes, INT64_MAX / 2))
                                  : 0;
    CRecursiveFileCollector replacedSamples;
    replacedSamples.Collect(sampleFolder);
    CRecursiveFileCollector replacedPatterns;
    replacedPatterns.Collect(patternFolder);
    std::int64_t const replaced = replacedSamples.ComputeFileByteSize() + replacedPatterns.ComputeFileByteSize();
    if (free + replaced < needed) {
        CDomain::HandleError(eCodeCardFull);
        return 0;
    }
    // With room for the new contents beside the old, each folder is swapped
    // whole and the old one kept on any failure; otherwise the old contents
    // must go first.
    bool const replacesInPlace = free < needed;

    // Without the private temporary folder there is nowhere to work.
    std::string const temporaryRoot = GT::GetTemporaryDirectoryName();
    if (temporaryRoot.empty()) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }
    std::string const temporaryFolder = temporaryRoot + "/" + kTemporaryDirectoryName;
    std::string const wavesFolder = temporaryFolder + "/" + kWavesDirectoryName;
    std::string const temporaryVolume = temporaryFolder + "/" + kCardDirectoryName;
    CTemporaryDirectoryJanitor const temporaryJanitor(temporaryFolder);
    if ((GT::IsDirectoryValid(temporaryFolder) && !CRecursiveFileDeleter().Delete(temporaryFolder)) ||
        !GT::MakeDirectory(temporaryFolder, true) || !GT::MakeDirectory(wavesFolder, true) ||
        !GT::MakeDirectory(temporaryVolume, true) || !temporary->CreateCurrentVolume(temporaryVolume)) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }

    for (std::int32_t bank = 0; bank < qx310.GetBankCount(); ++bank) {
        source->SelectCurrentBank(bank);
        temporary->SelectCurrentBank(bank + kBankOffset);
        for (std::int32_t pad = 0; pad < qx310.GetPadsPerBank(); ++pad) {
            if (!source->IsPadValid(pad))
                continue;
            source->SelectCurrentPad(pad);
            temporary->SelectCurrentPad(pad);
            std::string const exported =
                wavesFolder + "/" +
                GT::CPathSplitter(qx310mk.GetSampleFilePathName(bank + kBankOffset, pad, 0, namingParameter), '/')
                    .GetElementName();
            std::int32_t const exportStatus = source->Export(exported, exportFormat);
            if (exportStatus == 2)
                return 2;
            if (exportStatus != 1) {
                CDomain::HandleError(eCodeCardConversionFailed);
                return 0;
            }
            std::int32_t const importStatus = temporary->Import(exported);
            if (importStatus == 2)
                return 2;
            if (importStatus != 1)
                failedSlots.insert(qx310mk.ToIndex(temporary->GetCurrentBankId(), temporary->GetCurrentPadId()));
        }
    }

    // The QX-310's parameters replace what the imports wrote, from bank C on.
    std::size_t const offset = static_cast<std::size_t>(kBankOffset * qx310mk.GetPadsPerBank());
    for (std::size_t n = 0; n < sourceModel.mSampleParameters.size() &&
                            offset + n < temporaryModel.mSampleParameters.size();
         ++n)
        temporaryModel.mSampleParameters[offset + n] = sourceModel.mSampleParameters[n];
    for (std::size_t j = 0; j < temporaryModel.mSampleParameters.size(); ++j) {
        CSampleParameter& parameter = temporaryModel.mSampleParameters[j];
        if (failedSlots.count(static_cast<std::int32_t>(j)))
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
    if (!CModelPersister().Save(temporaryModel, temporaryModel.GetSampleInformationFilePathName())) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }

    std::string const destinationPattern =
        temporary->GetCurrentVolumeName() + TargetDescriptor().GetPatternFilePathName();
    for (CPatternFileDetector::CFile const& pattern : patterns) {
        std::string const destination = ToDestinationPatternName(destinationPattern, pattern.mNumber);
        if (!GT::CopyFileX(pattern.mPathName, destination, true) || !CPatternFileConverter().Convert(destination)) {
            CDomain::HandleError(eCodeCardConversionFailed);
            return 0;
        }
    }

    std::string const newSamples = temporary->GetCurrentVolumeName() + qx310mk.GetSampleDirectoryPathName();
    std::string const newPatterns = temporary->GetCurrentVolumeName() + patternFolderName;
    boost::shared_ptr<GT::IProgress> const copyProgress = CreateProgressUi();
    if (!ReplaceSampleFolder(newSamples, sampleFolder, replacesInPlace, *copyProgress,
                             Model().GetSampleInformationFilePathName())) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }
    if ((replacesInPlace && GT::IsDirectoryValid(patternFolder) && !GT::RemoveDirectoryX(patternFolder)) ||
        !GT::CopyDirectory(newPatterns, patternFolder, true)) {
        CDomain::HandleError(eCodeCardConversionFailed);
        return 0;
    }

    SelectCurrentVolume();
    SelectCurrentBank(kBankOffset);
    SelectCurrentPad(0);
    return 1;
}

} // namespace QX
