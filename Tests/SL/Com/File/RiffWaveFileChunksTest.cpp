/*
 * Tests the RIFF WAVE chunk set (fmt, smpl, fact and data) and the factory that makes them, using
 * string streams built with CByteBuilder. Each chunk's Read is tried on exact, shorter and longer
 * bodies. Shorter bodies fail, and longer ones are read up to the known fields, with the rest left
 * for the container's walk. Write is checked byte for byte, including derived sizes, counts and
 * pad bytes. Two tests go outside the process: one compares the chunks' view of files written by
 * sox with sox's raw output, and the other checks that a file written here reads the same in
 * Python's wave module and in soxi.
 */
#include "SL/Com/File/RiffWaveFileChunks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/Dto.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using SL::CIffChunk;
using SL::CIffContainerChunk;
using SL::CRiffWaveDto;
typedef SL::CRiffWaveFileChunks W;

namespace {

typedef CIffChunk::CFourCharacterCode Code;

Code C(char const* text)
{
    return Code(std::string(text));
}

// loads decides whether data chunks made by the factory hold their bytes in memory (true) or keep
// only their size and position (false).
boost::shared_ptr<CIffContainerChunk::IChunkFactory> WavFactory(bool loads)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new W::CRiffWaveChunk::CDefaultChunkFactory(loads));
}

// A RIFF WAVE file around the given children bytes.
CByteBuilder Riff(CByteBuilder const& children)
{
    CByteBuilder b;
    // The size field counts the 4-byte form type and the children, but not the 8-byte RIFF header.
    b.Tag("RIFF").U32LE(static_cast<std::uint32_t>(4 + children.Size())).Tag("WAVE").Bytes(children.Get());
    return b;
}

CByteBuilder Fmt16(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    CByteBuilder b;
    // Block align is bytes per frame, e.g. 2 channels × 16 bits / 8 = 4, and the byte rate is rate
    // × align, 44100 × 4 = 176400.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    b.Tag("fmt ").U32LE(16).U16LE(tag).U16LE(channels).U32LE(rate).U32LE(rate * align).U16LE(align).U16LE(bits);
    return b;
}

// Returns the chunk even when Read fails, so tests can inspect what a failed read leaves behind;
// the outcome goes out through ok.
template <typename T>
std::unique_ptr<T> ReadChunk(std::string const& bytes, bool* ok)
{
    std::unique_ptr<T> chunk(new T());
    std::istringstream in(bytes);
    *ok = chunk->Read(in);
    return chunk;
}

std::string WriteChunk(CIffChunk& chunk)
{
    std::ostringstream out;
    EXPECT_TRUE(chunk.Write(out));
    return out.str();
}

}  // namespace

TEST(RiffWaveFactory, MakesTheFourChunksOfTheSet)
{
    W::CRiffWaveChunk::CDefaultChunkFactory loaded(true);
    W::CRiffWaveChunk::CDefaultChunkFactory inFile(false);
    EXPECT_TRUE(dynamic_cast<W::CFormatChunk*>(loaded.Create(C("fmt ")).get()));
    EXPECT_TRUE(dynamic_cast<W::CSamplerChunk*>(loaded.Create(C("smpl")).get()));
    EXPECT_TRUE(dynamic_cast<W::CFactChunk*>(loaded.Create(C("fact")).get()));
    std::unique_ptr<CIffChunk> data = loaded.Create(C("data"));
    ASSERT_TRUE(dynamic_cast<W::CDataChunk*>(data.get()));
    EXPECT_TRUE(dynamic_cast<W::CDataChunk&>(*data).IsLoaded());
    EXPECT_FALSE(dynamic_cast<W::CDataChunk&>(*inFile.Create(C("data"))).IsLoaded());
    // Any code outside the four gets a null chunk.
    EXPECT_FALSE(loaded.Create(C("LIST")));
    EXPECT_FALSE(loaded.Create(C("cue ")));
    EXPECT_EQ(GT::CEndianness::EndianLittle, W::CRiffWaveChunk(WavFactory(true)).GetEndian());
}

TEST(RiffWaveFormatChunk, ReadsSixteenEighteenAndLongerBodies)
{
    // 16 bytes: six fields, extension size untouched.
    {
        bool ok = false;
        auto fmt = ReadChunk<W::CFormatChunk>(Fmt16(1, 2, 44100, 16).Str(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(1, fmt->mFormatTag);
        EXPECT_EQ(2, fmt->mChannelCount);
        EXPECT_EQ(44100u, fmt->mSampleRate);
        EXPECT_EQ(176400u, fmt->mAverageBytesPerSecond);
        EXPECT_EQ(4, fmt->mBlockAlign);
        EXPECT_EQ(16, fmt->mBitsPerSample);
        // A 16-byte body has no extension size field, so it keeps its default 0.
        EXPECT_EQ(0, fmt->mExtensionSize);

        // Written back it has 18 bytes with extension size 0.
        CByteBuilder expected;
        // Write emits the 18-byte form here, with the extension size included.
        expected.Tag("fmt ").U32LE(18).U16LE(1).U16LE(2).U32LE(44100).U32LE(176400).U16LE(4).U16LE(16).U16LE(0);
        EXPECT_EQ(expected.Str(), WriteChunk(*fmt));
    }
    // 18 bytes: the extension size too.
    {
        CByteBuilder b;
        b.Tag("fmt ").U32LE(18).U16LE(3).U16LE(1).U32LE(8000).U32LE(32000).U16LE(4).U16LE(32).U16LE(7);
        bool ok = false;
        auto fmt = ReadChunk<W::CFormatChunk>(b.Str(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(3, fmt->mFormatTag);
        EXPECT_EQ(7, fmt->mExtensionSize);
    }
    // 17 bytes: the six fields only, nothing read from the next chunk.
    {
        CByteBuilder b = Fmt16(1, 1, 8000, 8);
        // The size is patched to 17, followed by two bytes (one extra body byte and a pad byte)
        // and then the next chunk's tag.
        b.PatchU32LE(4, 17).U8(0x99).U8(0xFF).Tag("next");
        std::istringstream in(b.Str());
        W::CFormatChunk fmt;
        ASSERT_TRUE(fmt.Read(in));
        // Read stops after the sixteen known bytes, at 8 + 16 = 24, leaving the extra byte and the
        // pad to whatever walks the chunks.
        EXPECT_EQ(24, in.tellg());
        EXPECT_EQ(0, fmt.mExtensionSize);
    }
    // Under 16 bytes: a failed read.
    {
        CByteBuilder b;
        // Size 14 fails even though the next chunk's bytes would fill the missing two.
        b.Tag("fmt ").U32LE(14).U16LE(1).U16LE(1).U32LE(8000).U32LE(8000).U16LE(1).Tag("data").U32LE(0);
        bool ok = true;
        ReadChunk<W::CFormatChunk>(b.Str(), &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(RiffWaveFormatChunk, ExtensibleBodyReadsEighteenBytesAndTheWalkGoesOn)
{
    CByteBuilder children;
    // A 40-byte extensible body holds the 18 bytes Read knows, then 22 more (a 2-byte field, a
    // 4-byte field and 16 bytes of 0xAA) that the walk must skip to reach data.
    children.Tag("fmt ").U32LE(40).U16LE(0xFFFE).U16LE(2).U32LE(48000).U32LE(288000).U16LE(6).U16LE(24).U16LE(22);
    children.U16LE(24).U32LE(3).Fill(16, 0xAA);
    children.Tag("data").U32LE(6).Text("abcdef");
    CRiffWaveDto dto(WavFactory(true));
    std::istringstream in(Riff(children).Str());
    ASSERT_TRUE(dto.Read(in));
    ASSERT_EQ(2u, dto.size());
    auto* fmt = dynamic_cast<W::CFormatChunk*>(dto.Find(C("fmt ")));
    ASSERT_TRUE(fmt);
    EXPECT_EQ(0xFFFE, fmt->mFormatTag);
    EXPECT_EQ(22, fmt->mExtensionSize);
    auto* data = dynamic_cast<W::CDataChunk*>(dto.Find(C("data")));
    ASSERT_TRUE(data);
    EXPECT_EQ(CBytes({'a', 'b', 'c', 'd', 'e', 'f'}), data->GetBytes());
}

TEST(RiffWaveSamplerChunk, ReadsLoopsAndDataAndWritesCountsOfWhatItHolds)
{
    CByteBuilder b;
    // Size 87 covers a 36-byte fixed part of nine 32-bit fields, two 24-byte loops and three bytes
    // of sampler data; the odd size needs a pad byte.
    b.Tag("smpl").U32LE(36 + 48 + 3);
    // The last two fixed fields are the loop count 2 and the sampler data size 3.
    b.U32LE(1).U32LE(2).U32LE(22675).U32LE(60).U32LE(0x80000000u).U32LE(0).U32LE(0).U32LE(2).U32LE(3);
    // Each loop is six words: the second is the type (0 for forward here, 2 for backward in the
    // next loop) and the last is the play count.
    b.U32LE(0).U32LE(0).U32LE(100).U32LE(199).U32LE(0).U32LE(0);
    b.U32LE(1).U32LE(2).U32LE(5).U32LE(6).U32LE(7).U32LE(1);
    b.Text("xyz").U8(0x00);  // pad byte of any value
    bool ok = false;
    auto smpl = ReadChunk<W::CSamplerChunk>(b.Str(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(60u, smpl->mMidiUnityNote);
    EXPECT_EQ(0x80000000u, smpl->mMidiPitchFraction);
    ASSERT_EQ(2u, smpl->mLoops.size());
    EXPECT_EQ(W::CSamplerChunk::CSampleLoop::eForward, smpl->mLoops[0].mType);
    EXPECT_EQ(100u, smpl->mLoops[0].mStart);
    EXPECT_EQ(199u, smpl->mLoops[0].mEnd);
    EXPECT_EQ(W::CSamplerChunk::CSampleLoop::eBackward, smpl->mLoops[1].mType);
    EXPECT_EQ(1u, smpl->mLoops[1].mPlayCount);
    EXPECT_EQ(CBytes({'x', 'y', 'z'}), smpl->mSamplerData);

    // Written back: size 87 and the pad byte 0xFF.
    CByteBuilder expected = b;
    std::string written = WriteChunk(*smpl);
    std::string want = expected.Str();
    // Write emits the pad as 0xFF whatever value was read.
    want.back() = '\xFF';
    EXPECT_EQ(want, written);

    // A loop count set by hand is replaced by the number of loops held.
    smpl->mLoopCount = 9;
    smpl->mLoops.pop_back();
    smpl->mSamplerData.clear();
    written = WriteChunk(*smpl);
    ASSERT_EQ(8u + 36 + 24, written.size());
    EXPECT_EQ(std::string("\x3C\x00\x00\x00", 4), written.substr(4, 4));
    EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), written.substr(8 + 28, 4));
    EXPECT_EQ(std::string("\x00\x00\x00\x00", 4), written.substr(8 + 32, 4));
}

TEST(RiffWaveSamplerChunk, CountsThatOverrunTheChunkFailTheRead)
{
    struct Case {
        char const* name;
        std::uint32_t size;
        std::uint32_t loops;
        std::uint32_t dataSize;
        std::size_t bytesPresent;
    };
    // Each case sets a chunk size, plus a loop count and a data size in the two words after 28
    // zero bytes, then supplies bytesPresent more bytes. The "loops and data just past" case needs
    // 36 + 24 + 4 = 64 bytes in a 63-byte chunk. In "huge loop count", 0x05555000 loops × 24 =
    // 0x7FFF8000 bytes still fits in 0x7FFFFFF0 with the fixed part, so that case and "huge data
    // size" fail because the stream ends.
    const Case cases[] = {
        {"loops past chunk", 36 + 24, 2, 0, 48},
        {"sampler data past chunk", 36 + 4, 0, 5, 5},
        {"loops and data just past", 36 + 24 + 3, 1, 4, 28},
        {"huge loop count", 0x7FFFFFF0, 0x05555000, 0, 24},
        {"huge data size", 0x7FFFFFF0, 0, 0x7FFFFF00, 10},
        {"fixed part cut", 20, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CByteBuilder b;
        b.Tag("smpl").U32LE(c.size).Fill(28, 0).U32LE(c.loops).U32LE(c.dataSize).Fill(c.bytesPresent, 1);
        bool ok = true;
        auto smpl = ReadChunk<W::CSamplerChunk>(b.Str(), &ok);
        EXPECT_FALSE(ok);
        // No partly read loops may stay behind after a failed read.
        EXPECT_TRUE(smpl->mLoops.empty());
    }
}

TEST(RiffWaveFactChunk, ReadsItsFieldAndRefusesAShorterBody)
{
    bool ok = false;
    auto fact = ReadChunk<W::CFactChunk>(CByteBuilder().Tag("fact").U32LE(4).U32LE(12345).Str(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(12345u, fact->mFrameLength);
    EXPECT_EQ(CByteBuilder().Tag("fact").U32LE(4).U32LE(12345).Str(), WriteChunk(*fact));

    // A 2-byte body cannot hold the 4-byte frame length, and the next chunk's bytes must not be
    // borrowed to fill it.
    ReadChunk<W::CFactChunk>(CByteBuilder().Tag("fact").U32LE(2).U16LE(7).Tag("data").Str(), &ok);
    EXPECT_FALSE(ok);
}

TEST(RiffWaveDataChunk, LeftInTheFileKeepsOnlyItsSize)
{
    CByteBuilder children = Fmt16(1, 2, 8000, 16);
    children.Tag("data").U32LE(4000).Fill(4000, 7);
    CRiffWaveDto dto(WavFactory(false));
    std::istringstream in(Riff(children).Str());
    ASSERT_TRUE(dto.Read(in));
    auto* data = dynamic_cast<W::CDataChunk*>(dto.Find(C("data")));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->IsLoaded());
    EXPECT_EQ(4000u, data->GetSize());
    EXPECT_TRUE(data->GetBytes().empty());
    // 12 bytes of RIFF header, 24 of fmt and 8 of data header put the samples at 44.
    EXPECT_EQ(44, data->GetHeader().GetDataPosition());
}

// sox writes the reference files; every sample byte must match its raw output.
TEST(RiffWaveSoxReference, ReadsWhatSoxWrites)
{
    if (!QxTest::HasProgram("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    QxTest::CTempFolder folder;
    struct Case {
        char const* name;
        std::vector<std::string> format;
        std::uint16_t tag;
        std::uint16_t bits;
        std::uint16_t channels;
        std::uint32_t rate;
    };
    // Format tag 1 is integer PCM and 3 is IEEE float; the expected tag is 1 even at 24 and 32
    // bits, because sox is asked for the wavpcm type.
    const Case cases[] = {
        {"8-bit", {"-e", "unsigned-integer", "-b", "8"}, 1, 8, 1, 8000},
        {"16-bit stereo", {"-e", "signed-integer", "-b", "16"}, 1, 16, 2, 44100},
        {"24-bit", {"-e", "signed-integer", "-b", "24"}, 1, 24, 2, 48000},
        {"32-bit", {"-e", "signed-integer", "-b", "32"}, 1, 32, 1, 22050},
        {"float", {"-e", "floating-point", "-b", "32"}, 3, 32, 2, 44100},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const wav = folder.File("ref.wav");
        std::string const raw = folder.File("ref.raw");
        std::vector<std::string> args = {"-D", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels)};
        args.insert(args.end(), c.format.begin(), c.format.end());
        std::vector<std::string> tail = {"-t", "wavpcm", wav, "synth", "0.0123", "sine", "300", "sine", "770"};
        args.insert(args.end(), tail.begin(), tail.end());
        ASSERT_TRUE(QxTest::Sox(args));
        // Converting the same file to raw gives the bare sample bytes that the data chunk must
        // equal.
        ASSERT_TRUE(QxTest::Sox({"-t", "wav", wav, "-t", "raw", raw}));

        std::ifstream in(wav.c_str(), std::ios::binary);
        CRiffWaveDto dto(WavFactory(true));
        ASSERT_TRUE(dto.Read(in));
        auto* fmt = dynamic_cast<W::CFormatChunk*>(dto.Find(C("fmt ")));
        auto* data = dynamic_cast<W::CDataChunk*>(dto.Find(C("data")));
        ASSERT_TRUE(fmt && data);
        EXPECT_EQ(c.tag, fmt->mFormatTag);
        EXPECT_EQ(c.channels, fmt->mChannelCount);
        EXPECT_EQ(c.rate, fmt->mSampleRate);
        EXPECT_EQ(c.bits, fmt->mBitsPerSample);
        EXPECT_EQ(c.channels * c.bits / 8, fmt->mBlockAlign);
        EXPECT_EQ(QxTest::ReadFile(raw), data->GetBytes());
    }
}

// What the chunks write is read back by python's wave module and by soxi.
TEST(RiffWaveSoxReference, WrittenFileReadsBackElsewhere)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("ours.wav");
    CRiffWaveDto dto(WavFactory(true));
    boost::shared_ptr<W::CFormatChunk> fmt(new W::CFormatChunk());
    fmt->mFormatTag = 1;
    fmt->mChannelCount = 2;
    fmt->mSampleRate = 22050;
    fmt->mBitsPerSample = 24;
    fmt->mBlockAlign = 6;
    fmt->mAverageBytesPerSecond = 22050 * 6;
    boost::shared_ptr<W::CDataChunk> data(new W::CDataChunk(true));
    // 7 frames of 6 bytes: 42 bytes, then an odd-sized smpl-free tail chunk.
    for (int i = 0; i < 42; ++i) {
        // i × 37 + 1 wraps modulo 256 in the cast, so the bytes vary; for example i = 7 gives 260,
        // stored as 4.
        data->GetBytes().push_back(static_cast<unsigned char>(i * 37 + 1));
    }
    boost::shared_ptr<W::CFactChunk> fact(new W::CFactChunk());
    fact->mFrameLength = 7;
    dto.push_back(fmt);
    dto.push_back(fact);
    dto.push_back(data);
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        ASSERT_TRUE(dto.Write(out));
    }
    // 8 + 4 for the RIFF header and form type, 8 + 18 for fmt, 8 + 4 for fact and 8 + 42 for data
    // make 100 bytes; the even 42-byte data needs no pad.
    EXPECT_EQ(8 + 4 + 26 + 12 + 50, static_cast<int>(QxTest::ReadFile(path).size()));

    bool ok = false;
    // Python prints the channels, sample width in bytes, rate, frame count and the frames as hex;
    // readframes(100) asks for more than the 7 frames, so all are returned.
    std::string const report = QxTest::Python(
        "import sys, wave\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),\n"
        "      w.readframes(100).hex())\n",
        {path}, &ok);
    ASSERT_TRUE(ok);
    std::string hex;
    for (unsigned char b : data->GetBytes()) {
        char two[3];
        // Two lowercase hex digits per byte, in the same form as Python's bytes.hex().
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ("2 3 22050 7 " + hex + "\n", report);

    // soxi -s reports the length in samples per channel: 7 here, which agrees with fact and with
    // the data size 42 / 6.
    if (QxTest::HasProgram("soxi")) {
        EXPECT_EQ("7", QxTest::Soxi({"-s", path}));
        EXPECT_EQ("22050", QxTest::Soxi({"-r", path}));
    }
}
