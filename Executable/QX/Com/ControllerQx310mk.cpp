#include "QX/Com/ControllerQx310mk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "GT/Com/Numeric.h"
#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/Domain.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/SampleRateConverter.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/DataSource.h"
#include "SL/Com/File/Dto.h"
#include "SL/Com/File/OstrelRiffWaveFileChunks.h"
#include "UL/Com/Cursor.h"

namespace QX {

double const nMinimumQx310mkSampleDuration = 0.069;

namespace {

const double kTargetSampleRate = 44100.0;
const std::int64_t kHeaderSize = 512;
const std::int64_t kBytesPerSample = 2;
// Filler that brings the maker's container, and with it the header, to 512
// bytes: 442 in the WAV container, the rest of 446 application bytes in AIFF.
const std::int32_t kWaveFillerSize = 442;
const std::size_t kApplicationDataSize = 446;

// The maker's chunk that names the pad a card sample file belongs to.
class CQxmkChunk : public SL::CIffChunk {
public:
    static const CFourCharacterCode sId;

    explicit CQxmkChunk(GT::CEndianness::EEndian endian) : SL::CIffChunk(endian, sId), mSampleIndex(0) {}

    bool ReadBody(std::istream& stream) override
    {
        GT::CEndianedStreamUtilities(GetEndian()).Read(stream, mSampleIndex);
        return !stream.fail() && !stream.bad();
    }

    bool WriteBody(std::ostream& stream) override
    {
        GT::CEndianedStreamUtilities(GetEndian()).Write(stream, mSampleIndex);
        return !stream.fail() && !stream.bad();
    }

    std::int32_t mSampleIndex;
};

const SL::CIffChunk::CFourCharacterCode CQxmkChunk::sId("qxmk");

typedef boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> CFactoryPtr;

bool WriteFromStart(SL::IDto& dto, std::string const& path)
{
    boost::shared_ptr<std::ostream> const out = SL::CFileDataSource(path, true).CreateOutputStream();
    if (!out) {
        return false;
    }
    out->seekp(0, std::ios::beg);
    if (out->fail() || !dto.Write(*out)) {
        return false;
    }
    out->flush();
    return !out->fail() && !out->bad();
}

bool ConformRiffWave(boost::shared_ptr<std::istream> in, std::string const& path, std::int32_t sampleIndex)
{
    typedef SL::CRiffWaveFileChunks W;
    CFactoryPtr const factory(new W::CRiffWaveChunk::CDefaultChunkFactory(false));
    SL::CRiffWaveDto read(factory);
    if (!read.Read(*in) || in->bad()) {
        return false;
    }
    in.reset();
    boost::shared_ptr<SL::CIffChunk> const format = read.FindSubstance(W::CFormatChunk::sId);
    boost::shared_ptr<SL::CIffChunk> const data = read.FindSubstance(W::CDataChunk::sId);
    if (!format || !data) {
        return false;
    }
    typedef SL::VARN::COstrelRiffWaveFileChunks::COstrelChunk COstrelChunk;
    boost::shared_ptr<COstrelChunk> const maker(
        new COstrelChunk(CFactoryPtr(new COstrelChunk::CDefaultChunkFactory())));
    boost::shared_ptr<CQxmkChunk> const qxmk(new CQxmkChunk(GT::CEndianness::EndianLittle));
    qxmk->mSampleIndex = sampleIndex;
    maker->push_back(qxmk);
    maker->push_back(boost::shared_ptr<SL::CIffChunk>(new SL::CIffPaddingChunk(kWaveFillerSize, 0)));

    SL::CRiffWaveDto conformed(factory);
    conformed.push_back(format);
    conformed.push_back(maker);
    conformed.push_back(data);
    return WriteFromStart(conformed, path);
}

bool ConformFormAiff(boost::shared_ptr<std::istream> in, std::string const& path, std::int32_t sampleIndex)
{
    typedef SL::CFormAiffFileChunks A;
    CFactoryPtr const factory(new A::CFormAiffChunk::CDefaultChunkFactory(false));
    SL::CFormAiffDto read(factory);
    if (!read.Read(*in) || in->bad()) {
        return false;
    }
    in.reset();
    boost::shared_ptr<SL::CIffChunk> const common = read.FindSubstance(A::CCommonChunk::sId);
    boost::shared_ptr<SL::CIffChunk> const sound = read.FindSubstance(A::CSoundDataChunk::sId);
    if (!common || !sound) {
        return false;
    }
    std::ostringstream qxmkBytes;
    CQxmkChunk qxmk(GT::CEndianness::EndianBig);
    qxmk.mSampleIndex = sampleIndex;
    qxmkBytes << "osif";
    if (!qxmk.Write(qxmkBytes)) {
        return false;
    }
    std::string const prefix = qxmkBytes.str();
    boost::shared_ptr<A::CApplicationSpecificChunk> const application(new A::CApplicationSpecificChunk());
    application->mApplicationSignature = SL::CIffChunk::CFourCharacterCode("OSTL");
    SL::CStreamableData::CBytes& bytes = application->GetBytes();
    bytes.assign(kApplicationDataSize, 0);
    std::copy(prefix.begin(), prefix.end(), bytes.begin());
    application->SetSize(static_cast<std::uint32_t>(bytes.size()));

    SL::CFormAiffDto conformed(factory);
    conformed.push_back(common);
    conformed.push_back(application);
    conformed.push_back(sound);
    return WriteFromStart(conformed, path);
}

// The pad's files of another type: every file in the sample's folder with
// the sample's base name but another name. False when the folder cannot be
// listed.
bool FindOtherFileTypes(std::string const& sample, std::vector<std::string>& others)
{
    GT::CPathSplitter const splitter(sample, '/');
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(splitter.GetDirectoryNameX(), folders, files)) {
        return false;
    }
    for (std::string const& file : files) {
        GT::CPathSplitter const other(file, '/');
        if (other.GetBaseName() == splitter.GetBaseName() && other.GetElementName() != splitter.GetElementName()) {
            others.push_back(file);
        }
    }
    return true;
}

} // namespace

char const* const CControllerQx310mk::sProfilePathQx310DirectoryPathName = "Preference/Qx310DirectoryPathName";

CControllerQx310mk::CControllerQx310mk(CModel* model, CPlayer* player, CDomain* domain)
    : AController(model, player, domain)
{
}

CControllerQx310mk::~CControllerQx310mk() {}

bool CControllerQx310mk::CanImport(SL::IWave const& wave) const
{
    std::size_t const channels = wave.Channels().size();
    return channels == 1 || channels == 2;
}

std::int32_t CControllerQx310mk::ToTargetFrameCount(SL::IWave const& wave)
{
    std::int64_t const frames = wave.GetLocation().GetLength();
    double const rate = wave.GetSampleRate();
    if (rate == kTargetSampleRate) {
        return static_cast<std::int32_t>(frames);
    }
    return GT::RoundClipPrivate<std::int32_t>(static_cast<double>(frames) * kTargetSampleRate / rate,
                                              GT::Int2Type<1>());
}

std::int64_t CControllerQx310mk::ComputeImportedWaveByteSize(SL::IWave const& wave,
                                                             SL::CWaveFileFormat const& format) const
{
    std::int64_t bytes = static_cast<std::int64_t>(ToTargetFrameCount(wave)) *
        static_cast<std::int64_t>(wave.Channels().size()) * kBytesPerSample;
    if (format == SL::CWaveFileFormat::RiffWave || format == SL::CWaveFileFormat::FormAiff) {
        bytes += kHeaderSize;
    }
    return bytes;
}

std::int64_t CControllerQx310mk::ComputeExportedWaveByteSize(std::int32_t, std::int32_t,
                                                             SL::CWaveFileFormat const&) const
{
    return 0;
}

std::int32_t CControllerQx310mk::Export(std::string const&, SL::CWaveFileFormat const&)
{
    return 0;
}

struct CControllerQx310mk::CImportSource {
    std::string mPath;
    SL::CWaveFileFormat mFormat;
    std::int32_t mBank;
    std::int32_t mPad;
};

struct CControllerQx310mk::CImportWork {
    explicit CImportWork(CModel const& model) : mCopy(model), mFrames(0), mStereo(false) {}

    CTemporaryFileJanitor mJanitor;
    boost::shared_ptr<GT::IProgress> mProgress;
    CModel mCopy;              // the model with the pad's new parameter
    std::string mTemporary;    // the converted file in the temporary folder
    std::int32_t mFrames;
    bool mStereo;
    std::string mCardTemporary;  // the new sample on the card, under the temporary name
    std::string mStaged;         // the new pad-information file beside the card's
};

std::int32_t CControllerQx310mk::Import(std::string const& path)
{
    return ImportReporting(path).GetResult();
}

CControllerQx310mk::COutcome CControllerQx310mk::ImportReporting(std::string const& path)
{
    COperationGuard const running;
    UL::CWaitCursor const cursor;
    StopPlayer();
    CImportSource source;
    COutcome outcome = CheckImport(path, source);
    if (!outcome.IsDone()) {
        // A refused file changes nothing, not even a view.
        CDomain::HandleError(outcome.GetFailureCode());
        return outcome;
    }

    // From here every exit stops the progress, updates the views and removes
    // the temporary files, in that order.
    CImportWork work(Model());
    CViewNotifier const notify(*this, true);
    work.mProgress = CreateProgressUi();
    work.mProgress->SetTitle(CDomain::sTextCodeTable.ToText(eCodeImporting));
    work.mProgress->SetCancelable(true);
    CProgressUiJanitor const progressJanitor(*work.mProgress);
    work.mProgress->SetText(std::string("Bank ") + static_cast<char>('A' + source.mBank) + " / Pad " +
                            GT::FormatString("%d", static_cast<int>(source.mPad + 1)));

    outcome = ConvertSource(source, work);
    if (outcome.IsDone()) {
        outcome = StageOnCard(source, work);
    }
    if (outcome.IsDone()) {
        outcome = SwitchCard(source, work);
    }
    if (outcome.IsFailed()) {
        CDomain::HandleError(outcome.GetFailureCode());
    }
    return outcome;
}

CControllerQx310mk::COutcome CControllerQx310mk::CheckImport(std::string const& path, CImportSource& source) const
{
    source.mPath = path;
    source.mBank = GetCurrentBankId();
    source.mPad = GetCurrentPadId();
    if (source.mBank < 0 || source.mPad < 0 || source.mPad >= TargetDescriptor().GetPadsPerBank()) {
        // No pad of a selected card to import onto.
        return COutcome::Failed(eCodeImportFailed);
    }
    bool unreadable = false;
    CPeekResult const peek = PeekWave(path, unreadable);
    if (unreadable) {
        return COutcome::Failed(eCodeImportFailed);
    }
    if (!peek.first || !CanImport(*peek.first)) {
        return COutcome::Failed(eCodeUnsupportedQx310mkWave);
    }
    source.mFormat = peek.second;
    std::int64_t const channels = static_cast<std::int64_t>(peek.first->Channels().size());
    std::int32_t const frames = ToTargetFrameCount(*peek.first);
    if (static_cast<double>(frames) / kTargetSampleRate < nMinimumQx310mkSampleDuration) {
        return COutcome::Failed(eCodeUnsupportedQx310mkWave);
    }
    // Header and samples must be addressable by a signed 32-bit position.
    if (kHeaderSize + static_cast<std::int64_t>(frames) * channels * kBytesPerSample >
        std::numeric_limits<std::int32_t>::max()) {
        return COutcome::Failed(eCodeUnsupportedQx310mkWave);
    }
    if (!HoldsDeclaredFrames(path, source.mFormat)) {
        return COutcome::Failed(eCodeImportFailed);
    }
    // The staged road holds the new sample beside the old one and the new
    // pad-information file beside the old one, each in whole blocks; a pad
    // that holds a file also has the old pad-information file kept while
    // its file is set aside.
    std::string const& volume = GetCurrentVolumeName();
    std::uint64_t freeBytes = 0;
    if (GetVolumeFreeSpace(volume, freeBytes)) {
        std::int64_t const block = GetBlockSize(volume);
        std::string const sample = Model().GetSampleFilePathNameL(source.mBank, source.mPad);
        std::vector<std::string> others;
        bool const held = !FindOtherFileTypes(sample, others) || !others.empty() || GT::IsFileValid(sample);
        std::int64_t const record = ToAllocatedByteSize(TargetDescriptor().GetSampleInformationFileByteSize(), block);
        std::int64_t const staged =
            ToAllocatedByteSize(ComputeImportedWaveByteSize(*peek.first, source.mFormat), block) +
            (held ? 2 : 1) * record;
        if (static_cast<std::uint64_t>(staged) > freeBytes) {
            return COutcome::Failed(eCodeCardFull);
        }
    }
    return COutcome::Done();
}

CControllerQx310mk::COutcome CControllerQx310mk::ConvertSource(CImportSource const& source, CImportWork& work)
{
    GT::IProgress& progress = *work.mProgress;
    work.mTemporary = Model().GetTemporarySampleFilePathName(sTemporarySampleFileName);
    work.mJanitor.RegisterTemporaryFilePathName(work.mTemporary);
    if (!CSampleRateConverter(progress).Convert(source.mPath, work.mTemporary, source.mFormat)) {
        return COutcome::Failed(eCodeImportFailed);
    }
    if (progress.IsCanceled()) {
        return COutcome::Cancelled();
    }
    // The converter's run closes the window when it ends; the copy and the
    // last steps show it again (the closing steps stop it once more).
    progress.Start();
    CPeekResult const converted = PeekWave(work.mTemporary);
    if (!converted.first) {
        return COutcome::Failed(eCodeImportFailed);
    }
    work.mFrames = static_cast<std::int32_t>(converted.first->GetLocation().GetLength());
    work.mStereo = converted.first->Channels().size() == 2;
    if (!ConformQx310mkWaveFileConstraint(work.mTemporary, TargetDescriptor().ToIndex(source.mBank, source.mPad))) {
        return COutcome::Failed(eCodeImportFailed);
    }
    return COutcome::Done();
}

CControllerQx310mk::COutcome CControllerQx310mk::StageOnCard(CImportSource const& source, CImportWork& work)
{
    GT::IProgress& progress = *work.mProgress;
    std::vector<std::string> cardFiles;
    std::int32_t const copied =
        CopyOntoCard(std::vector<std::string>(1, work.mTemporary), progress, work.mJanitor, cardFiles);
    if (copied == 2) {
        return COutcome::Cancelled();
    }
    if (copied != 1) {
        return COutcome::Failed(eCodeImportFailed);
    }
    work.mCardTemporary = cardFiles.front();

    progress.SetText(CDomain::sTextCodeTable.ToText(eCodeFinalizing));
    CSampleParameter parameter;
    parameter.mStart = 0;
    parameter.mEnd = work.mFrames;
    parameter.mLoopStart = 0;
    parameter.mLoopEnd = work.mFrames;
    parameter.mFileType = source.mFormat == SL::CWaveFileFormat::FormAiff ? 1 : 2;
    parameter.mStereo = work.mStereo;
    parameter.mSwitch = 1;
    parameter.mTempo1 = CSampleParameter::ComputeBpm(work.mFrames);
    parameter.mTempo2 = parameter.mTempo1;
    work.mCopy.SampleParameter(source.mBank, source.mPad) = parameter;

    std::string const information =
        work.mCopy.GetTemporarySampleInformationFilePathName(sTemporarySampleInformationFileName);
    work.mJanitor.RegisterTemporaryFilePathName(information);
    if (!CModelPersister().Save(work.mCopy, information)) {
        return COutcome::Failed(eCodeImportFailed);
    }
    // The new pad-information file is copied (and synced) beside the card's.
    work.mStaged = MakeStagedPathName(work.mCopy.GetSampleInformationFilePathName());
    work.mJanitor.RegisterTemporaryFilePathName(work.mStaged);
    if (!KludgeCopyFile(information, work.mStaged)) {
        return COutcome::Failed(eCodeImportFailed);
    }
    return COutcome::Done();
}

CControllerQx310mk::COutcome CControllerQx310mk::SwitchCard(CImportSource const& source, CImportWork& work)
{
    // The new sample goes in beside the old one, which is set aside, and a
    // rename of the staged file switches the card to it: between the first
    // rename and that one nothing but renames and syncs happens, and any
    // failure before the switch puts the old file back, so the card stays as
    // it was.
    std::string const cardInformation = work.mCopy.GetSampleInformationFilePathName();
    std::string const sample = work.mCopy.GetSampleFilePathNameL(source.mBank, source.mPad);
    // The pad's file of the other type is set aside with the old sample and
    // goes with the backups. The card's pad-information file is kept beside
    // the files set aside until the new one holds, so that an import cut
    // off anywhere leaves what gives back the card as it was.
    std::vector<std::string> others;
    CCardFileReplacer replacer(cardInformation);
    bool switched = FindOtherFileTypes(sample, others);
    for (std::size_t i = 0; switched && i < others.size(); ++i) {
        switched = replacer.SetAside(others[i]);
    }
    if (!switched || !replacer.Install(work.mCardTemporary, sample) || !GT::Rename(work.mStaged, cardInformation)) {
        replacer.Rollback();
        return COutcome::Failed(eCodeImportFailed);
    }
    // The switch has happened: the card holds the new sample from here on,
    // so the import counts as done whatever the folder sync answers.
    SyncDirectoryOf(cardInformation);
    replacer.Commit();
    SetModel(work.mCopy);
    return COutcome::Done();
}

bool CControllerQx310mk::ConformQx310mkWaveFileConstraint(std::string const& path, std::int32_t sampleIndex)
{
    SL::CFileDataSource source(path, true);
    boost::shared_ptr<std::istream> const in = source.CreateInputStream();
    if (!in) {
        return false;
    }
    if (SL::CRiffWaveDto(CFactoryPtr(new SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(false)))
            .CanRead(*in)) {
        return ConformRiffWave(in, path, sampleIndex);
    }
    if (SL::CFormAiffDto(CFactoryPtr(new SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory(false)))
            .CanRead(*in)) {
        return ConformFormAiff(in, path, sampleIndex);
    }
    return false;
}

} // namespace QX
