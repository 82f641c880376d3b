// The converter over files: WAV and AIFF sources written by sox, read back
// and compared by sox.

#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include "GT/Com/Progress.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/File/SampleFileSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Tests the attribute converter end to end on files: sox writes WAV and AIFF sources, the
// converter writes a destination, and sox or soxi reads both back for comparison. Each test builds
// a converter from a target file format, bit depth, rate, antialiasing algorithm, two counts and
// an optional progress sink, then calls Convert. Without a factory, Convert can report eUnchanged;
// with a factory and false it rewrites the file. CRecordingProgress counts the converter's Start,
// Stop, SetRange and Increase calls and can ask it to cancel at a chosen step. Tests check both
// the result code and these counts, and the fixture skips every test when sox or soxi is missing.
typedef SL::CFileSampleAttributeConverter CConverter;

// Progress sink that only counts calls, so a test can see how often the converter starts, stops,
// sets a range and steps, and can make it stop at a chosen step.
class CRecordingProgress : public GT::IProgress {
public:
    // The default of -1 never asks to cancel.
    explicit CRecordingProgress(int cancelAfter = -1) : mCancelAfter(cancelAfter) {}
    void Start() override { ++mStarts; }
    void Stop() override { ++mStops; }
    void SetRange(std::int32_t range) override { mRange = range; }
    void Increase() override { ++mIncreases; }
    // Cancels once the increase count reaches mCancelAfter: with 0 the first check already
    // cancels, with 1 only after the first Increase.
    bool IsCanceled() const override { return mCancelAfter >= 0 && mIncreases >= mCancelAfter; }
    int mCancelAfter;
    int mStarts = 0;
    int mStops = 0;
    // Stays -1 when SetRange is never called, which tells a missing call apart from a range of 0.
    int mRange = -1;
    int mIncreases = 0;
};

// True when stat finds the path; used to check that a skipped or cancelled conversion created no
// destination.
bool Exists(std::string const& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A new default file factory per call, so no conversion shares factory state with another.
boost::shared_ptr<SL::IFileSampleBufferFactory> Factory() {
    return boost::shared_ptr<SL::IFileSampleBufferFactory>(new SL::CFileSampleBufferFactory());
}

// Any sox type other than "aiff" maps to RIFF WAVE.
SL::CWaveFileFormat FileFormatOf(QxTest::CSoxFormat const& format) {
    return format.mType == "aiff" ? SL::CWaveFileFormat::FormAiff : SL::CWaveFileFormat::RiffWave;
}

class FileSampleAttributeConverter : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body, so every test below needs both sox and soxi.
    void SetUp() override {
        if (!QxTest::HasProgram("sox") || !QxTest::HasProgram("soxi")) {
            GTEST_SKIP() << "sox is not installed";
        }
    }
    // Temporary folder holding every source, destination and reference file a test writes.
    QxTest::CTempFolder mFolder;
};

TEST_F(FileSampleAttributeConverter, SameAttributesAreSkippedOrRewrittenExactly) {
    std::vector<QxTest::CSoxFormat> formats = QxTest::WavFormats();
    for (QxTest::CSoxFormat const& f : QxTest::AiffFormats()) {
        formats.push_back(f);
    }
    // Each WAV and AIFF sox format in turn, converted to the same file format, bit depth and 44.1
    // kHz rate it was made with.
    for (QxTest::CSoxFormat const& format : formats) {
        SCOPED_TRACE(format.mType + " " + format.mName);
        std::string const source = mFolder.File("same-" + format.mName + "." + format.mType);
        std::string const destination = source + ".out";
        ASSERT_TRUE(QxTest::MakeSoxFile(source, format, 2, 44100, 3000));
        CConverter converter(FileFormatOf(format), SL::CBitDepth(format.mCode), 44100.0, CConverter::eAntialiasingFft,
            57344, 4096, nullptr);
        // Convert without a factory, on a source already in the target attributes, reports
        // eUnchanged and leaves no destination file.
        EXPECT_EQ(converter.Convert(source, destination), CConverter::eUnchanged);
        EXPECT_FALSE(Exists(destination));

        // With a factory and false as the last argument the same source is rewritten, and it must
        // match sample for sample.
        ASSERT_EQ(converter.Convert(source, destination, Factory(), false), CConverter::eConverted);
        std::vector<double> const before = QxTest::SoxSamples(source, format);
        std::vector<double> const after = QxTest::SoxSamples(destination, format);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(after.size(), before.size());
        // Integer formats come back through 64-bit floating point: the most
        // negative value moves up by one (0 in unsigned 8 bits becomes 1).
        double const lowest = format.mCode == SL::CBitDepth::eInteger8 ? 0.0
                              : SL::IsIntegerBitDepth(format.mCode)
                                  ? -std::ldexp(1.0, (format.mCode & 0xFFFF) - 1)
                                  : -HUGE_VAL;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Every sample must come back exactly, save the format's lowest value: for a 16-bit
            // format that is -32768, which must read back as -32767; for floating-point formats
            // lowest is -HUGE_VAL, which no sample equals, so all must match.
            ASSERT_EQ(after[i], before[i] == lowest ? lowest + 1.0 : before[i]) << i;
        }
    }
}

TEST_F(FileSampleAttributeConverter, MostNegativeSampleMovesUp) {
    std::string const raw = mFolder.File("extremes.raw");
    // -32768, 32767, 0, -1 as 16-bit little-endian.
    ASSERT_TRUE(QxTest::WriteFile(raw, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF}));
    std::string const source = mFolder.File("extremes.wav");
    // sox wraps the eight raw bytes as a mono 16-bit 44.1 kHz WAV, the same attributes the
    // converter is asked for.
    ASSERT_TRUE(QxTest::Sox({"-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "1", "-L", raw,
        source}));
    std::string const destination = mFolder.File("extremes-out.wav");
    CConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0, CConverter::eAntialiasingFft,
        57344, 4096, nullptr);
    ASSERT_EQ(converter.Convert(source, destination, Factory(), false), CConverter::eConverted);
    QxTest::CSoxFormat const s16 = QxTest::WavFormats()[1];
    // Only -32768 changes, to -32767; 32767, 0 and -1 pass through as they are.
    EXPECT_EQ(QxTest::SoxSamples(destination, s16), (std::vector<double>{-32767, 32767, 0, -1}));
}

TEST_F(FileSampleAttributeConverter, EmptySourceGivesAHeaderOnly) {
    std::string const raw = mFolder.File("empty.raw");
    ASSERT_TRUE(QxTest::WriteFile(raw, {}));
    std::string const source = mFolder.File("empty.wav");
    // The zero-byte raw file becomes a 48 kHz WAV, so the 44.1 kHz target still asks for a rate
    // change with no samples at all.
    ASSERT_TRUE(QxTest::Sox({"-t", "raw", "-r", "48000", "-e", "signed-integer", "-b", "16", "-c", "1", raw, source}));
    std::string const destination = mFolder.File("empty-out.wav");
    CRecordingProgress progress;
    CConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0, CConverter::eAntialiasingFft,
        57344, 4096, &progress);
    ASSERT_EQ(converter.Convert(source, destination, Factory(), false), CConverter::eConverted);
    // No samples were written, but the header carries the new rate.
    EXPECT_EQ(QxTest::Soxi({"-s", destination}), "0");
    EXPECT_EQ(QxTest::Soxi({"-r", destination}), "44100");
    // 46 bytes is the whole file: a WAV header and no data.
    EXPECT_EQ(QxTest::ReadFile(destination).size(), 46u);
    // An empty source sets a range of 0 and never steps, yet Start and Stop still come once each.
    EXPECT_EQ(progress.mRange, 0);
    EXPECT_EQ(progress.mIncreases, 0);
    EXPECT_EQ(progress.mStarts, 1);
    EXPECT_EQ(progress.mStops, 1);
}

// Worst difference of two files' samples in dB of full scale, read by sox as
// floating point, away from the first and last tenth of a second.
double DifferenceDb(std::string const& a, std::string const& b, std::size_t trim) {
    // Both files are read with the same format, whatever their own depths, so they compare on one
    // scale.
    QxTest::CSoxFormat const f64 = QxTest::WavFormats()[5];
    std::vector<double> const x = QxTest::SoxSamples(a, f64);
    std::vector<double> const y = QxTest::SoxSamples(b, f64);
    EXPECT_FALSE(x.empty());
    double worst = 0.0;
    // Skips trim samples at each end; writing i + trim < size rather than i < size - trim keeps
    // the unsigned bound from wrapping when a file is shorter than trim.
    for (std::size_t i = trim; i + trim < std::min(x.size(), y.size()); ++i) {
        worst = std::max(worst, std::fabs(x[i] - y[i]));
    }
    // 1e-300 keeps log10 finite when the files agree exactly: a worst of 0 gives about -6000 dB, a
    // worst of 1e-4 gives -80 dB.
    return 20.0 * std::log10(worst + 1e-300);
}

TEST_F(FileSampleAttributeConverter, DownsamplesStereoLikeTheReference) {
    // 24-bit 48 kHz stereo (as a plain PCM WAV), a tone on the left and a sweep on the right.
    std::string const source = mFolder.File("stereo48.wav");
    // -D turns off sox's dither; 80000s means 80000 samples, and vol 0.5 halves the level of both
    // channels.
    ASSERT_TRUE(QxTest::Sox({"-D", "-n", "-r", "48000", "-c", "2", "-e", "signed-integer", "-b", "24", "-t", "wavpcm", source, "synth",
        "80000s", "sine", "1000", "sine", "100-20000", "vol", "0.5"}));
    struct Case {
        SL::CWaveFileFormat format;
        char const* type;
    };
    // The same stereo source is converted once to each target file format.
    for (Case const& c : {Case{SL::CWaveFileFormat::RiffWave, "wav"}, Case{SL::CWaveFileFormat::FormAiff, "aiff"}}) {
        SCOPED_TRACE(c.type);
        std::string const destination = mFolder.File(std::string("out.") + c.type);
        std::string const reference = mFolder.File(std::string("reference.") + c.type);
        CRecordingProgress progress;
        // 16 bits at 44.1 kHz: both the depth and the rate change.
        CConverter converter(c.format, SL::CBitDepth::Integer16, 44100.0, CConverter::eAntialiasingFft, 57344, 4096,
            &progress);
        ASSERT_EQ(converter.Convert(source, destination, Factory(), false), CConverter::eConverted);
        // The range the converter announces is the number of increases it makes over the whole
        // run.
        EXPECT_EQ(progress.mRange, 2);
        EXPECT_EQ(progress.mIncreases, 2);
        EXPECT_EQ(QxTest::Soxi({"-t", destination}), c.type);
        EXPECT_EQ(QxTest::Soxi({"-r", destination}), "44100");
        EXPECT_EQ(QxTest::Soxi({"-c", destination}), "2");
        EXPECT_EQ(QxTest::Soxi({"-b", destination}), "16");
        // 80000 frames at 48 kHz: 73500 at 44.1 kHz, give or take one.
        EXPECT_NEAR(std::stod(QxTest::Soxi({"-s", destination})), 73500.0, 1.0);
        // The reference is sox's own very-high-quality resample (rate -v) to 16 bits at 44.1 kHz.
        ASSERT_TRUE(QxTest::Sox({"-D", source, "-b", "16", reference, "rate", "-v", "44100"}));
        // 4410 samples is a tenth of a second at 44.1 kHz, away from the edge effects of both
        // resamplers; the worst remaining difference must be under -75 dB of full scale.
        EXPECT_LT(DifferenceDb(destination, reference, 4410), -75.0);
    }
}

// Factory whose RIFF WAVE output sources come from the real factory but finish with a finalizer
// that always returns false, so writing the final header fails.
class CFailingFinalizerFactory : public SL::CFileSampleBufferFactory {
public:
    boost::shared_ptr<COutputSource> CreateOutputSourceFromRiffWave(
        SL::CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream) override {
        boost::shared_ptr<COutputSource> source = SL::CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(attribute, stream);
        // A null source from the base factory is passed on untouched.
        if (source) {
            source->mFinalizer = [](SL::CSampleAttribute const&, boost::shared_ptr<std::ostream>,
                                     GT::CRange<std::int32_t> const&) { return false; };
        }
        return source;
    }
};

TEST_F(FileSampleAttributeConverter, Failures) {
    std::string const source = mFolder.File("tone.wav");
    ASSERT_TRUE(QxTest::MakeSoxFile(source, QxTest::WavFormats()[1], 1, 48000, 4000));
    std::string const text = mFolder.File("text.wav");
    ASSERT_TRUE(QxTest::WriteFile(text, QxTest::ToBytes("not a sound file at all")));
    std::string const destination = mFolder.File("kept.wav");
    // Known bytes put at the destination before each case show whether a failed conversion touched
    // it.
    QxTest::CBytes const kept = QxTest::ToBytes("keep me");

    struct Case {
        char const* what;
        std::string source;
        std::string destination;
        SL::CWaveFileFormat format;
        SL::CBitDepth depth;
        double rate;
        std::int32_t algorithm;
        bool keepsDestination;
    };
    // Every case must give eFailed, leave the destination's bytes and the source as they were, and
    // match each Start of progress with a Stop; algorithm values are cast straight to the enum.
    Case const cases[] = {
        {"missing source", mFolder.File("missing.wav"), destination, SL::CWaveFileFormat::RiffWave,
            SL::CBitDepth::Integer16, 44100.0, 0, true},
        {"source of no sound format", text, destination, SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16,
            44100.0, 0, true},
        {"invalid target file format", source, destination, SL::CWaveFileFormat::Invalid, SL::CBitDepth::Integer16,
            44100.0, 0, true},
        {"complex target format", source, destination, SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Complex32,
            44100.0, 0, true},
        {"rate not positive", source, destination, SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 0.0, 0,
            true},
        {"FIR margin short of the ratio", source, destination, SL::CWaveFileFormat::RiffWave,
            SL::CBitDepth::Integer16, 1000.0, 1, true},
        {"destination is the source", source, source, SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16,
            44100.0, 0, true},
    };
    QxTest::CBytes const original = QxTest::ReadFile(source);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored before each case, so every case starts from the same destination content.
        ASSERT_TRUE(QxTest::WriteFile(destination, kept));
        CRecordingProgress progress;
        CConverter converter(c.format, c.depth, c.rate, static_cast<CConverter::EAntialiasingAlgorithm>(c.algorithm),
            57344, 4096, &progress);
        EXPECT_EQ(converter.Convert(c.source, c.destination, Factory(), false), CConverter::eFailed);
        EXPECT_EQ(QxTest::ReadFile(destination), kept);
        EXPECT_EQ(QxTest::ReadFile(source), original);
        // Holds when both counts are zero as well.
        EXPECT_EQ(progress.mStarts, progress.mStops);
    }

    // The header cannot be written: the conversion has failed.
    CConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0, CConverter::eAntialiasingFft,
        57344, 4096, nullptr);
    // Source and factory both work, but the finalizer reports failure, and that alone makes the
    // whole conversion eFailed.
    EXPECT_EQ(converter.Convert(source, destination,
                  boost::shared_ptr<SL::IFileSampleBufferFactory>(new CFailingFinalizerFactory()), false),
        CConverter::eFailed);
    // A null factory also fails.
    EXPECT_EQ(converter.Convert(source, destination, boost::shared_ptr<SL::IFileSampleBufferFactory>(), false),
        CConverter::eFailed);
}

TEST_F(FileSampleAttributeConverter, Cancellation) {
    std::string const source = mFolder.File("long.wav");
    ASSERT_TRUE(QxTest::MakeSoxFile(source, QxTest::WavFormats()[1], 1, 48000, 5000));
    std::string const destination = mFolder.File("cancelled.wav");
    // Before the source is opened: nothing is created.
    CRecordingProgress early(0);
    CConverter first(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0, CConverter::eAntialiasingFft,
        1000, 100, &early);
    EXPECT_EQ(first.Convert(source, destination, Factory(), false), CConverter::eCanceled);
    EXPECT_FALSE(Exists(destination));
    EXPECT_EQ(early.mStarts, 0);
    // After the first block: the block stays, the sink is stopped.
    CRecordingProgress late(1);
    // The target rate equals the source rate; cancelling comes once one Increase has happened.
    CConverter second(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 48000.0, CConverter::eAntialiasingFir,
        1000, 100, &late);
    EXPECT_EQ(second.Convert(source, destination, Factory(), false), CConverter::eCanceled);
    EXPECT_EQ(late.mIncreases, 1);
    EXPECT_EQ(late.mStops, 1);
    // The 46-byte header plus one block: 1000 frames of 16-bit mono are 2000 bytes, kept after the
    // cancel.
    EXPECT_EQ(QxTest::ReadFile(destination).size(), 46u + 2000u);
}

} // namespace
