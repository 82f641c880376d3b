/*
 * Checks the pad-information file codec against bytes built by hand: an empty model marshalled for
 * two targets, QX-310MK reads of exact, short, long, corrupted and empty input, a 23-byte round
 * trip for the QX-720 and QX-310, and choosing the codec by target. CByteBuilder writes big-endian
 * fields, so each expected string is an exact image of the file.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QX/Com/Model.h"
#include "QX/Com/ModelMarshaller.h"
#include "QX/Com/SampleInformationDto.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QX::CSampleInformationDto;
using QX::CSampleInformationDtoQx310mk;
using QxTest::CByteBuilder;

// The record of an empty QX-310MK pad, built by hand from the record layout.
std::string EmptyRecord32()
{
    // Four 32-bit fields of 512 (16 bytes), eight single bytes and two 32-bit tempos make 16 + 8 +
    // 8 = 32 bytes per record.
    CByteBuilder b;
    for (int i = 0; i < 4; ++i) {
        b.U32BE(512);
    }
    b.U8(0x7F).U8(0).U8(0).U8(0).U8(0).U8(1).U8(1).U8(0).U32BE(1020).U32BE(1020);
    return b.Str();
}

std::string Repeat(std::string const& record, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += record;
    }
    return out;
}

TEST(SampleInformationDtoTest, EmptyPadRecordsByteForByte)
{
    std::ostringstream mk;
    ASSERT_TRUE(QX::CModelMarshaller().Marshall(QX::CModel(QX::eTargetQx310mk))->Write(mk));
    // 120 records of 32 bytes make 3840.
    ASSERT_EQ(3840u, mk.str().size());
    EXPECT_EQ(EmptyRecord32(), mk.str().substr(0, 32));
    EXPECT_EQ(Repeat(EmptyRecord32(), 120), mk.str());

    std::ostringstream q310;
    ASSERT_TRUE(QX::CModelMarshaller().Marshall(QX::CModel(QX::eTargetQx310))->Write(q310));
    CByteBuilder b;
    // The QX-310 record is three 32-bit positions (12 bytes), six single bytes ending with level
    // 0x7F, a 16-bit tempo, a selector byte and a second 16-bit tempo: 23 bytes, and 96 of them
    // make 2208.
    b.U32BE(0).U32BE(0).U32BE(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0x7F).U16BE(1020).U8(0).U16BE(1020);
    ASSERT_EQ(2208u, q310.str().size());
    EXPECT_EQ(Repeat(b.Str(), 96), q310.str());
}

TEST(SampleInformationDtoTest, ReadNeedsEveryRecordWholeAndValid)
{
    std::string const file = Repeat(EmptyRecord32(), 120);
    struct Row {
        char const* what;
        std::string bytes;
        bool reads;
    };
    std::string channel3 = file;
    // Offset 22 of record 5 is the seventh single byte after the four 32-bit fields, 1 in an empty
    // record; 3 still reads but 0xFF is rejected.
    channel3[22 + 32 * 5] = 3;
    std::string channelFF = file;
    channelFF[22 + 32 * 5] = static_cast<char>(0xFF);
    std::string tempoFF = file;
    // Bytes 28 to 31 of the last record are its second tempo.
    tempoFF.replace(32 * 119 + 28, 4, std::string(4, static_cast<char>(0xFF)));
    Row const rows[] = {
        {"exact", file, true},
        {"one byte short", file.substr(0, 3839), false},
        {"longer", file + std::string(32, '\x01'), true},
        {"channel byte 3", channel3, true},
        {"channel byte FF", channelFF, false},
        {"tempo 2 all ones", tempoFF, false},
        {"empty", std::string(), false},
    };
    for (Row const& row : rows) {
        CSampleInformationDtoQx310mk dto;
        // Starting from one record shows both outcomes: a good read replaces it with 120, a failed
        // one leaves the single record.
        dto.mRecords.resize(1);
        std::istringstream in(row.bytes);
        EXPECT_EQ(row.reads, dto.Read(in)) << row.what;
        // A failed read keeps what the set held.
        EXPECT_EQ(row.reads ? 120u : 1u, dto.mRecords.size()) << row.what;
        if (row.reads) {
            EXPECT_TRUE(dto.ClassInvariant());
            std::ostringstream out;
            ASSERT_TRUE(dto.Write(out));
            // Only the first 3840 bytes come back, so the extra 32 bytes of the longer input are
            // ignored.
            EXPECT_EQ(row.bytes.substr(0, 3840), out.str()) << row.what;
        }
    }
}

TEST(SampleInformationDtoTest, TwentyThreeByteRecordsRoundTrip)
{
    CByteBuilder b;
    for (int i = 0; i < 128; ++i) {
        // 128 records, one per QX-720 slot; the fields vary with i so a misplaced byte changes the
        // output.
        b.U32BE(i).U32BE(i * 2).U32BE(i * 3).U8(i & 1).U8(1).U8(0).U8(1).U8(0).U8(100).U16BE(1200).U8(2).U16BE(900);
    }
    CSampleInformationDto dto(QX::eTargetQx720);
    std::istringstream in(b.Str());
    ASSERT_TRUE(dto.Read(in));
    EXPECT_EQ(QX::eTargetQx720, dto.GetTarget());
    // The last record has i = 127, so its end is 127 × 3 = 381.
    EXPECT_EQ(381u, dto.mRecords.back().mEnd);
    std::ostringstream out;
    ASSERT_TRUE(dto.Write(out));
    EXPECT_EQ(b.Str(), out.str());

    // A QX-310 card reads its 96 records from the beginning of the same bytes.
    CSampleInformationDto q310(QX::eTargetQx310);
    std::istringstream again(b.Str());
    ASSERT_TRUE(q310.Read(again));
    EXPECT_EQ(96u, q310.mRecords.size());
}

TEST(SampleInformationDtoTest, CreateByTarget)
{
    EXPECT_EQ(QX::eTargetQx310, QX::ASampleInformationDto::Create(QX::eTargetQx310)->GetTarget());
    EXPECT_EQ(QX::eTargetQx720, QX::ASampleInformationDto::Create(QX::eTargetQx720)->GetTarget());
    boost::shared_ptr<QX::ASampleInformationDto> const mk = QX::ASampleInformationDto::Create(QX::eTargetQx310mk);
    EXPECT_TRUE(dynamic_cast<CSampleInformationDtoQx310mk*>(mk.get()));
    // Target 5 is none of the known targets, so Create gives an empty pointer.
    EXPECT_FALSE(QX::ASampleInformationDto::Create(static_cast<QX::ETarget>(5)));
    std::istringstream nothing;
    // CanRead answers true even for an empty stream.
    EXPECT_TRUE(QX::ASampleInformationDto::Create(QX::eTargetQx310)->CanRead(nothing));
}

} // namespace
