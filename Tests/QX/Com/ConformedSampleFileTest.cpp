/*
 * Checks the sample files the domain writes and conforms for the card. A ramp of 16-bit samples is
 * written through the domain's factory, which puts a provisional header and zero padding before
 * byte 512; conforming must then replace exactly those 512 bytes with the card's header, built
 * independently by the support helpers, and leave the samples untouched. Files lacking the needed
 * chunks, missing files and reads injected to fail during header parsing must leave the file
 * byte-for-byte as it was.
 */
#include <gtest/gtest.h>

#include "GT/Com/FileFault.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/FileSampleBufferFactory.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/FileSampleBuffer.h"

namespace {

using QxTest::CByteBuilder;
using QxTest::CBytes;
using QxDomainTest::ConformedAiffHeader;
using QxDomainTest::ConformedWavHeader;

CBytes Head(CBytes const& bytes, std::size_t count)
{
    // Clamps to the vector's size so a short file compares unequal instead of reading past its
    // end.
    return CBytes(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

// Writes frames of a ramp through the domain's factory as the converter
// would (no frame count known up front) and finalizes the header.
bool WriteThroughFactory(std::string const& path, SL::CWaveFileFormat const& format, int channels, int frames)
{
    QX::CFileSampleBufferFactory factory;
    SL::CSampleAttribute const attribute(SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, channels, 0,
                                         GT::CEndianness::sPlatform);
    boost::shared_ptr<SL::ISampleBuffer> const buffer = factory.Create(attribute, path, format);
    if (!buffer) {
        return false;
    }
    // The factory's buffer is assumed to be a file buffer; the stream takes raw samples after the
    // header.
    SL::IFileSampleBufferMixin* const file = dynamic_cast<SL::IFileSampleBufferMixin*>(buffer.get());
    boost::shared_ptr<std::ostream> const out = file->GetOutputStream();
    GT::CEndianed const order(format == SL::CWaveFileFormat::RiffWave ? GT::CEndianness::EndianLittle
                                                                       : GT::CEndianness::EndianBig);
    for (int i = 0; i < frames * channels; ++i) {
        // Sample i is i * 3 - 1000 in the file's byte order, so the first sample of every file is
        // -1000.
        std::int16_t const value = order.ConvertEndian(static_cast<std::int16_t>(i * 3 - 1000));
        out->write(reinterpret_cast<char const*>(&value), 2);
    }
    return file->Finalize();
}

TEST(ConformedSampleFileTest, FactoryPutsSamplesAt512UnderAProvisionalHeader)
{
    QxTest::CTempFolder folder;
    std::string const wav = folder.File("a.wav");
    ASSERT_TRUE(WriteThroughFactory(wav, SL::CWaveFileFormat::RiffWave, 2, 100));
    CBytes const bytes = QxTest::ReadFile(wav);
    // 2 channels × 100 frames × 2 bytes = 400 sample bytes after the 512-byte header.
    ASSERT_EQ(512u + 400u, bytes.size());
    CByteBuilder header;
    // The provisional header is 46 bytes, so the RIFF size is 46 - 8 = 38 plus the data.
    header.Tag("RIFF").U32LE(38 + 400).Tag("WAVE").Tag("fmt ").U32LE(18).U16LE(1).U16LE(2).U32LE(44100)
        .U32LE(176400).U16LE(4).U16LE(16).U16LE(0).Tag("data").U32LE(400);
    EXPECT_EQ(header.Get(), Head(bytes, 46));
    EXPECT_EQ(CBytes(512 - 46, 0), CBytes(bytes.begin() + 46, bytes.begin() + 512));
    EXPECT_EQ(0x18, bytes[512]);  // -1000 little-endian
    EXPECT_EQ(0xFC, bytes[513]);

    std::string const aiff = folder.File("a.aif");
    ASSERT_TRUE(WriteThroughFactory(aiff, SL::CWaveFileFormat::FormAiff, 1, 10));
    CBytes const aiffBytes = QxTest::ReadFile(aiff);
    // 1 channel × 10 frames × 2 bytes = 20, after 512.
    ASSERT_EQ(532u, aiffBytes.size());
    // The provisional AIFF header (FORM 12, COMM 26, SSND 16) is 54 bytes before the zero padding.
    EXPECT_EQ(CBytes(512 - 54, 0), CBytes(aiffBytes.begin() + 54, aiffBytes.begin() + 512));
    EXPECT_EQ(0xFC, aiffBytes[512]);  // big-endian
}

TEST(ConformedSampleFileTest, ConformRewritesOnlyTheHeader)
{
    QxTest::CTempFolder folder;
    struct Row {
        SL::CWaveFileFormat format;
        int channels;
        int frames;
        std::int32_t index;
    } const rows[] = {
        {SL::CWaveFileFormat::RiffWave, 2, 44100, 119},
        {SL::CWaveFileFormat::RiffWave, 1, 0, 0},
        {SL::CWaveFileFormat::FormAiff, 1, 333, 119},
        {SL::CWaveFileFormat::FormAiff, 2, 0, 5},
    };
    // Each row reuses the same file name, so every pass overwrites the previous file.
    for (Row const& row : rows) {
        std::string const path = folder.File("f");
        ASSERT_TRUE(WriteThroughFactory(path, row.format, row.channels, row.frames));
        CBytes const before = QxTest::ReadFile(path);
        ASSERT_TRUE(QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(path, row.index));
        CBytes const after = QxTest::ReadFile(path);
        std::uint32_t const dataSize = row.frames * row.channels * 2;
        ASSERT_EQ(512u + dataSize, after.size());
        CBytes const expected = row.format == SL::CWaveFileFormat::RiffWave
            ? ConformedWavHeader(row.channels, dataSize, row.index)
            : ConformedAiffHeader(row.channels, row.frames, row.index);
        ASSERT_EQ(512u, expected.size());
        EXPECT_EQ(expected, Head(after, 512)) << row.format.GetValue() << " " << row.frames;
        // Zero-frame rows only check the header; there are no samples to compare.
        if (dataSize > 0) {
            ASSERT_EQ(after.size(), before.size());
            EXPECT_TRUE(std::equal(before.begin() + 512, before.end(), after.begin() + 512));
        }
    }
    // Bank J, pad 12 on the WAV side: 77 00 00 00 at 58, size field 176904.
    ASSERT_TRUE(WriteThroughFactory(folder.File("j12"), SL::CWaveFileFormat::RiffWave, 2, 44100));
    ASSERT_TRUE(QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(folder.File("j12"), 119));
    CBytes const j12 = QxTest::ReadFile(folder.File("j12"));
    EXPECT_EQ(176912u, j12.size());
    EXPECT_EQ(CBytes({0x77, 0, 0, 0}), CBytes(j12.begin() + 58, j12.begin() + 62));
    EXPECT_EQ(CBytes({0x08, 0xB3, 0x02, 0x00}), CBytes(j12.begin() + 4, j12.begin() + 8));
}

TEST(ConformedSampleFileTest, FilesThatCannotBeConformedStayAsTheyWere)
{
    QxTest::CTempFolder folder;
    CByteBuilder noData;
    // A valid fmt chunk but no data chunk.
    noData.Tag("RIFF").U32LE(4 + 26).Tag("WAVE").Tag("fmt ").U32LE(18).U16LE(1).U16LE(1).U32LE(44100).U32LE(88200)
        .U16LE(2).U16LE(16).U16LE(0);
    CByteBuilder noCommon;
    // Sound data but no COMM chunk.
    noCommon.Tag("FORM").U32BE(4 + 16).Tag("AIFF").Tag("SSND").U32BE(8).U32BE(0).U32BE(0);
    std::vector<CBytes> const files = {QxTest::ToBytes("just some text, no header at all"), noData.Get(),
                                       noCommon.Get(), CBytes()};
    for (CBytes const& bytes : files) {
        std::string const path = folder.File("bad");
        ASSERT_TRUE(QxTest::WriteFile(path, bytes));
        EXPECT_FALSE(QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(path, 3));
        // A failed conforming must not have touched the file, not even by truncating it.
        EXPECT_EQ(bytes, QxTest::ReadFile(path));
    }
    EXPECT_FALSE(QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(folder.File("missing"), 3));
    // Conforming a missing file must not create it.
    EXPECT_FALSE(GT::IsFileValid(folder.File("missing")));
}

// A read that fails while the header is read is no end of the chunks: the
// conforming fails and leaves the file as it was, or (a probe for the other
// kind of file failing) the file is conformed as an undisturbed run conforms
// it. Each file holds a chunk after its samples, whose header is the last
// read, on its own once the samples are passed over: failing it must fail
// the conforming.
TEST(ConformedSampleFileTest, AReadErrorWhileTheHeaderIsReadLeavesTheFileAsItWas)
{
    QxTest::CTempFolder folder;
    std::uint32_t const dataSize = 20000;
    CByteBuilder wav;
    // The RIFF size adds fmt (8 + 16), the data chunk header, the data and the 12-byte junk chunk
    // that follows the samples.
    wav.Tag("RIFF").U32LE(4 + 24 + 8 + dataSize + 12).Tag("WAVE").Tag("fmt ").U32LE(16).U16LE(1).U16LE(2)
        .U32LE(44100).U32LE(176400).U16LE(4).U16LE(16).Tag("data").U32LE(dataSize).Fill(dataSize, 0x11)
        .Tag("junk").U32LE(4).U32LE(0);
    CByteBuilder aiff;
    aiff.Tag("FORM").U32BE(4 + 26 + 16 + dataSize + 12).Tag("AIFF").Tag("COMM").U32BE(18).U16BE(2)
        .U32BE(dataSize / 4).U16BE(16).Bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}).Tag("SSND")
        .U32BE(8 + dataSize).U32BE(0).U32BE(0).Fill(dataSize, 0x22).Tag("junk").U32BE(4).U32BE(0);
    for (CBytes const& before : {wav.Get(), aiff.Get()}) {
        std::string const path = folder.File("f");
        ASSERT_TRUE(QxTest::WriteFile(path, before));
        std::vector<GT::FileFault::CRecord> records;
        {
            // A counting run injects nothing; it records every file operation of one undisturbed
            // conforming.
            GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
            ASSERT_TRUE(QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(path, 7));
            records = GT::FileFault::Records();
        }
        CBytes const conformed = QxTest::ReadFile(path);
        std::vector<std::size_t> reads;
        // Only reads before the first create are kept, which are the reads of the original header
        // and chunks.
        for (std::size_t n = 0; n < records.size() && records[n].mOperation != GT::FileFault::eOperationCreate; ++n) {
            if (records[n].mOperation == GT::FileFault::eOperationRead) {
                reads.push_back(n);
            }
        }
        // At least the leading header read and the trailing chunk read must be there.
        ASSERT_GE(reads.size(), 2u);
        for (std::size_t const n : reads) {
            SCOPED_TRACE(testing::Message() << std::string(before.begin(), before.begin() + 4) << " operation " << n + 1);
            ASSERT_TRUE(QxTest::WriteFile(path, before));
            bool done = false;
            {
                // Fails exactly operation n + 1 (counting is 1-based), so each run disturbs one
                // different read.
                GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1));
                done = QX::CControllerQx310mk::ConformQx310mkWaveFileConstraint(path, 7);
                EXPECT_TRUE(GT::FileFault::HasInjected());
            }
            // Either outcome is allowed, but a success must match the undisturbed result exactly.
            EXPECT_EQ(done ? conformed : before, QxTest::ReadFile(path));
            if (n == reads.back()) {
                // The last read is the header of the chunk after the samples, so failing it must
                // fail the conforming.
                EXPECT_FALSE(done);
            }
        }
    }
}

} // namespace
