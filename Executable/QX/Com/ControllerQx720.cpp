/*
 * Imports a wave file into the current bank and pad, and exports a pad back to a wave file. Import
 * first checks the source: it must be 16-bit integer, mono or stereo, at the device rate, long
 * enough, complete, and must fit on the card. It then codes the source through CVorcConverter into
 * one or two temporary files, copies them onto the card and writes a new pad-information file.
 * Finally it swaps the files in through CCardFileReplacer, which rolls back on failure. Export
 * checks the destination and free space, then decodes into an exclusive temporary file beside the
 * destination and moves it into place. Both return 0 after reporting an error, 1 on success and 2
 * when the progress dialog is canceled.
 */
#include "QX/Com/ControllerQx720.h"

#include <limits>
#include <vector>

#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/Domain.h"
#include "QX/Com/Model.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/VorcConverter.h"
#include "QX/Com/SampleParameter.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/Model/Wave.h"
#include "UL/Com/Cursor.h"

namespace QX {

namespace {

// Frames per coded block. Imported lengths are rounded up to whole blocks, so 100 frames become 7
// blocks.
std::int32_t const kBlockFrames = 16;

// Indices are zero-based: bank 1, pad 4 gives "Bank D / Pad 5".
std::string BankAndPadText(std::int32_t bank, std::int32_t pad)
{
    // The QX-310's first bank is C.
    return GT::FormatString("Bank %c / Pad %d", static_cast<char>('C' + bank), static_cast<int>(pad + 1));
}

bool IsFormat(SL::CWaveFileFormat const& format, SL::CWaveFileFormat const& known)
{
    // A copy of a known format still matches, because equal values count as well as the same
    // object.
    return &format == &known || format.GetValue() == known.GetValue();
}

// The frames a pad's files are decoded to: a lo-fi pad plays its stored
// frames twice as long. In 64 bits: a stored end beyond 2^30 frames does not
// double within 32.
std::int64_t ExportedFrames(CSampleParameter const& parameter)
{
    return parameter.mLofi == 1 ? 2 * std::int64_t(parameter.mEnd) : std::int64_t(parameter.mEnd);
}

} // namespace

CControllerQx720::CControllerQx720(CModel* model, CPlayer* player, CDomain* domain)
    : AController(model, player, domain)
{
}

// Anything else is refused with the unsupported-wave error before any coding starts.
bool CControllerQx720::CanImport(SL::IWave const& wave) const
{
    int const channels = static_cast<int>(wave.Channels().size());
    SL::CBitDepth const bitDepth = wave.GetRecordBitDepth();
    return (channels == 1 || channels == 2) && bitDepth.GetValue() == SL::CBitDepth::eInteger16 &&
           wave.GetSampleRate() == nSampleRate;
}

// Card bytes are blocks times channels times 128, divided by the coded bits per sample. For 100
// frames in stereo with 4 bits: 7 * 2 * 128 / 4 = 448.
std::int64_t CControllerQx720::ComputeImportedWaveByteSize(SL::IWave const& wave,
                                                           SL::CWaveFileFormat const& /*format*/) const
{
    std::int64_t const frames = wave.GetLocation().GetLength();
    std::uint32_t const blocks =
        frames <= 0 ? 0 : static_cast<std::uint32_t>((frames + kBlockFrames - 1) / kBlockFrames);
    std::uint32_t const channels = static_cast<std::uint32_t>(wave.Channels().size());
    std::uint32_t const bits = static_cast<std::uint32_t>(TargetDescriptor().GetEncodeBitsPerSample());
    // A descriptor reporting zero bits yields 0 instead of dividing by zero.
    return bits == 0 ? 0 : std::int64_t((blocks * channels * 128u) / bits);
}

// Returns 0 for an invalid volume or an unassigned pad, so the caller's space check then always
// passes.
std::int64_t CControllerQx720::ComputeExportedWaveByteSize(std::int32_t bank, std::int32_t pad,
                                                           SL::CWaveFileFormat const& format) const
{
    CModel const& model = Model();
    if (!IsCurrentVolumeValid() || !model.IsSampleAssigned(bank, pad))
        return 0;
    CSampleParameter const& parameter = model.SampleParameter(bank, pad);
    std::int64_t const channels = parameter.mStereo ? 2 : 1;
    // Two bytes per 16-bit sample, plus a fixed header size for RIFF WAVE or AIFF and nothing for
    // other formats. A stereo lo-fi pad with mEnd 1000 gives 2000 * 2 * 2 + 46 = 8046 bytes as
    // WAVE.
    std::int64_t bytes = ExportedFrames(parameter) * channels * 2;
    if (IsFormat(format, SL::CWaveFileFormat::RiffWave))
        bytes += 46;
    else if (IsFormat(format, SL::CWaveFileFormat::FormAiff))
        bytes += 54;
    return bytes;
}

std::int32_t CControllerQx720::Import(std::string const& path)
{
    UL::CWaitCursor const wait;
    StopPlayer();

    bool unreadable = false;
    // An unreadable file and a readable but unsupported one are reported with different errors.
    CPeekResult const peeked = PeekWave(path, unreadable);
    if (unreadable) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    if (!peeked.first || !CanImport(*peeked.first)) {
        CDomain::HandleError(eCodeUnsupportedQx720Wave);
        return 0;
    }
    SL::IWave const& wave = *peeked.first;
    std::int64_t const frames = wave.GetLocation().GetLength();
    double const duration = double(frames) / wave.GetSampleRate();
    if (duration < nMinimumQx720SampleDuration) {
        CDomain::HandleError(eCodeUnsupportedQx720Wave);
        return 0;
    }
    // A source cut short of what its header declares is never imported
    // shortened.
    if (!HoldsDeclaredFrames(path, peeked.second)) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    std::uint64_t freeBytes = 0;
    // If the free space cannot be read, the check is skipped and the import goes ahead.
    if (GetVolumeFreeSpace(GetCurrentVolumeName(), freeBytes) &&
        static_cast<std::uint64_t>(ComputeImportedWaveByteSize(wave, peeked.second)) > freeBytes) {
        CDomain::HandleError(eCodeCardFull);
        return 0;
    }

    std::int32_t const bank = GetCurrentBankId();
    std::int32_t const pad = GetCurrentPadId();
    CViewNotifier const notifier(*this, true);
    CTemporaryFileJanitor janitor;
    boost::shared_ptr<GT::IProgress> const progress = CreateProgressUi();
    progress->SetTitle(CDomain::sTextCodeTable.ToText(eCodeImporting));
    progress->SetCancelable(true);
    CProgressUiJanitor const progressJanitor(*progress);
    progress->SetText(BankAndPadText(bank, pad));

    // Every name the coder may write is registered before it runs, so that
    // a coding that fails half way leaves nothing behind.
    std::string const baseName = Model().GetTemporarySampleFilePathName(sTemporarySampleFileName);
    if (baseName.empty()) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    janitor.RegisterTemporaryFilePathName(std::vector<std::string>{baseName, baseName + "0", baseName + "1"});
    // One returned file means mono and two mean stereo, which is how mStereo is set below.
    std::vector<std::string> const files = CVorcConverter(*progress).Import(path, baseName);
    janitor.RegisterTemporaryFilePathName(files);
    // Cancellation is checked before the result, so a canceled run returns 2 without an error
    // message.
    if (progress->IsCanceled())
        return 2;
    if (files.empty() || files.size() > 2) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }

    std::vector<std::string> cardFiles;
    std::int32_t const copied = CopyOntoCard(files, *progress, janitor, cardFiles);
    // CopyOntoCard's other non-1 results are passed back to the caller without a message.
    if (copied != 1) {
        if (copied == 0) {
            CDomain::HandleError(eCodeImportFailed);
        }
        return copied;
    }

    progress->SetText(CDomain::sTextCodeTable.ToText(eCodeFinalizing));
    CSampleParameter parameter;
    parameter.mStart = 0;
    parameter.mEnd =
        static_cast<std::int32_t>(frames <= 0 ? 0 : (frames + kBlockFrames - 1) / kBlockFrames * kBlockFrames);
    parameter.mLoopStart = 0;
    parameter.mLoopEnd = parameter.mEnd;
    parameter.mStereo = files.size() == 2;
    parameter.mSwitch = 1;
    // The tempo is computed from the unrounded frame count.
    parameter.mTempo1 = CSampleParameter::ComputeBpm(static_cast<std::int32_t>(frames));
    parameter.mTempo2 = parameter.mTempo1;
    // Changes go into a copy, so the live model is untouched until the card files are in place.
    CModel model(Model());
    model.SampleParameter(bank, pad) = parameter;

    std::string const information =
        model.GetTemporarySampleInformationFilePathName(sTemporarySampleInformationFileName);
    janitor.RegisterTemporaryFilePathName(information);
    if (information.empty() || !CModelPersister().Save(model, information)) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }

    // The old files are set aside, the new ones renamed in, then the
    // pad-information file replaced; any failure puts the old files back.
    CCardFileReplacer replacer;
    std::string const names[2] = {model.GetSampleFilePathNameL(bank, pad), model.GetSampleFilePathNameR(bank, pad)};
    bool installed = true;
    for (std::size_t i = 0; i < 2 && installed; ++i) {
        // For a mono import, the right-channel name is set aside too, so the right file of a
        // former stereo pad is moved out of the way.
        installed = i < cardFiles.size() ? replacer.Install(cardFiles[i], names[i]) : replacer.SetAside(names[i]);
    }
    if (!installed || !KludgeCopyFile(information, model.GetSampleInformationFilePathName())) {
        replacer.Rollback();
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    // The model is set before Commit, since Rollback is only possible until then.
    SetModel(model);
    replacer.Commit();
    return 1;
}

std::int32_t CControllerQx720::Export(std::string const& path, SL::CWaveFileFormat const& format)
{
    UL::CWaitCursor const wait;
    StopPlayer();
    std::int32_t const bank = GetCurrentBankId();
    std::int32_t const pad = GetCurrentPadId();

    if (!IsWritable(path)) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }
    // The pad first: without one, the space check would measure another
    // slot or none at all.
    if (bank < 0 || pad < 0) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }
    std::uint64_t freeBytes = 0;
    if (GetVolumeFreeSpace(path, freeBytes) &&
        static_cast<std::uint64_t>(ComputeExportedWaveByteSize(bank, pad, format)) > freeBytes) {
        CDomain::HandleError(eCodeDiskFull);
        return 0;
    }

    // A copy of the parameters is taken, so the model is not changed by the export.
    CSampleParameter const parameter = Model().SampleParameter(bank, pad);
    std::int64_t const frames = ExportedFrames(parameter);
    std::vector<std::string> sources{Model().GetSampleFilePathNameL(bank, pad)};
    if (parameter.mStereo)
        sources.push_back(Model().GetSampleFilePathNameR(bank, pad));
    // The frame count is passed to the converter as 32 bits, so a doubled lo-fi end above the
    // int32 maximum is refused here.
    if (frames < 0 || frames > std::numeric_limits<std::int32_t>::max()) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }

    // The destination's folder may be shared: the working file there is made
    // new under a name nobody can guess and is removed on every exit.
    CExclusiveTemporaryFile temporary(GT::CPathSplitter(path, '/').GetDirectoryName() + sTemporaryWaveFileName);
    if (!temporary.IsValid()) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }
    boost::shared_ptr<GT::IProgress> const progress = CreateProgressUi();
    progress->SetTitle(CDomain::sTextCodeTable.ToText(eCodeExporting));
    progress->SetCancelable(true);
    CProgressUiJanitor const progressJanitor(*progress);
    progress->SetText(BankAndPadText(bank, pad));

    bool const converted = CVorcConverter(*progress).Export(sources, temporary.WritingPath(), format,
                                                            static_cast<std::int32_t>(frames), parameter.mLofi == 1);
    // As with import, a canceled conversion returns 2 before its result is examined.
    if (progress->IsCanceled())
        return 2;
    if (!converted) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }
    progress->SetText(CDomain::sTextCodeTable.ToText(eCodeFinalizing));
    // The file is only moved if it is still the one created here, so a file swapped in by someone
    // else never reaches the destination.
    if (!temporary.IsStillOurs() || !Move(temporary.Path(), path)) {
        CDomain::HandleError(eCodeExportFailed);
        return 0;
    }
    return 1;
}

} // namespace QX
