// File sample iterators and their factory: sox files streamed sample by
// sample against sox's own extraction, byte orders, locations, files written
// through the output iterator and finalized by its owner (read back by
// python's wave module and soxi), the range limit of the output iterator,
// and the short-read and truncation rules.
#include <sstream>

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/FileSampleIteratorFactory.h"
#include "SL/Com/File/SampleFileSupport.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using QxTest::CSoxFormat;
using SL::CBitDepth;
using SL::CFileInputSampleIterator;
using SL::CFileOutputSampleIterator;
using SL::CFileSampleIteratorFactory;
using SL::CSampleAttribute;
using SL::CWaveFileFormat;
using SL::IInputSampleIterator;
using SL::IOutputSampleIterator;

namespace {

// Aliases for the 16-bit input and output iterators, which the tests downcast to for their typed
// Get, Set and position calls.
typedef CFileInputSampleIterator<CBitDepth::eInteger16> CInput16;
typedef CFileOutputSampleIterator<CBitDepth::eInteger16> COutput16;

template <int N>
std::vector<double> TypedDrain(IInputSampleIterator& iterator, std::vector<std::int32_t>* locations)
{
    // The reference cast throws std::bad_cast for any other depth, which is why Drain chooses N
    // from the attribute.
    auto& typed = dynamic_cast<CFileInputSampleIterator<N>&>(iterator);
    std::vector<double> out;
    // Protocol: HasNext, then the location and sample of the current position, then Next. Location
    // is the frame of the current sample, so both samples of a stereo frame report the same
    // location.
    while (typed.HasNext()) {
        if (locations) {
            locations->push_back(typed.GetLocation());
        }
        out.push_back(static_cast<double>(typed.Get()));
        typed.Next();
    }
    return out;
}

// Every sample the iterator hands out, in order.
std::vector<double> Drain(IInputSampleIterator& iterator, std::vector<std::int32_t>* locations = nullptr)
{
    // Depths without a case give an empty vector.
    switch (iterator.GetAttribute().mBitDepth.GetValue()) {
    case CBitDepth::eInteger8S: return TypedDrain<CBitDepth::eInteger8S>(iterator, locations);
    case CBitDepth::eInteger8: return TypedDrain<CBitDepth::eInteger8>(iterator, locations);
    case CBitDepth::eInteger16: return TypedDrain<CBitDepth::eInteger16>(iterator, locations);
    case CBitDepth::eInteger24: return TypedDrain<CBitDepth::eInteger24>(iterator, locations);
    case CBitDepth::eInteger32: return TypedDrain<CBitDepth::eInteger32>(iterator, locations);
    case CBitDepth::eFloat32: return TypedDrain<CBitDepth::eFloat32>(iterator, locations);
    case CBitDepth::eFloat64: return TypedDrain<CBitDepth::eFloat64>(iterator, locations);
    default: return {};
    }
}

// The same layout as the buffer tests: a 36-byte RIFF and fmt header, with a leading data chunk's
// samples at byte 44.
std::string Wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, CByteBuilder const& rest,
                std::uint32_t riffSize = 0)
{
    CByteBuilder b;
    b.Tag("RIFF").U32LE(0).Tag("WAVE");
    b.Tag("fmt ").U32LE(16).U16LE(tag).U16LE(channels).U32LE(8000).U32LE(8000u * channels * bits / 8);
    b.U16LE(channels * bits / 8).U16LE(bits);
    b.Bytes(rest.Get());
    b.PatchU32LE(4, riffSize != 0 ? riffSize : static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

// A 38-byte FORM and COMM header followed by SSND, so samples start at byte 54. The COMM frame
// count is written as 0.
std::string Aiff(std::int16_t channels, std::int16_t bits, CByteBuilder const& samples)
{
    CByteBuilder b;
    b.Tag("FORM").U32BE(0).Tag("AIFF");
    b.Tag("COMM").U32BE(18).U16BE(static_cast<std::uint16_t>(channels)).U32BE(0);
    b.U16BE(static_cast<std::uint16_t>(bits)).U16BE(0x400B).U32BE(0xFA000000).U32BE(0);  // 8000 Hz
    b.Tag("SSND").U32BE(static_cast<std::uint32_t>(8 + samples.Size())).U32BE(0).U32BE(0).Bytes(samples.Get());
    // An odd number of sample bytes is followed by a pad byte, so the FORM size counts it.
    if (samples.Size() % 2) {
        b.U8(0);
    }
    b.PatchU32BE(4, static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

// Every call writes the same "input" file, overwriting the last.
boost::shared_ptr<IInputSampleIterator> OpenBytes(QxTest::CTempFolder const& folder, std::string const& bytes)
{
    std::string const path = folder.File("input");
    EXPECT_TRUE(QxTest::WriteFile(path, QxTest::ToBytes(bytes)));
    return CFileSampleIteratorFactory().Create(path);
}

}  // namespace

TEST(FileSampleIteratorFactoryRead, SoxFilesStreamEverySample)
{
    QxTest::CTempFolder folder;
    std::vector<CSoxFormat> const formats = QxTest::AllFormats();
    for (CSoxFormat const& format : formats) {
        SCOPED_TRACE(format.mType + " " + format.mName);
        std::string const path = folder.File(format.mName + "." + format.mType);
        // 2 channels at 48000 Hz with 150 frames is 300 samples.
        ASSERT_TRUE(QxTest::MakeSoxFile(path, format, 2, 48000, 150));
        std::vector<double> const reference = QxTest::SoxSamples(path, format);
        ASSERT_EQ(300u, reference.size());
        boost::shared_ptr<IInputSampleIterator> iterator = CFileSampleIteratorFactory().Create(path);
        ASSERT_TRUE(iterator);
        CSampleAttribute const& attribute = iterator->GetAttribute();
        EXPECT_EQ(format.mCode, attribute.mBitDepth.GetValue());
        // Whatever the file's byte order, the iterator reports the platform's, and the drained
        // values equal sox's own extraction.
        EXPECT_EQ(GT::CEndianness::sPlatform, attribute.GetEndian());
        EXPECT_EQ(48000.0, attribute.mSampleRate);
        EXPECT_EQ(2, attribute.mChannelCount);
        EXPECT_EQ(150, attribute.mFrameCount);
        EXPECT_EQ(0, iterator->GetLocation());
        std::vector<std::int32_t> locations;
        EXPECT_EQ(reference, Drain(*iterator, &locations));
        ASSERT_EQ(300u, locations.size());
        // Samples 0 and 1 share frame 0, sample 2 starts frame 1, and the last sample is in frame
        // 149.
        EXPECT_EQ(0, locations[1]);
        EXPECT_EQ(1, locations[2]);
        EXPECT_EQ(149, locations.back());
        // The read ahead after the last sample leaves the iterator valid.
        EXPECT_TRUE(iterator->IsValid());
    }
}

TEST(FileSampleIteratorFactoryRead, ByteOrdersAndOddRanges)
{
    QxTest::CTempFolder folder;
    CByteBuilder bytes;
    bytes.U8(0x12).U8(0x34);
    CByteBuilder data;
    data.Tag("data").U32LE(2).Bytes(bytes.Get());
    boost::shared_ptr<IInputSampleIterator> wav = OpenBytes(folder, Wav(1, 1, 16, data));
    ASSERT_TRUE(wav);
    // The bytes 0x12 0x34 read little-endian from WAV as 0x3412.
    EXPECT_EQ(std::vector<double>{0x3412}, Drain(*wav));
    boost::shared_ptr<IInputSampleIterator> aiff = OpenBytes(folder, Aiff(1, 16, bytes));
    ASSERT_TRUE(aiff);
    // The same bytes read big-endian from AIFF as 0x1234.
    EXPECT_EQ(std::vector<double>{0x1234}, Drain(*aiff));

    CByteBuilder s24;
    s24.Tag("data").U32LE(6).U8(0xFF).U8(0xFF).U8(0x7F).U8(0x00).U8(0x00).U8(0x80);
    boost::shared_ptr<IInputSampleIterator> wav24 = OpenBytes(folder, Wav(1, 1, 24, s24));
    ASSERT_TRUE(wav24);
    // FF FF 7F little-endian is 0x7FFFFF, which is 8388607, and 00 00 80 is 0x800000,
    // sign-extended to -8388608.
    EXPECT_EQ((std::vector<double>{8388607, -8388608}), Drain(*wav24));

    // Five bytes of 16-bit data give two samples; the odd byte is never
    // handed out.
    CByteBuilder five;
    // The 5 data bytes are 7, 8 and a lone 9, followed by a 0xFF pad byte.
    five.Tag("data").U32LE(5).U16LE(7).U16LE(8).U8(9).U8(0xFF);
    boost::shared_ptr<IInputSampleIterator> odd = OpenBytes(folder, Wav(1, 1, 16, five));
    ASSERT_TRUE(odd);
    EXPECT_EQ((std::vector<double>{7, 8}), Drain(*odd));
    EXPECT_TRUE(odd->IsValid());
}

TEST(FileSampleIteratorFactoryRead, SetLocationReadsTheFirstSampleOfTheFrame)
{
    QxTest::CTempFolder folder;
    CByteBuilder data;
    data.Tag("data").U32LE(24);
    for (int i = 0; i < 12; ++i) {
        data.U16LE(static_cast<std::uint32_t>(i * 10));
    }
    // 12 samples of i × 10 in stereo are 6 frames, where frame f starts with sample 2f.
    boost::shared_ptr<IInputSampleIterator> iterator = OpenBytes(folder, Wav(1, 2, 16, data));
    ASSERT_TRUE(iterator);
    CInput16& typed = dynamic_cast<CInput16&>(*iterator);
    typed.SetLocation(4);
    // Frame 4 starts at sample 8, whose value is 80.
    EXPECT_EQ(80, typed.Get());
    EXPECT_EQ(4, typed.GetLocation());
    // TellLocation(2) counts 2 frames on from location 4.
    EXPECT_EQ(6, typed.TellLocation(2));
    typed.Next();
    EXPECT_EQ(90, typed.Get());
    typed.SetLocation(1);
    EXPECT_EQ(20, typed.Get());
    // From frame 1 onward, samples 2 through 11 remain, which is 10 samples.
    EXPECT_EQ(10, Drain(*iterator).size());
    // The data ends the file: the read ahead past it failed the stream, and
    // seeking back still reads.
    EXPECT_TRUE(typed.IsValid());
    typed.SetLocation(0);
    EXPECT_TRUE(typed.HasNext());
    EXPECT_EQ(0, typed.Get());
    EXPECT_EQ(12, Drain(*iterator).size());
    // A location before the first frame stands on the header's bytes, which
    // are not samples; one past the last frame has nothing either.
    typed.SetLocation(-1);
    EXPECT_FALSE(typed.HasNext());
    typed.SetLocation(6);
    EXPECT_FALSE(typed.HasNext());
    typed.SetLocation(5);
    EXPECT_TRUE(typed.HasNext());
    // Frame 5, the last, starts at sample 10, whose value is 100.
    EXPECT_EQ(100, typed.Get());
}

TEST(FileSampleIteratorFactoryRead, UnusableFilesGiveNoIterator)
{
    QxTest::CTempFolder folder;
    CByteBuilder data;
    data.Tag("data").U32LE(4).U32LE(0);
    EXPECT_FALSE(OpenBytes(folder, "not audio at all"));
    // The extensible format tag is refused, as is the zero channel count on the next line.
    EXPECT_FALSE(OpenBytes(folder, Wav(0xFFFE, 1, 16, data)));
    EXPECT_FALSE(OpenBytes(folder, Wav(1, 0, 16, data)));
    EXPECT_FALSE(CFileSampleIteratorFactory().Create(folder.File("missing.wav")));
}

TEST(FileSampleIteratorFactoryRead, ATruncatedFileEndsCleanlyAtItsLastSample)
{
    QxTest::CTempFolder folder;
    CByteBuilder rest;
    rest.Tag("data").U32LE(1000).U16LE(1).U16LE(2).U16LE(3);
    // The data chunk claims 1000 bytes and the RIFF size agrees, but only 3 samples are present,
    // so the frame count is clamped to 3.
    boost::shared_ptr<IInputSampleIterator> iterator = OpenBytes(folder, Wav(1, 1, 16, rest, 4 + 24 + 8 + 1000));
    ASSERT_TRUE(iterator);
    EXPECT_EQ(3, iterator->GetAttribute().mFrameCount);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Drain(*iterator));
    EXPECT_TRUE(iterator->IsValid());
}

TEST(FileSampleIteratorFactoryRead, ATruncatedFileStoppingInsideAFrameHandsOutWholeFrames)
{
    QxTest::CTempFolder folder;
    // Stereo, the data chunk claims 1000 bytes; two frames and half a third
    // are there.
    CByteBuilder rest;
    rest.Tag("data").U32LE(1000).U16LE(1).U16LE(2).U16LE(3).U16LE(4).U16LE(5);
    boost::shared_ptr<IInputSampleIterator> iterator = OpenBytes(folder, Wav(1, 2, 16, rest, 4 + 24 + 8 + 1000));
    ASSERT_TRUE(iterator);
    // 10 bytes hold 2 whole 4-byte frames, and the fifth sample is dropped.
    EXPECT_EQ(2, iterator->GetAttribute().mFrameCount);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), Drain(*iterator));
    EXPECT_TRUE(iterator->IsValid());
}

TEST(FileInputSampleIterator, AShortReadInsideTheRangeIsNeverHandedOut)
{
    // A range that claims more than the stream holds (built by hand; the
    // factory clamps its ranges): the third sample is cut short.
    CSampleAttribute const attribute(CBitDepth::Integer16, 8000.0, 1, GT::CEndianness::EndianLittle);
    auto stream = boost::make_shared<std::istringstream>(std::string("\x01\x00\x02\x00\x03", 5));
    // A 10-byte range over 5 bytes: the third sample has only one byte.
    CInput16 iterator(attribute, stream, GT::CRange<std::int32_t>(0, 10));
    std::vector<double> samples;
    while (iterator.HasNext()) {
        samples.push_back(iterator.Get());
        iterator.Next();
    }
    EXPECT_EQ((std::vector<double>{1, 2}), samples);
    // A short read inside the range makes the iterator invalid, unlike a factory range, which is
    // clamped to whole frames.
    EXPECT_FALSE(iterator.IsValid());

    // A stream that has failed before a read also stops the iterator.
    auto failed = boost::make_shared<std::istringstream>(std::string("\x01\x00\x02\x00", 4));
    CInput16 second(attribute, failed, GT::CRange<std::int32_t>(0, 4));
    // The stream fails before the read that Next does, so the iterator stops with nothing handed
    // out.
    failed->setstate(std::ios::badbit);
    second.Next();
    EXPECT_FALSE(second.HasNext());
    EXPECT_FALSE(second.IsValid());
}

TEST(FileSampleIteratorFactoryWrite, OutputIsFinalizedByItsOwner)
{
    QxTest::CTempFolder folder;
    for (bool aiff : {false, true}) {
        SCOPED_TRACE(aiff ? "AIFF" : "WAV");
        std::string const path = folder.File(aiff ? "out.aiff" : "out.wav");
        // No frame count is given, so the range is open-ended.
        CSampleAttribute const attribute(CBitDepth::Integer16, 22050.0, 2, GT::CEndianness::EndianLittle);
        boost::shared_ptr<IOutputSampleIterator> iterator = CFileSampleIteratorFactory().Create(
            attribute, path, aiff ? CWaveFileFormat::FormAiff : CWaveFileFormat::RiffWave);
        ASSERT_TRUE(iterator);
        // A pointer cast gives null on a type mismatch, which the ASSERT then catches.
        COutput16* typed = dynamic_cast<COutput16*>(iterator.get());
        ASSERT_TRUE(typed);
        std::int32_t const begin = aiff ? 54 : 46;
        EXPECT_EQ(GT::CRange<std::int32_t>(begin, 0x7fffffff), typed->GetStreamPositionRange());
        std::vector<double> written;
        // 600 samples are 300 stereo frames, or 1200 bytes.
        for (int i = 0; i < 600 && typed->HasNext(); ++i) {
            short const value = static_cast<short>(i * 100 - 30000);
            typed->Set(value);
            typed->Next();
            written.push_back(value);
        }
        EXPECT_TRUE(typed->IsValid());
        EXPECT_EQ(begin + 1200, typed->GetWritePosition());
        // Unfinalized, the header space is reserved and holds nothing.
        typed->GetOutputStream()->flush();
        CBytes const raw = QxTest::ReadFile(path);
        ASSERT_EQ(static_cast<std::size_t>(begin + 1200), raw.size());
        EXPECT_EQ(CBytes(static_cast<std::size_t>(begin), 0), CBytes(raw.begin(), raw.begin() + begin));

        ASSERT_TRUE(typed->GetFinalizer());
        // The iterator does not finalize itself. Its owner calls the finalizer with the attribute,
        // the stream and the written range.
        EXPECT_TRUE(typed->GetFinalizer()(typed->GetAttribute(), typed->GetOutputStream(), typed->GetWrittenRange()));
        iterator.reset();
        // soxi sees the 300 frames that the finalizer wrote into the header.
        EXPECT_EQ("300", QxTest::Soxi({"-s", path}));
        EXPECT_EQ("22050", QxTest::Soxi({"-r", path}));
        CSoxFormat const s16{"s16", aiff ? "aiff" : "wav", {"-e", "signed-integer", "-b", "16"},
                             CBitDepth::eInteger16};
        EXPECT_EQ(written, QxTest::SoxSamples(path, s16));
        boost::shared_ptr<IInputSampleIterator> back = CFileSampleIteratorFactory().Create(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(written, Drain(*back));
        if (!aiff) {
            bool ok = false;
            EXPECT_EQ("2 2 22050 300\n",
                      QxTest::Python("import sys, wave\nw = wave.open(sys.argv[1], 'rb')\n"
                                     "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n",
                                     {path}, &ok));
        }
    }
}

TEST(FileSampleIteratorFactoryWrite, NoSampleIsWrittenPastTheRange)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("two.wav");
    // A frame count of 2 limits the range to 2 mono 16-bit samples, bytes 46 to 50.
    CSampleAttribute const attribute(CBitDepth::Integer16, 8000.0, 1, 2, GT::CEndianness::EndianLittle);
    boost::shared_ptr<IOutputSampleIterator> iterator =
        CFileSampleIteratorFactory().Create(attribute, path, CWaveFileFormat::RiffWave);
    ASSERT_TRUE(iterator);
    COutput16& typed = dynamic_cast<COutput16&>(*iterator);
    EXPECT_EQ(GT::CRange<std::int32_t>(46, 50), typed.GetStreamPositionRange());
    int accepted = 0;
    for (int i = 0; i < 5; ++i) {
        if (typed.HasNext()) {
            ++accepted;
        }
        // Set and Next are called even after HasNext fails, and those later values must not reach
        // the file.
        typed.Set(static_cast<short>(i + 1));
        typed.Next();
    }
    EXPECT_EQ(2, accepted);
    EXPECT_EQ(50, typed.GetWritePosition());
    EXPECT_EQ(0, typed.GetLocation());
    ASSERT_TRUE(typed.GetFinalizer()(typed.GetAttribute(), typed.GetOutputStream(), typed.GetWrittenRange()));
    iterator.reset();
    CBytes const bytes = QxTest::ReadFile(path);
    ASSERT_EQ(50u, bytes.size());
    // Only the first two values, 1 and 2, follow the header.
    EXPECT_EQ(CByteBuilder().U16LE(1).U16LE(2).Get(), CBytes(bytes.begin() + 46, bytes.end()));
}

TEST(FileSampleIteratorFactoryWrite, RefusedRequests)
{
    QxTest::CTempFolder folder;
    CSampleAttribute const s16(CBitDepth::Integer16, 8000.0, 1, GT::CEndianness::EndianLittle);
    std::string const path = folder.File("refused");
    EXPECT_FALSE(CFileSampleIteratorFactory().Create(s16, path, CWaveFileFormat::Invalid));
    // A refused request still leaves the created file behind, empty.
    EXPECT_TRUE(QxTest::ReadFile(path).empty());  // created all the same
    CSampleAttribute const s8(CBitDepth::Integer8S, 8000.0, 1, GT::CEndianness::EndianLittle);
    EXPECT_FALSE(CFileSampleIteratorFactory().Create(s8, path, CWaveFileFormat::RiffWave));
    CSampleAttribute const u8(CBitDepth::Integer8, 8000.0, 1, GT::CEndianness::EndianLittle);
    EXPECT_FALSE(CFileSampleIteratorFactory().Create(u8, path, CWaveFileFormat::FormAiff));
    // WAV takes unsigned 8-bit and AIFF takes signed 8-bit, so these two are accepted.
    EXPECT_TRUE(CFileSampleIteratorFactory().Create(u8, path, CWaveFileFormat::RiffWave));
    EXPECT_TRUE(CFileSampleIteratorFactory().Create(s8, path, CWaveFileFormat::FormAiff));
    // A path inside a folder that does not exist is refused.
    EXPECT_FALSE(CFileSampleIteratorFactory().Create(s16, folder.File("no/such/dir.wav"), CWaveFileFormat::RiffWave));
}
