/*
 * Checks a power-of-two complex FFT against a long-double naive DFT in both directions, then
 * probes the state it keeps. That state is the table of rotation factors it builds for a length:
 * the table is kept while the length repeats, rebuilt when the length changes, and must match the
 * precomputed tables bit for bit. A counting progress object checks that each stage counts one
 * step and that cancellation stops between stages, after the bit-reversal permutation.
 * CInspectableFft exposes the protected table, and the tests that share one processor across calls
 * depend on call order for their table checks. Empty, one- and two-element and non-power-of-two
 * inputs are covered too.
 */
#include "SL/Com/Convert/FftProcessorPrimitive.h"

#include "GT/Com/Progress.h"
#include "SL/Com/Convert/FftRotatorTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace {

typedef std::complex<double> Complex;
typedef std::vector<Complex> Vector;

double const kPi = 3.14159265358979323846;

// The fixed seed makes each run draw the same values, and both parts of every element lie in [-1,
// 1).
Vector RandomVector(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Vector z(n);
    for (Complex& c : z) {
        c = Complex(value(engine), value(engine));
    }
    return z;
}

// Textbook O(N^2) transform in long double with exact factor angles.
Vector NaiveDft(Vector const& x, bool inverse) {
    std::size_t const n = x.size();
    Vector out(n);
    // A negative exponent sign gives the forward transform and a positive one the inverse, the
    // convention the processor's results are compared against.
    long double const sign = inverse ? 1.0L : -1.0L;
    for (std::size_t k = 0; k < n; ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (std::size_t i = 0; i < n; ++i) {
            // Reducing i*k modulo n keeps the angle within one turn, so cos and sin stay accurate
            // for long inputs; for n = 8, i = 5, k = 3 the product 15 becomes 7 and the angle is
            // -2π·7/8.
            long double const angle = sign * 2.0L * 3.141592653589793238462643383279L *
                                      static_cast<long double>((i * k) % n) / static_cast<long double>(n);
            long double const c = std::cos(angle);
            long double const s = std::sin(angle);
            re += x[i].real() * c - x[i].imag() * s;
            im += x[i].real() * s + x[i].imag() * c;
        }
        // Only the inverse is scaled by 1/n, so a forward pass followed by an inverse pass returns
        // the input.
        if (inverse) {
            re /= n;
            im /= n;
        }
        // The sums stay in long double and are rounded to double only once, which keeps the
        // reference error well below the tolerances tested.
        out[k] = Complex(static_cast<double>(re), static_cast<double>(im));
    }
    return out;
}

// Largest modulus of the elementwise difference; b must be at least as long as a, because only a's
// size bounds the loop.
double MaxDifference(Vector const& a, Vector const& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
    }
    return worst;
}

// Counts the steps and cancels after a given number of them.
class CCountingProgress : public GT::IProgress {
public:
    // The default of -1 never cancels, and 0 reports cancellation before any step is counted.
    explicit CCountingProgress(int cancelAfter = -1) : mCancelAfter(cancelAfter), mIncreases(0) {}
    void Increase() override { ++mIncreases; }
    // With cancelAfter 3, queries return false after zero, one or two increases and true from the
    // third on.
    bool IsCanceled() const override { return mCancelAfter >= 0 && mIncreases >= mCancelAfter; }
    int mCancelAfter;
    int mIncreases;
};

// Shows the kept table.
class CInspectableFft : public SL::CFftProcessorPrimitive {
public:
    using SL::CFftProcessorPrimitive::CFftProcessorPrimitive;
    // Exposes the processor's protected factor table so tests can check its size, its values and
    // its storage address.
    Vector const& Table() const { return mRotatorTable; }
};

// A unit impulse transforms to all ones. One delayed by a sample gives e^(-2πik/4) = 1, -i, -1, i,
// which pins the forward sign as negative and shows the forward transform is unscaled.
TEST(FftProcessorPrimitive, SmallVectors) {
    SL::CFftProcessorPrimitive fft;
    Vector impulse = {1.0, 0.0, 0.0, 0.0};
    fft.Fft(impulse);
    for (Complex const& c : impulse) {
        EXPECT_NEAR(c.real(), 1.0, 1e-15);
        EXPECT_NEAR(c.imag(), 0.0, 1e-15);
    }
    Vector delayed = {0.0, 1.0, 0.0, 0.0};
    fft.Fft(delayed);
    Vector const expected = {Complex(1, 0), Complex(0, -1), Complex(-1, 0), Complex(0, 1)};
    EXPECT_LT(MaxDifference(delayed, expected), 1e-15);
}

TEST(FftProcessorPrimitive, AgreesWithNaiveTransformBothWays) {
    // Each length uses its own seed and its own processor, so the first call for a length builds
    // its table.
    for (std::size_t n : {2u, 4u, 8u, 16u, 32u, 128u, 1024u}) {
        SCOPED_TRACE(n);
        Vector const x = RandomVector(n, static_cast<unsigned>(n));
        Vector forward = x;
        CInspectableFft fft;
        fft.Fft(forward);
        Vector const reference = NaiveDft(x, false);
        // Values grow to about sqrt(N); the FFT's error to eps log2 N of that.
        EXPECT_LT(MaxDifference(forward, reference), 1e-13 * std::sqrt(double(n)) * std::log2(double(n) + 1.0));
        Vector inverse = x;
        fft.Ifft(inverse);
        // The inverse is divided by N, so its values and its error are far smaller than the
        // forward's; for n = 1024 the bound is 1e-15 · log2(1025) · 4 ≈ 4e-14, against about
        // 3.2e-11 for the forward check.
        EXPECT_LT(MaxDifference(inverse, NaiveDft(x, true)), 1e-15 * std::log2(double(n) + 1.0) * 4.0);
    }
}

// 65536 samples through Fft and then Ifft on one processor must return the input, which also
// relies on Ifft's 1/N scaling.
TEST(FftProcessorPrimitive, RoundTripOfSystemLength) {
    Vector const x = RandomVector(65536, 7);
    Vector z = x;
    SL::CFftProcessorPrimitive fft;
    fft.Fft(z);
    fft.Ifft(z);
    // The factors come from a rotation recurrence, whose drift stays near 1e-12.
    EXPECT_LT(MaxDifference(z, x), 1e-10);
}

TEST(FftProcessorPrimitive, SingleToneLandsInItsBin) {
    // A real cosine in bin 300 of 65536: only bins 300 and N - 300 carry N/2.
    std::size_t const n = 65536;
    Vector z(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[i] = Complex(std::cos(2.0 * kPi * 300.0 * double(i) / double(n)), 0.0);
    }
    SL::CFftProcessorPrimitive fft;
    fft.Fft(z);
    for (std::size_t k = 0; k < n; ++k) {
        // A real cosine of amplitude 1 splits between the positive and negative frequency bins,
        // each of magnitude 65536/2 = 32768; every other bin must be zero to within 1e-6.
        double const expected = (k == 300 || k == n - 300) ? n / 2.0 : 0.0;
        ASSERT_NEAR(std::abs(z[k]), expected, 1e-6) << k;
    }
}

TEST(FftProcessorPrimitive, RotatorTableByQuarterTurns) {
    CInspectableFft fft;
    // For length 8 the table holds the first N/2 = 4 factors e^(-2πik/8), k = 0..3.
    fft.MakeRotatorTable(8);
    Vector const& t = fft.Table();
    ASSERT_EQ(t.size(), 4u);
    double const r = std::sqrt(0.5);
    Vector const expected = {Complex(1, 0), Complex(r, -r), Complex(0, -1), Complex(-r, -r)};
    EXPECT_LT(MaxDifference(t, expected), 1e-15);
    // The second half is the first turned by a quarter, exactly.
    EXPECT_EQ(t[2], Complex(t[0].imag(), -t[0].real()));
    EXPECT_EQ(t[3], Complex(t[1].imag(), -t[1].real()));
}

TEST(FftProcessorPrimitive, TableKeptForSameLengthAndRebuiltForAnother) {
    CInspectableFft fft;
    Vector a = RandomVector(65536, 1);
    fft.Fft(a);
    // A length-65536 transform leaves a table of 32768 factors.
    ASSERT_EQ(fft.Table().size(), 32768u);
    Complex const* const data = fft.Table().data();
    Vector b = RandomVector(65536, 2);
    fft.Ifft(b);
    // The same storage address after an Ifft of equal length shows the table was kept, not
    // rebuilt.
    EXPECT_EQ(fft.Table().data(), data);
    Vector c = RandomVector(1024, 3);
    Vector const reference = NaiveDft(c, false);
    fft.Fft(c);
    // A new length replaces the table with 512 factors whose second is e^(-2πi/1024), and the
    // result must still match the naive transform.
    ASSERT_EQ(fft.Table().size(), 512u);
    EXPECT_NEAR(fft.Table()[1].real(), std::cos(2.0 * kPi / 1024.0), 1e-15);
    EXPECT_NEAR(fft.Table()[1].imag(), -std::sin(2.0 * kPi / 1024.0), 1e-15);
    EXPECT_LT(MaxDifference(c, reference), 1e-11);
}

TEST(FftProcessorPrimitive, StoredTablesAreTheBuiltOneBitForBit) {
    CInspectableFft fft;
    std::int32_t const length = SL::ConvertDetail::kStoredRotatorLength;
    // Builds the table for the stored length so it can be compared with the precomputed one;
    // memcmp demands bit-identical doubles, not just close values.
    fft.MakeRotatorTable(length);
    Vector const& built = fft.Table();
    ASSERT_EQ(built.size(), std::size_t(length / 2));
    EXPECT_EQ(0, std::memcmp(built.data(), SL::ConvertDetail::StoredRotatorTable(length), built.size() * sizeof(Complex)));
    // The short table is every fourth factor of it.
    std::int32_t const shortLength = SL::ConvertDetail::kShortRotatorLength;
    // Stored tables are flat doubles with real and imaginary parts interleaved, so factor k starts
    // at offset 2k.
    double const* const shortTable = SL::ConvertDetail::StoredRotatorTable(shortLength);
    ASSERT_NE(shortTable, nullptr);
    std::size_t const stride = std::size_t(length / shortLength);
    for (std::size_t k = 0; k < std::size_t(shortLength / 2); ++k) {
        ASSERT_EQ(0, std::memcmp(&built[k * stride], shortTable + 2 * k, sizeof(Complex))) << k;
    }
    // A length without a stored table yields nullptr.
    EXPECT_EQ(SL::ConvertDetail::StoredRotatorTable(1024), nullptr);
    // The stored span factors are those the short table gives too.
    std::size_t const spans = std::size_t(SL::ConvertDetail::kStoredSpanLength);
    // Four doubles per span, filled from the short table, must equal the stored span factors
    // exactly.
    std::vector<double> fromShort(4 * spans, 0.0);
    SL::ConvertDetail::FillSpanFactors(fromShort.data(), shortTable, std::size_t(shortLength), spans);
    EXPECT_EQ(0, std::memcmp(fromShort.data(), SL::ConvertDetail::StoredSpanFactors(), fromShort.size() * sizeof(double)));
}

// 65536 = 2^16 gives 16 stages; the same progress object keeps counting, so the Ifft brings the
// total to 32.
TEST(FftProcessorPrimitive, OneProgressStepPerStage) {
    CCountingProgress progress;
    SL::CFftProcessorPrimitive fft(progress);
    Vector z = RandomVector(65536, 4);
    fft.Fft(z);
    EXPECT_EQ(progress.mIncreases, 16);
    fft.Ifft(z);
    EXPECT_EQ(progress.mIncreases, 32);
}

TEST(FftProcessorPrimitive, CancelledFromStartLeavesOnlyThePermutation) {
    // Canceled before the first stage, so no stage runs and no step is counted.
    CCountingProgress progress(0);
    SL::CFftProcessorPrimitive fft(progress);
    Vector z(8);
    for (std::size_t i = 0; i < 8; ++i) {
        z[i] = Complex(double(i), -double(i));
    }
    fft.Ifft(z);
    EXPECT_EQ(progress.mIncreases, 0);
    // Bit reversal of 3-bit indices: 1 = 001 becomes 100 = 4, and 3 = 011 becomes 110 = 6. The
    // values are otherwise untouched, so the inverse's 1/N scaling did not run either.
    std::size_t const reversed[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(z[i], Complex(double(reversed[i]), -double(reversed[i]))) << i;
    }
}

TEST(FftProcessorPrimitive, CancelledMidwayStopsBetweenStages) {
    // 1024 = 2^10 has ten stages, and cancellation is seen after the third.
    CCountingProgress progress(3);
    SL::CFftProcessorPrimitive fft(progress);
    Vector z = RandomVector(1024, 5);
    Vector const x = z;
    fft.Ifft(z);
    // Exactly three steps are counted, so the check happens between stages, not inside one.
    EXPECT_EQ(progress.mIncreases, 3);
    // Not the transform, and not divided by N.
    EXPECT_GT(MaxDifference(z, NaiveDft(x, true)), 0.1);
}

TEST(FftProcessorPrimitive, DegenerateLengths) {
    SL::CFftProcessorPrimitive fft;
    Vector empty;
    // Empty input stays empty without error.
    fft.Fft(empty);
    EXPECT_TRUE(empty.empty());
    Vector one = {Complex(3, 4)};
    // A single sample is its own transform and its own inverse.
    fft.Fft(one);
    fft.Ifft(one);
    EXPECT_EQ(one[0], Complex(3, 4));
    Vector two = {Complex(1, 0), Complex(2, 0)};
    // Length 2 is one butterfly: [1, 2] gives [1 + 2, 1 - 2] = [3, -1], exact with no rounding.
    fft.Fft(two);
    EXPECT_EQ(two[0], Complex(3, 0));
    EXPECT_EQ(two[1], Complex(-1, 0));
    // Not a power of two: left as it is.
    Vector six = RandomVector(6, 6);
    Vector const copy = six;
    fft.Fft(six);
    EXPECT_EQ(six, copy);
}

} // namespace
