/*
 * Checks the AIFF chunk set against exact byte images. Helpers build big-endian byte strings with
 * CByteBuilder. ReadChunk constructs a chunk and reads it from an in-memory stream. WriteChunk
 * serializes a chunk back to a string, so each chunk type can be checked for exact round trips and
 * for how it refuses truncated or overrunning input. The default factory maps ids to chunk classes
 * for CFormAiffDto. The last two tests compare against files that sox writes and reads, and skip
 * when sox is absent.
 */
#include "SL/Com/File/FormAiffFileChunks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/Dto.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using SL::CFormAiffDto;
using SL::CIffChunk;
using SL::CIffContainerChunk;
typedef SL::CFormAiffFileChunks A;

namespace {

typedef CIffChunk::CFourCharacterCode Code;

// Builds a four-character code from a C string, for factory lookups and id comparisons.
Code C(char const* text)
{
    return Code(std::string(text));
}

// Wraps the default AIFF factory in the shared pointer that containers take; the flag decides
// whether SSND chunks it makes hold their sample bytes in memory.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> AiffFactory(bool loads)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new A::CFormAiffChunk::CDefaultChunkFactory(loads));
}

// The FORM size counts the four-byte AIFF form type plus the children, so 40 bytes of children
// give a size of 44, written big-endian as AIFF requires.
CByteBuilder Form(CByteBuilder const& children)
{
    CByteBuilder b;
    b.Tag("FORM").U32BE(static_cast<std::uint32_t>(4 + children.Size())).Tag("AIFF").Bytes(children.Get());
    return b;
}

// COMM of 44100 Hz.
CByteBuilder Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits)
{
    CByteBuilder b;
    // Declared size 18 covers channels (2), frame count (4), sample size (2) and the ten-byte
    // sample rate appended next.
    b.Tag("COMM").U32BE(18).U16BE(channels).U32BE(frames).U16BE(bits);
    // The ten sample-rate bytes are four given bytes followed by six zero bytes.
    b.U8(0x40).U8(0x0E).U8(0xAC).U8(0x44).Fill(6, 0);
    return b;
}

// Args go to T's constructor, for example the loaded flag for SSND or the id for text chunks; the
// chunk is returned even when Read fails, so callers can inspect what a failed read left behind.
template <typename T, typename... Args>
std::unique_ptr<T> ReadChunk(std::string const& bytes, bool* ok, Args... args)
{
    std::unique_ptr<T> chunk(new T(args...));
    std::istringstream in(bytes);
    *ok = chunk->Read(in);
    return chunk;
}

// A failed Write is recorded as a test failure, but whatever bytes were produced are still
// returned.
std::string WriteChunk(CIffChunk& chunk)
{
    std::ostringstream out;
    EXPECT_TRUE(chunk.Write(out));
    return out.str();
}

}  // namespace

// Each AIFF id maps to its own class; the four text ids share one class but keep their own id.
TEST(FormAiffFactory, MakesEveryChunkOfTheSet)
{
    A::CFormAiffChunk::CDefaultChunkFactory factory(true);
    EXPECT_TRUE(dynamic_cast<A::CCommonChunk*>(factory.Create(C("COMM")).get()));
    EXPECT_TRUE(dynamic_cast<A::CMarkerChunk*>(factory.Create(C("MARK")).get()));
    EXPECT_TRUE(dynamic_cast<A::CInstrumentChunk*>(factory.Create(C("INST")).get()));
    EXPECT_TRUE(dynamic_cast<A::CMidiDataChunk*>(factory.Create(C("MIDI")).get()));
    EXPECT_TRUE(dynamic_cast<A::CAudioRecordingChunk*>(factory.Create(C("AESD")).get()));
    EXPECT_TRUE(dynamic_cast<A::CApplicationSpecificChunk*>(factory.Create(C("APPL")).get()));
    EXPECT_TRUE(dynamic_cast<A::CCommentsChunk*>(factory.Create(C("COMT")).get()));
    for (char const* id : {"NAME", "AUTH", "(c) ", "ANNO"}) {
        std::unique_ptr<CIffChunk> text = factory.Create(C(id));
        ASSERT_TRUE(dynamic_cast<A::CTextChunk*>(text.get()));
        EXPECT_TRUE(text->GetHeader().GetId() == C(id));
    }
    std::unique_ptr<CIffChunk> ssnd = factory.Create(C("SSND"));
    ASSERT_TRUE(dynamic_cast<A::CSoundDataChunk*>(ssnd.get()));
    // The factory's flag is handed on to the SSND chunk and decides IsLoaded.
    EXPECT_TRUE(dynamic_cast<A::CSoundDataChunk&>(*ssnd).IsLoaded());
    EXPECT_FALSE(dynamic_cast<A::CSoundDataChunk&>(*A::CFormAiffChunk::CDefaultChunkFactory(false).Create(C("SSND")))
                     .IsLoaded());
    // An id outside the set yields an empty pointer, which a container skips.
    EXPECT_FALSE(factory.Create(C("FVER")));
    // AIFF containers use big-endian sizes.
    EXPECT_EQ(GT::CEndianness::EndianBig, A::CFormAiffChunk(AiffFactory(true)).GetEndian());
}

TEST(FormAiffCommonChunk, ReadsAndWritesItsEighteenBytes)
{
    bool ok = false;
    auto comm = ReadChunk<A::CCommonChunk>(Comm(2, 1000, 24).Str(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(2, comm->mChannelCount);
    EXPECT_EQ(1000u, comm->mSampleFrameCount);
    EXPECT_EQ(24, comm->mSampleSize);
    EXPECT_EQ(44100.0L, comm->mSampleRate);
    // Writing must reproduce the input bytes exactly, header included.
    EXPECT_EQ(Comm(2, 1000, 24).Str(), WriteChunk(*comm));

    // Under 18 bytes: a failed read, nothing taken from what follows.
    CByteBuilder cut;
    // Twenty-four bytes follow the header, enough to fill 18, so only the declared size of 8 can
    // make this read fail.
    cut.Tag("COMM").U32BE(8).U16BE(1).U32BE(5).U16BE(16).Tag("SSND").U32BE(8).Fill(8, 0);
    ReadChunk<A::CCommonChunk>(cut.Str(), &ok);
    EXPECT_FALSE(ok);
}

TEST(FormAiffSoundDataChunk, OffsetAndBlockSizeAreCarriedNotApplied)
{
    bool ok = false;
    CByteBuilder b;
    // Size 13 is 8 bytes of offset and block size plus 5 sample bytes; the odd size makes the
    // trailing 0x11 the pad byte.
    b.Tag("SSND").U32BE(8 + 5).U32BE(2).U32BE(4).Text("abcde").U8(0x11);
    auto ssnd = ReadChunk<A::CSoundDataChunk>(b.Str(), &ok, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(2u, ssnd->mOffset);
    EXPECT_EQ(4u, ssnd->mBlockSize);
    // Offset 2 does not trim the samples: all five bytes are kept.
    EXPECT_EQ(CBytes({'a', 'b', 'c', 'd', 'e'}), ssnd->GetBytes());
    std::string want = b.Str();
    // Writing emits 0xFF as the pad whatever was read, so only the last byte of the expected image
    // differs from the input.
    want.back() = '\xFF';
    EXPECT_EQ(want, WriteChunk(*ssnd));

    // Size 8: an empty sample body; in the file, a recorded size of 0.
    auto empty = ReadChunk<A::CSoundDataChunk>(CByteBuilder().Tag("SSND").U32BE(8).Fill(8, 0).Str(), &ok, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(0u, empty->GetSize());
    EXPECT_EQ(0, empty->GetReadSize());

    // Under 8 bytes: a failed read, never a negative body.
    auto shortOne = ReadChunk<A::CSoundDataChunk>(CByteBuilder().Tag("SSND").U32BE(4).Fill(12, 0).Str(), &ok, false);
    EXPECT_FALSE(ok);
    // GetReadSize keeps the declared size less the 8 bytes of offset and block size: 4 - 8 = -4.
    EXPECT_EQ(-4, shortOne->GetReadSize());
}

TEST(FormAiffMarkerChunk, NamesArePaddedToEvenLengthsAndCutTo255)
{
    A::CMarkerChunk mark;
    A::CMarkerChunk::CMarker m;
    m.mId = 1;
    m.mPosition = 70000;
    m.mName.mText = "abc";
    mark.mMarkers.push_back(m);
    // Marker bytes are id 2, position 4, and a name of length byte 1 plus text 3, giving 10; with
    // the 2-byte count, the size is 12.
    std::string written = WriteChunk(mark);
    // count + 10 bytes, no pad after an odd length byte + text.
    EXPECT_EQ(CByteBuilder().Tag("MARK").U32BE(12).U16BE(1).U16BE(1).U32BE(70000).U8(3).Text("abc").Str(), written);

    mark.mMarkers[0].mName.mText = "";
    // An empty name is a length byte 0 plus one pad byte: 2 + 2 + 4 + 2 = 10.
    EXPECT_EQ(CByteBuilder().Tag("MARK").U32BE(10).U16BE(1).U16BE(1).U32BE(70000).U8(0).U8(0).Str(), WriteChunk(mark));

    // 200 characters: length byte 200 (even) and one pad byte 0; reads back whole.
    mark.mMarkers[0].mName.mText = std::string(200, 'n');
    written = WriteChunk(mark);
    // 8 header + 2 count + 6 id and position + 1 length + 200 text + 1 pad = 218.
    EXPECT_EQ(8u + 2 + 6 + 1 + 200 + 1, written.size());
    EXPECT_EQ('\0', written.back());
    bool ok = false;
    auto back = ReadChunk<A::CMarkerChunk>(written, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, back->mMarkers.size());
    EXPECT_EQ(200, back->mMarkers[0].mName.mLength);
    EXPECT_EQ(std::string(200, 'n'), back->mMarkers[0].mName.mText);

    // 300 characters: cut to 255 so that the length byte and the text agree.
    mark.mMarkers[0].mName.mText = std::string(300, 'x');
    written = WriteChunk(mark);
    // The length byte plus 255 text bytes make 256, an even total, so no pad byte follows.
    EXPECT_EQ(8u + 2 + 6 + 1 + 255, written.size());
    back = ReadChunk<A::CMarkerChunk>(written, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(255, 'x'), back->mMarkers[0].mName.mText);
    // mMarkerCount is filled from the count field read.
    EXPECT_EQ(1, back->mMarkerCount);
}

TEST(FormAiffMarkerChunk, CountsThatOverrunTheChunkFailTheRead)
{
    // Two markers announced, one present in the chunk; the bytes that follow
    // belong to another chunk.
    CByteBuilder b;
    // Size 10 holds the count and one marker with a two-byte name; a second marker could only come
    // from the INST bytes.
    b.Tag("MARK").U32BE(2 + 8).U16BE(2).U16BE(1).U32BE(0).U8(1).Text("a");
    b.Tag("INST").U32BE(20).Fill(20, 0);
    bool ok = true;
    auto mark = ReadChunk<A::CMarkerChunk>(b.Str(), &ok);
    EXPECT_FALSE(ok);
    // A failed read keeps none of the markers it had already parsed.
    EXPECT_TRUE(mark->mMarkers.empty());

    // A name longer than what is left of the chunk.
    CByteBuilder name;
    // After count, id, position and length byte, 9 of the 10 bytes are used, leaving 1 for a name
    // of 99, though the stream holds 120.
    name.Tag("MARK").U32BE(2 + 8).U16BE(1).U16BE(1).U32BE(0).U8(99).Fill(120, 'q');
    ReadChunk<A::CMarkerChunk>(name.Str(), &ok);
    EXPECT_FALSE(ok);

    // 65535 markers announced in a large chunk, a short stream.
    CByteBuilder many;
    // The declared size has room for 65535 markers, so the read has to fail on the short stream
    // rather than on the size.
    many.Tag("MARK").U32BE(0x7FFFFFF0).U16BE(0xFFFF).U16BE(1).U32BE(0).U8(1).Text("a");
    ReadChunk<A::CMarkerChunk>(many.Str(), &ok);
    EXPECT_FALSE(ok);

    // Under two bytes.
    ReadChunk<A::CMarkerChunk>(CByteBuilder().Tag("MARK").U32BE(1).U8(0).U8(0xFF).Str(), &ok);
    EXPECT_FALSE(ok);
}

TEST(FormAiffCommentsChunk, TextsArePaddedToEvenLengthsAndCutTo65535)
{
    A::CCommentsChunk comt;
    A::CCommentsChunk::CComment c;
    c.mTimeStamp = 0xE747D026u;
    // Marker id -1 is written as 0xFFFF.
    c.mMarkerId = -1;
    c.mText = "hello";
    comt.mComments.push_back(c);
    // 4 + 2 + 2 + 5 + 1 = 14 bytes per comment.
    EXPECT_EQ(CByteBuilder().Tag("COMT").U32BE(16).U16BE(1).U32BE(0xE747D026u).U16BE(0xFFFF).U16BE(5).Text("hello").U8(0).Str(),
              WriteChunk(comt));
    comt.mComments[0].mText = "four";
    // An even text needs no pad: 4 + 2 + 2 + 4 = 12 bytes per comment.
    EXPECT_EQ(8u + 2 + 12, WriteChunk(comt).size());

    // 70000 exceeds the 16-bit length field, so the text is cut to 65535, an odd length that then
    // takes a pad byte.
    comt.mComments[0].mText = std::string(70000, 'c');
    std::string const written = WriteChunk(comt);
    EXPECT_EQ(8u + 2 + 8 + 65535 + 1, written.size());
    bool ok = false;
    auto back = ReadChunk<A::CCommentsChunk>(written, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, back->mComments.size());
    EXPECT_EQ(65535, back->mComments[0].mLength);
    EXPECT_EQ(std::string(65535, 'c'), back->mComments[0].mText);
    // The marker id reads back signed.
    EXPECT_EQ(-1, back->mComments[0].mMarkerId);
}

TEST(FormAiffCommentsChunk, CountsThatOverrunTheChunkFailTheRead)
{
    CByteBuilder b;
    // Three comments are announced, but size 12 holds only the count and one ten-byte comment; the
    // COMM bytes after it must not be read as comments.
    b.Tag("COMT").U32BE(2 + 10).U16BE(3).U32BE(1).U16BE(0).U16BE(2).Text("ab");
    b.Tag("COMM").U32BE(18).Fill(18, 0);
    bool ok = true;
    ReadChunk<A::CCommentsChunk>(b.Str(), &ok);
    EXPECT_FALSE(ok);

    CByteBuilder text;
    // A text length of 40000 against 2 bytes left in a 12-byte body, with 64 bytes in the stream.
    text.Tag("COMT").U32BE(2 + 8 + 2).U16BE(1).U32BE(1).U16BE(0).U16BE(40000).Fill(64, 't');
    ReadChunk<A::CCommentsChunk>(text.Str(), &ok);
    EXPECT_FALSE(ok);

    // Size 0 leaves no room for the two-byte count.
    ReadChunk<A::CCommentsChunk>(CByteBuilder().Tag("COMT").U32BE(0).Str(), &ok);
    EXPECT_FALSE(ok);
}

TEST(FormAiffInstrumentChunk, ReadsAndWritesItsTwentyBytes)
{
    CByteBuilder b;
    // In AIFF order: base note, detune 0xF6, low and high note, low and high velocity, gain
    // 0xFFFE; the next line holds the sustain and release loops, each three 16-bit fields.
    b.Tag("INST").U32BE(20).U8(60).U8(0xF6).U8(1).U8(127).U8(1).U8(127).U16BE(0xFFFE);
    b.U16BE(1).U16BE(2).U16BE(3).U16BE(0).U16BE(0).U16BE(0);
    bool ok = false;
    auto inst = ReadChunk<A::CInstrumentChunk>(b.Str(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(60, inst->mFields.mBaseNote);
    // Cast to signed char, 0xF6 reads as -10.
    EXPECT_EQ(-10, static_cast<signed char>(inst->mFields.mDetune));
    // Gain 0xFFFE reads back as the signed value -2.
    EXPECT_EQ(-2, inst->mFields.mGain);
    EXPECT_EQ(1, inst->mFields.mSustainLoopPlayMode);
    EXPECT_EQ(2, inst->mFields.mSustainLoopBeginMarkerId);
    EXPECT_EQ(3, inst->mFields.mSustainLoopEndMarkerId);
    EXPECT_EQ(b.Str(), WriteChunk(*inst));

    // Declared size 10 is under the fixed 20, though 30 bytes follow.
    ReadChunk<A::CInstrumentChunk>(CByteBuilder().Tag("INST").U32BE(10).Fill(30, 0).Str(), &ok);
    EXPECT_FALSE(ok);
}

TEST(FormAiffApplicationChunk, SignatureThenDataAlwaysInMemory)
{
    A::CApplicationSpecificChunk appl;
    // Loaded from construction; there is no flag to pass.
    EXPECT_TRUE(appl.IsLoaded());
    appl.mApplicationSignature = C("QXmk");
    // SetSize gives 442 zero data bytes after the signature; the written size adds the 4-byte
    // signature, making 446.
    appl.SetSize(442);
    std::string const written = WriteChunk(appl);
    EXPECT_EQ(CByteBuilder().Tag("APPL").U32BE(446).Tag("QXmk").Fill(442, 0).Str(), written);

    bool ok = false;
    auto back = ReadChunk<A::CApplicationSpecificChunk>(written, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back->mApplicationSignature == C("QXmk"));
    // GetSize counts the data without the signature.
    EXPECT_EQ(442u, back->GetSize());

    // Under four bytes, or data longer than the stream: a failed read.
    ReadChunk<A::CApplicationSpecificChunk>(CByteBuilder().Tag("APPL").U32BE(3).Text("abc").U8(0).Fill(8, 1).Str(), &ok);
    EXPECT_FALSE(ok);
    auto huge =
        ReadChunk<A::CApplicationSpecificChunk>(CByteBuilder().Tag("APPL").U32BE(0x7FFFFFFF).Tag("sign").Str(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(huge->GetBytes().empty());
}

// Constructed with the id it writes; reading with a given id accepts only a header carrying that
// id.
TEST(FormAiffTextChunk, KeepsEveryByteAndPadsOddLengths)
{
    A::CTextChunk name(A::CTextChunk::sNameId);
    name.mText = "piano";
    std::string const written = WriteChunk(name);
    // The 5-byte text gets a 0xFF pad byte while the size stays 5.
    EXPECT_EQ(CByteBuilder().Tag("NAME").U32BE(5).Text("piano").U8(0xFF).Str(), written);
    bool ok = false;
    auto back = ReadChunk<A::CTextChunk>(CByteBuilder().Tag("ANNO").U32BE(4).Text("a").U8(0).Text("b").U8(0).Str(), &ok,
                                         A::CTextChunk::sAnnotationId);
    ASSERT_TRUE(ok);
    // Embedded NULs are kept: all four bytes become the text.
    EXPECT_EQ(std::string("a\0b\0", 4), back->mText);

    // A size of 0x40000000 with two bytes in the stream fails.
    ReadChunk<A::CTextChunk>(CByteBuilder().Tag("AUTH").U32BE(0x40000000).Text("me").Str(), &ok, A::CTextChunk::sAuthorId);
    EXPECT_FALSE(ok);
}

TEST(FormAiffMidiAndRecordingChunks, ContentsAreDropped)
{
    CByteBuilder children;
    // An odd MIDI body of 3 with its pad byte, then a 24-byte AESD body.
    children.Tag("MIDI").U32BE(3).Text("mid").U8(0);
    children.Tag("AESD").U32BE(24).Fill(24, 9);
    CFormAiffDto dto(AiffFactory(true));
    std::istringstream in(Form(children).Str());
    ASSERT_TRUE(dto.Read(in));
    ASSERT_EQ(2u, dto.size());
    // Both write back with size 0 and no body.
    EXPECT_EQ(CByteBuilder().Tag("MIDI").U32BE(0).Str(), WriteChunk(*dto[0]));
    EXPECT_EQ(CByteBuilder().Tag("AESD").U32BE(0).Str(), WriteChunk(*dto[1]));
}

// sox writes the reference files (with COMT before COMM); every sample byte
// must match its big-endian raw output.
TEST(FormAiffSoxReference, ReadsWhatSoxWrites)
{
    if (!QxTest::HasProgram("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    QxTest::CTempFolder folder;
    // Each sample width gets its own reference file, traced by the scoped value.
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        std::string const aiff = folder.File("ref.aiff");
        std::string const raw = folder.File("ref.raw");
        // Two channels at 32000 Hz for 0.01 s gives 320 frames, checked below.
        ASSERT_TRUE(QxTest::Sox({"-D", "-n", "-r", "32000", "-c", "2", "-b", std::to_string(bits), aiff, "synth", "0.01",
                                 "sine", "440", "sine", "1000"}));
        // Converts the same file to big-endian signed raw samples to compare with the SSND bytes.
        ASSERT_TRUE(QxTest::Sox({aiff, "-t", "raw", "-e", "signed-integer", "-B", raw}));

        std::ifstream in(aiff.c_str(), std::ios::binary);
        CFormAiffDto dto(AiffFactory(true));
        ASSERT_TRUE(dto.Read(in));
        ASSERT_TRUE(dto.Find(C("COMT")));
        auto* comm = dynamic_cast<A::CCommonChunk*>(dto.Find(C("COMM")));
        auto* ssnd = dynamic_cast<A::CSoundDataChunk*>(dto.Find(C("SSND")));
        ASSERT_TRUE(comm && ssnd);
        EXPECT_EQ(2, comm->mChannelCount);
        EXPECT_EQ(bits, comm->mSampleSize);
        EXPECT_EQ(320u, comm->mSampleFrameCount);
        EXPECT_EQ(32000.0L, comm->mSampleRate);
        EXPECT_EQ(QxTest::ReadFile(raw), ssnd->GetBytes());
    }
}

TEST(FormAiffSoxReference, WrittenFileReadsBackInSox)
{
    if (!QxTest::HasProgram("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    QxTest::CTempFolder folder;
    std::string const path = folder.File("ours.aiff");
    CFormAiffDto dto(AiffFactory(true));
    boost::shared_ptr<A::CCommonChunk> comm(new A::CCommonChunk());
    comm->mChannelCount = 1;
    comm->mSampleFrameCount = 5;
    comm->mSampleSize = 24;
    comm->mSampleRate = 22050;
    boost::shared_ptr<A::CSoundDataChunk> ssnd(new A::CSoundDataChunk(true));
    // Five mono 24-bit frames make 15 bytes, an odd body that takes a pad byte.
    CBytes samples = {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    ssnd->GetBytes() = samples;
    boost::shared_ptr<A::CTextChunk> name(new A::CTextChunk(A::CTextChunk::sNameId));
    // An odd-length NAME sits between COMM and SSND, so its pad byte decides where sox finds SSND.
    name->mText = "odd";
    dto.push_back(comm);
    dto.push_back(name);
    dto.push_back(ssnd);
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        ASSERT_TRUE(dto.Write(out));
    }
    std::string const raw = folder.File("back.raw");
    ASSERT_TRUE(QxTest::Sox({path, "-t", "raw", "-e", "signed-integer", "-b", "24", "-B", raw}));
    EXPECT_EQ(samples, QxTest::ReadFile(raw));
    // soxi -s reports the sample frame count and -r the rate.
    EXPECT_EQ("5", QxTest::Soxi({"-s", path}));
    EXPECT_EQ("22050", QxTest::Soxi({"-r", path}));
}
