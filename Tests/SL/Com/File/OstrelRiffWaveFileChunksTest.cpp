/*
 * Tests the Ostrel chunk set: two fixed-size records, qzmc with a 184-byte body and qzfs with a
 * 416-byte body, plus the OSTL container with form type osif that holds them. Expected bytes are
 * built with CByteBuilder and compared with what Write produces, and Read is fed streams built the
 * same way. The tests pin the little-endian field layout, and they check that bodies shorter than
 * a record fail. They also check that longer bodies, and chunks the factory does not make, are
 * passed over by the container's walk. Finally, the maker's factory must find the container inside
 * a WAV file, and the outer chunk must also accept the tag OSFF.
 */
#include "SL/Com/File/OstrelRiffWaveFileChunks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/Dto.h"

using QxTest::CByteBuilder;
using QxTest::CBytes;
using SL::CIffChunk;
using SL::CIffContainerChunk;
using SL::CIffDataChunk;
using SL::CIffPaddingChunk;
typedef SL::VARN::COstrelRiffWaveFileChunks O;
typedef SL::CRiffWaveFileChunks W;

namespace {

typedef CIffChunk::CFourCharacterCode Code;

// Builds a four-character code from a C string; every call site passes exactly four characters,
// such as "fmt " with its trailing space.
Code C(char const* text)
{
    return Code(std::string(text));
}

// Returns a new factory for each container, shared through boost::shared_ptr because that is the
// type the container constructor takes.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> OstlFactory()
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new O::COstrelChunk::CDefaultChunkFactory());
}

// Writes a chunk into a string; the failure is an EXPECT, so a failed write still returns its
// bytes for the comparison that follows.
std::string WriteChunk(CIffChunk& chunk)
{
    std::ostringstream out;
    EXPECT_TRUE(chunk.Write(out));
    return out.str();
}

// The 184-byte body a default-constructed qzmc writes: 16 spaces, zero runs of 28, 128 and 4
// bytes, then eight bytes of default values (16 + 28 + 128 + 4 + 8 = 184).
CByteBuilder NewQzmcBody()
{
    CByteBuilder b;
    b.Fill(16, ' ').Fill(28, 0).Fill(128, 0).Fill(4, 0).U8(0).U8(0x3C).U16LE(0).U8(4).U8(2).U8(0xE0).U8(0x2E);
    return b;
}

// The 416-byte body a default qzfs writes: four leading bytes, the third of them 0x7F, which reads
// back as mValue2 = 127, then 412 zeros.
CByteBuilder NewQzfsBody()
{
    CByteBuilder b;
    b.U8(0).U8(0).U8(0x7F).U8(0).Fill(412, 0);
    return b;
}

}  // namespace

TEST(OstrelRecords, NewRecordsAreWrittenByteForByte)
{
    O::CQzmcChunk qzmc;
    std::string const mc = WriteChunk(qzmc);
    // Eight header bytes plus the 184-byte body; the size field B8 00 00 00 is 184 little-endian.
    ASSERT_EQ(192u, mc.size());
    EXPECT_EQ(CByteBuilder().Tag("qzmc").U8(0xB8).U8(0).U8(0).U8(0).Bytes(NewQzmcBody().Get()).Str(), mc);

    O::CQzfsChunk qzfs;
    std::string const fs = WriteChunk(qzfs);
    // A0 01 00 00 is 0x01A0 = 416, the body alone without the 8-byte header.
    ASSERT_EQ(8u + 416, fs.size());
    EXPECT_EQ(CByteBuilder().Tag("qzfs").U8(0xA0).U8(0x01).U8(0).U8(0).Bytes(NewQzfsBody().Get()).Str(), fs);
}

TEST(OstrelRecords, FieldsRoundTripInLittleEndianOrder)
{
    O::CQzmcChunk qzmc;
    std::memcpy(qzmc.mBytes0, "PAD A-01 SAMPLE ", 16);
    // Word i gets 0x01020304 × (i + 1), so the seven words all differ; the last is 0x01020304 × 7
    // = 0x070E151C.
    for (int i = 0; i < 7; ++i) {
        qzmc.mWords16[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    }
    qzmc.mBytes44[0] = 0xAB;
    qzmc.mBytes44[127] = 0xCD;
    qzmc.mBytes172[3] = 9;
    qzmc.mValue176 = -5;
    qzmc.mValue178 = 0xBEEF;
    qzmc.mValue182 = 44100;
    std::string const written = WriteChunk(qzmc);
    // The first word starts at body offset 16 and comes out lowest byte first: 04 03 02 01.
    EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), written.substr(8 + 16, 4));
    // -5 is stored as a single byte at offset 176, so it shows as 0xFB.
    EXPECT_EQ('\xFB', written[8 + 176]);
    EXPECT_EQ(std::string("\xEF\xBE", 2), written.substr(8 + 178, 2));

    std::istringstream in(written);
    O::CQzmcChunk back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(0, std::memcmp(back.mBytes0, "PAD A-01 SAMPLE ", 16));
    EXPECT_EQ(0x01020304u * 7, back.mWords16[6]);
    EXPECT_EQ(0xCD, back.mBytes44[127]);
    EXPECT_EQ(9, back.mBytes172[3]);
    EXPECT_EQ(-5, back.mValue176);
    EXPECT_EQ(0xBEEF, back.mValue178);
    EXPECT_EQ(44100, back.mValue182);

    O::CQzfsChunk qzfs;
    qzfs.mValue3 = -1;
    qzfs.mWords4[2] = 0xDEADBEEFu;
    qzfs.mBytes16[399] = 0x5A;
    std::istringstream fsIn(WriteChunk(qzfs));
    O::CQzfsChunk fsBack;
    ASSERT_TRUE(fsBack.Read(fsIn));
    EXPECT_EQ(-1, fsBack.mValue3);
    // mValue2 was never set, so its default 127 must survive the write and the read.
    EXPECT_EQ(127, fsBack.mValue2);
    EXPECT_EQ(0xDEADBEEFu, fsBack.mWords4[2]);
    EXPECT_EQ(0x5A, fsBack.mBytes16[399]);
}

TEST(OstrelRecords, ShorterBodiesFailAndLongerOnesAreSkippedByTheWalk)
{
    {
        // The declared size 100 is less than the 184-byte record, so Read fails even though 200
        // bytes follow.
        std::istringstream in(CByteBuilder().Tag("qzmc").U32LE(100).Fill(200, 0).Str());
        O::CQzmcChunk qzmc;
        EXPECT_FALSE(qzmc.Read(in));
    }
    {
        // Being one byte short of 416 is enough to fail.
        std::istringstream in(CByteBuilder().Tag("qzfs").U32LE(415).Fill(500, 0).Str());
        O::CQzfsChunk qzfs;
        EXPECT_FALSE(qzfs.Read(in));
    }
    {
        // A record cut by the end of the file.
        std::istringstream in(CByteBuilder().Tag("qzfs").U32LE(416).Fill(300, 0).Str());
        O::CQzfsChunk qzfs;
        EXPECT_FALSE(qzfs.Read(in));
    }
    {
        // An "OSTL" whose body cannot hold its form type fails rather than
        // taking "osif" from the bytes after it.
        std::istringstream in(CByteBuilder().Tag("OSTL").U32LE(0).Tag("osif").Tag("qzmc").U32LE(0).Str());
        O::COstrelChunk container(OstlFactory());
        EXPECT_FALSE(container.Read(in));
        EXPECT_TRUE(container.empty());
    }
    // A longer body: the record is read and the walk moves on past the rest.
    CByteBuilder children;
    // A size of 190 is the 184-byte record plus six 0xEE bytes; the walk must skip those six to
    // reach the qzfs header.
    children.Tag("qzmc").U32LE(190).Bytes(NewQzmcBody().Get()).Fill(6, 0xEE);
    children.Tag("qzfs").U32LE(416).Bytes(NewQzfsBody().Get());
    CByteBuilder ostl;
    // The container size counts the 4-byte form type plus the children: 4 + (8 + 190) + (8 + 416)
    // = 626.
    ostl.Tag("OSTL").U32LE(static_cast<std::uint32_t>(4 + children.Size())).Tag("osif").Bytes(children.Get());
    O::COstrelChunk container(OstlFactory());
    std::istringstream in(ostl.Str());
    ASSERT_TRUE(container.Read(in));
    ASSERT_EQ(2u, container.size());
    EXPECT_TRUE(dynamic_cast<O::CQzmcChunk*>(container[0].get()));
    EXPECT_TRUE(dynamic_cast<O::CQzfsChunk*>(container[1].get()));
}

TEST(OstrelContainer, WritesItsHeaderFormTypeChildrenAndFiller)
{
    O::COstrelChunk empty(OstlFactory());
    // With no children the size is 4, covering only the form type.
    EXPECT_EQ(CByteBuilder().Tag("OSTL").U32LE(4).Tag("osif").Str(), WriteChunk(empty));

    // The domain's own chunk and a filler that moves what follows.
    O::COstrelChunk ostl(OstlFactory());
    boost::shared_ptr<CIffDataChunk> own(new CIffDataChunk(GT::CEndianness::EndianLittle, C("qxpd"), true));
    own->GetBytes() = CBytes({3, 0});
    ostl.push_back(boost::shared_ptr<CIffChunk>(new O::CQzmcChunk()));
    ostl.push_back(own);
    // The padding chunk writes 442 zero bytes with no header of its own, as the expected bytes
    // below show.
    ostl.push_back(boost::shared_ptr<CIffChunk>(new CIffPaddingChunk(442, 0)));
    std::string const written = WriteChunk(ostl);
    CByteBuilder expected;
    // 4 form-type bytes, 192 for qzmc, 8 + 2 for qxpd and 442 of filler give 648.
    expected.Tag("OSTL").U32LE(4 + 192 + 10 + 442).Tag("osif");
    expected.Tag("qzmc").U32LE(184).Bytes(NewQzmcBody().Get());
    expected.Tag("qxpd").U32LE(2).U8(3).U8(0);
    expected.Fill(442, 0);
    EXPECT_EQ(expected.Str(), written);

    // Read back: only the record is kept; the other chunk and the filler are skipped.
    O::COstrelChunk back(OstlFactory());
    std::istringstream in(written);
    ASSERT_TRUE(back.Read(in));
    // The Ostrel factory builds only its records, so qxpd and the filler leave no child.
    ASSERT_EQ(1u, back.size());
    EXPECT_TRUE(dynamic_cast<O::CQzmcChunk*>(back[0].get()));
}

TEST(OstrelContainer, InsideAWavFileThroughTheMakersFactory)
{
    CByteBuilder ostl;
    // OSTL size 4 + 424 is the form type plus one qzfs of 8 + 416 bytes; the whole chunk is 436
    // bytes.
    ostl.Tag("OSTL").U32LE(4 + 424).Tag("osif").Tag("qzfs").U32LE(416).Bytes(NewQzfsBody().Get());
    CByteBuilder children;
    children.Tag("fmt ").U32LE(16).U16LE(1).U16LE(1).U32LE(44100).U32LE(88200).U16LE(2).U16LE(16);
    children.Bytes(ostl.Get());
    children.Tag("data").U32LE(4).U32LE(0x7FFF8000u);
    CByteBuilder file;
    file.Tag("RIFF").U32LE(static_cast<std::uint32_t>(4 + children.Size())).Tag("WAVE").Bytes(children.Get());

    boost::shared_ptr<CIffContainerChunk::IChunkFactory> makers(
        new O::COstrelRiffWaveChunk::CDefaultChunkFactory(false));
    SL::CRiffWaveDto wav(makers);
    std::istringstream in(file.Str());
    ASSERT_TRUE(wav.Read(in));
    ASSERT_EQ(3u, wav.size());
    auto* container = dynamic_cast<O::COstrelChunk*>(wav.Find(C("OSTL")));
    ASSERT_TRUE(container);
    ASSERT_EQ(1u, container->size());
    EXPECT_TRUE(dynamic_cast<O::CQzfsChunk*>((*container)[0].get()));
    auto* data = dynamic_cast<W::CDataChunk*>(wav.Find(C("data")));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->IsLoaded());
    // Data begins after the 12-byte RIFF header, the 24-byte fmt chunk, the 436-byte OSTL chunk
    // and the 8-byte data header: 480.
    EXPECT_EQ(12 + 24 + 436 + 8, data->GetHeader().GetDataPosition());

    // The plain WAV factory skips the maker's container.
    SL::CRiffWaveDto plain(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new W::CRiffWaveChunk::CDefaultChunkFactory(false)));
    std::istringstream again(file.Str());
    ASSERT_TRUE(plain.Read(again));
    // Only fmt and data are kept; the OSTL chunk is passed over rather than failing the read.
    EXPECT_EQ(2u, plain.size());

    // The same children under "OSFF".
    file.PatchU32LE(0, 0);
    std::string osff = file.Str();
    // Only the outer tag changes; the size and the WAVE form type stay, and COstrelRiffWaveChunk
    // still reads the three children.
    osff.replace(0, 4, "OSFF");
    O::COstrelRiffWaveChunk outer(makers);
    std::istringstream osffIn(osff);
    ASSERT_TRUE(outer.Read(osffIn));
    EXPECT_EQ(3u, outer.size());
    EXPECT_TRUE(O::COstrelRiffWaveChunk::sFormType == C("WAVE"));
    EXPECT_TRUE(O::COstrelChunk::sFormType == C("osif"));
}
