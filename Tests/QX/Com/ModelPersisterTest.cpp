/*
 * Tests the conversion between a CModel and its record set, and CModelPersister's saving and
 * loading of a pad-information file in a card folder. CModelMarshaller turns a model into a record
 * set and returns null when a value cannot be encoded. It turns a set back into a model and
 * returns null when the set has too few records. The persister writes that set to a file and loads
 * it from a volume's card folder. RoundTrip chains both directions and yields null if the first
 * one fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "GT/Linux/FileSystem.h"
#include "QX/Com/Model.h"
#include "QX/Com/ModelMarshaller.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/SampleInformationDto.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QX::CModel;
using QX::CModelMarshaller;
using QX::CModelPersister;
using QX::CSampleInformationDtoQx310mk;

boost::shared_ptr<CModel> RoundTrip(CModel const& model)
{
    boost::shared_ptr<QX::ASampleInformationDto> const dto = CModelMarshaller().Marshall(model);
    if (!dto) {
        return boost::shared_ptr<CModel>();
    }
    return CModelMarshaller().Unmarshall(*dto);
}

TEST(ModelPersisterTest, PositionsBecomeByteOffsetsAndBack)
{
    CModel model(QX::eTargetQx310mk);
    QX::CSampleParameter& stereo = model.SampleParameter(0, 0);
    stereo.mEnd = 44100;
    stereo.mLoopEnd = 44100;
    stereo.mStereo = true;
    stereo.mFileType = 1;
    QX::CSampleParameter& mono = model.SampleParameter(0, 1);
    mono.mEnd = 44101;
    mono.mFileType = 2;
    mono.mLevel = 100;
    mono.mFlag1 = true;
    mono.mSelector = 2;
    mono.mTempo1 = 1500;
    mono.mTempo2 = 400;

    boost::shared_ptr<QX::ASampleInformationDto> const dto = CModelMarshaller().Marshall(model);
    ASSERT_TRUE(dto);
    CSampleInformationDtoQx310mk const& set = dynamic_cast<CSampleInformationDtoQx310mk const&>(*dto);
    // Byte positions come from frames. The stereo end 44100 becomes 512 + 44100 × 4 = 176912. The
    // mono end 44101 becomes 512 + 44100 × 2 = 88712, so an odd mono length loses its last frame.
    EXPECT_EQ(176912u, set.mRecords[0].mEnd);
    EXPECT_EQ(2u, set.mRecords[0].mChannels);
    // File type 1 is stored as format 0 and file type 2 as format 1.
    EXPECT_EQ(0u, set.mRecords[0].mFileFormat);
    EXPECT_EQ(88712u, set.mRecords[1].mEnd);
    EXPECT_EQ(512u, set.mRecords[1].mStart);
    EXPECT_EQ(1u, set.mRecords[1].mFileFormat);

    boost::shared_ptr<CModel> const back = CModelMarshaller().Unmarshall(*dto);
    ASSERT_TRUE(back);
    EXPECT_EQ(stereo, back->SampleParameter(0, 0));
    // Every field survives the round trip except the mono end, which is rounded down to 44100.
    QX::CSampleParameter expected = mono;
    expected.mEnd = 44100;
    EXPECT_EQ(expected, back->SampleParameter(0, 1));
    // An empty pad comes back as an empty WAV pad.
    EXPECT_EQ(2u, back->SampleParameter(0, 2).mFileType);
    EXPECT_FALSE(back->IsSampleAssigned(0, 2));
    EXPECT_EQ(-1, back->mCurrentBankId);
}

TEST(ModelPersisterTest, ChannelByteZeroLoadsAsMono)
{
    CSampleInformationDtoQx310mk dto;
    boost::shared_ptr<QX::ASampleInformationDto> const empty = CModelMarshaller().Marshall(CModel(QX::eTargetQx310mk));
    // Starts from the records of an empty model so every other field holds a valid value.
    dto.mRecords = dynamic_cast<CSampleInformationDtoQx310mk const&>(*empty).mRecords;
    dto.mRecords[3].mChannels = 0;
    dto.mRecords[3].mEnd = 512 + 2000;
    dto.mRecords[3].mLevel = 90;
    boost::shared_ptr<CModel> const model = CModelMarshaller().Unmarshall(dto);
    ASSERT_TRUE(model);
    // With a zero channel byte the end is read as mono bytes: (2512 - 512) / 2 = 1000 frames.
    EXPECT_EQ(1000, model->mSampleParameters[3].mEnd);
    EXPECT_FALSE(model->mSampleParameters[3].mStereo);
    EXPECT_EQ(90, model->mSampleParameters[3].mLevel);
}

TEST(ModelPersisterTest, TwentyThreeByteSetsAndRefusals)
{
    CModel q310(QX::eTargetQx310);
    q310.SampleParameter(2, 3).mEnd = 777;
    q310.SampleParameter(2, 3).mStart = 5;
    q310.SampleParameter(2, 3).mFileType = 2;
    boost::shared_ptr<CModel> const back = RoundTrip(q310);
    ASSERT_TRUE(back);
    EXPECT_EQ(QX::eTargetQx310, back->mTargetDescriptor.GetTarget());
    // For the QX-310 the end survives, but start and file type come back as 0.
    EXPECT_EQ(777, back->SampleParameter(2, 3).mEnd);
    EXPECT_EQ(0, back->SampleParameter(2, 3).mStart);
    EXPECT_EQ(0u, back->SampleParameter(2, 3).mFileType);

    // A level of 255 marshals to an all-ones byte: no record set, no save.
    CModel loud(QX::eTargetQx310mk);
    loud.SampleParameter(0, 0).mLevel = 255;
    EXPECT_FALSE(CModelMarshaller().Marshall(loud));
    QxTest::CTempFolder folder;
    EXPECT_FALSE(CModelPersister().Save(loud, folder.File("INFO")));

    CSampleInformationDtoQx310mk shortSet;
    // 119 records, one fewer than a QX-310mk model has pads, are refused.
    shortSet.mRecords.resize(119);
    EXPECT_FALSE(CModelMarshaller().Unmarshall(shortSet));
}

TEST(ModelPersisterTest, SaveAndLoadACardVolume)
{
    QxTest::CTempFolder volume;
    CModelPersister const persister(QX::eTargetQx310mk);
    // An empty path and a volume without the card folders both load nothing.
    EXPECT_FALSE(persister.Load(""));
    EXPECT_FALSE(persister.Load(volume.Path()));  // no card folder

    ASSERT_TRUE(GT::MakeDirectory(volume.Path() + "/OSTREL/QX-310MK/SMPL", false));
    CModel model(QX::eTargetQx310mk);
    model.SampleParameter(9, 11).mEnd = 3043;
    model.SampleParameter(9, 11).mFileType = 2;
    std::string const info = volume.Path() + "/OSTREL/QX-310MK/SMPL/PAD_INFO.BIN";
    ASSERT_TRUE(CModelPersister().Save(model, info));
    std::int64_t size = 0;
    ASSERT_TRUE(GT::GetFileSize(info, size));
    // 3840 bytes for the 120 pads of this target.
    EXPECT_EQ(3840, size);

    boost::shared_ptr<CModel> const loaded = persister.Load(volume.Path());
    ASSERT_TRUE(loaded);
    // Loading records the volume path, selects bank 0 and leaves no pad selected.
    EXPECT_EQ(volume.Path(), loaded->mCurrentVolumeName);
    EXPECT_EQ(0, loaded->mCurrentBankId);
    EXPECT_EQ(-1, loaded->mCurrentPadId);
    EXPECT_EQ(3042, loaded->SampleParameter(9, 11).mEnd);  // odd mono length rounds down
    EXPECT_TRUE(loaded->IsSampleAssigned(9, 11));

    // Save again what was loaded: byte for byte the same file.
    QxTest::CBytes const first = QxTest::ReadFile(info);
    ASSERT_TRUE(CModelPersister().Save(*loaded, info));
    // A load followed by a save is byte for byte stable; the odd mono length was already rounded
    // when the file was first written.
    EXPECT_EQ(first, QxTest::ReadFile(info));

    // A file cut short loads nothing; a longer one loads from its beginning.
    QxTest::CBytes shorter(first.begin(), first.end() - 1);
    ASSERT_TRUE(QxTest::WriteFile(info, shorter));
    // A file missing one byte fails to load, while 100 trailing zero bytes are ignored.
    EXPECT_FALSE(persister.Load(volume.Path()));
    QxTest::CBytes longer(first);
    longer.insert(longer.end(), 100, 0x00);
    ASSERT_TRUE(QxTest::WriteFile(info, longer));
    EXPECT_TRUE(persister.Load(volume.Path()));
}

// Only a regular file is a pad-information file: a pipe there would block
// the load for ever (at every start with that card remembered), a folder or a
// link to a pipe is no card either.
TEST(ModelPersisterTest, APadInformationFileThatIsNoRegularFileIsNoCard)
{
    QxTest::CTempFolder volume;
    std::string const folder = volume.Path() + "/OSTREL/QX-310MK/SMPL";
    std::string const info = folder + "/PAD_INFO.BIN";
    ASSERT_TRUE(GT::MakeDirectory(folder, false));
    // The pipe outside the card folder is the target of the symbolic-link row.
    ASSERT_EQ(0, mkfifo(volume.File("pipe").c_str(), 0600));
    CModelPersister const persister(QX::eTargetQx310mk);
    struct Row {
        char const* name;
        std::function<bool()> make;
    } const rows[] = {
        {"pipe", [&] { return mkfifo(info.c_str(), 0600) == 0; }},
        {"link to a pipe", [&] { return symlink(volume.File("pipe").c_str(), info.c_str()) == 0; }},
        {"folder", [&] { return mkdir(info.c_str(), 0700) == 0; }},
    };
    for (Row const& row : rows) {
        // Clears the previous row's entry; for the link this removes the link itself, not the pipe
        // it points to.
        std::filesystem::remove(info);
        ASSERT_TRUE(row.make()) << row.name;
        // Each kind of non-regular file must be refused without blocking.
        EXPECT_FALSE(persister.Load(volume.Path())) << row.name;
    }
}

} // namespace
