#include "QX/Com/ControllerQx310mk.h"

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
    if (!read.Read(*in)) {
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
    if (!read.Read(*in)) {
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

// Removes the pad's files of another type: every file in the sample's folder
// with the sample's base name but another name. Failures are ignored.
void RemoveOtherFileTypes(std::string const& sample)
{
    GT::CPathSplitter const splitter(sample, '/');
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(splitter.GetDirectoryNameX(), folders, files)) {
        return;
    }
    bool removed = false;
    for (std::string const& file : files) {
        GT::CPathSplitter const other(file, '/');
        if (other.GetBaseName() == splitter.GetBaseName() && other.GetElementName() != splitter.GetElementName()) {
            removed = GT::RemoveFile(file) || removed;
        }
    }
    if (removed) {
        SyncDirectoryOf(sample);
    }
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

std::int32_t CControllerQx310mk::Import(std::string const& path)
{
    UL::CWaitCursor const cursor;
    StopPlayer();
    std::int32_t const bank = GetCurrentBankId();
    std::int32_t const pad = GetCurrentPadId();
    if (bank < 0 || pad < 0 || pad >= TargetDescriptor().GetPadsPerBank()) {
        // No pad of a selected card to import onto.
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }

    // The checks: nothing is written and no view changes for a refused file.
    CPeekResult const peek = PeekWave(path);
    if (!peek.first || !CanImport(*peek.first)) {
        CDomain::HandleError(eCodeUnsupportedQx310mkWave);
        return 0;
    }
    SL::CWaveFileFormat const sourceFormat = peek.second;
    std::int64_t const channels = static_cast<std::int64_t>(peek.first->Channels().size());
    std::int32_t const frames = ToTargetFrameCount(*peek.first);
    if (static_cast<double>(frames) / kTargetSampleRate < nMinimumQx310mkSampleDuration) {
        CDomain::HandleError(eCodeUnsupportedQx310mkWave);
        return 0;
    }
    // Header and samples must be addressable by a signed 32-bit position.
    if (kHeaderSize + static_cast<std::int64_t>(frames) * channels * kBytesPerSample >
        std::numeric_limits<std::int32_t>::max()) {
        CDomain::HandleError(eCodeUnsupportedQx310mkWave);
        return 0;
    }
    std::uint64_t freeBytes = 0;
    if (GetVolumeFreeSpace(GetCurrentVolumeName(), freeBytes) &&
        static_cast<std::uint64_t>(ComputeImportedWaveByteSize(*peek.first, sourceFormat)) > freeBytes) {
        CDomain::HandleError(eCodeCardFull);
        return 0;
    }

    // From here every exit stops the progress, updates the views and removes
    // the temporary files, in that order.
    CTemporaryFileJanitor janitor;
    CViewNotifier const notify(*this, true);
    boost::shared_ptr<GT::IProgress> const progress = CreateProgressUi();
    progress->SetTitle(CDomain::sTextCodeTable.ToText(eCodeImporting));
    progress->SetCancelable(true);
    CProgressUiJanitor const progressJanitor(*progress);
    progress->SetText(std::string("Bank ") + static_cast<char>('A' + bank) + " / Pad " +
                      GT::FormatString("%d", static_cast<int>(pad + 1)));

    std::string const temporary = Model().GetTemporarySampleFilePathName(sTemporarySampleFileName);
    janitor.RegisterTemporaryFilePathName(temporary);
    if (!CSampleRateConverter(*progress).Convert(path, temporary, sourceFormat)) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    if (progress->IsCanceled()) {
        return 2;
    }
    // The converter's run closes the window when it ends; the copy and the
    // last steps show it again (the closing steps stop it once more).
    progress->Start();
    CPeekResult const converted = PeekWave(temporary);
    if (!converted.first) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    std::int32_t const convertedFrames = static_cast<std::int32_t>(converted.first->GetLocation().GetLength());
    bool const stereo = converted.first->Channels().size() == 2;
    if (!ConformQx310mkWaveFileConstraint(temporary, TargetDescriptor().ToIndex(bank, pad))) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }

    std::vector<std::string> cardFiles;
    std::int32_t const copied = CopyOntoCard(std::vector<std::string>(1, temporary), *progress, janitor, cardFiles);
    if (copied != 1) {
        if (copied == 0) {
            CDomain::HandleError(eCodeImportFailed);
        }
        return copied;
    }
    std::string const& cardTemporary = cardFiles.front();

    progress->SetText(CDomain::sTextCodeTable.ToText(eCodeFinalizing));
    CSampleParameter parameter;
    parameter.mStart = 0;
    parameter.mEnd = convertedFrames;
    parameter.mLoopStart = 0;
    parameter.mLoopEnd = convertedFrames;
    parameter.mFileType = sourceFormat == SL::CWaveFileFormat::FormAiff ? 1 : 2;
    parameter.mStereo = stereo;
    parameter.mSwitch = 1;
    parameter.mTempo1 = CSampleParameter::ComputeBpm(convertedFrames);
    parameter.mTempo2 = parameter.mTempo1;
    CModel copy(Model());
    copy.SampleParameter(bank, pad) = parameter;

    std::string const information = copy.GetTemporarySampleInformationFilePathName(sTemporarySampleInformationFileName);
    janitor.RegisterTemporaryFilePathName(information);
    if (!CModelPersister().Save(copy, information)) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }

    // The new pad-information file is first copied (and synced) beside the
    // card's one. The new sample then goes in beside the old one, which is
    // set aside, and a rename of the staged file switches the card to it:
    // between the first rename and that one nothing but renames and syncs
    // happens, and any failure before the switch puts the old file back, so
    // the card stays as it was.
    std::string const cardInformation = copy.GetSampleInformationFilePathName();
    std::string const staged = MakeSiblingTemporaryPathName(cardInformation);
    janitor.RegisterTemporaryFilePathName(staged);
    if (!KludgeCopyFile(information, staged)) {
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    std::string const sample = copy.GetSampleFilePathNameL(bank, pad);
    CCardFileReplacer replacer;
    if (!replacer.Install(cardTemporary, sample)) {
        replacer.Rollback();
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    if (!GT::Rename(staged, cardInformation)) {
        replacer.Rollback();
        CDomain::HandleError(eCodeImportFailed);
        return 0;
    }
    // The switch has happened: the card holds the new sample from here on,
    // so the import counts as done whatever the folder sync answers.
    SyncDirectoryOf(cardInformation);
    replacer.Commit();
    RemoveOtherFileTypes(sample);
    SetModel(copy);
    return 1;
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
