/*
 * Runs the sample-rate converter on files made by sox in a temporary folder and checks what the
 * folder holds afterwards. Conversion happens even when the source already has the target form,
 * and failure, cancellation or a failed final rename leave no destination or temporary file
 * behind.
 */
#include <gtest/gtest.h>

#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/SampleRateConverter.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QxTest::CBytes;

// Cancelled from the start.
class CCanceledProgress : public GT::IProgress {
public:
    // True on every question, so any check the converter makes sees a cancel.
    bool IsCanceled() const override { return true; }
};

TEST(SampleRateConverterTest, ConvertsEvenWhatAlreadyHasTheTargetForm)
{
    QxTest::CTempFolder folder;
    std::string const source = folder.File("source.wav");
    ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "44100", "-n", "-t", "wavpcm", "-c", "1", "-b", "16", source, "synth",
                             "1000s", "sine", "440"}));
    std::string const destination = folder.File("out.wav");
    ASSERT_TRUE(QxTest::WriteFile(destination, CBytes(7, 7)));  // replaced
    ASSERT_TRUE(QX::CSampleRateConverter().Convert(source, destination, SL::CWaveFileFormat::RiffWave));
    CBytes const out = QxTest::ReadFile(destination);
    CBytes const in = QxTest::ReadFile(source);
    // 1000 mono 16-bit frames are 2000 bytes, preceded by 512 bytes; those 2000 bytes equal the
    // end of the source byte for byte.
    ASSERT_EQ(512u + 2000u, out.size());
    EXPECT_EQ(CBytes(in.end() - 2000, in.end()), CBytes(out.begin() + 512, out.end()));
    // Only the two named files remain, so no temporary file is left.
    EXPECT_EQ(std::vector<std::string>({"out.wav", "source.wav"}), QxDomainTest::ListFolder(folder.Path()));
}

TEST(SampleRateConverterTest, FailureAndCancelLeaveNoFiles)
{
    QxTest::CTempFolder folder;
    std::string const text = folder.File("text.wav");
    ASSERT_TRUE(QxTest::WriteFile(text, QxTest::ToBytes("no audio here")));
    std::string const destination = folder.File("out.aif");
    ASSERT_TRUE(QxTest::WriteFile(destination, CBytes(7, 7)));
    EXPECT_FALSE(QX::CSampleRateConverter().Convert(text, destination, SL::CWaveFileFormat::FormAiff));
    // The failed conversion also removed the 7-byte destination that was there before.
    EXPECT_EQ(std::vector<std::string>({"text.wav"}), QxDomainTest::ListFolder(folder.Path()));

    std::string const source = folder.File("source.aif");
    ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-n", "-r", "48000", "-c", "2", "-b", "24", source, "synth", "0.2", "sine",
                             "440"}));
    CCanceledProgress canceled;
    // A cancel is not a failure: Convert returns true, yet no destination is left.
    EXPECT_TRUE(QX::CSampleRateConverter(canceled).Convert(source, destination, SL::CWaveFileFormat::FormAiff));
    EXPECT_EQ(std::vector<std::string>({"source.aif", "text.wav"}), QxDomainTest::ListFolder(folder.Path()));
}

TEST(SampleRateConverterTest, AFailedFinalRenameRemovesTheTemporaryFile)
{
    QxTest::CTempFolder folder;
    std::string const source = folder.File("source.wav");
    ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "22050", "-n", "-t", "wavpcm", "-c", "1", "-b", "8", source, "synth",
                             "0.1", "sine", "440"}));
    // A folder in the way of the destination: the rename cannot replace it.
    std::string const destination = folder.File("out.wav");
    ASSERT_TRUE(GT::MakeDirectory(destination + "/inside", false));
    EXPECT_FALSE(QX::CSampleRateConverter().Convert(source, destination, SL::CWaveFileFormat::RiffWave));
    // The folder in the way stays, the source is untouched and no temporary file remains next to
    // them.
    EXPECT_EQ(std::vector<std::string>({"out.wav", "source.wav"}), QxDomainTest::ListFolder(folder.Path()));
}

} // namespace
