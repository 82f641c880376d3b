/*
 * Tests CModel on its own. It covers the empty state of a new model for each target and the card
 * and temporary paths built from the volume name, target and file type. It also covers copying,
 * swapping, and the invariant over the current selection and parameters.
 */
#include <gtest/gtest.h>

#include "GT/Linux/ScratchFolderSupport.h"
#include "QX/Com/Model.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QX::CModel;

TEST(ModelTest, NewModelIsEmpty)
{
    CModel const model(QX::eTargetQx310mk);
    // 120 parameters for the 10 × 12 bank and pad grid walked below; the other targets size the
    // vector differently.
    EXPECT_EQ(120u, model.mSampleParameters.size());
    EXPECT_TRUE(model.mCurrentVolumeName.empty());
    // -1 marks that no bank or pad is selected.
    EXPECT_EQ(-1, model.mCurrentBankId);
    EXPECT_EQ(-1, model.mCurrentPadId);
    for (int bank = 0; bank < 10; ++bank) {
        for (int pad = 0; pad < 12; ++pad) {
            EXPECT_FALSE(model.IsSampleAssigned(bank, pad));
        }
    }
    EXPECT_TRUE(model.ClassInvariant());
    EXPECT_EQ(96u, CModel(QX::eTargetQx310).mSampleParameters.size());
    EXPECT_EQ(128u, CModel(QX::eTargetQx720).mSampleParameters.size());
}

TEST(ModelTest, CardPathsFollowVolumeAndFileType)
{
    CModel model(QX::eTargetQx310mk);
    model.mCurrentVolumeName = "/Volumes/CARD";
    model.SampleParameter(1, 2).mFileType = 2;
    EXPECT_EQ("/Volumes/CARD/OSTREL/QX-310MK/SMPL/B0000003.WAV", model.GetSampleFilePathNameL(1, 2));
    // A WAV pad has one file, so its left and right paths are the same; QX-310 pads have separate
    // L and R files, as the end of this test shows.
    EXPECT_EQ(model.GetSampleFilePathNameL(1, 2), model.GetSampleFilePathNameR(1, 2));
    // Only the file name of the temporary path is kept, and it is placed in the card's sample
    // folder.
    EXPECT_EQ("/Volumes/CARD/OSTREL/QX-310MK/SMPL/TEMPFILE",
              model.ToCardTemporarySampleFilePathName("/private/tmp/work/TEMPFILE"));
    EXPECT_EQ("/Volumes/CARD/OSTREL/QX-310MK/SMPL/PAD_INFO.BIN", model.GetSampleInformationFilePathName());
    EXPECT_EQ("/Volumes/CARD/OSTREL/QX-310MK/PTN/PTN?????.BIN", model.GetPatternFilePathName());
    EXPECT_EQ(QX::GetTemporaryDirectoryName() + "/NAME", model.GetTemporarySampleFilePathName("NAME"));
    EXPECT_EQ(QX::GetTemporaryDirectoryName() + "/INFO", model.GetTemporarySampleInformationFilePathName("INFO"));
    {
        // Without the private temporary folder no path is built on the empty
        // answer (which would name the root folder).
        QxTest::CTempFolder scratch;
        ASSERT_TRUE(QxTest::WriteFile(scratch.File("file"), QxTest::CBytes(1, 0)));
        // XDG_CACHE_HOME names a regular file, so no temporary folder can be made under it, and
        // both getters return an empty string.
        GTTest::CScopedEnvironment const cache("XDG_CACHE_HOME", scratch.File("file").c_str());
        EXPECT_EQ("", model.GetTemporarySampleFilePathName("NAME"));
        EXPECT_EQ("", model.GetTemporarySampleInformationFilePathName("INFO"));
    }

    CModel q310(QX::eTargetQx310);
    q310.mCurrentVolumeName = "/v";
    EXPECT_EQ("/v/OSTREL/QX310/SMP0000L.QXD", q310.GetSampleFilePathNameL(0, 0));
    EXPECT_EQ("/v/OSTREL/QX310/SMP0000R.QXD", q310.GetSampleFilePathNameR(0, 0));
}

TEST(ModelTest, CopyAndSwapKeepModelsApart)
{
    CModel a(QX::eTargetQx310mk);
    a.mCurrentVolumeName = "/a";
    a.mCurrentBankId = 3;
    a.mCurrentPadId = 4;
    a.SampleParameter(0, 0).mEnd = 100;

    CModel copy(a);
    // The copy owns its own parameters: changing it leaves the original at 100.
    copy.SampleParameter(0, 0).mEnd = 200;
    EXPECT_EQ(100, a.SampleParameter(0, 0).mEnd);

    CModel b(QX::eTargetQx310);
    // Swap exchanges the target, and with it the size of the parameter vector, as well as the
    // volume and selection, in both directions.
    b.Swap(a);
    EXPECT_EQ(QX::eTargetQx310mk, b.mTargetDescriptor.GetTarget());
    EXPECT_EQ("/a", b.mCurrentVolumeName);
    EXPECT_EQ(3, b.mCurrentBankId);
    EXPECT_EQ(4, b.mCurrentPadId);
    EXPECT_EQ(100, b.SampleParameter(0, 0).mEnd);
    EXPECT_EQ(QX::eTargetQx310, a.mTargetDescriptor.GetTarget());
    EXPECT_EQ(96u, a.mSampleParameters.size());
    EXPECT_EQ(-1, a.mCurrentBankId);
    a.Swap(b);
    EXPECT_EQ("/a", a.mCurrentVolumeName);
    EXPECT_EQ(120u, a.mSampleParameters.size());
}

TEST(ModelTest, InvariantCatchesBadSelectionAndParameters)
{
    CModel model(QX::eTargetQx310mk);
    model.mCurrentBankId = 9;
    model.mCurrentPadId = 11;
    // Bank 9 and pad 11 are the last valid ids for this target; bank 10 breaks the invariant, as
    // does a level of 200.
    EXPECT_TRUE(model.ClassInvariant());
    model.mCurrentBankId = 10;
    EXPECT_FALSE(model.ClassInvariant());
    model.mCurrentBankId = 0;
    model.SampleParameter(0, 0).mLevel = 200;
    EXPECT_FALSE(model.ClassInvariant());
}

} // namespace
