/*
 * Tests the FIR filtering pieces: a coefficient table with its expand counts, a functor that
 * applies a table along a sample iterator, a Kaiser-window low-pass designer, and a source of
 * fixed tables. The designer takes two of transition width, stop-band level and length, plus a
 * cutoff in cycles per sample, and derives the third; it makes the length odd. Generate returns
 * the centre and one half of the taps, while GenerateTable mirrors them into a full table around
 * the centre. Expected values come from the textbook formulas recomputed here, the standard
 * library's cyl_bessel_i, and a frequency response summed directly.
 */
#include "SL/Com/Convert/FirFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

double const kPi = 3.14159265358979323846;

TEST(FirFilterTable, ExpandCountsCopyAndSwap) {
    // 65 coefficients with right count 32 leave 32 on the left and one centre tap between.
    SL::CFirFilterTable const wide(std::vector<double>(65, 0.5), 32);
    EXPECT_EQ(wide.GetRightExpandFrameCount(), 32);
    EXPECT_EQ(wide.GetLeftExpandFrameCount(), 32);
    SL::CFirFilterTable narrow(std::vector<double>(19, 1.0), 9);
    EXPECT_EQ(narrow.GetLeftExpandFrameCount(), 9);
    // A default table is empty and expands by 0 frames.
    SL::CFirFilterTable const empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.GetRightExpandFrameCount(), 0);

    SL::CFirFilterTable copy(wide);
    EXPECT_EQ(copy.size(), 65u);
    EXPECT_EQ(copy.GetRightExpandFrameCount(), 32);
    // Swap exchanges the expand counts together with the coefficients.
    copy.Swap(narrow);
    EXPECT_EQ(copy.size(), 19u);
    EXPECT_EQ(copy.GetRightExpandFrameCount(), 9);
    EXPECT_EQ(narrow.size(), 65u);
    EXPECT_EQ(narrow.GetRightExpandFrameCount(), 32);
    // Assignment copies the expand count as well as the values.
    copy = empty;
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.GetRightExpandFrameCount(), 0);
}

// A filter started at x[1] with right count 1 puts table[0] one frame ahead: {1,0,0} yields x[2] =
// 30 then x[3] = 40, and {0,0,1} yields x[0] = 10 then x[1] = 20, so each call moves one frame on.
TEST(FirFilter, TableIsAppliedReversed) {
    std::vector<double> const x = {10, 20, 30, 40, 50};
    SL::CFirFilterTable const next({1, 0, 0}, 1);
    SL::FFirFilter after(x.begin() + 1, next);
    EXPECT_EQ(after(0.0), 30.0);
    EXPECT_EQ(after(0.0), 40.0);
    SL::CFirFilterTable const previous({0, 0, 1}, 1);
    SL::FFirFilter before(x.begin() + 1, previous);
    EXPECT_EQ(before(0.0), 10.0);
    EXPECT_EQ(before(0.0), 20.0);
}

TEST(FirFilter, TransformMatchesTheConvolutionSum) {
    // An asymmetric table with an off-centre right expand count.
    SL::CFirFilterTable const table({0.5, -1.0, 2.0, 0.25, 3.0}, 1);
    std::vector<double> x(20);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.7 * double(i)) + 0.1 * double(i);
    }
    int const left = table.GetLeftExpandFrameCount();
    int const right = table.GetRightExpandFrameCount();
    std::vector<double> y(x.size(), -1.0);
    // The filter starts at the first frame it can fill and runs to the last one; y outside that
    // range keeps its -1 marker.
    std::transform(x.begin() + left, x.end() - right, y.begin() + left, SL::FFirFilter(x.begin() + left, table));
    for (int i = left; i < int(x.size()) - right; ++i) {
        double expected = 0.0;
        for (int k = 0; k < int(table.size()); ++k) {
            // table[k] pairs with x[i + right - k], so k = 0 reads furthest ahead, as in the
            // reversed test above.
            expected += table[k] * x[i + right - k];
        }
        EXPECT_DOUBLE_EQ(y[i], expected) << i;
    }
    EXPECT_EQ(y[0], -1.0);
    EXPECT_EQ(y.back(), -1.0);
}

TEST(FirFilterTableGenerator, DerivedParameters) {
    // (60 - 7.95) / (14.36 * 0.05) = 72.49, plus 1.5 is 73.99, truncated to 73, already odd.
    SL::CFirFilterTableGenerator const byWidth(0.05, -60.0, 0.25);
    EXPECT_DOUBLE_EQ(byWidth.GetAttenuation(), 60.0);
    EXPECT_EQ(byWidth.GetLength(), 73u);
    // An even result of the length formula is made odd.
    SL::CFirFilterTableGenerator const evenBefore(0.1, -40.0, 0.25); // 22.3 + 1.5 -> 23
    EXPECT_EQ(evenBefore.GetLength(), 23u);
    SL::CFirFilterTableGenerator const evenResult(0.1, -36.0, 0.25); // 19.5 + 1.5 -> 21
    EXPECT_EQ(evenResult.GetLength(), 21u);
    SL::CFirFilterTableGenerator const oddUp(0.1, -37.0, 0.25); // 20.2 + 1.5 -> 21
    EXPECT_EQ(oddUp.GetLength(), 21u);
    SL::CFirFilterTableGenerator const evenUp(0.1, -35.0, 0.25); // 18.8 + 1.5 -> 20 -> 21
    EXPECT_EQ(evenUp.GetLength(), 21u);

    // The even length 64 drops to 63, and the width solves the same formula backward with 63 - 1 =
    // 62.
    SL::CFirFilterTableGenerator const byLength(-60.0, 64u, 0.25);
    EXPECT_EQ(byLength.GetLength(), 63u);
    EXPECT_DOUBLE_EQ(byLength.GetTransitionWidth(), 52.05 / (14.36 * 62.0));
    EXPECT_EQ(SL::CFirFilterTableGenerator(-60.0, 65u, 0.25).GetLength(), 65u);
    // A length of 0 becomes the single-tap table.
    EXPECT_EQ(SL::CFirFilterTableGenerator(-60.0, 0u, 0.25).GetLength(), 1u);

    // Length and width give the attenuation: 14.36 * 0.05 * 62 + 7.95 = 52.466 dB.
    SL::CFirFilterTableGenerator const byLengthAndWidth(64u, 0.05, 0.25);
    EXPECT_EQ(byLengthAndWidth.GetLength(), 63u);
    EXPECT_DOUBLE_EQ(byLengthAndWidth.GetAttenuation(), 14.36 * 0.05 * 62.0 + 7.95);

    // Degenerate widths give a defined length, never an undefined conversion.
    EXPECT_EQ(SL::CFirFilterTableGenerator(0.0, -60.0, 0.25).GetLength(), 4294967295u);
    // A negative width gives the one-tap length.
    EXPECT_EQ(SL::CFirFilterTableGenerator(-0.05, -60.0, 0.25).GetLength(), 1u);
}

TEST(FirFilterTableGenerator, BesselI0AgreesWithStandardLibrary) {
    // I0 is even, so the library gets |x|; the check is relative because I0(30) is near 7.8e11.
    for (double x = -30.0; x <= 30.0; x += 0.125) {
        double const expected = std::cyl_bessel_i(0.0, std::fabs(x));
        EXPECT_NEAR(SL::CFirFilterTableGenerator::ModifiedBesselFunctionI0(x) / expected, 1.0, 6e-7) << x;
    }
    EXPECT_NEAR(SL::CFirFilterTableGenerator::ModifiedBesselFunctionI0(0.0), 1.0, 1e-15);
}

// Reference design with the standard library's Bessel function and the beta
// given outright.
std::vector<double> ReferenceHalf(unsigned length, double beta, double cutoff) {
    // For length 41, half is 20 and the result holds 21 values, index 0 being the centre.
    unsigned const half = (length - 1) / 2;
    std::vector<double> h(half + 1);
    // The centre is the ideal low-pass value 2 * cutoff, where the window is 1.
    h[0] = 2.0 * cutoff;
    for (unsigned i = 1; i <= half; ++i) {
        double const window =
            std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - double(i) * i / (double(half) * half))) /
            std::cyl_bessel_i(0.0, beta);
        h[i] = window * std::sin(2.0 * kPi * cutoff * i) / (i * kPi);
    }
    return h;
}

TEST(FirFilterTableGenerator, KaiserBetaBranches) {
    struct Case {
        double level;
        double beta;
    };
    // Beta by attenuation A: above 50 dB it is 0.1102 * (A - 8.7); from 21 to 50 dB it is 0.5842 *
    // (A - 21)^0.4 + 0.07886 * (A - 21); below 21 dB it is 0. At -60 dB that gives 0.1102 * 51.3 =
    // 5.653.
    Case const cases[] = {
        {-60.0, 0.1102 * (60.0 - 8.7)},
        {-50.0001, 0.1102 * (50.0001 - 8.7)},
        {-50.0, 0.5842 * std::pow(29.0, 0.4) + 0.07886 * 29.0}, // 50 dB itself takes the middle formula
        {-40.0, 0.5842 * std::pow(19.0, 0.4) + 0.07886 * 19.0},
        {-21.0, 0.0},
        {-20.9, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        // Length 41 and cutoff 0.2 stay fixed, so only beta varies between cases.
        SL::CFirFilterTableGenerator const generator(c.level, 41u, 0.2);
        std::vector<double> const h = generator.Generate();
        std::vector<double> const reference = ReferenceHalf(41, c.beta, 0.2);
        ASSERT_EQ(h.size(), 21u);
        // The centre, 2 * 0.2, must be exact.
        EXPECT_EQ(h[0], 0.4);
        for (std::size_t i = 1; i < h.size(); ++i) {
            // A relative tolerance, with a small absolute floor for coefficients near zero.
            EXPECT_NEAR(h[i], reference[i], 1e-6 * std::fabs(reference[i]) + 1e-12) << i;
        }
    }
}

TEST(FirFilterTableGenerator, FullTableIsSymmetricAroundTheCentre) {
    // Five taps leave 2 frames on each side of the centre.
    SL::CFirFilterTable const five = SL::CFirFilterTableGenerator(5u, 0.1, 0.25).GenerateTable();
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five.GetRightExpandFrameCount(), 2);
    EXPECT_EQ(five.GetLeftExpandFrameCount(), 2);

    SL::CFirFilterTableGenerator const generator(0.05, -60.0, 0.25);
    std::vector<double> const half = generator.Generate();
    SL::CFirFilterTable const table = generator.GenerateTable();
    ASSERT_EQ(table.size(), 73u);
    // The centre 2 * 0.25 sits in the middle of 73 taps, at index 36.
    EXPECT_EQ(table[36], 0.5);
    for (std::size_t i = 0; i < half.size(); ++i) {
        EXPECT_EQ(table[36 + i], half[i]);
        EXPECT_EQ(table[36 - i], half[i]);
    }
    // One tap holds only the centre value, 2 * 0.1.
    SL::CFirFilterTable const one = SL::CFirFilterTableGenerator(-60.0, 1u, 0.1).GenerateTable();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0], 0.2);
}

// Zero-phase response of a symmetric odd table at f cycles per sample.
double Response(SL::CFirFilterTable const& h, double f) {
    // A cosine sum about the middle index, which for a symmetric table is the real frequency
    // response: 1 in the pass band and 0 in the stop band for an ideal filter.
    int const centre = int(h.size()) / 2;
    double sum = 0.0;
    for (int i = 0; i < int(h.size()); ++i) {
        sum += h[i] * std::cos(2.0 * kPi * f * (i - centre));
    }
    return sum;
}

TEST(FirFilterTableGenerator, ResponseMeetsTheDesign) {
    struct Case {
        double width;
        double level;
        double cutoff;
    };
    Case const cases[] = {{0.05, -60.0, 0.25}, {0.1, -40.0, 0.2}, {0.02, -80.0, 0.1}, {0.03, -50.0, 0.4}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        SL::CFirFilterTable const table = SL::CFirFilterTableGenerator(c.width, c.level, c.cutoff).GenerateTable();
        // Within a few dB of the asked level in both bands.
        double const allowed = std::pow(10.0, (c.level + 4.0) / 20.0);
        double passWorst = 0.0;
        double stopWorst = 0.0;
        // 5001 frequencies from 0 up to 0.5, half the sample rate.
        for (int i = 0; i <= 5000; ++i) {
            double const f = 0.5 * i / 5000.0;
            double const value = Response(table, f);
            // The transition band, width wide and centred on the cutoff, is left out of both
            // checks.
            if (f <= c.cutoff - c.width / 2.0) {
                passWorst = std::max(passWorst, std::fabs(value - 1.0));
            } else if (f >= c.cutoff + c.width / 2.0) {
                stopWorst = std::max(stopWorst, std::fabs(value));
            }
        }
        EXPECT_LT(passWorst, allowed);
        EXPECT_LT(stopWorst, allowed);
        // And not far better than asked either: the length is not oversized.
        EXPECT_GT(stopWorst, std::pow(10.0, (c.level - 6.0) / 20.0));
    }
}

TEST(StaticFirFilterTableGenerator, FixedTables) {
    // Index 0 returns the static sKtChip member itself, not a copy.
    SL::CFirFilterTable const& kt = SL::CStaticFirFilterTableGenerator::GetFilterTable(0);
    EXPECT_EQ(&kt, &SL::CStaticFirFilterTableGenerator::sKtChip);
    ASSERT_EQ(kt.size(), 19u);
    // The centre of 19 taps holds the largest 16-bit value.
    EXPECT_EQ(kt[9], 32767.0);
    EXPECT_EQ(kt.GetRightExpandFrameCount(), 9);
    EXPECT_EQ(std::accumulate(kt.begin(), kt.end(), 0.0), 52067.0);
    // Comparing with the reversed sequence checks that the table is symmetric.
    EXPECT_TRUE(std::equal(kt.begin(), kt.end(), kt.rbegin()));

    SL::CFirFilterTable const& reverse = SL::CStaticFirFilterTableGenerator::GetFilterTable(1);
    ASSERT_EQ(reverse.size(), 31u);
    EXPECT_EQ(reverse[15], 32767.0);
    EXPECT_EQ(reverse.GetRightExpandFrameCount(), 15);
    EXPECT_EQ(std::accumulate(reverse.begin(), reverse.end(), 0.0), 16047.0);
    EXPECT_TRUE(std::equal(reverse.begin(), reverse.end(), reverse.rbegin()));

    // Index 2 gives an empty table.
    SL::CFirFilterTable const& empty = SL::CStaticFirFilterTableGenerator::GetFilterTable(2);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.GetRightExpandFrameCount(), 0);
    // Out-of-range indices, negative or large, return that very same empty table.
    EXPECT_EQ(&SL::CStaticFirFilterTableGenerator::GetFilterTable(-1), &empty);
    EXPECT_EQ(&SL::CStaticFirFilterTableGenerator::GetFilterTable(1000), &empty);
}

} // namespace
