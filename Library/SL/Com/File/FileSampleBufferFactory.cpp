/*
 * Opens WAV and AIFF files as sample buffers, and creates new files of either kind as buffers to
 * write into. Reading first probes the stream with each container's default chunk factory, in the
 * order WAV then AIFF. It then parses the stream again, keeping only the format and sample-data
 * chunks. From those it derives a bit depth and a byte range, clamped to the stream's real length
 * and cut to whole frames. Writing fixes the byte order and checks the format and channel limits.
 * It reserves a fixed header size before the samples and stores a finalizer, which later writes
 * that header at byte 0 from the written range. Both directions end in a switch that turns the
 * runtime bit-depth code into the matching CFileSampleBuffer template.
 */
#include "SL/Com/File/FileSampleBufferFactory.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "SL/Com/File/DataSource.h"
#include "SL/Com/File/Dto.h"
#include "SL/Com/File/FormAiffFileChunks.h"
#include "SL/Com/File/RiffWaveFileChunks.h"

namespace SL {

namespace {

typedef CRiffWaveFileChunks W;
typedef CFormAiffFileChunks A;

// Largest position a 32-bit range can hold; every range end and container size below is checked or
// clamped against it.
const std::int64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// A container's header and form type (12 bytes), then "fmt " of 8 + 18 bytes
// and the "data" header.
const std::int32_t kRiffWaveDataBegin = 12 + 34;
// A container's header and form type, then "COMM" of 8 + 18 bytes, the
// "SSND" header and its offset and block-size words.
const std::int32_t kFormAiffDataBegin = 12 + 42;

// Makes only "fmt " and "data" (its bytes left in the file); every other
// chunk is skipped.
class CChunkFactory0 : public CIffContainerChunk::IChunkFactory {
public:
    // Used both to parse a file, where Find then locates the two chunks, and to build the header
    // in CFinalizer0, where the chunks are pushed directly.
    std::unique_ptr<CIffChunk> Create(CIffChunk::CFourCharacterCode const& id) override
    {
        if (id == W::CFormatChunk::sId) {
            return std::unique_ptr<CIffChunk>(new W::CFormatChunk());
        }
        if (id == W::CDataChunk::sId) {
            return std::unique_ptr<CIffChunk>(new W::CDataChunk(false));
        }
        return std::unique_ptr<CIffChunk>();
    }
};

// Makes only "COMM" and "SSND" (its bytes left in the file).
class CChunkFactory1 : public CIffContainerChunk::IChunkFactory {
public:
    std::unique_ptr<CIffChunk> Create(CIffChunk::CFourCharacterCode const& id) override
    {
        if (id == A::CCommonChunk::sId) {
            return std::unique_ptr<CIffChunk>(new A::CCommonChunk());
        }
        if (id == A::CSoundDataChunk::sId) {
            return std::unique_ptr<CIffChunk>(new A::CSoundDataChunk(false));
        }
        return std::unique_ptr<CIffChunk>();
    }
};

// The length of a stream, leaving it cleared; -1 when it has none.
std::int64_t StreamLength(std::istream& stream)
{
    // Cleared first: a stream left failed by an earlier probe or read would ignore the seek, and
    // tellg would then report -1.
    stream.clear();
    stream.seekg(0, std::ios::end);
    std::streamoff const length = stream.tellg();
    // Cleared again so that a failed seek or tell does not linger into later reads; the stream is
    // left at its end, and the iterators seek to their range before reading.
    stream.clear();
    return length < 0 ? -1 : static_cast<std::int64_t>(length);
}

// [begin, declared end) clamped to what the stream really holds and to the
// 32-bit positions of a range; an empty range when nothing is left.
bool ClampRange(std::istream& stream, std::int64_t begin, std::int64_t declaredEnd, GT::CRange<std::int32_t>& range)
{
    std::int64_t const length = StreamLength(stream);
    // A begin beyond 32 bits cannot become a range position, so it is refused rather than clamped.
    if (length < 0 || begin < 0 || begin > kMaxField) {
        return false;
    }
    // Example: a body at 44 declaring 1000 bytes in a 500-byte file gives [44, 500). A file only
    // 40 bytes long gives end 40, which the next line raises to the empty range [44, 44).
    std::int64_t end = std::min(std::min(declaredEnd, length), kMaxField);
    end = std::max(end, begin);
    range = GT::CRange<std::int32_t>(static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end));
    return true;
}

// Cuts a source's data range to the whole frames of its attribute, which
// takes their count; a truncated body that stops inside a frame hands out no
// part of that frame.
void CutToWholeFrames(CSampleAttribute& attribute, GT::CRange<std::int32_t>& range)
{
    // The frame count goes into the attribute the source carries, so the buffer's length follows
    // the clamped size, not the declared one.
    attribute.mFrameCount = static_cast<std::int32_t>(attribute.ToFrameCount(range.GetLength()));
    std::int64_t const bytes = attribute.ToByteCount(attribute.mFrameCount);
    // The end moves only when the byte count of those frames is non-negative and within the range,
    // so the range can shrink but never grow.
    if (bytes >= 0 && bytes <= range.GetLength()) {
        range.mEnd = static_cast<std::int32_t>(range.mBegin + bytes);
    }
}

// The byte range of a new file's samples: to the end of the attribute's frames,
// or open-ended (0x7fffffff) when it has none. False when the bytes do not
// fit the header's sizes.
bool OutputRange(CSampleAttribute const& attribute, std::int32_t begin, GT::CRange<std::int32_t>& range)
{
    if (attribute.mFrameCount < 0) {
        return false;
    }
    std::int64_t const bytes = attribute.ToByteCount(attribute.mFrameCount);
    if (bytes < 0) {
        return false;
    }
    // Zero frames means the count is not known yet; the range stays open to int32 max, and the
    // finalizer is given the written range instead.
    if (bytes == 0) {
        range = GT::CRange<std::int32_t>(begin, std::numeric_limits<std::int32_t>::max());
        return true;
    }
    // bytes is 64-bit, so this sum cannot overflow; the end must still be a 32-bit position.
    if (begin + bytes > kMaxField) {
        return false;
    }
    range = GT::CRange<std::int32_t>(begin, static_cast<std::int32_t>(begin + bytes));
    return true;
}

// Bytes of one sample of one channel; WAV's block align and byte rate are built from it.
int SampleBytesOf(CSampleAttribute const& attribute)
{
    return attribute.mBitDepth.GetByteWidth();
}

// Writes the object from byte 0 over the reserved space, the samples staying
// where they are, and flushes.
template <typename Dto>
bool WriteHeader(Dto& dto, std::ostream& stream)
{
    // Cleared so that a failure left by sample writes does not block the seek to the reserved
    // header space.
    stream.clear();
    stream.seekp(0, std::ios::beg);
    if (stream.fail() || !dto.Write(stream)) {
        return false;
    }
    // Flushed here so that a failed write of the header shows in fail() before returning.
    stream.flush();
    return !stream.fail();
}

// Writes the WAV header over the 46 reserved bytes; its Finalize is the function stored as a RIFF
// output source's finalizer.
class CFinalizer0 {
public:
    // The WAV header: "RIFF", "WAVE", "fmt " (18 bytes), "data" with the
    // range's length; the samples from byte 46, a pad byte after an odd count.
    static bool Finalize(CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream,
                         GT::CRange<std::int32_t> const& range)
    {
        // The same format check as at creation, since Finalize takes whatever attribute its caller
        // passes.
        if (!stream || !IFileSampleBufferFactory::IsStorable(CWaveFileFormat::RiffWave, attribute.mBitDepth)) {
            return false;
        }
        std::int64_t const size = range.GetLength();
        std::int64_t const channels = attribute.mChannelCount;
        std::int64_t const bytes = SampleBytesOf(attribute);
        // 38 is the RIFF size without samples: 4 for the form type, 26 for "fmt " and 8 for the
        // "data" header, plus a pad byte for an odd count. Example: 1001 bytes give 38 + 1001 + 1
        // = 1040.
        if (size < 0 || 38 + size + (size & 1) > kMaxField) {
            return false;
        }
        // The channel count must fit the 16-bit channel field, and channels times sample bytes the
        // 16-bit block align; 8 channels of 32-bit give 32.
        if (channels <= 0 || channels > 0xFFFF || channels * bytes > 0xFFFF) {
            return false;
        }
        // The rate is rounded and clipped to uint32, and the byte rate is computed in double and
        // clipped, so neither wraps.
        std::uint32_t const rate = GT::RoundClipA<std::uint32_t>(attribute.mSampleRate);

        CRiffWaveDto dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new CChunkFactory0()));
        boost::shared_ptr<W::CFormatChunk> format(new W::CFormatChunk());
        // Tag 1 for integer PCM and 3 for float, the only two tags CreateInputSourceFromRiffWave
        // accepts.
        format->mFormatTag = IsIntegerBitDepth(attribute.mBitDepth.GetValue()) ? 1 : 3;
        format->mChannelCount = static_cast<std::uint16_t>(channels);
        format->mSampleRate = rate;
        format->mAverageBytesPerSecond = GT::Clip<std::uint32_t>(static_cast<double>(rate) * channels * bytes, 0u,
                                                                std::numeric_limits<std::uint32_t>::max());
        format->mBlockAlign = static_cast<std::uint16_t>(channels * bytes);
        // Only the width bits go into bits per sample; the format tag carries the kind.
        format->mBitsPerSample = static_cast<std::uint16_t>(attribute.mBitDepth.GetValue() & CBitDepth::eWidthMask);
        format->mExtensionSize = 0;
        boost::shared_ptr<W::CDataChunk> data(new W::CDataChunk(false));
        data->SetSize(static_cast<std::uint32_t>(size));
        dto.push_back(format);
        dto.push_back(data);
        return WriteHeader(dto, *stream);
    }
};

// Writes the AIFF header over the 54 reserved bytes; its Finalize is stored as an AIFF output
// source's finalizer.
class CFinalizer1 {
public:
    // The AIFF header: "FORM", "AIFF", "COMM" (18 bytes), "SSND" with offset
    // and block size 0 and the range's length; the samples from byte 54.
    static bool Finalize(CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream,
                         GT::CRange<std::int32_t> const& range)
    {
        if (!stream || !IFileSampleBufferFactory::IsStorable(CWaveFileFormat::FormAiff, attribute.mBitDepth)) {
            return false;
        }
        std::int64_t const size = range.GetLength();
        std::int64_t const channels = attribute.mChannelCount;
        // 46 is the FORM size without samples: 4 for the form type, 26 for "COMM" and 16 for the
        // "SSND" header with its offset and block-size words.
        if (size < 0 || 46 + size + (size & 1) > kMaxField) {
            return false;
        }
        // COMM holds the channel count as a signed 16-bit field.
        if (channels <= 0 || channels > std::numeric_limits<std::int16_t>::max()) {
            return false;
        }
        CFormAiffDto dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new CChunkFactory1()));
        boost::shared_ptr<A::CCommonChunk> common(new A::CCommonChunk());
        common->mChannelCount = static_cast<std::int16_t>(channels);
        // Derived from the written bytes, so the frame count agrees with the "SSND" size.
        common->mSampleFrameCount = static_cast<std::uint32_t>(attribute.ToFrameCount(size));
        common->mSampleSize = static_cast<std::int16_t>(attribute.mBitDepth.GetValue() & CBitDepth::eWidthMask);
        // COMM stores the rate as an extended-precision float, hence long double.
        common->mSampleRate = static_cast<long double>(attribute.mSampleRate);
        boost::shared_ptr<A::CSoundDataChunk> sound(new A::CSoundDataChunk(false));
        // Offset 0 places the samples right after the block-size word, at byte 54, where the
        // output range begins.
        sound->mOffset = 0;
        sound->mBlockSize = 0;
        sound->SetSize(static_cast<std::uint32_t>(size));
        dto.push_back(common);
        dto.push_back(sound);
        return WriteHeader(dto, *stream);
    }
};

} // namespace

// The whole bit-depth code is compared, so width and kind must both match a listed format; any
// other file format gives false.
bool IFileSampleBufferFactory::IsStorable(CWaveFileFormat const& fileFormat, CBitDepth const& bitDepth)
{
    int const code = bitDepth.GetValue();
    if (fileFormat == CWaveFileFormat::RiffWave) {
        // WAV stores 8-bit samples unsigned.
        return code == CBitDepth::eInteger8 || code == CBitDepth::eInteger16 || code == CBitDepth::eInteger24 ||
            code == CBitDepth::eInteger32 || code == CBitDepth::eFloat32 || code == CBitDepth::eFloat64;
    }
    if (fileFormat == CWaveFileFormat::FormAiff) {
        // AIFF stores signed integers only.
        return code == CBitDepth::eInteger8S || code == CBitDepth::eInteger16 || code == CBitDepth::eInteger24 ||
            code == CBitDepth::eInteger32;
    }
    return false;
}

boost::shared_ptr<ISampleBuffer> IFileSampleBufferFactory::CreateInputSampleBuffer(CInputSource const& source)
{
    // The switch turns the runtime code into CFileSampleBuffer's template argument.
    // QX_FOR_EACH_REAL_SAMPLE_FORMAT expands QX_CASE for each format it lists, and any other code
    // falls to the empty pointer.
    switch (source.mAttribute.mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                                  \
    case N:                                                                                                         \
        return boost::shared_ptr<ISampleBuffer>(                                                                    \
            new CFileSampleBuffer<N>(source.mFileFormat, source.mAttribute, source.mStream, source.mRange));
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<ISampleBuffer>();
    }
}

boost::shared_ptr<ISampleBuffer> IFileSampleBufferFactory::CreateOutputSampleBuffer(COutputSource const& source)
{
    // Checked before the switch, whose cases include formats a file format cannot store, such as
    // float in AIFF.
    if (!IsStorable(source.mFileFormat, source.mAttribute.mBitDepth)) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    switch (source.mAttribute.mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                                  \
    case N:                                                                                                         \
        return boost::shared_ptr<ISampleBuffer>(new CFileSampleBuffer<N>(                                           \
            source.mFileFormat, source.mAttribute, source.mStream, source.mRange, source.mFinalizer));
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return boost::shared_ptr<ISampleBuffer>();
    }
}

CFileSampleBufferFactory::CFileSampleBufferFactory() {}

CFileSampleBufferFactory::~CFileSampleBufferFactory() {}

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::Create(std::string const& path)
{
    boost::shared_ptr<std::istream> stream = CFileDataSource(path, false).CreateInputStream();
    if (!stream) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    boost::shared_ptr<CInputSource> source;
    // Each probe uses the container's default chunk factory; the chosen reader then parses with
    // its own narrower factory. A stream neither probe accepts gives an empty pointer.
    if (CRiffWaveDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
                         new W::CRiffWaveChunk::CDefaultChunkFactory(true)))
            .CanRead(*stream)) {
        source = CreateInputSourceFromRiffWave(stream);
    } else if (CFormAiffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
                                new A::CFormAiffChunk::CDefaultChunkFactory(true)))
                   .CanRead(*stream)) {
        source = CreateInputSourceFromFormAiff(stream);
    }
    if (!source) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    return CreateInputSampleBuffer(*source);
}

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::Create(CSampleAttribute const& attribute,
                                                                  std::string const& path,
                                                                  CWaveFileFormat const& format)
{
    // The stream is opened before the format and attribute are checked, so a refused request still
    // leaves the file created or truncated.
    boost::shared_ptr<std::ostream> stream = CFileDataSource(path, false).CreateOutputStream();
    if (!stream) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    boost::shared_ptr<COutputSource> source;
    // Dispatched through the virtual creators, so a derived factory's layout and finalizer are
    // used.
    if (format == CWaveFileFormat::RiffWave) {
        source = CreateOutputSourceFromRiffWave(attribute, stream);
    } else if (format == CWaveFileFormat::FormAiff) {
        source = CreateOutputSourceFromFormAiff(attribute, stream);
    }
    if (!source) {
        return boost::shared_ptr<ISampleBuffer>();
    }
    return CreateOutputSampleBuffer(*source);
}

boost::shared_ptr<IFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(
    CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream)
{
    CSampleAttribute stored(attribute);
    // WAV samples are little-endian; the stored copy carries that order to the iterators, which
    // convert each sample to and from host order.
    stored.SetEndian(GT::CEndianness::EndianLittle);
    GT::CRange<std::int32_t> range;
    // The channel limit matches CFinalizer0's, so a source accepted here passes that check at
    // finalize; the block-align limit is checked only there.
    if (!stream || !IsStorable(CWaveFileFormat::RiffWave, stored.mBitDepth) || stored.mChannelCount <= 0 ||
        stored.mChannelCount > 0xFFFF || !OutputRange(stored, kRiffWaveDataBegin, range)) {
        return boost::shared_ptr<COutputSource>();
    }
    return boost::shared_ptr<COutputSource>(
        new COutputSource(CWaveFileFormat::RiffWave, stored, stream, range, &CFinalizer0::Finalize));
}

boost::shared_ptr<IFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromFormAiff(
    CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream)
{
    CSampleAttribute stored(attribute);
    // AIFF samples are big-endian.
    stored.SetEndian(GT::CEndianness::EndianBig);
    GT::CRange<std::int32_t> range;
    if (!stream || !IsStorable(CWaveFileFormat::FormAiff, stored.mBitDepth) || stored.mChannelCount <= 0 ||
        stored.mChannelCount > std::numeric_limits<std::int16_t>::max() ||
        !OutputRange(stored, kFormAiffDataBegin, range)) {
        return boost::shared_ptr<COutputSource>();
    }
    return boost::shared_ptr<COutputSource>(
        new COutputSource(CWaveFileFormat::FormAiff, stored, stream, range, &CFinalizer1::Finalize));
}

boost::shared_ptr<IFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromRiffWave(
    boost::shared_ptr<std::istream> stream)
{
    boost::shared_ptr<CInputSource> none;
    if (!stream) {
        return none;
    }
    CRiffWaveDto dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new CChunkFactory0()));
    if (!dto.Read(*stream)) {
        return none;
    }
    W::CFormatChunk const* const format = dynamic_cast<W::CFormatChunk const*>(dto.Find(W::CFormatChunk::sId));
    W::CDataChunk const* const data = dynamic_cast<W::CDataChunk const*>(dto.Find(W::CDataChunk::sId));
    // A file without channels has no frames to hand out.
    if (format == nullptr || data == nullptr || format->mChannelCount == 0) {
        return none;
    }
    CBitDepth bitDepth;
    int const bits = format->mBitsPerSample;
    try {
        if (format->mFormatTag == 1) {
            // 8-bit PCM in WAV is unsigned, so it maps to INTEGER8; any other width is taken as a
            // signed integer of that width.
            bitDepth = CBitDepth(bits == 8 ? static_cast<int>(CBitDepth::eInteger8) : bits | CBitDepth::eKindInteger);
        } else if (format->mFormatTag == 3) {
            bitDepth = CBitDepth(bits | CBitDepth::eKindFloat);
        } else {
            return none;
        }
    } catch (GT::IRangedNumber<int>::CError const&) {
        return none;
    }
    CIffChunk::CHeader const& header = data->GetHeader();
    // The body begins past the chunk's 8-byte header; in files written here that is byte 46.
    std::int64_t const begin = header.GetDataPosition();
    GT::CRange<std::int32_t> range;
    if (!ClampRange(*stream, begin, begin + header.GetSize(), range)) {
        return none;
    }
    CSampleAttribute attribute(bitDepth, static_cast<double>(format->mSampleRate), format->mChannelCount,
                               GT::CEndianness::EndianLittle);
    CutToWholeFrames(attribute, range);
    return boost::shared_ptr<CInputSource>(new CInputSource(CWaveFileFormat::RiffWave, attribute, stream, range));
}

boost::shared_ptr<IFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromFormAiff(
    boost::shared_ptr<std::istream> stream)
{
    boost::shared_ptr<CInputSource> none;
    if (!stream) {
        return none;
    }
    CFormAiffDto dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new CChunkFactory1()));
    if (!dto.Read(*stream)) {
        return none;
    }
    A::CCommonChunk const* const common = dynamic_cast<A::CCommonChunk const*>(dto.Find(A::CCommonChunk::sId));
    A::CSoundDataChunk const* const sound =
        dynamic_cast<A::CSoundDataChunk const*>(dto.Find(A::CSoundDataChunk::sId));
    // The channel count is signed, so negative counts are refused too.
    if (common == nullptr || sound == nullptr || common->mChannelCount <= 0) {
        return none;
    }
    CBitDepth bitDepth;
    try {
        // Every width is taken as a signed integer; nothing here reads a float or unsigned kind
        // from AIFF.
        bitDepth = CBitDepth(static_cast<int>(common->mSampleSize) | CBitDepth::eKindInteger);
    } catch (GT::IRangedNumber<int>::CError const&) {
        return none;
    }
    // Past the offset and block-size words; the offset is not applied.
    CIffChunk::CHeader const& header = sound->GetHeader();
    std::int64_t const body = header.GetDataPosition();
    GT::CRange<std::int32_t> range;
    // Example: an "SSND" body at 46 of size 1008 gives [54, 1054), skipping the 8 bytes of offset
    // and block size.
    if (!ClampRange(*stream, body + 8, body + header.GetSize(), range)) {
        return none;
    }
    CSampleAttribute attribute(bitDepth, static_cast<double>(common->mSampleRate), common->mChannelCount,
                               GT::CEndianness::EndianBig);
    CutToWholeFrames(attribute, range);
    return boost::shared_ptr<CInputSource>(new CInputSource(CWaveFileFormat::FormAiff, attribute, stream, range));
}

} // namespace SL
