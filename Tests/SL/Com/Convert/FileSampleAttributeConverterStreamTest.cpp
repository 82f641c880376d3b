// The converter's block loop over plain streams: block counts, progress and
// cancellation, exact copies at equal rates, interleaving, byte orders,
// failures and refused settings, and the agreement of blocks with one block.

#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include "GT/Com/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

double const kPi = 3.14159265358979323846;

typedef SL::CFileSampleAttributeConverter CConverter;

// Lifts the converter's protected steps and planner into public scope so the tests can drive the
// per-channel filtering, the resampling and the short-form planning directly.
class CTestConverter : public CConverter {
public:
    using CConverter::AntialiasByFftPair;
    using CConverter::CanConvert;
    using CConverter::CConverter;
    using CConverter::ConvertSampleRate;
    using CConverter::ConvertSampleRatePair;
    using CConverter::ConvertStreams;
    using CConverter::PlanShort;
    using CConverter::CShortPlan;
};

// Records every progress call; IsCanceled is const, so its query count is mutable. A negative
// cancelAfter never cancels; otherwise cancellation is reported once the increases reach it.
class CRecordingProgress : public GT::IProgress {
public:
    explicit CRecordingProgress(int cancelAfter = -1) : mCancelAfter(cancelAfter) {}
    void Start() override { ++mStarts; }
    void Stop() override { ++mStops; }
    void SetRange(std::int32_t range) override { mRange = range; }
    void Increase() override { ++mIncreases; }
    bool IsCanceled() const override {
        ++mQueries;
        return mCancelAfter >= 0 && mIncreases >= mCancelAfter;
    }
    int mCancelAfter;
    int mStarts = 0;
    int mStops = 0;
    int mRange = -1;
    int mIncreases = 0;
    mutable int mQueries = 0;
};

// 16-bit little-endian interleaved bytes.
std::string Int16Bytes(std::vector<std::int16_t> const& samples) {
    std::string bytes;
    for (std::int16_t v : samples) {
        // Going through uint16 makes the shifts act on the two's-complement pattern: -2 becomes
        // 0xFFFE and is written as FE, then FF.
        std::uint16_t const u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

// Reads little-endian pairs back, and an odd trailing byte is dropped by the halving.
std::vector<std::int16_t> Int16Samples(std::string const& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The unsigned char casts stop a signed char from sign-extending before the OR.
        std::uint16_t const u = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        samples[i] = static_cast<std::int16_t>(u);
    }
    return samples;
}

// Reinterprets the bytes as platform-order doubles and drops a trailing partial value; the empty
// check skips memcpy when there is nothing to copy.
std::vector<double> Float64Samples(std::string const& bytes) {
    std::vector<double> samples(bytes.size() / 8);
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * 8);
    }
    return samples;
}

// Builds a source description in little-endian order unless another order is given.
SL::CSampleAttribute Attribute(SL::CBitDepth const& depth, double rate, int channels, std::int32_t frames,
    GT::CEndianness::EEndian endian = GT::CEndianness::EndianLittle) {
    return SL::CSampleAttribute(depth, rate, channels, frames, endian);
}

// Runs a conversion from bytes placed after a few header bytes.
CConverter::EError RunConversion(CTestConverter& converter, SL::CSampleAttribute const& source, std::string const& samples,
    std::string& output, GT::CEndianness::EEndian destinationEndian = GT::CEndianness::EndianLittle) {
    // 44 filler bytes precede the samples and 44 is passed as the data offset, so the converter
    // must skip exactly those bytes.
    std::istringstream in(std::string(44, 'H') + samples);
    std::ostringstream out;
    CConverter::EError const result = converter.ConvertStreams(source, in, 44, destinationEndian, out);
    output = out.str();
    return result;
}

TEST(FileSampleAttributeConverterStream, EqualRatesCopySamplesAndInterleave) {
    // Left a ramp, right its negation, including both extremes.
    std::int32_t const frames = 80000;
    std::vector<std::int16_t> samples(2 * frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        // i % 65536 - 32768 walks through every 16-bit value and wraps after 65536 frames, so both
        // extremes appear on each channel.
        samples[2 * i] = static_cast<std::int16_t>(i % 65536 - 32768);
        samples[2 * i + 1] = static_cast<std::int16_t>(32767 - i % 65536);
    }
    // Equal rates never filter, whatever the algorithm.
    for (std::int32_t algorithm : {0, 1, 5}) {
        SCOPED_TRACE(algorithm);
        CRecordingProgress progress;
        // Blocks of 57344 frames with 4096 on each side make a window of 57344 + 2·4096 = 65536
        // frames, a power of two.
        CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0,
            static_cast<CConverter::EAntialiasingAlgorithm>(algorithm), 57344, 4096, &progress);
        std::string output;
        ASSERT_EQ(RunConversion(converter, Attribute(SL::CBitDepth::Integer16, 44100.0, 2, frames),
                      Int16Bytes(samples), output),
            CConverter::eConverted);
        std::vector<std::int16_t> const result = Int16Samples(output);
        ASSERT_EQ(result.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Through 64-bit floating point the most negative value moves up by one.
            std::int16_t const expected = samples[i] == -32768 ? -32767 : samples[i];
            ASSERT_EQ(result[i], expected) << i;
        }
        // 80000 frames in blocks of 57344 make two blocks, so the range is 2 and each block counts
        // one step.
        EXPECT_EQ(progress.mRange, 2);
        EXPECT_EQ(progress.mIncreases, 2);
        EXPECT_EQ(progress.mStarts, 1);
        EXPECT_EQ(progress.mStops, 1);
    }
}

TEST(FileSampleAttributeConverterStream, FirMarginIsAlways65Frames) {
    // Whatever margin is passed, the FIR variant works with 65 frames: the
    // results of 4096 and of 0 agree exactly.
    std::vector<double> samples(30000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5 * std::sin(0.05 * double(i) + 0.001 * double(i) * double(i) / 30.0);
    }
    std::string const bytes(reinterpret_cast<char const*>(samples.data()), samples.size() * 8);
    std::string outputs[2];
    std::int32_t const margins[2] = {4096, 0};
    for (int k = 0; k < 2; ++k) {
        CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Float64, 44100.0,
            CConverter::eAntialiasingFir, 10000, margins[k], nullptr);
        ASSERT_EQ(RunConversion(converter,
                      Attribute(SL::CBitDepth::Float64, 48000.0, 1, 30000, GT::CEndianness::sPlatform), bytes,
                      outputs[k], GT::CEndianness::sPlatform),
            CConverter::eConverted);
    }
    // The output must be non-empty, so that the equality below is not met by two empty strings.
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(FileSampleAttributeConverterStream, BlockCounts) {
    struct Case {
        std::int32_t frames;
        int blocks;
    };
    // The block count is the frame count divided by 57344, rounded up: 0, 1, 1, 2 and 2 for these
    // counts.
    for (Case const c : {Case{0, 0}, Case{1, 1}, Case{57344, 1}, Case{57345, 2}, Case{80000, 2}}) {
        SCOPED_TRACE(c.frames);
        CRecordingProgress progress;
        CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 48000.0,
            CConverter::eAntialiasingFft, 57344, 4096, &progress);
        std::string output;
        EXPECT_EQ(RunConversion(converter, Attribute(SL::CBitDepth::Integer16, 48000.0, 1, c.frames),
                      Int16Bytes(std::vector<std::int16_t>(c.frames, 7)), output),
            CConverter::eConverted);
        // Equal rates at 16-bit mono give 2 output bytes per frame, and Stop is called once even
        // when no block runs.
        EXPECT_EQ(output.size(), 2u * c.frames);
        // Both the range and the number of steps equal the block count.
        EXPECT_EQ(progress.mRange, c.blocks);
        EXPECT_EQ(progress.mIncreases, c.blocks);
        EXPECT_EQ(progress.mStops, 1);
    }
}

TEST(FileSampleAttributeConverterStream, CancellationStopsBeforeTheNextBlock) {
    CRecordingProgress progress(1);
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 48000.0,
        CConverter::eAntialiasingFft, 1000, 100, &progress);
    std::string output;
    EXPECT_EQ(RunConversion(converter, Attribute(SL::CBitDepth::Integer16, 48000.0, 1, 5000),
                  Int16Bytes(std::vector<std::int16_t>(5000, 3)), output),
        CConverter::eCanceled);
    // Only the first block was written, 1000 frames of 2 bytes, before the cancellation was seen,
    // and Stop still follows.
    EXPECT_EQ(output.size(), 2000u);
    EXPECT_EQ(progress.mIncreases, 1);
    EXPECT_EQ(progress.mStops, 1);
}

TEST(FileSampleAttributeConverterStream, ShortSourceFails) {
    CRecordingProgress progress;
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 48000.0,
        CConverter::eAntialiasingFft, 1000, 100, &progress);
    std::string output;
    // 3000 frames claimed, 2500 present: the third block's read comes up short.
    EXPECT_EQ(RunConversion(converter, Attribute(SL::CBitDepth::Integer16, 48000.0, 1, 3000),
                  Int16Bytes(std::vector<std::int16_t>(2500, 3)), output),
        CConverter::eFailed);
    // Stop runs on failure as well.
    EXPECT_EQ(progress.mStops, 1);
    // The third block is the first to reach beyond the 2500 frames present.
    EXPECT_EQ(progress.mIncreases, 2);
}

TEST(FileSampleAttributeConverterStream, FormatsAndByteOrders) {
    // 24-bit big-endian in, 32-bit float out in both byte orders, and the
    // unsigned 8-bit format out.
    std::vector<std::int32_t> const values = {0, 1, -1, 8388607, -8388608, 4194304, -123456};
    std::string bytes;
    for (std::int32_t v : values) {
        std::uint32_t const u = static_cast<std::uint32_t>(v);
        // Bytes are written most significant first, as the big-endian source attribute declares:
        // 8388607 is written 7F FF FF.
        bytes.push_back(static_cast<char>((u >> 16) & 0xFF));
        bytes.push_back(static_cast<char>((u >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(u & 0xFF));
    }
    SL::CSampleAttribute const source =
        Attribute(SL::CBitDepth::Integer24, 22050.0, 1, std::int32_t(values.size()), GT::CEndianness::EndianBig);
    for (GT::CEndianness::EEndian endian : {GT::CEndianness::EndianLittle, GT::CEndianness::EndianBig}) {
        CTestConverter converter(SL::CWaveFileFormat::FormAiff, SL::CBitDepth::Float32, 22050.0,
            CConverter::eAntialiasingFft, 4, 2, nullptr);
        std::string output;
        ASSERT_EQ(RunConversion(converter, source, bytes, output, endian), CConverter::eConverted);
        ASSERT_EQ(output.size(), 4 * values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            unsigned char b[4];
            std::memcpy(b, output.data() + 4 * i, 4);
            // Output bytes in the other order are reversed before they are read as a platform
            // float, which takes 4 bytes.
            if (endian != GT::CEndianness::sPlatform) {
                std::swap(b[0], b[3]);
                std::swap(b[1], b[2]);
            }
            float f;
            std::memcpy(&f, b, 4);
            // Scaling by 8388607 maps full scale to 1.0 and puts -8388608 just below -1.
            EXPECT_EQ(f, static_cast<float>(values[i] / 8388607.0)) << i;
        }
    }
    CTestConverter toUnsigned(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer8, 22050.0,
        CConverter::eAntialiasingFft, 4, 2, nullptr);
    std::string output;
    ASSERT_EQ(RunConversion(toUnsigned, source, bytes, output), CConverter::eConverted);
    // These bytes fit 128 + round(127 · value / 8388607). For 4194304 that is 127 · 0.50000006 ≈
    // 63.5, rounded to 64, hence 192; -123456 gives about -1.87, rounded to -2, hence 126; 1 and
    // -1 stay at 128.
    std::vector<int> const expected = {128, 128, 128, 255, 1, 192, 126};
    ASSERT_EQ(output.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(output[i]), expected[i]) << i;
    }
}

TEST(FileSampleAttributeConverterStream, RefusedSettings) {
    SL::CSampleAttribute const cd = Attribute(SL::CBitDepth::Integer16, 48000.0, 2, 1000);
    struct Case {
        char const* what;
        SL::CBitDepth target;
        double rate;
        std::int32_t algorithm;
        std::int32_t block;
        std::int32_t margin;
        SL::CSampleAttribute source;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Each setting must be refused before any output. The FFT window of 50000 + 2·4096 = 58192
    // frames is no power of two, unlike 57344 + 2·4096 = 65536. 100000 frames at 1 Hz raised to
    // 44100 Hz make 4.41e9 frames, past the 2147483647 that a 32-bit frame number holds.
    Case const cases[] = {
        {"complex target", SL::CBitDepth::Complex32, 44100.0, 0, 57344, 4096, cd},
        {"zero rate", SL::CBitDepth::Integer16, 0.0, 0, 57344, 4096, cd},
        {"negative rate", SL::CBitDepth::Integer16, -44100.0, 0, 57344, 4096, cd},
        {"rate not a number", SL::CBitDepth::Integer16, nan, 0, 57344, 4096, cd},
        {"infinite rate", SL::CBitDepth::Integer16, inf, 0, 57344, 4096, cd},
        {"source rate zero", SL::CBitDepth::Integer16, 44100.0, 0, 57344, 4096,
            Attribute(SL::CBitDepth::Integer16, 0.0, 2, 1000)},
        {"no channels", SL::CBitDepth::Integer16, 48000.0, 0, 57344, 4096,
            Attribute(SL::CBitDepth::Integer16, 48000.0, 0, 1000)},
        {"channels beyond the buffer bound", SL::CBitDepth::Integer16, 48000.0, 0, 57344, 4096,
            Attribute(SL::CBitDepth::Float64, 48000.0, 65535, 1000)},
        {"zero block", SL::CBitDepth::Integer16, 44100.0, 0, 0, 4096, cd},
        {"negative margin", SL::CBitDepth::Integer16, 48000.0, 0, 1000, -1, cd},
        {"margin short of the resampler's reach", SL::CBitDepth::Integer16, 44100.0, 0, 57344, 33, cd},
        {"FFT window not a power of two", SL::CBitDepth::Integer16, 44100.0, 0, 50000, 4096, cd},
        {"FIR margin short of a ratio of 48", SL::CBitDepth::Integer16, 1000.0, 1, 57344, 4096, cd},
        {"upsampling beyond 32-bit frame numbers", SL::CBitDepth::Integer16, 44100.0, 0, 57344, 4096,
            Attribute(SL::CBitDepth::Integer16, 1.0, 1, 100000)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingProgress progress;
        CTestConverter converter(SL::CWaveFileFormat::RiffWave, c.target, c.rate,
            static_cast<CConverter::EAntialiasingAlgorithm>(c.algorithm), c.block, c.margin, &progress);
        std::string output;
        // 8000 zero bytes follow the header, enough for the 1000 stereo 16-bit frames declared.
        EXPECT_EQ(RunConversion(converter, c.source, std::string(8000, '\0'), output), CConverter::eFailed);
        EXPECT_TRUE(output.empty());
    }
    // The FFT window only matters when the filter runs: upsampling takes any block.
    CTestConverter upsampling(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 96000.0,
        CConverter::eAntialiasingFft, 50000, 4096, nullptr);
    // Raising 48000 Hz to 96000 Hz skips the filter, so the 58192-frame window does not matter.
    EXPECT_TRUE(upsampling.CanConvert(cd, SL::CBitDepth::Integer16));
}

// A 48 kHz stereo source: a tone on the left, a sweep on the right.
std::vector<double> TestSignal(std::int32_t frames, double rate) {
    std::vector<double> samples(2 * frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        double const t = i / rate;
        samples[2 * i] = 0.5 * std::sin(2.0 * kPi * 1000.0 * t);
        double const duration = frames / rate;
        // The phase 100t + 19900t²/(2·duration) sweeps the instantaneous frequency linearly from
        // 100 Hz at the start to 20 kHz at the end.
        samples[2 * i + 1] = 0.5 * std::sin(2.0 * kPi * (100.0 * t + (20000.0 - 100.0) * t * t / (2.0 * duration)));
    }
    return samples;
}

// Raw platform-order bytes of the doubles, the inverse of Float64Samples.
std::string Float64Bytes(std::vector<double> const& samples) {
    std::string bytes(samples.size() * 8, '\0');
    std::memcpy(&bytes[0], samples.data(), bytes.size());
    return bytes;
}

// Runs a full stream conversion of interleaved doubles to doubles, both in platform byte order.
// The frame count is the sample count over the channels, and the call must succeed.
std::vector<double> ConvertFloat(std::vector<double> const& samples, int channels, double sourceRate,
    double targetRate, std::int32_t algorithm, std::int32_t block, std::int32_t margin) {
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Float64, targetRate,
        static_cast<CConverter::EAntialiasingAlgorithm>(algorithm), block, margin, nullptr);
    std::string output;
    std::int32_t const frames = std::int32_t(samples.size() / channels);
    EXPECT_EQ(RunConversion(converter, Attribute(SL::CBitDepth::Float64, sourceRate, channels, frames, GT::CEndianness::sPlatform),
                  Float64Bytes(samples), output, GT::CEndianness::sPlatform),
        CConverter::eConverted);
    return Float64Samples(output);
}

// Returns the worst absolute difference over the common length, in dB. The 1e-300 keeps the
// logarithm finite when the inputs agree exactly, giving about -6000 dB.
double DifferenceDb(std::vector<double> const& a, std::vector<double> const& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return 20.0 * std::log10(worst + 1e-300);
}

TEST(FileSampleAttributeConverterStream, BlocksAgreeWithOneBlock) {
    std::int32_t const frames = 120000;
    std::vector<double> const source = TestSignal(frames, 48000.0);
    struct Case {
        double source;
        double target;
        std::int32_t algorithm;
    };
    for (Case const c : {Case{48000.0, 44100.0, 0}, Case{48000.0, 44100.0, 1}, Case{48000.0, 96000.0, 0},
             Case{48000.0, 32000.0, 7}}) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(c.algorithm);
        // Blocks of 57344 frames plus 4096 on each side give a 65536-frame window; the one-block
        // run below uses 262144 - 8192 frames so that its window is 2^18.
        std::vector<double> const blocks = ConvertFloat(source, 2, c.source, c.target, c.algorithm, 57344, 4096);
        // One block whose window of 2^18 frames holds the whole file.
        std::vector<double> const whole = ConvertFloat(source, 2, c.source, c.target, c.algorithm, 262144 - 8192, 4096);
        // Output frames are the source frames times the rate ratio, rounded down: 120000 · 44100 /
        // 48000 = 110250 frames, or 220500 values for two channels.
        std::size_t const expected = 2 * std::size_t(std::floor(frames * c.target / c.source));
        // The two runs may differ in length by at most one stereo frame, and they must agree to
        // -80 dB wherever both have values.
        EXPECT_LE(std::max(blocks.size(), whole.size()) - std::min(blocks.size(), whole.size()), 2u);
        EXPECT_NEAR(double(blocks.size()), double(expected), 2.0);
        EXPECT_LT(DifferenceDb(blocks, whole), -80.0);
    }
}

TEST(FileSampleAttributeConverterStream, AntialiasingAlgorithmDecidesTheAliasing) {
    // Tones above 22.05 kHz at 48 kHz fold back into the band at 44.1 kHz
    // unless filtered. The abrupt start and end of the file ring whatever
    // the filter, so the level is taken away from the ends.
    std::int32_t const frames = 150000;
    auto const tone = [&](double frequency, double rate) {
        std::vector<double> x(frames);
        for (std::int32_t i = 0; i < frames; ++i) {
            x[i] = 0.5 * std::sin(2.0 * kPi * frequency * i / rate + 0.3);
        }
        return x;
    };
    // Level in dB of the output's power relative to the input tone's, away
    // from the ends. (Next to the block seams the brickwall filter's residue
    // of a tone just above the cut peaks higher, near -64 dB.)
    auto const level = [](std::vector<double> const& x) {
        double power = 0.0;
        std::size_t count = 0;
        // Skips 10000 samples at each end, where the abrupt edges ring.
        for (std::size_t i = 10000; i + 10000 < x.size(); ++i, ++count) {
            power += x[i] * x[i];
        }
        // 0.125 is the mean power of a sine of amplitude 0.5, so 0 dB means the tone passed at
        // full level.
        return 10.0 * std::log10(power / count / 0.125);
    };
    for (double frequency : {22500.0, 23000.0, 25000.0}) {
        SCOPED_TRACE(frequency);
        std::vector<double> const source = tone(frequency, 48000.0);
        // Algorithm 0 must push each folded tone below -70 dB, while algorithm 2 must leave it
        // within 3 dB of full level.
        EXPECT_LT(level(ConvertFloat(source, 1, 48000.0, 44100.0, 0, 57344, 4096)), -70.0);
        EXPECT_GT(level(ConvertFloat(source, 1, 48000.0, 44100.0, 2, 57344, 4096)), -3.0);
    }
    // The 40 dB FIR design: well down once past its transition band.
    EXPECT_LT(level(ConvertFloat(tone(25000.0, 48000.0), 1, 48000.0, 44100.0, 1, 57344, 4096)), -35.0);
    // Upsampling never filters: a tone near the source's half rate is carried over.
    EXPECT_GT(level(ConvertFloat(tone(7000.0, 32000.0), 1, 32000.0, 44100.0, 0, 57344, 4096)), -0.1);
}

TEST(FileSampleAttributeConverterStream, PairedTransformMatchesSingleChannels) {
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0,
        CConverter::eAntialiasingFft, 57344, 4096, nullptr);
    for (double rate : {48000.0, 88200.0, 96000.0, 1000000.0}) {
        SCOPED_TRACE(rate);
        std::vector<double> a(4096);
        std::vector<double> b(4096);
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = std::sin(0.37 * i) + 0.25 * std::cos(2.9 * i);
            b[i] = std::cos(1.3 * i * i / 4096.0) - 0.5 * std::sin(3.1 * i);
        }
        std::vector<double> singleA = a;
        std::vector<double> singleB = b;
        // Each channel is filtered on its own, then both go together through one paired transform,
        // and the results are compared.
        ASSERT_TRUE(converter.AntialiasByFft(rate, singleA));
        ASSERT_TRUE(converter.AntialiasByFft(rate, singleB));
        ASSERT_TRUE(converter.AntialiasByFftPair(rate, a, b));
        // The pair's halved edge bins stand for a single channel's real part,
        // which holds as far as the transform's factors are exact: these
        // come from the 65536-value table, true to some 3e-13.
        EXPECT_LT(DifferenceDb(a, singleA), -220.0);
        EXPECT_LT(DifferenceDb(b, singleB), -220.0);
    }
    // A window that is no transform length is refused.
    std::vector<double> odd(1000, 1.0);
    EXPECT_FALSE(converter.AntialiasByFft(48000.0, odd));
}

} // namespace

namespace {

// Compares the paired resampler with two single-channel runs over the same buffers.
TEST(FileSampleAttributeConverterStream, PairedResamplingMatchesSingleChannels) {
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, 44100.0,
        CConverter::eAntialiasingFft, 57344, 4096, nullptr);
    // With margins (the taps stay inside) and without (they reach beyond).
    for (std::int32_t margin : {100, 0}) {
        SCOPED_TRACE(margin);
        // The buffers span frames 1000 - margin to 3000 + margin around the block 1000..3000, so
        // with margin 0 the resampler's taps reach past the stored values.
        GT::CRange<std::int32_t> const location(1000 - margin, 3000 + margin);
        SL::CLocatableBuffer<double> a(location);
        SL::CLocatableBuffer<double> b(location);
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = std::sin(0.3 * double(i));
            b[i] = std::cos(0.05 * double(i) * double(i) / 100.0);
        }
        for (double rate : {48000.0, 8000.0}) {
            // The read position starts at a fraction, 1000.25. Each call advances its own copy,
            // and the paired call must leave the same position as the single one.
            double single = 1000.25;
            double paired = single;
            double other = single;
            SL::CLocatableBuffer<double> x;
            SL::CLocatableBuffer<double> y;
            SL::CLocatableBuffer<double> px;
            SL::CLocatableBuffer<double> py;
            GT::CRange<std::int32_t> const block(1000, 3000);
            // At 48000 Hz this downsamples to 44100 Hz, and at 8000 Hz it upsamples.
            converter.ConvertSampleRate(rate, a, block, single, x);
            converter.ConvertSampleRate(rate, b, block, other, y);
            converter.ConvertSampleRatePair(rate, a, b, block, paired, px, py);
            // Positions, locations and values must all be exactly equal, so pairing may not change
            // a single bit.
            EXPECT_EQ(paired, single);
            EXPECT_EQ(px.GetLocation(), x.GetLocation());
            EXPECT_FALSE(x.empty());
            EXPECT_TRUE(std::equal(x.begin(), x.end(), px.begin()));
            EXPECT_TRUE(std::equal(y.begin(), y.end(), py.begin()));
        }
    }
}

} // namespace

namespace {

// The block loop done by hand with the public per-channel steps: every
// channel's whole window through the FFT filter, then resampled.
std::vector<double> ConvertByWholeWindows(std::vector<double> const& samples, int channels, double sourceRate,
    double targetRate, std::int32_t block, std::int32_t margin) {
    CTestConverter converter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Float64, targetRate,
        CConverter::eAntialiasingFft, block, margin, nullptr);
    std::int32_t const frames = std::int32_t(samples.size() / channels);
    std::vector<std::vector<double> > outputs(channels);
    double carried = 0.0;
    // Steps through the file in blocks of the given length; each window reaches margin frames past
    // its block on either side.
    for (std::int32_t start = 0; start < frames; start += block) {
        GT::CRange<std::int32_t> const blockRange(start, std::min(start + block, frames));
        // The window may start before frame 0 or end past the file; the copy loop below only fills
        // frames inside [0, frames).
        GT::CRange<std::int32_t> const unclipped(start - margin, start + block + margin);
        double next = carried;
        for (int c = 0; c < channels; ++c) {
            SL::CLocatableBuffer<double> window(unclipped);
            for (std::int32_t f = std::max(0, unclipped.mBegin); f < std::min(frames, unclipped.mEnd); ++f) {
                window[std::size_t(f - unclipped.mBegin)] = samples[std::size_t(f) * channels + c];
            }
            // The FFT filter runs over the whole window before resampling, the path the converter
            // is compared against.
            EXPECT_TRUE(converter.AntialiasByFft(sourceRate, window));
            // Every channel starts from the same carried read position. After the loop, next holds
            // the advanced position, which becomes the shared start for the next block.
            next = carried;
            boost::shared_ptr<SL::CLocatableBuffer<double> > const values =
                converter.ConvertSampleRate(sourceRate, window, blockRange, next);
            outputs[c].insert(outputs[c].end(), values->begin(), values->end());
        }
        carried = next;
    }
    std::vector<double> interleaved;
    // Interleaves frame by frame, up to the first channel's length.
    for (std::size_t i = 0; i < outputs[0].size(); ++i) {
        for (int c = 0; c < channels; ++c) {
            interleaved.push_back(outputs[c][i]);
        }
    }
    return interleaved;
}

TEST(FileSampleAttributeConverterStream, ShortFormsByLength) {
    // (window, cut, samples, needed values) -> (circle, part, parts): none
    // for a band that keeps everything or nothing or a run as long as the
    // window; one part where its circle is short; two halves where their
    // five shorter transforms cost less than three long ones.
    struct Case {
        std::size_t n;
        std::int64_t cut;
        std::size_t count;
        std::size_t needed;
        std::size_t length;
        std::size_t part;
        std::size_t parts;
    };
    for (Case const c : {Case{65536, 0, 100, 100, 0, 0, 0}, Case{65536, 32768, 100, 100, 0, 0, 0},
             Case{65536, 30106, 61440, 57410, 0, 0, 0}, Case{65536, 30106, 40, 300, 512, 40, 1},
             Case{65536, 30106, 40, 100, 128, 20, 2},
             Case{65536, 30106, 4800, 4866, 8192, 2400, 2}, Case{65536, 30106, 14720, 10690, 32768, 14720, 1}}) {
        SCOPED_TRACE(c.count);
        // A zero mLength means no short form, and part and parts are then left unchecked. With 40
        // samples and 100 values needed, the plan is a 128-point circle in two parts of 20; with
        // 4800 samples it is 8192 points in two parts of 2400.
        CTestConverter::CShortPlan const plan = CTestConverter::PlanShort(c.n, c.cut, c.count, c.needed);
        EXPECT_EQ(plan.mLength, c.length);
        if (c.length != 0) {
            EXPECT_EQ(plan.mPart, c.part);
            EXPECT_EQ(plan.mParts, c.parts);
        }
    }
}

TEST(FileSampleAttributeConverterStream, ShortRunsAgreeWithWholeWindowTransforms) {
    // Files, and last blocks, whose samples and resampled values take a
    // small part of the window are filtered by a shorter convolution; they
    // must come out as the whole window's transform gives them (to the
    // rounding of doubles), mono, as pairs and with a channel left over.
    struct Case {
        std::int32_t frames;
        int channels;
        double rate;
    };
    for (Case const c : {Case{1, 2, 48000.0}, Case{40, 1, 48000.0}, Case{4800, 2, 48000.0},
             Case{9000, 3, 96000.0}, Case{30000, 2, 88200.0}, Case{120000, 2, 48000.0}}) {
        SCOPED_TRACE(c.frames);
        SCOPED_TRACE(c.channels);
        std::vector<double> const stereo = TestSignal(c.frames, c.rate);
        std::vector<double> samples;
        for (std::int32_t i = 0; i < c.frames; ++i) {
            for (int k = 0; k < c.channels; ++k) {
                // The first two channels take left and right by k % 2, and a third is a mix of
                // both, so no two channels carry the same signal.
                samples.push_back(k == 2 ? 0.25 * stereo[2 * i] - 0.5 * stereo[2 * i + 1] : stereo[2 * i + k % 2]);
            }
        }
        // A converter at 44100 Hz with algorithm 0 is run against the hand-made loop that applies
        // the FFT filter to whole windows.
        std::vector<double> const converted = ConvertFloat(samples, c.channels, c.rate, 44100.0, 0, 57344, 4096);
        std::vector<double> const reference = ConvertByWholeWindows(samples, c.channels, c.rate, 44100.0, 57344, 4096);
        ASSERT_EQ(converted.size(), reference.size());
        // The -200 dB bound leaves room only for rounding.
        EXPECT_LT(DifferenceDb(converted, reference), -200.0);
    }
}

} // namespace
