// File sample buffers and their factory: sox files opened in place and read
// sample by sample, the locators' stream discipline, files written through a
// buffer and finalized (the 46- and 54-byte headers byte for byte, read back
// by python's wave module, soxi and sox), and the malformed files and
// refusals of the decisions on untrusted input.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <typeinfo>

#include <gtest/gtest.h>

#include "GT/Com/Endian.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/File/SampleFileSupport.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using QxTest::CSoxFormat;
using SL::CBitDepth;
using SL::CFileSampleBuffer;
using SL::CFileSampleBufferFactory;
using SL::CSampleAttribute;
using SL::CWaveFileFormat;
using SL::ISampleBuffer;

namespace {

// Alias for the 16-bit integer buffer, which the tests downcast to when they need its typed input
// and output iterators.
typedef CFileSampleBuffer<CBitDepth::eInteger16> CBuffer16;

// Every sample of a buffer read through its input iterators (the end
// iterator made first, so that the begin iterator reads from range begin).
template <int N>
std::vector<double> TypedRead(ISampleBuffer& buffer)
{
    // The reference cast throws std::bad_cast unless the buffer really is the instantiation for N,
    // so callers must pick N from the buffer's own bit depth, as ReadAll does.
    auto& typed = dynamic_cast<CFileSampleBuffer<N>&>(buffer);
    typename CFileSampleBuffer<N>::CInputIterator const end = typed.InputEnd();
    std::vector<double> out;
    for (typename CFileSampleBuffer<N>::CInputIterator it = typed.InputBegin(); it != end; ++it) {
        // Each sample is widened to double so that every bit depth compares directly against the
        // double vectors that SoxSamples returns.
        out.push_back(static_cast<double>(*it));
    }
    return out;
}

std::vector<double> ReadAll(ISampleBuffer& buffer)
{
    // Chooses the template instantiation from the runtime bit depth. Depths without a case here,
    // such as complex, give an empty vector, which then fails any comparison against a non-empty
    // reference.
    switch (buffer.GetAttribute().mBitDepth.GetValue()) {
    case CBitDepth::eInteger8S: return TypedRead<CBitDepth::eInteger8S>(buffer);
    case CBitDepth::eInteger8: return TypedRead<CBitDepth::eInteger8>(buffer);
    case CBitDepth::eInteger16: return TypedRead<CBitDepth::eInteger16>(buffer);
    case CBitDepth::eInteger24: return TypedRead<CBitDepth::eInteger24>(buffer);
    case CBitDepth::eInteger32: return TypedRead<CBitDepth::eInteger32>(buffer);
    case CBitDepth::eFloat32: return TypedRead<CBitDepth::eFloat32>(buffer);
    case CBitDepth::eFloat64: return TypedRead<CBitDepth::eFloat64>(buffer);
    default: return {};
    }
}

// Gives each channel's largest distance from the midpoint over interleaved samples, where sample i
// belongs to channel i % channels. For example, {1, -1, 3, 4} in 2 channels around 0 gives {3, 4}.
// The channel count must be above zero, because it is used as a divisor.
std::vector<double> PeakOf(std::vector<double> const& samples, int channels, double midpoint)
{
    std::vector<double> peak(static_cast<std::size_t>(channels), 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        peak[i % channels] = std::max(peak[i % channels], std::fabs(samples[i] - midpoint));
    }
    return peak;
}

// Cross-casts to the file mixin interface to reach the file format, stream range, streams and
// Finalize. It throws std::bad_cast if the buffer does not implement that interface.
SL::IFileSampleBufferMixin& Mixin(boost::shared_ptr<ISampleBuffer> const& buffer)
{
    return dynamic_cast<SL::IFileSampleBufferMixin&>(*buffer);
}

// A RIFF WAVE of one fmt chunk (16 bytes) followed by the given bytes.
std::string Wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, CByteBuilder const& rest,
                std::uint32_t riffSize = 0)
{
    // Layout: a 12-byte RIFF/WAVE header, then a fmt chunk of 8 + 16 bytes at a fixed 8000 Hz, so
    // `rest` begins at byte 36 and a data chunk placed first has its samples at byte 44.
    CByteBuilder b;
    b.Tag("RIFF").U32LE(0).Tag("WAVE");
    // The byte rate and block align are derived from the channel count and bit width, so a zero
    // channel count makes both of them 0.
    b.Tag("fmt ").U32LE(16).U16LE(tag).U16LE(channels).U32LE(8000).U32LE(8000u * channels * bits / 8);
    b.U16LE(channels * bits / 8).U16LE(bits);
    b.Bytes(rest.Get());
    // The RIFF size defaults to the true length minus the 8-byte RIFF header. A non-zero riffSize
    // lets a test claim bytes that are not there, as the truncation tests do.
    b.PatchU32LE(4, riffSize != 0 ? riffSize : static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

// Layout: a 12-byte FORM/AIFF header and a COMM chunk of 8 + 18 bytes, which puts `rest` at byte
// 38. The COMM frame count is written as 0, so any frame count the tests expect must come from the
// SSND bytes.
std::string Aiff(std::int16_t channels, std::int16_t bits, long double rate, CByteBuilder const& rest)
{
    char extended[10];
    GT::ConvertToIeeeExtended(rate, extended);
    CByteBuilder b;
    b.Tag("FORM").U32BE(0).Tag("AIFF");
    // The channel count goes through uint16_t, so -1 is stored as 0xFFFF.
    b.Tag("COMM").U32BE(18).U16BE(static_cast<std::uint16_t>(channels)).U32BE(0);
    b.U16BE(static_cast<std::uint16_t>(bits)).Bytes(CBytes(extended, extended + 10));
    b.Bytes(rest.Get());
    b.PatchU32BE(4, static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

// Every call with the same name overwrites the same file. A failed write is only reported, and
// Create is still attempted on whatever is on disk.
boost::shared_ptr<ISampleBuffer> OpenBytes(QxTest::CTempFolder const& folder, std::string const& name,
                                           std::string const& bytes)
{
    std::string const path = folder.File(name);
    EXPECT_TRUE(QxTest::WriteFile(path, QxTest::ToBytes(bytes)));
    return CFileSampleBufferFactory().Create(path);
}

// A string buffer whose flush always fails.
class CFailingSyncBuffer : public std::stringbuf {
public:
    // The buffer is opened for both input and output so that the seekp and write calls in the
    // finalizer test work on it.
    explicit CFailingSyncBuffer(std::string const& text) : std::stringbuf(text, std::ios::in | std::ios::out) {}

protected:
    // Returning -1 from sync makes any flush of a stream over this buffer set badbit, which is the
    // failure the finalizers must report.
    int sync() override { return -1; }
};

}  // namespace

// Every sox format is written as 2 channels at 44100 Hz with 203 frames, which is 406 interleaved
// samples.
TEST(FileSampleBufferFactoryRead, SoxFilesOpenAsBuffersOverTheirSampleData)
{
    QxTest::CTempFolder folder;
    std::vector<CSoxFormat> const formats = QxTest::AllFormats();
    for (CSoxFormat const& format : formats) {
        SCOPED_TRACE(format.mType + " " + format.mName);
        std::string const path = folder.File(format.mName + "." + format.mType);
        ASSERT_TRUE(QxTest::MakeSoxFile(path, format, 2, 44100, 203));
        std::vector<double> const reference = QxTest::SoxSamples(path, format);
        ASSERT_EQ(406u, reference.size());

        boost::shared_ptr<ISampleBuffer> buffer = CFileSampleBufferFactory().Create(path);
        ASSERT_TRUE(buffer);
        CSampleAttribute const& attribute = buffer->GetAttribute();
        bool const aiff = format.mType == "aiff";
        EXPECT_EQ(format.mCode, attribute.mBitDepth.GetValue());
        EXPECT_EQ(aiff ? GT::CEndianness::EndianBig : GT::CEndianness::EndianLittle, attribute.GetEndian());
        EXPECT_EQ(44100.0, attribute.mSampleRate);
        EXPECT_EQ(2, attribute.mChannelCount);
        EXPECT_EQ(203, attribute.mFrameCount);
        EXPECT_EQ(aiff ? CWaveFileFormat::FormAiff : CWaveFileFormat::RiffWave, Mixin(buffer).GetFileFormat());
        GT::CRange<std::int32_t> const range = Mixin(buffer).GetStreamPositionRange();
        // The range covers exactly the sample bytes, for example 406 × 2 = 812 for 16-bit.
        EXPECT_EQ(406 * CBitDepth::ToByteWidth(format.mCode), range.GetLength());
        // The range ends where the file's sample bytes end (sox writes
        // nothing after them but a pad byte).
        std::int64_t const fileSize = static_cast<std::int64_t>(QxTest::ReadFile(path).size());
        // The remainder is 1 only for an odd byte count, which is followed by a pad byte. The
        // range end is then one short of the file size.
        EXPECT_EQ(fileSize - (range.GetLength() % 2), range.mEnd);
        // The file buffer has no samples in memory: it is not sequential, and Begin and At give
        // null, so samples can only be reached through its iterators.
        EXPECT_FALSE(buffer->IsSequential());
        EXPECT_EQ(nullptr, buffer->Begin());
        EXPECT_EQ(nullptr, buffer->At(0));

        EXPECT_EQ(reference, ReadAll(*buffer));
        // Unsigned 8-bit samples are centred on 128, so their peaks are measured from there. Every
        // other depth is measured from 0.
        double const midpoint = format.mCode == CBitDepth::eInteger8 ? 128.0 : 0.0;
        EXPECT_EQ(PeakOf(reference, 2, midpoint), buffer->GetPeakLevel());
        // A buffer made for reading has no header to write.
        EXPECT_FALSE(Mixin(buffer).Finalize());
        // A buffer opened for reading holds only an input stream.
        EXPECT_TRUE(Mixin(buffer).GetInputStream());
        EXPECT_FALSE(Mixin(buffer).GetOutputStream());
    }
}

TEST(FileSampleBufferFactoryRead, ChunkLayoutsFromElsewhere)
{
    QxTest::CTempFolder folder;
    // A 16-bit stereo WAV whose data chunk starts at byte 44 and holds 4000
    // bytes, behind a sampler chunk and an unknown chunk.
    CByteBuilder rest;
    rest.Tag("smpl").U32LE(36).Fill(36, 0);
    // An odd-sized chunk followed by its pad byte, which the parser must skip as 12 bytes for the
    // data chunk to be found at the right place.
    rest.Tag("junk").U32LE(3).Text("abc").U8(0);
    rest.Tag("data").U32LE(4000).Fill(4000, 1);
    // A chunk after the data chunk that must stay outside the sample range.
    rest.Tag("LIST").U32LE(4).Text("INFO");
    boost::shared_ptr<ISampleBuffer> wav = OpenBytes(folder, "layout.wav", Wav(1, 2, 16, rest));
    ASSERT_TRUE(wav);
    // 12 bytes of RIFF header, 24 of fmt chunk, 44 of smpl chunk (8 + 36), 12 of junk chunk (8 + 3
    // + pad) and 8 of data chunk header, which is 100 in all.
    std::int32_t const begin = 12 + 24 + 44 + 12 + 8;
    EXPECT_EQ(GT::CRange<std::int32_t>(begin, begin + 4000), Mixin(wav).GetStreamPositionRange());
    // 4000 bytes ÷ (2 channels × 2 bytes) = 1000 frames.
    EXPECT_EQ(1000, wav->GetAttribute().mFrameCount);

    // An AIFF whose SSND offset is 16: the samples are taken from 8 bytes into
    // the body all the same.
    CByteBuilder ssnd;
    // The chunk size counts the 8 bytes of offset and block-size fields plus the 4000 sample
    // bytes. The offset field is set to 16.
    ssnd.Tag("SSND").U32BE(8 + 4000).U32BE(16).U32BE(0).Fill(4000, 2);
    boost::shared_ptr<ISampleBuffer> aiff = OpenBytes(folder, "layout.aiff", Aiff(2, 16, 44100, ssnd));
    ASSERT_TRUE(aiff);
    // 38 bytes of header and COMM, 8 of SSND chunk header, and 8 of offset and block size give 54,
    // so the offset value of 16 does not move the start.
    EXPECT_EQ(GT::CRange<std::int32_t>(54, 4054), Mixin(aiff).GetStreamPositionRange());
    EXPECT_EQ(GT::CEndianness::EndianBig, aiff->GetAttribute().GetEndian());
    // 1000 frames come from the 4000 SSND bytes, although COMM says 0.
    EXPECT_EQ(1000, aiff->GetAttribute().mFrameCount);
}

TEST(FileSampleBufferFactoryRead, UnusableFilesGiveNoBuffer)
{
    QxTest::CTempFolder folder;
    CByteBuilder data;
    data.Tag("data").U32LE(8).Fill(8, 0);
    CByteBuilder ssnd;
    // The chunk size of 16 is the 8 bytes of offset and block size plus 8 sample bytes.
    ssnd.Tag("SSND").U32BE(16).U32BE(0).U32BE(0).Fill(8, 0);
    CByteBuilder noData;
    // A WAV that carries only a fact chunk after fmt, with no data chunk at all.
    noData.Tag("fact").U32LE(4).U32LE(2);
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        {"extensible tag", Wav(0xFFFE, 1, 16, data)},
        {"ADPCM tag", Wav(2, 1, 4, data)},
        {"12-bit PCM", Wav(1, 1, 12, data)},
        {"zero channels", Wav(1, 0, 16, data)},
        {"no data chunk", Wav(1, 1, 16, noData)},
        {"12-bit AIFF", Aiff(1, 12, 8000, ssnd)},
        {"zero-channel AIFF", Aiff(0, 16, 8000, ssnd)},
        {"negative-channel AIFF", Aiff(-1, 16, 8000, ssnd)},
        {"AIFF without SSND", Aiff(1, 16, 8000, CByteBuilder())},
        {"neither", "RIFX\x10\0\0\0WAVEfmt "},
        {"empty", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written over the same file, and every one must give a null buffer.
        EXPECT_FALSE(OpenBytes(folder, "bad", c.bytes));
    }
    // A path that does not exist also gives a null buffer rather than an error.
    EXPECT_FALSE(CFileSampleBufferFactory().Create(folder.File("missing.wav")));
}

TEST(FileSampleBufferFactoryRead, ATruncatedFileIsClampedToItsWholeFrames)
{
    QxTest::CTempFolder folder;
    // The data chunk (and the RIFF size) claim 1000 bytes; 10 are there, the
    // last two half a stereo frame.
    CByteBuilder rest;
    // The five 16-bit values are 1, -1 as 0xFFFF, 3, 4 and the stray -32768 as 0x8000.
    rest.Tag("data").U32LE(1000).U16LE(1).U16LE(0xFFFF).U16LE(3).U16LE(4).U16LE(0x8000);
    // 4 + 24 + 8 + 1000 = 1036 makes the RIFF size agree with the inflated data chunk, so only the
    // file's real length reveals the cut.
    boost::shared_ptr<ISampleBuffer> buffer = OpenBytes(folder, "cut.wav", Wav(1, 2, 16, rest, 4 + 24 + 8 + 1000));
    ASSERT_TRUE(buffer);
    // Only 8 of the 10 bytes remain, which is 2 whole 4-byte stereo frames starting at byte 44.
    EXPECT_EQ(GT::CRange<std::int32_t>(44, 52), Mixin(buffer).GetStreamPositionRange());
    EXPECT_EQ(2, buffer->GetAttribute().mFrameCount);
    EXPECT_EQ((std::vector<double>{1, -1, 3, 4}), ReadAll(*buffer));
    // The half frame takes no part in the peak levels either.
    EXPECT_EQ((std::vector<double>{3, 4}), buffer->GetPeakLevel());

    // The same in an AIFF: 24-bit stereo, cut one byte into the second frame
    // (the FORM size, too, claims the missing bytes).
    CByteBuilder ssnd;
    // The chunk claims 600 sample bytes, but only 7 follow.
    ssnd.Tag("SSND").U32BE(8 + 600).U32BE(0).U32BE(0);
    ssnd.Bytes(CBytes{0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFE, 0x7F});
    CByteBuilder form;
    form.Bytes(QxTest::ToBytes(Aiff(2, 24, 8000, ssnd)));
    // Adding 593, the missing 600 - 7 bytes, makes the FORM size agree with the SSND claim.
    form.PatchU32BE(4, static_cast<std::uint32_t>(form.Size() - 8 + 593));
    std::string const aiff = form.Str();
    buffer = OpenBytes(folder, "cut.aiff", aiff);
    ASSERT_TRUE(buffer);
    GT::CRange<std::int32_t> const range = Mixin(buffer).GetStreamPositionRange();
    // 7 bytes hold one whole 6-byte stereo 24-bit frame and one stray byte.
    EXPECT_EQ(6, range.GetLength());
    EXPECT_EQ(1, buffer->GetAttribute().mFrameCount);
    // The big-endian 24-bit values 0x000001 and 0xFFFFFE read as 1 and -2.
    EXPECT_EQ((std::vector<double>{1, -2}), ReadAll(*buffer));
}

TEST(FileSampleBufferFactoryRead, SampleRatesAreReportedAsTheyAre)
{
    QxTest::CTempFolder folder;
    CByteBuilder ssnd;
    // The chunk size of 12 is 8 bytes of offset and block size plus two 16-bit mono samples, which
    // is 2 frames.
    ssnd.Tag("SSND").U32BE(12).U32BE(0).U32BE(0).U16BE(1).U16BE(2);
    // Zero, negative and infinite rates are all accepted and passed through unchanged.
    for (long double rate : {0.0L, -8000.0L, std::numeric_limits<long double>::infinity()}) {
        boost::shared_ptr<ISampleBuffer> buffer = OpenBytes(folder, "rate.aiff", Aiff(1, 16, rate, ssnd));
        ASSERT_TRUE(buffer);
        EXPECT_EQ(static_cast<double>(rate), buffer->GetAttribute().mSampleRate);
        EXPECT_EQ(2, buffer->GetAttribute().mFrameCount);
    }
}

TEST(FileSampleLocators, StreamDiscipline)
{
    auto stream = boost::make_shared<std::istringstream>(std::string("\x01\x02\x03\x04\x05\x06", 6));
    // A 16-bit input locator that starts at byte 2 of a 6-byte stream.
    SL::CInputFileSampleLocator<CBitDepth::eInteger16> in(stream, 2);
    unsigned char const* first = in.Current();
    // The first Current reads bytes 2 and 3 and leaves the stream at 4.
    EXPECT_EQ(4, stream->tellg());
    EXPECT_EQ(first, in.Current());  // read once
    EXPECT_EQ(4, stream->tellg());
    EXPECT_EQ(3, first[0]);
    in.Increment(0);  // seeks back by 2: the same sample again
    EXPECT_EQ(2, stream->tellg());
    EXPECT_EQ(3, in.Current()[0]);
    in.Increment(2);  // no seek after a read
    EXPECT_EQ(4, stream->tellg());
    // Position 4 is the sample bytes 5 and 6.
    EXPECT_EQ(4, in.GetPosition());
    EXPECT_EQ(5, in.Current()[0]);
    in.Increment(2);
    // A read past the end leaves zeros, not the previous sample.
    unsigned char const* past = in.Current();
    EXPECT_EQ(0, past[0]);
    EXPECT_EQ(0, past[1]);

    // A string stream seeks only within what it holds.
    auto out = boost::make_shared<std::stringstream>(std::string("xxxxxxxxx"));
    // A 24-bit output locator at byte 0. Current hands out a writable 3-byte place that Increment
    // writes back before it moves.
    SL::COutputFileSampleLocator<CBitDepth::eInteger24> locator(out, 0);
    unsigned char* place = locator.Current();
    place[0] = 'a';
    place[1] = 'b';
    place[2] = 'c';
    locator.Increment(3);
    // The pending bytes are written at position 0, and the rest of the string is untouched.
    EXPECT_EQ("abcxxxxxx", out->str());
    locator.Increment(3);  // nothing pending: moves only
    EXPECT_EQ(6, locator.GetPosition());
    EXPECT_EQ(6, out->tellp());
    EXPECT_EQ("abcxxxxxx", out->str());

    // Locators of different kinds are not comparable.
    SL::CInputFileSampleLocator<CBitDepth::eInteger24> other(stream, 0);
    // Equals casts the other locator to its own type, so comparing a 16-bit locator with a 24-bit
    // one throws std::bad_cast.
    EXPECT_THROW((void)in.Equals(other), std::bad_cast);
    // The clone is owned by a shared_ptr only so that it is freed. It must compare equal to its
    // source.
    EXPECT_TRUE(other.Equals(*boost::shared_ptr<SL::ISampleLocator>(other.Clone())));
}

TEST(FileSampleBuffer, BufferWithoutStreamsMakesNoLocator)
{
    CSampleAttribute const attribute(CBitDepth::Integer16, 8000.0, 1, GT::CEndianness::EndianLittle);
    // A buffer made over a null input stream with a 10-byte range.
    CBuffer16 buffer(CWaveFileFormat::RiffWave, attribute, boost::shared_ptr<std::istream>(),
                     GT::CRange<std::int32_t>(0, 10));
    EXPECT_FALSE(buffer.CreateLocator(0));
    EXPECT_FALSE(buffer.Finalize());
}

TEST(FileSampleBufferFactoryWrite, WavHeaderIsWrittenLastByteForByte)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("out.wav");
    // Big-endian is asked for, but WAV stores little-endian, so the attribute that comes back says
    // little-endian.
    CSampleAttribute const attribute(CBitDepth::Integer16, 44100.0, 2, 1000, GT::CEndianness::EndianBig);
    boost::shared_ptr<ISampleBuffer> buffer = CFileSampleBufferFactory().Create(attribute, path, CWaveFileFormat::RiffWave);
    ASSERT_TRUE(buffer);
    // 1000 frames × 2 channels × 2 bytes = 4000 bytes after the 46-byte header.
    EXPECT_EQ(GT::CRange<std::int32_t>(46, 4046), Mixin(buffer).GetStreamPositionRange());
    EXPECT_EQ(GT::CEndianness::EndianLittle, buffer->GetAttribute().GetEndian());
    CBuffer16& typed = dynamic_cast<CBuffer16&>(*buffer);
    std::vector<double> written;
    CBuffer16::COutputIterator out = typed.OutputBegin();
    for (int i = 0; i < 2000; ++i, ++out) {
        // i * 31 - 30000 runs from -30000 to 31969, which stays inside short.
        short const value = static_cast<short>(i * 31 - 30000);
        *out = value;
        written.push_back(value);
    }
    ASSERT_TRUE(Mixin(buffer).Finalize());
    // The buffer is dropped before the file is read, so the bytes checked are those on disk once
    // it is gone.
    buffer.reset();

    CBytes const bytes = QxTest::ReadFile(path);
    ASSERT_EQ(4046u, bytes.size());
    CByteBuilder header;
    header.Tag("RIFF").U32LE(4038).Tag("WAVE");
    // The fmt chunk is 18 bytes, ending in a zero extension size. It carries a byte rate of 44100
    // × 4 = 176400 and a block align of 4, and the RIFF size is 4046 - 8 = 4038.
    header.Tag("fmt ").U32LE(18).U16LE(1).U16LE(2).U32LE(44100).U32LE(176400).U16LE(4).U16LE(16).U16LE(0);
    header.Tag("data").U32LE(4000);
    EXPECT_EQ(header.Get(), CBytes(bytes.begin(), bytes.begin() + 46));

    bool ok = false;
    // Python's wave module prints the channel count, sample width, rate and frame count, then
    // every sample unpacked as little-endian signed 16-bit. `ok` tells whether the script ran.
    std::string const report = QxTest::Python(
        "import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "d = w.readframes(w.getnframes())\n"
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
        "print(' '.join(str(v) for v in struct.unpack('<%dh' % (len(d) // 2), d)))\n",
        {path}, &ok);
    ASSERT_TRUE(ok);
    std::ostringstream expected;
    expected << "2 2 44100 1000\n";
    for (std::size_t i = 0; i < written.size(); ++i) {
        expected << (i ? " " : "") << written[i];
    }
    expected << "\n";
    EXPECT_EQ(expected.str(), report);
    EXPECT_EQ("1000", QxTest::Soxi({"-s", path}));

    // Read back through the factory.
    boost::shared_ptr<ISampleBuffer> back = CFileSampleBufferFactory().Create(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(written, ReadAll(*back));
}

TEST(FileSampleBufferFactoryWrite, OddDataGetsItsPadByte)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("odd.wav");
    // No frame count: the range is open-ended.
    CSampleAttribute const attribute(CBitDepth::Integer8, 11025.0, 1, GT::CEndianness::EndianLittle);
    boost::shared_ptr<ISampleBuffer> buffer = CFileSampleBufferFactory().Create(attribute, path, CWaveFileFormat::RiffWave);
    ASSERT_TRUE(buffer);
    // Without a frame count, the range runs from the header to the largest int32.
    EXPECT_EQ(GT::CRange<std::int32_t>(46, 0x7fffffff), Mixin(buffer).GetStreamPositionRange());
    auto& typed = dynamic_cast<CFileSampleBuffer<CBitDepth::eInteger8>&>(*buffer);
    auto out = typed.OutputBegin();
    for (int i = 0; i < 1001; ++i, ++out) {
        *out = static_cast<unsigned char>(i % 256);
    }
    ASSERT_TRUE(Mixin(buffer).Finalize());
    buffer.reset();
    CBytes const bytes = QxTest::ReadFile(path);
    // 46 header bytes + 1001 sample bytes + 1 pad byte = 1048.
    ASSERT_EQ(46u + 1001 + 1, bytes.size());
    // The RIFF size 1048 - 8 = 1040 includes the pad byte, while the data chunk size of 1001
    // leaves it out.
    EXPECT_EQ(CByteBuilder().U32LE(1040).Get(), CBytes(bytes.begin() + 4, bytes.begin() + 8));
    EXPECT_EQ(CByteBuilder().U32LE(1001).Get(), CBytes(bytes.begin() + 42, bytes.begin() + 46));
    EXPECT_EQ(0xFF, bytes.back());
    EXPECT_EQ("1001", QxTest::Soxi({"-s", path}));
    bool ok = false;
    // readframes(2000) returns only the 1001 frames present, and index 1000 is the last of them,
    // 1000 % 256 = 232.
    EXPECT_EQ("1 1 11025 1001 232\n",
              QxTest::Python("import sys, wave\nw = wave.open(sys.argv[1], 'rb')\n"
                             "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),"
                             " w.readframes(2000)[1000])\n",
                             {path}, &ok));
}

TEST(FileSampleBufferFactoryWrite, AiffHeaderIsWrittenLastByteForByte)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("out.aiff");
    // Little-endian is asked for, but AIFF stores big-endian, as the next check shows.
    CSampleAttribute const attribute(CBitDepth::Integer16, 44100.0, 2, 1000, GT::CEndianness::EndianLittle);
    boost::shared_ptr<ISampleBuffer> buffer = CFileSampleBufferFactory().Create(attribute, path, CWaveFileFormat::FormAiff);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(GT::CRange<std::int32_t>(54, 4054), Mixin(buffer).GetStreamPositionRange());
    EXPECT_EQ(GT::CEndianness::EndianBig, buffer->GetAttribute().GetEndian());
    CBuffer16& typed = dynamic_cast<CBuffer16&>(*buffer);
    std::vector<double> written;
    CBuffer16::COutputIterator out = typed.OutputBegin();
    for (int i = 0; i < 2000; ++i, ++out) {
        // 30000 - i * 29 runs down to -27971.
        short const value = static_cast<short>(30000 - i * 29);
        *out = value;
        written.push_back(value);
    }
    ASSERT_TRUE(Mixin(buffer).Finalize());
    buffer.reset();

    CBytes const bytes = QxTest::ReadFile(path);
    ASSERT_EQ(4054u, bytes.size());
    char rate[10];
    GT::ConvertToIeeeExtended(44100.0L, rate);
    CByteBuilder header;
    // The FORM size is 4054 - 8 = 4046, COMM carries 1000 frames, and the SSND size is 4000 + 8
    // for the offset and block-size fields.
    header.Tag("FORM").U32BE(4046).Tag("AIFF");
    header.Tag("COMM").U32BE(18).U16BE(2).U32BE(1000).U16BE(16).Bytes(CBytes(rate, rate + 10));
    header.Tag("SSND").U32BE(4008).U32BE(0).U32BE(0);
    EXPECT_EQ(header.Get(), CBytes(bytes.begin(), bytes.begin() + 54));
    EXPECT_EQ("1000", QxTest::Soxi({"-s", path}));
    EXPECT_EQ("44100", QxTest::Soxi({"-r", path}));
    // A sox format descriptor with a name, file type, sox arguments for signed 16-bit and the
    // matching bit-depth code.
    CSoxFormat const s16{"s16", "aiff", {"-e", "signed-integer", "-b", "16"}, CBitDepth::eInteger16};
    EXPECT_EQ(written, QxTest::SoxSamples(path, s16));
}

TEST(FileSampleBufferFactoryWrite, RequestsThatCannotBeStoredAreRefused)
{
    QxTest::CTempFolder folder;
    struct Case {
        char const* name;
        CBitDepth depth;
        int channels;
        CWaveFileFormat format;
    };
    // WAV takes unsigned 8-bit and AIFF takes signed 8-bit, so each is refused the other. 40000
    // channels is more than a signed 16-bit count holds.
    Case const cases[] = {
        {"signed 8-bit into WAV", CBitDepth::Integer8S, 1, CWaveFileFormat::RiffWave},
        {"unsigned 8-bit into AIFF", CBitDepth::Integer8, 1, CWaveFileFormat::FormAiff},
        {"float into AIFF", CBitDepth::Float32, 1, CWaveFileFormat::FormAiff},
        {"complex into WAV", CBitDepth::Complex32, 1, CWaveFileFormat::RiffWave},
        {"no channels", CBitDepth::Integer16, 0, CWaveFileFormat::RiffWave},
        {"too many AIFF channels", CBitDepth::Integer16, 40000, CWaveFileFormat::FormAiff},
        {"invalid file format", CBitDepth::Integer16, 1, CWaveFileFormat::Invalid},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = folder.File("refused");
        // The same path is reused for every case with 10 frames.
        CSampleAttribute const attribute(c.depth, 8000.0, c.channels, 10, GT::CEndianness::EndianLittle);
        EXPECT_FALSE(CFileSampleBufferFactory().Create(attribute, path, c.format));
        // The file was created and left empty.
        EXPECT_TRUE(QxTest::ReadFile(path).empty());
    }
    // A byte count past the 32-bit sizes.
    CSampleAttribute const huge(CBitDepth::Float64, 8000.0, 2, 0x7ffffff0, GT::CEndianness::EndianLittle);
    EXPECT_FALSE(CFileSampleBufferFactory().Create(huge, folder.File("huge.wav"), CWaveFileFormat::RiffWave));
    // A default attribute, and a path inside a folder that does not exist.
    EXPECT_FALSE(CFileSampleBufferFactory().Create(CSampleAttribute(), folder.File("x/y.wav"), CWaveFileFormat::RiffWave));
}

TEST(FileSampleBufferFactoryWrite, FinalizersReportWhatTheyCouldNotWrite)
{
    CFileSampleBufferFactory factory;
    CSampleAttribute const attribute(CBitDepth::Integer16, 8000.0, 1, GT::CEndianness::EndianLittle);
    for (bool aiff : {false, true}) {
        SCOPED_TRACE(aiff ? "AIFF" : "WAV");
        std::int32_t const begin = aiff ? 54 : 46;
        // The string starts with the header's `begin` zero bytes so that seekp(begin) lands inside
        // what the stream holds.
        auto good = boost::make_shared<std::stringstream>(std::string(static_cast<std::size_t>(begin), '\0'));
        boost::shared_ptr<SL::IFileSampleBufferFactory::COutputSource> source =
            aiff ? factory.CreateOutputSourceFromFormAiff(attribute, good)
                 : factory.CreateOutputSourceFromRiffWave(attribute, good);
        ASSERT_TRUE(source);
        good->seekp(begin);
        good->write("\x01\x02", 2);
        // Finalizing 2 written bytes succeeds, and no pad byte is added because the count is even.
        EXPECT_TRUE(source->mFinalizer(source->mAttribute, good, GT::CRange<std::int32_t>(begin, begin + 2)));
        EXPECT_EQ(static_cast<std::size_t>(begin + 2), good->str().size());

        // A size that does not fit its 32-bit field.
        EXPECT_FALSE(source->mFinalizer(source->mAttribute, good, GT::CRange<std::int32_t>(begin, 0x7fffffff)));
        // A flush that fails.
        CFailingSyncBuffer failing(std::string(static_cast<std::size_t>(begin), '\0'));
        // The iostream does not own `failing`, which stays alive on the stack for the whole loop
        // pass.
        auto stream = boost::make_shared<std::iostream>(&failing);
        stream->seekp(begin);
        stream->write("\x01\x02", 2);
        EXPECT_FALSE(source->mFinalizer(source->mAttribute, stream, GT::CRange<std::int32_t>(begin, begin + 2)));
        // No stream.
        EXPECT_FALSE(source->mFinalizer(source->mAttribute, boost::shared_ptr<std::ostream>(),
                                        GT::CRange<std::int32_t>(begin, begin + 2)));
    }
}
