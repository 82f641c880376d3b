/*
 * Tests the RIFF WAVE and FORM AIFF data-transfer objects and the file data source. Small files
 * are built byte by byte with CByteBuilder, sniffed with CanRead, parsed with Read, looked up with
 * Find and written back with Write. WavFactory and AiffFactory build chunk factories with a flag
 * which, when true, makes a data chunk shorter than its header claims fail the read. Every CanRead
 * must leave the stream position and state as they were, and the file tests run the same objects
 * over streams from CFileDataSource.
 */
#include "SL/Com/File/Dto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/DataSource.h"

using QxTest::CByteBuilder;
using SL::CFileDataSource;
using SL::CFormAiffDto;
using SL::CIffChunk;
using SL::CIffContainerChunk;
using SL::CRiffWaveDto;
using SL::IDto;

namespace {

typedef CIffChunk::CFourCharacterCode Code;

Code C(char const* text)
{
    return Code(std::string(text));
}

boost::shared_ptr<CIffContainerChunk::IChunkFactory> WavFactory(bool loads = true)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(loads));
}

boost::shared_ptr<CIffContainerChunk::IChunkFactory> AiffFactory(bool loads = true)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory(loads));
}

std::string SmallWav()
{
    CByteBuilder b;
    // One channel of 16-bit PCM at 8000 Hz (16000 bytes per second, 2-byte frames), holding a
    // single sample.
    b.Tag("RIFF").U32LE(4 + 26 + 10).Tag("WAVE");
    b.Tag("fmt ").U32LE(16).U16LE(1).U16LE(1).U32LE(8000).U32LE(16000).U16LE(2).U16LE(16);
    b.Tag("data").U32LE(2).U16LE(0x1234);
    return b.Str();
}

std::string SmallAiff()
{
    CByteBuilder b;
    // COMM holds one channel, one frame, 16 bits and then a 10-byte sample rate; SSND holds zero
    // offset and block size and then one 16-bit sample. The form size 4 + 26 + 18 counts the form
    // type and both chunks.
    b.Tag("FORM").U32BE(4 + 26 + 18).Tag("AIFF");
    b.Tag("COMM").U32BE(18).U16BE(1).U32BE(1).U16BE(16).U8(0x40).U8(0x0B).U8(0xFA).Fill(7, 0);
    b.Tag("SSND").U32BE(10).U32BE(0).U32BE(0).U16BE(0x1234);
    return b.Str();
}

}  // namespace

TEST(IffDtoSniff, AnswersForItsOwnKindAndLeavesTheStreamAsItWas)
{
    CRiffWaveDto wav(WavFactory());
    CFormAiffDto aiff(AiffFactory());
    std::istringstream in(SmallWav());
    EXPECT_FALSE(aiff.CanRead(in));
    // Sniffing must return to where it started, so the next reader sees the same bytes.
    EXPECT_EQ(0, in.tellg());
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(wav.CanRead(in));
    EXPECT_EQ(0, in.tellg());
    EXPECT_TRUE(wav.empty());
    ASSERT_TRUE(wav.Read(in));
    // The two children are the fmt and data chunks.
    EXPECT_EQ(2u, wav.size());

    std::istringstream aiffIn(SmallAiff());
    EXPECT_FALSE(wav.CanRead(aiffIn));
    EXPECT_TRUE(aiff.CanRead(aiffIn));
    ASSERT_TRUE(aiff.Read(aiffIn));
    EXPECT_TRUE(aiff.Find(C("COMM")));
    EXPECT_TRUE(aiff.Find(C("SSND")));
}

TEST(IffDtoSniff, EmbeddedFileIsSniffedAndReadFromItsPosition)
{
    std::string const bytes = std::string(100, 'x') + SmallWav();
    std::istringstream in(bytes);
    in.seekg(100);
    CRiffWaveDto wav(WavFactory());
    EXPECT_TRUE(wav.CanRead(in));
    EXPECT_EQ(100, in.tellg());
    ASSERT_TRUE(wav.Read(in));
    auto* data = dynamic_cast<SL::CRiffWaveFileChunks::CDataChunk*>(wav.Find(C("data")));
    ASSERT_TRUE(data);
    // The data body starts at 100 + 12 (RIFF header and form type) + 24 (fmt chunk) + 8 (data
    // header) = 144, so positions are absolute in the stream.
    EXPECT_EQ(144, data->GetHeader().GetDataPosition());
}

TEST(IffDtoSniff, RefusesOtherFormTypesNegativeSizesAndShortFiles)
{
    CRiffWaveDto wav(WavFactory());
    CFormAiffDto aiff(AiffFactory());
    // Covers another form type, a size with the top bit set, a big-endian RIFX tag, a header
    // without a form type, a size below 4, a cut tag, and nothing at all.
    const std::string refusedByWav[] = {
        CByteBuilder().Tag("RIFF").U32LE(4).Tag("AVI ").Str(),
        CByteBuilder().Tag("RIFF").U32LE(0x80000004u).Tag("WAVE").Str(),
        CByteBuilder().Tag("RIFX").U32LE(4).Tag("WAVE").Str(),
        CByteBuilder().Tag("RIFF").U32LE(4).Str(),
        // Too short a body for the form type that follows it.
        CByteBuilder().Tag("RIFF").U32LE(2).Tag("WAVE").Str(),
        std::string("RIF"),
        std::string(),
    };
    for (std::string const& bytes : refusedByWav) {
        std::istringstream in(bytes);
        EXPECT_FALSE(wav.CanRead(in));
        // Even after a sniff that ran into the end, position and flags are back.
        EXPECT_TRUE(in.good());
        EXPECT_EQ(0, in.tellg());
        EXPECT_FALSE(aiff.CanRead(in));
        EXPECT_EQ(0, in.tellg());
    }
    // AIFF-C is refused by design.
    std::istringstream aifc(CByteBuilder().Tag("FORM").U32BE(4).Tag("AIFC").Str());
    EXPECT_FALSE(aiff.CanRead(aifc));
    CFormAiffDto reader(AiffFactory());
    // Read also fails on it and adds no chunks.
    EXPECT_FALSE(reader.Read(aifc));
    EXPECT_TRUE(reader.empty());
}

TEST(IffDtoSniff, JanitorRestoresPositionAndFlags)
{
    std::istringstream in("0123456789");
    in.seekg(3);
    {
        // The failed read sets failbit; on scope exit the janitor clears it and returns to offset
        // 3.
        IDto::CStreamJanitor janitor(in);
        char buffer[20];
        in.read(buffer, 20);
        EXPECT_TRUE(in.fail());
    }
    EXPECT_TRUE(in.good());
    EXPECT_EQ(3, in.tellg());

    // Flags go back to what they were at construction, so an eofbit set before the janitor
    // survives the clear inside.
    in.setstate(std::ios::eofbit);
    {
        IDto::CStreamJanitor janitor(in);
        in.clear();
        in.seekg(8);
    }
    EXPECT_TRUE(in.eof());
}

TEST(IffDtoWrite, WritesHeaderFormTypeAndChildrenRoundTrip)
{
    CRiffWaveDto wav(WavFactory());
    std::istringstream in(SmallWav());
    ASSERT_TRUE(wav.Read(in));
    std::ostringstream out;
    // The 16-byte fmt comes back with 18 bytes.
    ASSERT_TRUE(wav.Write(out));
    CByteBuilder expected;
    expected.Tag("RIFF").U32LE(4 + 26 + 10).Tag("WAVE");
    expected.Tag("fmt ").U32LE(18).U16LE(1).U16LE(1).U32LE(8000).U32LE(16000).U16LE(2).U16LE(16).U16LE(0);
    expected.Tag("data").U32LE(2).U16LE(0x1234);
    // The RIFF size is 48 total bytes minus the 8-byte RIFF header, that is 4 + 26 + 10 = 40.
    expected.PatchU32LE(4, static_cast<std::uint32_t>(expected.Size() - 8));
    EXPECT_EQ(expected.Str(), out.str());

    CFormAiffDto aiff(AiffFactory());
    std::istringstream aiffIn(SmallAiff());
    ASSERT_TRUE(aiff.Read(aiffIn));
    std::ostringstream aiffOut;
    ASSERT_TRUE(aiff.Write(aiffOut));
    // The AIFF file comes back byte for byte.
    EXPECT_EQ(SmallAiff(), aiffOut.str());
}

TEST(FileDataSource, OpensReadsCreatesAndUpdates)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("file.bin");

    // The second argument selects update mode. Update opens only an existing file and keeps its
    // contents; without it the output stream creates or truncates.
    CFileDataSource update(path, true);
    EXPECT_FALSE(update.CreateOutputStream());  // missing file, update: nothing
    EXPECT_FALSE(update.CreateInputStream());
    CFileDataSource create(path, false);
    // Equality takes both the path and the mode into account.
    EXPECT_FALSE(create == update);
    EXPECT_TRUE(create == CFileDataSource(path, false));
    EXPECT_EQ(path, create.GetName());
    {
        boost::shared_ptr<std::ostream> out = create.CreateOutputStream();
        ASSERT_TRUE(out);
        *out << "abcdef";
    }
    {
        // Update keeps the contents.
        boost::shared_ptr<std::ostream> out = update.CreateOutputStream();
        ASSERT_TRUE(out);
        // Overwrites bytes 2 and 3 in place, giving abXYef.
        out->seekp(2);
        *out << "XY";
    }
    {
        boost::shared_ptr<std::istream> in = create.CreateInputStream();
        ASSERT_TRUE(in);
        std::string text;
        *in >> text;
        EXPECT_EQ("abXYef", text);
    }
    {
        // Without the flag the file is truncated.
        boost::shared_ptr<std::ostream> out = create.CreateOutputStream();
        ASSERT_TRUE(out);
    }
    EXPECT_TRUE(QxTest::ReadFile(path).empty());

    // A missing parent folder makes the output stream fail.
    EXPECT_FALSE(CFileDataSource(folder.File("no/such/folder/file"), false).CreateOutputStream());

    // A default-made source has an empty name until assigned.
    CFileDataSource copy;
    EXPECT_EQ("", copy.GetName());
    copy = update;
    EXPECT_TRUE(copy == update);
}

TEST(FileDataSource, EmptyFileSniffsFalseWithBothObjects)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("empty.wav");
    // A zero-byte file gives a valid stream that neither object accepts.
    ASSERT_TRUE(QxTest::WriteFile(path, {}));
    boost::shared_ptr<std::istream> in = CFileDataSource(path, false).CreateInputStream();
    ASSERT_TRUE(in);
    EXPECT_FALSE(CRiffWaveDto(WavFactory()).CanRead(*in));
    EXPECT_FALSE(CFormAiffDto(AiffFactory()).CanRead(*in));
}

TEST(FileDataSource, TruncatedDataInAFileReadsItsHeaders)
{
    // The data chunk claims more bytes than the file holds; left in the file,
    // its body is not read and the headers still come through.
    QxTest::CTempFolder folder;
    std::string const path = folder.File("cut.wav");
    CByteBuilder b;
    // The data chunk claims 1000 bytes, but the file holds only 10 of them.
    b.Tag("RIFF").U32LE(4 + 26 + 8 + 1000).Tag("WAVE");
    b.Tag("fmt ").U32LE(18).U16LE(1).U16LE(1).U32LE(8000).U32LE(16000).U16LE(2).U16LE(16).U16LE(0);
    b.Tag("data").U32LE(1000).Fill(10, 1);
    ASSERT_TRUE(QxTest::WriteFile(path, b.Get()));
    for (bool loads : {false, true}) {
        boost::shared_ptr<std::istream> in = CFileDataSource(path, false).CreateInputStream();
        ASSERT_TRUE(in);
        CRiffWaveDto wav(WavFactory(loads));
        // With loading on, the missing body fails the read; without it the headers come through,
        // and the chunk's size counts only the bytes present.
        if (loads) {
            EXPECT_FALSE(wav.Read(*in));
        } else {
            ASSERT_TRUE(wav.Read(*in));
            auto* data = dynamic_cast<SL::CRiffWaveFileChunks::CDataChunk*>(wav.Find(C("data")));
            ASSERT_TRUE(data);
            // Only the ten bytes that are really there count.
            EXPECT_EQ(10u, data->GetSize());
            EXPECT_EQ(1000u, data->GetHeader().GetSize());
        }
    }
    // The same bytes in a string stream read the same way.
    std::istringstream in(b.Str());
    CRiffWaveDto wav(WavFactory(false));
    ASSERT_TRUE(wav.Read(in));
    EXPECT_TRUE(wav.Find(C("data")));
}
