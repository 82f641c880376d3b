/*
 * Checks the sample-rate path of the file converter against reference computations written out
 * here. The FIR table builder is compared with a Kaiser-window design that uses std::cyl_bessel_i,
 * and its frequency response is scanned for pass- and stop-band error. The FIR and FFT
 * antialiasing steps are checked sample by sample and bin by bin. ConvertSampleRate is fed windows
 * built by Window, and the test passes the fractional source position p from one call into the
 * next so that the output locations join up.
 */
#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Convert/FirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

double const kPi = 3.14159265358979323846;

// Each test's converter writes 16-bit RIFF WAVE and selects FFT antialiasing; only the target rate
// varies between tests.
SL::CFileSampleAttributeConverter MakeConverter(double targetRate) {
    return SL::CFileSampleAttributeConverter(SL::CWaveFileFormat::RiffWave, SL::CBitDepth::Integer16, targetRate,
        SL::CFileSampleAttributeConverter::eAntialiasingFft, 57344, 4096, nullptr);
}

// Kaiser's beta for a stop-band attenuation a in dB, in three ranges. For example, a = 40 takes
// the middle formula: 0.5842 × 19^0.4 + 0.07886 × 19 ≈ 1.897 + 1.498 = 3.395, the value checked
// below.
double Beta(double a) {
    if (a >= 50.0) {
        return 0.1102 * (a - 8.7);
    }
    if (a >= 21.0) {
        return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    }
    return 0.0;
}

// The design written out with the standard library's Bessel function.
std::vector<double> ReferenceTable(int order, double fs, double fc, double a) {
    double const beta = Beta(a);
    std::vector<double> h(order + 1);
    int const half = order / 2;
    // Tap j sits i = j - order/2 from the centre. For even order the window argument sqrt(1 -
    // (2i/order)^2) runs from 0 at the ends to 1 at the centre, and the centre tap takes the sinc
    // limit 2fc/fs instead of dividing by zero.
    for (int j = 0; j <= order; ++j) {
        int const i = j - half;
        double const w = std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - std::pow(2.0 * i / order, 2.0))) /
                         std::cyl_bessel_i(0.0, beta);
        h[j] = i == 0 ? 2.0 * fc / fs : std::sin(2.0 * kPi * i * fc / fs) / (kPi * i) * w;
    }
    return h;
}

TEST(MakeFirTable, SystemDesignAndBetaBranches) {
    // With fs 48000 and fc 22050 the centre tap is 2 × 22050 / 48000 = 0.91875, and the taps must
    // mirror exactly around index 32.
    std::vector<double> const h = *SL::CFileSampleAttributeConverter::MakeFirTable(64, 48000.0, 22050.0, 40.0);
    ASSERT_EQ(h.size(), 65u);
    EXPECT_DOUBLE_EQ(h[32], 0.91875);
    for (int i = 0; i <= 32; ++i) {
        EXPECT_EQ(h[32 - i], h[32 + i]) << i;
    }
    EXPECT_NEAR(Beta(40.0), 3.39532, 5e-6);
    // 50 dB takes the upper formula here; below 21 dB the window is flat.
    for (double a : {40.0, 49.9, 50.0, 60.0, 21.0, 20.9}) {
        SCOPED_TRACE(a);
        // Every attenuation must match the reference to 1e-14, which covers both sides of the 21
        // dB and 50 dB range boundaries.
        std::vector<double> const table = *SL::CFileSampleAttributeConverter::MakeFirTable(64, 48000.0, 22050.0, a);
        std::vector<double> const reference = ReferenceTable(64, 48000.0, 22050.0, a);
        for (int j = 0; j <= 64; ++j) {
            EXPECT_NEAR(table[j], reference[j], 1e-14) << j;
        }
    }
    // At 20.9 dB beta is 0 and the window is I0(0)/I0(0) = 1, so tap 33 (i = 1) is the bare sinc
    // sin(2π·22050/48000)/π.
    std::vector<double> const flat = *SL::CFileSampleAttributeConverter::MakeFirTable(64, 48000.0, 22050.0, 20.9);
    EXPECT_DOUBLE_EQ(flat[33], std::sin(2.0 * kPi * 22050.0 / 48000.0) / kPi);
}

TEST(MakeFirTable, OddOrderStaysSymmetric) {
    // Order 9 gives 10 taps and no centre tap, so the mirror pairs are (0,9) through (4,5), and
    // none may be zero; a negative order yields an empty table rather than failing.
    std::vector<double> const h = *SL::CFileSampleAttributeConverter::MakeFirTable(9, 48000.0, 12000.0, 40.0);
    ASSERT_EQ(h.size(), 10u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(h[j], h[9 - j]);
        EXPECT_NE(h[j], 0.0);
    }
    EXPECT_TRUE(SL::CFileSampleAttributeConverter::MakeFirTable(-2, 48000.0, 12000.0, 40.0)->empty());
}

TEST(MakeFirTable, ResponseOfTheSystemDesigns) {
    // Order 64 at 40 dB: transition width (40 - 7.95) / (14.36 x 64) of the
    // sampling rate, centred on the cutoff; both bands within 36 dB.
    for (double fs : {48000.0, 88200.0, 96000.0}) {
        SCOPED_TRACE(fs);
        std::vector<double> const h = *SL::CFileSampleAttributeConverter::MakeFirTable(64, fs, 22050.0, 40.0);
        // At fs 48000 the width is 32.05 / 919.04 × 48000 ≈ 1674 Hz, so the pass band ends near
        // 21213 Hz and the stop band starts near 22887 Hz.
        double const width = (40.0 - 7.95) / (14.36 * 64.0) * fs;
        double passWorst = 0.0;
        double stopWorst = 0.0;
        // Samples 4001 evenly spaced frequencies from 0 to fs/2; those inside the transition band
        // count toward neither worst case.
        for (int step = 0; step <= 4000; ++step) {
            double const f = fs / 2.0 * step / 4000.0;
            double response = 0.0;
            // The taps are symmetric about 32, so the zero-phase response is this real cosine sum.
            for (int j = 0; j <= 64; ++j) {
                response += h[j] * std::cos(2.0 * kPi * f / fs * (j - 32));
            }
            if (f <= 22050.0 - width / 2.0) {
                passWorst = std::max(passWorst, std::fabs(response - 1.0));
            } else if (f >= 22050.0 + width / 2.0) {
                stopWorst = std::max(stopWorst, std::fabs(response));
            }
        }
        // -36 dB means every error stays under about 0.0158.
        EXPECT_LT(20.0 * std::log10(passWorst), -36.0);
        EXPECT_LT(20.0 * std::log10(stopWorst), -36.0);
    }
}

TEST(AntialiasByFir, FiltersTheInsideAndSilencesTheEnds) {
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(300);
    for (double& v : x) {
        v = value(engine);
    }
    std::vector<double> y = x;
    EXPECT_TRUE(converter.AntialiasByFir(48000.0, y));
    ASSERT_EQ(y.size(), x.size());
    // The expected output uses the table MakeFirTable builds for 48000 Hz with cutoff 22050 Hz,
    // order 64 and 40 dB.
    std::vector<double> const h = *SL::CFileSampleAttributeConverter::MakeFirTable(64, 48000.0, 22050.0, 40.0);
    // Output i is the full convolution centred on x[i], so only 32 ≤ i < 268 have all 65 inputs;
    // the 32 frames at each end must be zero.
    for (int i = 0; i < 300; ++i) {
        if (i < 32 || i >= 268) {
            EXPECT_EQ(y[i], 0.0) << i;
            continue;
        }
        double expected = 0.0;
        for (int k = 0; k <= 64; ++k) {
            expected += h[k] * x[i + 32 - k];
        }
        EXPECT_NEAR(y[i], expected, 1e-15) << i;
    }
    // Too short to hold one filtered sample.
    std::vector<double> tiny(64, 1.0);
    // 64 samples are one short of the 65 taps, so every sample becomes 0 while the call still
    // reports success.
    EXPECT_TRUE(converter.AntialiasByFir(48000.0, tiny));
    EXPECT_EQ(tiny, std::vector<double>(64, 0.0));
}

TEST(AntialiasByFft, ClearsTheBinsFromTheCut) {
    struct Case {
        double source;
        int cut;
    };
    // Bin e is cleared and its mirror N - e kept, so the real output carries
    // half of each.
    Case const cases[] = {{48000.0, 30106}, {88200.0, 16384}, {96000.0, 15053}};
    int const n = 65536;
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<double> x(n, 0.0);
        // A unit impulse has every bin equal to 1, so the filtered spectrum shows the mask
        // directly.
        x[0] = 1.0;
        EXPECT_TRUE(converter.AntialiasByFft(c.source, x));
        std::vector<std::complex<double> > spectrum(x.begin(), x.end());
        SL::CFftProcessorPrimitive().Fft(spectrum);
        for (int k = 0; k <= n / 2; ++k) {
            double const expected = k < c.cut ? 1.0 : (k == c.cut ? 0.5 : 0.0);
            ASSERT_NEAR(spectrum[k].real(), expected, 1e-9) << k;
            ASSERT_NEAR(spectrum[k].imag(), 0.0, 1e-9) << k;
            // Checks the mirror bin n - k as well, with k = 0 mapped to bin 0.
            ASSERT_NEAR(spectrum[n - k == n ? 0 : n - k].real(), expected, 1e-9) << k;
        }
    }
}

// A window of the system's shape around a block, filled from a function of
// the absolute frame, silence outside [0, frames).
template <class F>
SL::CLocatableBuffer<double> Window(std::int32_t blockStart, std::int32_t block, std::int32_t margin,
    std::int32_t frames, F signal) {
    // Covers [blockStart - margin, blockStart + block + margin); only frames inside [0, frames)
    // are written from the signal.
    SL::CLocatableBuffer<double> window(GT::CRange<std::int32_t>(blockStart - margin, blockStart + block + margin));
    for (std::int32_t f = blockStart - margin; f < blockStart + block + margin; ++f) {
        if (f >= 0 && f < frames) {
            *window.At(f) = signal(f);
        }
    }
    return window;
}

TEST(ConvertSampleRate, BlocksCarryThePosition) {
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    auto const tone = [](std::int32_t f) { return std::sin(2.0 * kPi * 1000.0 * f / 48000.0); };
    // The file is longer than both blocks, so neither block meets its end.
    std::int32_t const frames = 200000;
    double p = 0.0;
    SL::CLocatableBuffer<double> const first = Window(0, 57344, 4096, frames, tone);
    // Frames 0 to 57344 at 48000 Hz give output frames [0, 52684). p becomes the source position
    // of the next output frame, 52684 × 48000 / 44100 ≈ 57343.129, and the next call starts from
    // it.
    boost::shared_ptr<SL::CLocatableBuffer<double> > const a =
        converter.ConvertSampleRate(48000.0, first, GT::CRange<std::int32_t>(0, 57344), p);
    EXPECT_EQ(a->GetLocation(), GT::CRange<std::int32_t>(0, 52684));
    EXPECT_NEAR(p, 52684.0 * 48000.0 / 44100.0, 1e-9);
    EXPECT_NEAR(p, 57343.129, 1e-3);
    SL::CLocatableBuffer<double> const second = Window(57344, 57344, 4096, frames, tone);
    // The second block starts from the p the first call left, so its output begins at 52684 with
    // no gap or overlap and holds 52685 frames.
    boost::shared_ptr<SL::CLocatableBuffer<double> > const b =
        converter.ConvertSampleRate(48000.0, second, GT::CRange<std::int32_t>(57344, 114688), p);
    EXPECT_EQ(b->GetLocation(), GT::CRange<std::int32_t>(52684, 52684 + 52685));
    // The outputs are the tone at the target rate, across the seam too (the
    // start of the file, where the tone sets in, rings for a few frames).
    for (SL::CLocatableBuffer<double> const* out : {a.get(), b.get()}) {
        GT::CRange<std::int32_t> const where = out->GetLocation();
        // Frames below 64 are skipped, where the tone's onset at frame 0 rings.
        for (std::int32_t j = std::max(where.mBegin, 64); j < where.mEnd; ++j) {
            ASSERT_NEAR(*out->At(j), std::sin(2.0 * kPi * 1000.0 * j / 44100.0), 2e-4) << j;
        }
    }
}

TEST(ConvertSampleRate, UpsamplingYieldsMoreFramesThanItReads) {
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    auto const tone = [](std::int32_t f) { return std::cos(2.0 * kPi * 440.0 * f / 8000.0); };
    double p = 0.0;
    SL::CLocatableBuffer<double> const window = Window(0, 1000, 100, 1000, tone);
    // 1000 frames at 8000 Hz span 1000 × 44100 / 8000 = 5512.5 output frames, of which 5512 are
    // emitted; p ends at 5512 × 8000 / 44100 ≈ 999.91.
    boost::shared_ptr<SL::CLocatableBuffer<double> > const out =
        converter.ConvertSampleRate(8000.0, window, GT::CRange<std::int32_t>(0, 1000), p);
    EXPECT_EQ(out->GetLocation(), GT::CRange<std::int32_t>(0, 5512));
    EXPECT_NEAR(p, 5512.0 * 8000.0 / 44100.0, 1e-9);
    // Only frames 400 to 5100 are compared, away from where the tone starts and stops inside the
    // 1000-frame window.
    for (std::int32_t j = 400; j < 5100; ++j) {
        ASSERT_NEAR(*out->At(j), std::cos(2.0 * kPi * 440.0 * j / 44100.0), 2e-4) << j;
    }
}

TEST(ConvertSampleRate, NothingToEmitLeavesThePosition) {
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    SL::CLocatableBuffer<double> const window = Window(0, 100, 100, 100, [](std::int32_t) { return 1.0; });
    // The next output frame would sit at source frame 99.5 of the block [0, 100), so nothing is
    // emitted; the result is an empty buffer, not null, and p stays as it was.
    double p = 99.5;
    boost::shared_ptr<SL::CLocatableBuffer<double> > const out =
        converter.ConvertSampleRate(48000.0, window, GT::CRange<std::int32_t>(0, 100), p);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetSize(), 0u);
    EXPECT_EQ(p, 99.5);
}

TEST(ConvertSampleRate, NeverReadsOutsideTheWindow) {
    // A window without margins: the frames beyond it count as silence, as
    // they would in a window that holds them as zeros.
    SL::CFileSampleAttributeConverter const converter = MakeConverter(44100.0);
    auto const ramp = [](std::int32_t f) { return 0.001 * f; };
    // The same ramp is given without margins and with 100-frame margins that hold no signal. Both
    // calls must give the same location and p, and samples within 1e-12.
    SL::CLocatableBuffer<double> const bare = Window(0, 500, 0, 500, ramp);
    SL::CLocatableBuffer<double> const padded = Window(0, 500, 100, 500, ramp);
    double p1 = 0.0;
    double p2 = 0.0;
    boost::shared_ptr<SL::CLocatableBuffer<double> > const x =
        converter.ConvertSampleRate(48000.0, bare, GT::CRange<std::int32_t>(0, 500), p1);
    boost::shared_ptr<SL::CLocatableBuffer<double> > const y =
        converter.ConvertSampleRate(48000.0, padded, GT::CRange<std::int32_t>(0, 500), p2);
    ASSERT_EQ(x->GetLocation(), y->GetLocation());
    EXPECT_NEAR(p1, p2, 1e-9);
    for (std::size_t i = 0; i < x->size(); ++i) {
        EXPECT_NEAR((*x)[i], (*y)[i], 1e-12) << i;
    }
}

} // namespace
