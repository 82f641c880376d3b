#include "QX/Com/Controller.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Linux/FileSystem.h"
#include "GT/Linux/Thread.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/ControllerQx720.h"
#include "QX/Com/Domain.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/Player.h"
#include "QX/Com/View.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/DataSource.h"
#include "SL/Com/File/Dto.h"
#include "SL/Com/File/WaveMarshaller.h"
#include "SL/Com/Model/BitDepth.h"
#include "UL/Com/Cursor.h"

namespace QX {

namespace {

typedef boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> CChunkFactoryPtr;

const std::int32_t kCopyAttempts = 102;
// Card operations running now (all on the main thread).
std::int32_t sRunningOperations = 0;
const std::int32_t kCopyDelayMilliseconds = 200;

// Whether the file readers can read the samples of a peeked file: its own
// sample format is one of the integer or float formats. The header-only
// reading records NONE for a WAV format tag other than 1 or 3 (the extensible
// tag, compressed formats), which no reader reads.
bool IsReadableSampleFormat(SL::IWave const& wave)
{
    int const code = wave.GetRecordBitDepth().GetValue();
    return SL::IsIntegerBitDepth(code) || SL::IsFloatBitDepth(code);
}

} // namespace

char const* const AController::sTemporarySampleFileName = "___QX_TEMPORARY_SAMPLE_FILE___";
char const* const AController::sTemporarySampleInformationFileName = "___QX_TEMPORARY_SAMPLE_INFORMATION_FILE___";
char const* const AController::sTemporaryWaveFileName = "___QX_TEMPORARY_WAVE_FILE___";

// ---- Guards ----------------------------------------------------------------

AController::CTemporaryFileJanitor::CTemporaryFileJanitor() {}

AController::CTemporaryFileJanitor::~CTemporaryFileJanitor()
{
    // Removed without asking first whether they are there: a question that
    // fails would leave them behind.
    for (std::string const& path : mPaths) {
        GT::RemoveFile(path);
    }
}

void AController::CTemporaryFileJanitor::RegisterTemporaryFilePathName(std::string const& path)
{
    mPaths.push_back(path);
}

void AController::CTemporaryFileJanitor::RegisterTemporaryFilePathName(std::vector<std::string> const& paths)
{
    mPaths.insert(mPaths.end(), paths.begin(), paths.end());
}

AController::CProgressUiJanitor::CProgressUiJanitor(GT::IProgress& progress) : mProgress(progress)
{
    mProgress.Start();
}

AController::CProgressUiJanitor::~CProgressUiJanitor()
{
    mProgress.Stop();
}

AController::COperationGuard::COperationGuard()
{
    ++sRunningOperations;
}

AController::COperationGuard::~COperationGuard()
{
    --sRunningOperations;
}

bool AController::COperationGuard::IsAnyRunning()
{
    return sRunningOperations > 0;
}

// ---- Construction ----------------------------------------------------------

AController::AController(CModel* model, CPlayer* player, CDomain* domain)
    : mModel(model),
      mView(nullptr),
      mPlayer(player),
      mDomain(domain),
      mCopyFile(&GT::CopyFileX),
      mCopyAttempts(kCopyAttempts),
      mCopyDelay(kCopyDelayMilliseconds)
{
}

AController::~AController() {}

boost::shared_ptr<AController> AController::Create(CModel* model, CPlayer* player, CDomain* domain)
{
    switch (model->mTargetDescriptor.GetTarget()) {
    case eTargetQx310mk:
        return boost::shared_ptr<AController>(new CControllerQx310mk(model, player, domain));
    case eTargetQx310:
    case eTargetQx720:
        return boost::shared_ptr<AController>(new CControllerQx720(model, player, domain));
    default:
        return boost::shared_ptr<AController>();
    }
}

void AController::Initialize(IView& view)
{
    mView = &view;
}

void AController::SetKludgeCopy(FCopyFile const& copy, std::int32_t attempts, std::int32_t delayMilliseconds)
{
    mCopyFile = copy ? copy : FCopyFile(&GT::CopyFileX);
    mCopyAttempts = attempts;
    mCopyDelay = delayMilliseconds;
}

// ---- Queries ---------------------------------------------------------------

std::string const& AController::GetCurrentVolumeName() const
{
    return mModel->mCurrentVolumeName;
}

std::int32_t AController::GetCurrentBankId() const
{
    return mModel->mCurrentBankId;
}

std::int32_t AController::GetCurrentPadId() const
{
    return mModel->mCurrentPadId;
}

bool AController::IsCurrentVolumeValid() const
{
    return mModel->mCurrentBankId >= 0;
}

bool AController::IsPadValid(std::int32_t pad) const
{
    if (mModel->mCurrentBankId < 0) {
        return false;
    }
    return mModel->IsSampleAssigned(mModel->mCurrentBankId, pad);
}

// ---- Views -----------------------------------------------------------------

void AController::NotifyBankChanged()
{
    if (mView == nullptr) {
        return;
    }
    mView->UpdataCurrentBankUi();
    NotifyPadChanged();
}

void AController::NotifyPadChanged()
{
    if (mView == nullptr) {
        return;
    }
    mView->UpdataPadUi();
    mView->UpdataImportCommandUi();
    mView->UpdataExportCommandUi();
    mView->UpdataDeleteCommandUi();
}

// ---- Selection -------------------------------------------------------------

bool AController::SelectCurrentVolume(std::string const& path, std::int32_t bank, bool report)
{
    CViewNotifier const notify(*this, true);
    StopPlayer();
    ETarget const target = mModel->mTargetDescriptor.GetTarget();
    boost::shared_ptr<CModel> const loaded = CModelPersister(target).Load(path);
    if (loaded) {
        loaded->mCurrentVolumeName = path;
        // A stored bank from another card or an older run may lie outside
        // this card's banks.
        loaded->mCurrentBankId = (bank >= 0 && bank < loaded->mTargetDescriptor.GetBankCount()) ? bank : 0;
        if (!COperationGuard::IsAnyRunning()) {
            RemoveLeftovers(*loaded);
        }
        SetModel(*loaded);
        return true;
    }
    if (report) {
        switch (target) {
        case eTargetQx310:
            CDomain::HandleError(eCodeNotQx310Card);
            break;
        case eTargetQx720:
            CDomain::HandleError(eCodeNotQx720Card);
            break;
        case eTargetQx310mk:
            CDomain::HandleError(eCodeNotQx310mkCard);
            break;
        }
    }
    CModel empty(target);
    SetModel(empty);
    return false;
}

void AController::RemoveLeftovers(CModel const& card)
{
    // An import cut off while copying (the card pulled out) leaves its file
    // under the temporary name; no import can be using it now.
    std::string const leftover = card.ToCardTemporarySampleFilePathName(sTemporarySampleFileName);
    // (The general tools' removal takes a file or a link, never a folder.)
    if (GT::RemoveFile(leftover)) {
        SyncDirectoryOf(leftover);
    }
    // Staged copies (pad-information files, folders never swapped in), part
    // copies of files cut off on their way to the card, and what was
    // discarded once the card held the new files (a replaced sample's
    // backup, a replaced folder) are nobody's only copy. Other hidden items
    // stay: a backup that was never discarded (a sample's, or a folder's
    // from a conversion cut off between its swaps) may be the only copy of
    // the old card's files.
    std::string const samples = GT::CPathSplitter(card.GetSampleInformationFilePathName(), '/').GetDirectoryNameX();
    RemoveStagedAndDiscarded(samples);
    RemoveStagedAndDiscarded(GT::CPathSplitter(samples, '/').GetDirectoryNameX());
}

bool AController::SelectCurrentVolume()
{
    std::string const path = mModel->mCurrentVolumeName;
    return SelectCurrentVolume(path, mModel->mCurrentBankId, true);
}

bool AController::SelectCurrentBank(std::int32_t bank)
{
    CViewNotifier const notify(*this, true);
    StopPlayer();
    // A bank outside the card would make every later query read outside the
    // model: refused, the old one kept.
    if (mModel->mCurrentBankId < 0 || bank < 0 || bank >= TargetDescriptor().GetBankCount()) {
        return false;
    }
    mModel->mCurrentBankId = bank;
    return true;
}

bool AController::SelectCurrentPad(std::int32_t pad)
{
    CViewNotifier const notify(*this, false);
    // -1 selects no pad; any other value outside the bank is refused.
    if (mModel->mCurrentBankId < 0 || pad < -1 || pad >= TargetDescriptor().GetPadsPerBank()) {
        return false;
    }
    mModel->mCurrentPadId = pad;
    return true;
}

bool AController::CreateCurrentVolume(std::string const& path)
{
    StopPlayer();
    CModel fresh(mModel->mTargetDescriptor.GetTarget());
    fresh.mCurrentVolumeName = path;
    fresh.mCurrentBankId = 0;
    std::string const information = fresh.GetSampleInformationFilePathName();
    if (!GT::MakeDirectory(GT::CPathSplitter(information, '/').GetDirectoryName(), true) ||
        !GT::MakeDirectory(GT::CPathSplitter(fresh.GetPatternFilePathName(), '/').GetDirectoryName(), true)) {
        return false;
    }
    if (!CModelPersister().Save(fresh, information) || !SyncFile(information)) {
        return false;
    }
    SetModel(fresh);
    NotifyBankChanged();
    return true;
}

bool AController::Delete(std::int32_t pad)
{
    COperationGuard const running;
    UL::CWaitCursor const cursor;
    StopPlayer();
    CTemporaryFileJanitor janitor;
    CViewNotifier const notify(*this, false);

    std::int32_t const bank = mModel->mCurrentBankId;
    if (bank < 0 || pad < 0 || pad >= TargetDescriptor().GetPadsPerBank()) {
        // No pad of a selected card: nothing to delete.
        CDomain::HandleError(eCodeDeleteFailed);
        return false;
    }
    std::vector<std::string> const samples = {mModel->GetSampleFilePathNameL(bank, pad),
                                              mModel->GetSampleFilePathNameR(bank, pad)};
    CModel copy(*mModel);
    copy.SampleParameter(bank, pad) = CSampleParameter();
    std::string const temporary = copy.GetTemporarySampleInformationFilePathName(sTemporarySampleInformationFileName);
    janitor.RegisterTemporaryFilePathName(temporary);
    if (temporary.empty() || !CModelPersister().Save(copy, temporary)) {
        CDomain::HandleError(eCodeDeleteFailed);
        return false;
    }
    // The new pad-information file is staged beside the card's and a rename
    // switches the card to it: any failure before leaves the card as it
    // was. Only then are the pad's files discarded. What a failed or
    // cut-off removal leaves under the pad's own name is named by no record:
    // selecting the card keeps it (a file of that name may be the user's
    // own), and the user may delete it.
    std::string const information = copy.GetSampleInformationFilePathName();
    std::string const staged = MakeStagedPathName(information);
    janitor.RegisterTemporaryFilePathName(staged);
    if (!KludgeCopyFile(temporary, staged) || !GT::Rename(staged, information)) {
        CDomain::HandleError(eCodeDeleteFailed);
        return false;
    }
    // The card describes the pad as empty from here on: the deletion is
    // done whatever the folder sync and the removals answer.
    SyncDirectoryOf(information);
    // A sample whose status cannot be read may be there: it is discarded
    // all the same.
    for (std::string const& sample : samples) {
        struct stat status;
        GT::EItemStatus const found = GT::QueryItem(sample, status, false);
        if (found == GT::eItemUnreadable || (found == GT::eItemPresent && !S_ISDIR(status.st_mode))) {
            Discard(sample);
        }
    }
    SetModel(copy);
    return true;
}

// ---- Files -----------------------------------------------------------------

AController::CPeekResult AController::PeekWave(std::string const& path)
{
    bool readFailed = false;
    return PeekWave(path, readFailed);
}

AController::CPeekResult AController::PeekWave(std::string const& path, bool& readFailed)
{
    readFailed = false;
    CPeekResult const none{boost::shared_ptr<SL::IWave>(), SL::CWaveFileFormat()};
    // Only a regular file can hold a wave; opening a pipe or a device would
    // wait or read without end. A file whose status cannot be read is no
    // refused file: its reading failed.
    struct stat status;
    GT::EItemStatus const found = GT::QueryItem(path, status, true);
    if (found == GT::eItemUnreadable) {
        readFailed = true;
        return none;
    }
    if (found == GT::eItemAbsent || !S_ISREG(status.st_mode)) {
        return none;
    }
    boost::shared_ptr<std::istream> const stream = SL::CFileDataSource(path, false).CreateInputStream();
    if (!stream) {
        readFailed = true;
        return none;
    }
    // A read error leaves the stream bad; the readers may take it for the
    // end of the file. The kind is told from the container's 12 header
    // bytes, read here once: the probes restore the stream's state and so
    // would hide an error of their own reading.
    auto unread = [&]() {
        readFailed = stream->bad();
        return none;
    };
    char head[12];
    stream->read(head, sizeof head);
    if (stream->bad()) {
        return unread();
    }
    std::istringstream probe(std::string(head, static_cast<std::size_t>(stream->gcount())));
    stream->clear();
    stream->seekg(0);
    if (stream->fail()) {
        return unread();
    }
    typedef SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory CWaveFactory;
    typedef SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory CAiffFactory;
    if (SL::CRiffWaveDto(boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(new CWaveFactory(false)))
            .CanRead(probe)) {
        SL::CRiffWaveDto dto(boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(new CWaveFactory(false)));
        if (!dto.Read(*stream) || stream->bad()) {
            return unread();
        }
        std::unique_ptr<SL::IWave> wave =
            SL::Private::CWaveMarshallerToRiffWaveDtoX::Unmarshall(dto, SL::CBitDepth(SL::CBitDepth::eFloat64));
        if (!wave || !IsReadableSampleFormat(*wave)) {
            return none;
        }
        return CPeekResult(boost::shared_ptr<SL::IWave>(wave.release()), SL::CWaveFileFormat::RiffWave);
    }
    if (SL::CFormAiffDto(boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(new CAiffFactory(false)))
            .CanRead(probe)) {
        SL::CFormAiffDto dto(boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory>(new CAiffFactory(false)));
        if (!dto.Read(*stream) || stream->bad()) {
            return unread();
        }
        std::unique_ptr<SL::IWave> wave =
            SL::Private::CWaveMarshallerToFormAiffDtoX::Unmarshall(dto, SL::CBitDepth(SL::CBitDepth::eFloat64));
        if (!wave || !IsReadableSampleFormat(*wave)) {
            return none;
        }
        return CPeekResult(boost::shared_ptr<SL::IWave>(wave.release()), SL::CWaveFileFormat::FormAiff);
    }
    return none;
}

bool AController::HoldsDeclaredFrames(std::string const& path, SL::CWaveFileFormat const& format)
{
    boost::shared_ptr<std::istream> const in = SL::CFileDataSource(path, false).CreateInputStream();
    if (!in) {
        return false;
    }
    std::int64_t frameBytes = 0;
    std::int64_t declared = 0;
    std::int64_t present = 0;
    if (format == SL::CWaveFileFormat::RiffWave) {
        typedef SL::CRiffWaveFileChunks W;
        SL::CRiffWaveDto dto(CChunkFactoryPtr(new W::CRiffWaveChunk::CDefaultChunkFactory(false)));
        if (!dto.Read(*in) || in->bad()) {
            return false;
        }
        boost::shared_ptr<W::CFormatChunk> const header =
            boost::dynamic_pointer_cast<W::CFormatChunk>(dto.FindSubstance(W::CFormatChunk::sId));
        boost::shared_ptr<W::CDataChunk> const data =
            boost::dynamic_pointer_cast<W::CDataChunk>(dto.FindSubstance(W::CDataChunk::sId));
        if (!header || !data) {
            return false;
        }
        frameBytes = static_cast<std::int64_t>(header->mChannelCount) * ((header->mBitsPerSample + 7) / 8);
        declared = data->GetReadSize();
        present = data->GetSize();
    } else {
        typedef SL::CFormAiffFileChunks A;
        SL::CFormAiffDto dto(CChunkFactoryPtr(new A::CFormAiffChunk::CDefaultChunkFactory(false)));
        if (!dto.Read(*in) || in->bad()) {
            return false;
        }
        boost::shared_ptr<A::CCommonChunk> const common =
            boost::dynamic_pointer_cast<A::CCommonChunk>(dto.FindSubstance(A::CCommonChunk::sId));
        boost::shared_ptr<A::CSoundDataChunk> const sound =
            boost::dynamic_pointer_cast<A::CSoundDataChunk>(dto.FindSubstance(A::CSoundDataChunk::sId));
        if (!common || !sound) {
            return false;
        }
        frameBytes = static_cast<std::int64_t>(common->mChannelCount) * ((common->mSampleSize + 7) / 8);
        // The samples begin after the chunk's own offset.
        std::int64_t const offset = sound->mOffset;
        declared = std::max<std::int64_t>(0, sound->GetReadSize() - offset);
        present = std::max<std::int64_t>(0, static_cast<std::int64_t>(sound->GetSize()) - offset);
    }
    // A frame size the readers cannot use is theirs to refuse.
    return frameBytes <= 0 || present / frameBytes >= declared / frameBytes;
}

// ---- For the concrete controllers -------------------------------------------

CTargetDescriptor const& AController::TargetDescriptor() const
{
    return mModel->mTargetDescriptor;
}

void AController::SetModel(CModel& model)
{
    mModel->Swap(model);
}

void AController::StopPlayer()
{
    if (mPlayer != nullptr) {
        mPlayer->Stop();
    }
}

std::int32_t AController::CopyOntoCard(std::vector<std::string> const& files, GT::IProgress& progress,
                                       CTemporaryFileJanitor& janitor, std::vector<std::string>& cardFiles)
{
    bool copied = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string const cardFile = Model().ToCardTemporarySampleFilePathName(files[i]);
        janitor.RegisterTemporaryFilePathName(cardFile);
        cardFiles.push_back(cardFile);
        progress.SetText(GT::FormatString("%s %d/%d", CDomain::sTextCodeTable.ToText(eCodeCopying).c_str(),
                                          static_cast<int>(i + 1), static_cast<int>(files.size())));
        // A stale file of an earlier run under the temporary name goes first.
        if (copied) {
            copied = !(GT::IsFileValid(cardFile) && !GT::RemoveFile(cardFile)) &&
                     CopyFileWithProgress(files[i], cardFile, progress);
        }
        if (progress.IsCanceled()) {
            return 2;
        }
    }
    return copied ? 1 : 0;
}

bool AController::KludgeCopyFile(std::string const& source, std::string const& destination)
{
    // No name could be had for the destination.
    if (destination.empty()) {
        return false;
    }
    for (std::int32_t attempt = 1; attempt <= mCopyAttempts; ++attempt) {
        if (mCopyFile(source, destination, true)) {
            return true;
        }
        // A card that is busy, or a call interrupted, may pass when tried
        // again; a read-only card, a refused permission or an I/O error
        // will not, and waiting for it would only freeze the window.
        int const error = errno;
        if (error != EBUSY && error != EINTR && error != EAGAIN) {
            return false;
        }
        if (attempt < mCopyAttempts) {
            GT::Sleep(mCopyDelay);
        }
    }
    return false;
}

bool AController::SaveModelAtomically(CModel const& model, std::string const& path)
{
    std::string const sibling = MakeStagedPathName(path);
    if (!CModelPersister().Save(model, sibling) || !SyncFile(sibling) || !GT::Rename(sibling, path)) {
        GT::RemoveFile(sibling);
        return false;
    }
    return true;
}

std::int64_t AController::ToAllocatedByteSize(std::int64_t size, std::int64_t blockSize)
{
    if (blockSize <= 1 || size <= 0) {
        return size;
    }
    return (size + blockSize - 1) / blockSize * blockSize;
}

std::int64_t AController::GetBlockSize(std::string const& path)
{
    std::int64_t size = 1;
    return GT::GetDriveBlockSize(path, size) ? size : 1;
}

boost::shared_ptr<GT::IProgress> AController::CreateProgressUi()
{
    if (mDomain != nullptr) {
        return mDomain->CreateProgressUi();
    }
    return boost::shared_ptr<GT::IProgress>(new GT::IProgress());
}

} // namespace QX
