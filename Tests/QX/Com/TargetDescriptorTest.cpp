/*
 * Checks the per-target constants, the card paths and the rule for whether a pad holds a sample,
 * for the QX-310, QX-720 and QX-310MK descriptors.
 */
#include <gtest/gtest.h>

#include "QX/Com/SampleParameter.h"
#include "QX/Com/TargetDescriptor.h"

namespace {

using QX::CSampleParameter;
using QX::CTargetDescriptor;

// A default parameter with only the file type set, which picks the QX-310MK file extension.
CSampleParameter WithFileType(std::uint32_t type)
{
    CSampleParameter parameter;
    parameter.mFileType = type;
    return parameter;
}

TEST(TargetDescriptorTest, ConstantsPerTarget)
{
    struct Row {
        QX::ETarget target;
        int pads, banks, slots, encode, lofi, record, file;
    } const rows[] = {
        {QX::eTargetQx310, 12, 8, 96, 8, 4, 23, 2208},
        {QX::eTargetQx720, 16, 8, 128, 8, 4, 23, 2944},
        {QX::eTargetQx310mk, 12, 10, 120, 16, 16, 32, 3840},
    };
    // In every row slots equal pads × banks (12 × 8 = 96, 16 × 8 = 128, 12 × 10 = 120) and the
    // file size equals slots × record (96 × 23 = 2208, 128 × 23 = 2944, 120 × 32 = 3840).
    for (Row const& row : rows) {
        CTargetDescriptor const d(row.target);
        SCOPED_TRACE(row.target);
        EXPECT_EQ(row.target, d.GetTarget());
        EXPECT_EQ(row.pads, d.GetPadsPerBank());
        EXPECT_EQ(row.banks, d.GetBankCount());
        EXPECT_EQ(row.slots, d.GetCardSampleCount());
        EXPECT_EQ(row.encode, d.GetEncodeBitsPerSample());
        EXPECT_EQ(row.lofi, d.GetLofiEncodeBitsPerSample());
        EXPECT_EQ(16, d.GetDecodeBitsPerSample());
        EXPECT_EQ(row.record, d.GetSampleInformationByteSize());
        EXPECT_EQ(row.file, d.GetSampleInformationFileByteSize());
    }
    // Target 3 is none of the three, so the descriptor reports itself invalid.
    EXPECT_FALSE(CTargetDescriptor(static_cast<QX::ETarget>(3)).IsValid());
}

TEST(TargetDescriptorTest, CardPaths)
{
    CTargetDescriptor const mk(QX::eTargetQx310mk);
    CTargetDescriptor const q310(QX::eTargetQx310);
    CTargetDescriptor const q720(QX::eTargetQx720);
    // QX-310MK names use the bank letter A to J and the pad number counted from 1 in eight digits;
    // file type 2 gives .WAV, 1 gives .AIF, 0 no extension, and the channel argument adds no
    // suffix.
    EXPECT_EQ("/OSTREL/QX-310MK/SMPL/A0000001.WAV", mk.GetSampleFilePathName(0, 0, 0, WithFileType(2)));
    EXPECT_EQ("/OSTREL/QX-310MK/SMPL/J0000012.AIF", mk.GetSampleFilePathName(9, 11, 1, WithFileType(1)));
    EXPECT_EQ("/OSTREL/QX-310MK/SMPL/A0000001", mk.GetSampleFilePathName(0, 0, 0, WithFileType(0)));
    EXPECT_EQ("/OSTREL/QX-310MK/SMPL/PAD_INFO.BIN", mk.GetSampleInformationFilePathName());
    EXPECT_EQ("/OSTREL/QX-310MK/PTN/PTN?????.BIN", mk.GetPatternFilePathName());

    // The index is bank × pads per bank + pad: 7 × 12 + 11 = 95, written in the name as the hex
    // digits 005F.
    EXPECT_EQ(95, q310.ToIndex(7, 11));
    // Channel 1 adds R, channel 2 no letter, and channel 0 adds L, as in the QX-720 name below
    // where 7 × 16 + 15 = 127 = 007F.
    EXPECT_EQ("/OSTREL/QX310/SMP005FR.QXD", q310.GetSampleFilePathName(7, 11, 1, CSampleParameter()));
    EXPECT_EQ("/OSTREL/QX310/SMP005F.QXD", q310.GetSampleFilePathName(7, 11, 2, CSampleParameter()));
    EXPECT_EQ(127, q720.ToIndex(7, 15));
    EXPECT_EQ("/OSTREL/QX720/SMP007FL.QXD", q720.GetSampleFilePathName(7, 15, 0, CSampleParameter()));

    EXPECT_EQ("/OSTREL/QX310/TRLINFO0.QXD", q310.GetSampleInformationFilePathName());
    EXPECT_EQ("/OSTREL/QX720/TRLINFO0.QXD", q720.GetSampleInformationFilePathName());
    EXPECT_EQ(q310.GetPatternFilePathName(), q720.GetPatternFilePathName());
    EXPECT_EQ("/OSTREL/DCOPTN???.BIN", q310.GetPatternFilePathName());
}

TEST(TargetDescriptorTest, AssignmentJudgedByTarget)
{
    CSampleParameter startOnly;
    startOnly.mStart = 5;
    CSampleParameter endOnly;
    endOnly.mEnd = 1;
    CTargetDescriptor const mk(QX::eTargetQx310mk);
    CTargetDescriptor const q310(QX::eTargetQx310);
    // A start alone makes a QX-310MK pad assigned but not a QX-310 pad; a nonzero end counts for
    // both.
    EXPECT_TRUE(mk.IsSampleAssigned(startOnly));
    EXPECT_FALSE(q310.IsSampleAssigned(startOnly));
    EXPECT_TRUE(mk.IsSampleAssigned(endOnly));
    EXPECT_TRUE(q310.IsSampleAssigned(endOnly));
    EXPECT_FALSE(mk.IsSampleAssigned(CSampleParameter()));

    // Copies share the constant set and keep answering after the original goes.
    CTargetDescriptor copy(QX::eTargetQx310);
    {
        CTargetDescriptor const original(QX::eTargetQx310mk);
        copy = original;
    }
    EXPECT_EQ(QX::eTargetQx310mk, copy.GetTarget());
}

} // namespace
