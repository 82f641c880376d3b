/*
 * Tests the Vorc converter both ways against the sound library's own Vorc coder. Imports of
 * sox-made WAV and AIFF files must equal files coded one channel at a time. Exports must hold
 * exactly the decoded samples as sox reads them back, and a lo-fi export must repeat the first
 * frame of each group of four. Progress is observed through a recording sink that can also cancel,
 * and failing inputs are checked to leave no file.
 */
#include "QX/Com/VorcConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "QX/Com/Qx310CardSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

using QX::CVorcConverter;
using QxTest::CSamples;

namespace {

using QxTest::FromRaw;
using QxTest::Interleave;
using QxTest::RawBytes;

// A sink that records what the converter tells it and cancels at the n-th
// question (never when n is 0).
class CRecordingProgress : public GT::IProgress {
public:
    // cancelAt counts questions from 1; from that question on IsCanceled answers true.
    explicit CRecordingProgress(int cancelAt = 0) : mCancelAt(cancelAt) {}
    void SetRange(std::int32_t range) override { mRange = range; }
    void SetPosition(std::int32_t position) override { mPositions.push_back(position); }
    bool IsCanceled() const override
    {
        // Counted inside a const method, hence the mutable counter; asking again after the cancel
        // still answers true.
        ++mQuestions;
        return mCancelAt > 0 && mQuestions >= mCancelAt;
    }

    // -1 shows that SetRange was never called.
    std::int32_t mRange = -1;
    std::vector<std::int32_t> mPositions;
    mutable int mQuestions = 0;

private:
    int mCancelAt;
};

// A 16-bit 44.1 kHz file of the samples written by sox.
void SoxWrite(QxTest::CTempFolder const& folder, std::string const& path, CSamples const& interleaved, int channels,
              std::vector<std::string> const& format = {"-e", "signed-integer", "-b", "16"})
{
    // The samples first go to a raw little-endian file that sox then converts.
    std::string const raw = folder.File("in.raw");
    QxTest::WriteBytes(raw, RawBytes(interleaved));
    // -R keeps sox's output repeatable and -D turns off dithering, so the same samples always give
    // the same file; the raw input's form is given before its name.
    std::vector<std::string> args = {"-R", "-D", "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16",
                                     "-c", std::to_string(channels), "-L", raw};
    // The format options come after the input name, so they apply to the output file.
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(path);
    ASSERT_TRUE(QxTest::Sox(args)) << path;
}

// The file's samples as sox decodes them.
CSamples SoxRead(QxTest::CTempFolder const& folder, std::string const& path)
{
    std::string const raw = folder.File("out.raw");
    // Decoding back to raw 16-bit signed little-endian lets samples be compared as values,
    // whatever the file's form.
    EXPECT_TRUE(QxTest::Sox({"-R", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw}));
    return FromRaw(QxTest::ReadBytes(raw));
}

// The files coded equal, byte for byte, what the sound library's encoder
// makes of the same channel on its own.
TEST(VorcConverter, ImportCodesEachChannelIntoItsOwnFile)
{
    QxTest::CTempFolder folder;
    // 1005 = 62 × 16 + 13, so the last 16-frame block is only partly filled.
    int const frames = 1000 + 5;
    CSamples const left = QxTest::TestTone(frames, 0.01, 10000, 1);
    CSamples const right = QxTest::TestTone(frames, 0.02, 9000, 2);
    // References coded at 8 bits per sample, the width the imported files must match.
    ASSERT_TRUE(QxTest::WriteVorcFile(folder.File("left.ref"), left, 8));
    ASSERT_TRUE(QxTest::WriteVorcFile(folder.File("right.ref"), right, 8));

    for (std::string const type : {"wavpcm", "aiff"}) {
        SCOPED_TRACE(type);
        std::string const mono = folder.File("mono." + type);
        std::string const stereo = folder.File("stereo." + type);
        SoxWrite(folder, mono, left, 1, {"-t", type});
        SoxWrite(folder, stereo, Interleave(left, right), 2, {"-t", type});

        CRecordingProgress progress;
        std::string const base = folder.File("SMP_" + type);
        std::vector<std::string> const monoFiles = CVorcConverter(progress).Import(mono, base);
        // A mono source gives one file named exactly as the base.
        ASSERT_EQ(std::vector<std::string>{base}, monoFiles);
        // The range is set to the frame count.
        EXPECT_EQ(frames, progress.mRange);
        EXPECT_EQ(QxTest::ReadBytes(folder.File("left.ref")), QxTest::ReadBytes(base));

        std::vector<std::string> const stereoFiles = CVorcConverter().Import(stereo, base);
        // A stereo source gives one file per channel, the base with 0 and 1 appended.
        ASSERT_EQ((std::vector<std::string>{base + "0", base + "1"}), stereoFiles);
        EXPECT_EQ(QxTest::ReadBytes(folder.File("left.ref")), QxTest::ReadBytes(base + "0"));
        EXPECT_EQ(QxTest::ReadBytes(folder.File("right.ref")), QxTest::ReadBytes(base + "1"));
    }
}

TEST(VorcConverter, ImportRefusesOtherWidthsAndWritesNothing)
{
    QxTest::CTempFolder folder;
    CSamples const tone = QxTest::TestTone(100, 0.01, 10000, 1);
    // Unsigned 8-bit and signed 24-bit sources are refused, in WAV and in AIFF.
    for (std::vector<std::string> const& format :
         {std::vector<std::string>{"-t", "wavpcm", "-e", "unsigned-integer", "-b", "8"},
          std::vector<std::string>{"-t", "wavpcm", "-e", "signed-integer", "-b", "24"},
          std::vector<std::string>{"-t", "aiff", "-e", "signed-integer", "-b", "24"}}) {
        std::string const source = folder.File("source.audio");
        SoxWrite(folder, source, tone, 1, format);
        std::string const base = folder.File("SMP");
        EXPECT_TRUE(CVorcConverter().Import(source, base).empty()) << format[3];
        // A refusal leaves nothing at the base path.
        EXPECT_FALSE(std::filesystem::exists(base));
    }
    QxTest::WriteBytes(folder.File("text.wav"), "not audio at all");
    EXPECT_TRUE(CVorcConverter().Import(folder.File("text.wav"), folder.File("SMP")).empty());
}

// 17 frames: a second block padded with 15 zeros. Fewer than 100 samples:
// the position is set at every sample, and the first sample asks whether
// the user cancelled.
TEST(VorcConverter, ShortImportPadsTheLastBlockAndReportsEverySample)
{
    QxTest::CTempFolder folder;
    CSamples const tone = QxTest::TestTone(17, 0.05, 10000, 3);
    SoxWrite(folder, folder.File("short.wav"), tone, 1, {"-t", "wavpcm"});
    CRecordingProgress progress;
    std::vector<std::string> const files = CVorcConverter(progress).Import(folder.File("short.wav"), folder.File("V"));
    ASSERT_EQ(1u, files.size());
    // Two 16-frame blocks at one byte per frame make 32 bytes.
    EXPECT_EQ(32u, QxTest::ReadBytes(files[0]).size());
    EXPECT_EQ(17, progress.mRange);
    std::vector<std::int32_t> expected{0};
    for (int i = 0; i < 17; ++i)
        expected.push_back(i);
    // A 0 comes before any sample, then one position per sample 0 to 16: 18 entries.
    EXPECT_EQ(expected, progress.mPositions);
    // For 17 samples the sink is asked only once.
    EXPECT_EQ(1, progress.mQuestions);
}

// The exported file, read back by sox, holds exactly what the sound
// library's decoder gives for each channel, interleaved, at 16 bits and
// 44.1 kHz.
TEST(VorcConverter, ExportWritesTheDecodedChannelsAsWavOrAiff)
{
    QxTest::CTempFolder folder;
    int const frames = 700;
    std::string const left = folder.File("SMP0000L.QXD");
    std::string const right = folder.File("SMP0000R.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(left, QxTest::TestTone(frames, 0.01, 10000, 1), 8));
    ASSERT_TRUE(QxTest::WriteVorcFile(right, QxTest::TestTone(frames, 0.03, 7000, 2), 8));
    // The library's decoder output is the expected content of every export.
    CSamples const decodedLeft = QxTest::DecodeVorcFile(left, 8, frames);
    CSamples const decodedRight = QxTest::DecodeVorcFile(right, 8, frames);

    struct {
        SL::CWaveFileFormat format;
        std::string name;
    } const formats[] = {{SL::CWaveFileFormat::RiffWave, "out.wav"}, {SL::CWaveFileFormat::FormAiff, "out.aif"}};
    for (auto const& f : formats) {
        SCOPED_TRACE(f.name);
        std::string const destination = folder.File(f.name);
        // A mono export gives one channel at 44100 Hz and 16 bits.
        ASSERT_TRUE(CVorcConverter().Export({left}, destination, f.format, frames, false));
        EXPECT_EQ("1", QxTest::Soxi({"-c", destination}));
        EXPECT_EQ("44100", QxTest::Soxi({"-r", destination}));
        EXPECT_EQ("16", QxTest::Soxi({"-b", destination}));
        EXPECT_EQ(decodedLeft, SoxRead(folder, destination));

        // The same destination is overwritten; asking for 697 frames cuts both channels, so the
        // expected stream keeps 2 × 697 = 1394 samples.
        ASSERT_TRUE(CVorcConverter().Export({left, right}, destination, f.format, frames - 3, false));
        EXPECT_EQ("2", QxTest::Soxi({"-c", destination}));
        CSamples expected = Interleave(decodedLeft, decodedRight);
        expected.resize(2 * (frames - 3));
        EXPECT_EQ(expected, SoxRead(folder, destination));
    }
}

TEST(VorcConverter, LofiExportDecodesAtFourBitsAndHoldsEveryFourthFrame)
{
    QxTest::CTempFolder folder;
    int const frames = 64;
    std::string const file = folder.File("SMP0001L.QXD");
    // Written and decoded at 4 bits, the lo-fi width.
    ASSERT_TRUE(QxTest::WriteVorcFile(file, QxTest::TestTone(frames, 0.05, 10000, 5), 4));
    CSamples const decoded = QxTest::DecodeVorcFile(file, 4, frames);
    ASSERT_EQ(static_cast<std::size_t>(frames), decoded.size());

    std::string const destination = folder.File("lofi.wav");
    ASSERT_TRUE(CVorcConverter().Export({file}, destination, SL::CWaveFileFormat::RiffWave, frames, true));
    CSamples expected;
    for (int i = 0; i < frames; ++i)
        expected.push_back(decoded[static_cast<std::size_t>(i - i % 4)]);
    EXPECT_EQ(expected, SoxRead(folder, destination));
}

TEST(VorcConverter, ExportFailuresAndCancel)
{
    QxTest::CTempFolder folder;
    std::string const file = folder.File("SMP0002L.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(file, QxTest::TestTone(160, 0.05, 10000, 6), 8));
    std::string const destination = folder.File("out.aif");

    // A file too short for the frames asked, a missing file: nothing written.
    EXPECT_FALSE(CVorcConverter().Export({file}, destination, SL::CWaveFileFormat::FormAiff, 161, false));
    EXPECT_FALSE(CVorcConverter().Export({folder.File("none")}, destination, SL::CWaveFileFormat::FormAiff, 16, false));
    EXPECT_FALSE(std::filesystem::exists(destination));
    // A destination that cannot be opened, a format that is neither.
    EXPECT_FALSE(CVorcConverter().Export({file}, folder.File("no/such/out.aif"), SL::CWaveFileFormat::FormAiff, 160,
                                         false));
    EXPECT_FALSE(CVorcConverter().Export({file}, destination, SL::CWaveFileFormat::Invalid, 160, false));
    // A right file shorter than the left: the stream fails on the way.
    std::string const right = folder.File("SMP0002R.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(right, QxTest::TestTone(32, 0.05, 10000, 7), 8));
    EXPECT_FALSE(CVorcConverter().Export({file, right}, destination, SL::CWaveFileFormat::FormAiff, 160, false));

    // A cancel answers true: the caller must ask the sink.
    CRecordingProgress cancel(1);
    EXPECT_TRUE(CVorcConverter(cancel).Export({file}, destination, SL::CWaveFileFormat::FormAiff, 160, false));
    // Asking the sink again gives true, since it cancels from the first question on.
    EXPECT_TRUE(cancel.IsCanceled());
    CRecordingProgress cancelImport(1);
    SoxWrite(folder, folder.File("in.wav"), QxTest::TestTone(50, 0.05, 1000, 8), 1, {"-t", "wavpcm"});
    // A cancelled import still returns the file name it was given.
    EXPECT_EQ(std::vector<std::string>{folder.File("V")},
              CVorcConverter(cancelImport).Import(folder.File("in.wav"), folder.File("V")));
}

} // namespace
