#include "SL/Com/Convert/FirInterpolator.h"
#include "SL/Com/Convert/FirInterpolatorTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

double const kPi = 3.14159265358979323846;

double Kernel(double d, int taps) {
    if (d == 0.0) {
        return 1.0;
    }
    if (std::fabs(d) >= taps / 2.0) {
        return 0.0;
    }
    return 0.5 * (1.0 + std::cos(2.0 * kPi * d / taps)) * std::sin(kPi * d) / (kPi * d);
}

// An impulse in the middle of a silent buffer, with room for every tap.
struct Impulse {
    explicit Impulse(int half) : samples(4 * half + 1, 0.0), centre(2 * half) { samples[centre] = 1.0; }
    // The value interpolated at absolute position t (0 is the impulse).
    double At(SL::CFirInterpolator const& interpolator, double t) const {
        double const whole = std::floor(t);
        return interpolator.Interpolate(samples.data() + centre + int(whole), t - whole);
    }
    std::vector<double> samples;
    int centre;
};

TEST(FirInterpolator, ZeroFractionIsTheSampleItself) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x(80, nan);
    x[40] = 0.123;
    SL::CFirInterpolator const interpolator(64);
    EXPECT_EQ(interpolator.Interpolate(x.data() + 40, 0.0), 0.123);
}

TEST(FirInterpolator, ConstantSignalAtHalfway) {
    std::vector<double> const ones(80, 1.0);
    SL::CFirInterpolator const interpolator(64);
    EXPECT_NEAR(interpolator.Interpolate(ones.data() + 40, 0.5), 1.00000599, 5e-9);
}

TEST(FirInterpolator, ImpulseResponseIsTheKernel) {
    // Even and odd half tap counts take opposite signs of the first sine.
    for (int taps : {64, 8, 6, 2}) {
        SCOPED_TRACE(taps);
        SL::CFirInterpolator const interpolator(taps);
        Impulse const impulse(taps);
        for (double t = -taps / 2.0 - 1.0; t <= taps / 2.0 + 1.0; t += 0.0625 * 1.37) {
            if (t == std::floor(t)) {
                continue;
            }
            // The value at t takes sample 0 with weight kernel(0 - t).
            EXPECT_NEAR(impulse.At(interpolator, t), Kernel(-t, taps), 1e-13) << t;
        }
    }
}

TEST(FirInterpolator, KernelIsSymmetric) {
    SL::CFirInterpolator const interpolator(64);
    Impulse const impulse(64);
    for (double c : {0.1, 0.25, 0.5, 0.75, 0.999}) {
        // Both the negative fraction itself and the split form of -c.
        double const positive = interpolator.Interpolate(impulse.samples.data() + impulse.centre, c);
        double const negative = interpolator.Interpolate(impulse.samples.data() + impulse.centre, -c);
        EXPECT_NEAR(positive, negative, 1e-15) << c;
        EXPECT_NEAR(positive, impulse.At(interpolator, -c), 1e-15) << c;
    }
}

TEST(FirInterpolator, KernelResponseOnAFrequencyGrid) {
    // The kernel sampled 64 times per sample is transformed on a grid: flat
    // below 0.45 of the sample rate, images from 0.55 on well down.
    int const taps = 64;
    int const phases = 64;
    SL::CFirInterpolator const interpolator(taps);
    Impulse const impulse(taps);
    std::vector<double> kernel;
    std::vector<double> times;
    for (int j = -32 * phases; j <= 32 * phases; ++j) {
        double const t = double(j) / phases;
        times.push_back(t);
        kernel.push_back(impulse.At(interpolator, -t));
    }
    double passWorst = 0.0;
    double stopWorst = 0.0;
    for (double f = 0.0; f <= 6.0; f += 0.0025) {
        double sum = 0.0;
        for (std::size_t i = 0; i < kernel.size(); ++i) {
            sum += kernel[i] * std::cos(2.0 * kPi * f * times[i]);
        }
        double const response = sum / phases;
        if (f <= 0.45) {
            passWorst = std::max(passWorst, std::fabs(response - 1.0));
        } else if (f >= 0.55) {
            stopWorst = std::max(stopWorst, std::fabs(response));
        }
    }
    EXPECT_LT(passWorst, 0.002);
    EXPECT_LT(20.0 * std::log10(stopWorst), -60.0);
}

TEST(FirInterpolator, FunctorStepsWithoutAccumulatingTheIntegerPart) {
    std::vector<double> x(100);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.3 * double(i));
    }
    SL::CFirInterpolator const reference(64);
    SL::FFirInterpolator<double const*> walk(64, x.data() + 30, 10.25);
    EXPECT_EQ(walk.GetIntegerPosition(), 10);
    EXPECT_EQ(walk.GetFractionalPosition(), 0.25);
    EXPECT_EQ(walk(0.5), reference.Interpolate(x.data() + 40, 0.25));
    EXPECT_EQ(walk(0.5), reference.Interpolate(x.data() + 40, 0.75));
    EXPECT_EQ(walk.GetIntegerPosition(), 11);
    EXPECT_EQ(walk.GetFractionalPosition(), 0.25);
    EXPECT_EQ(walk(1.5), reference.Interpolate(x.data() + 41, 0.25));
    EXPECT_EQ(walk.GetIntegerPosition(), 12);
    EXPECT_EQ(walk.GetFractionalPosition(), 0.75);

    // A negative start splits toward zero, as modf does.
    SL::FFirInterpolator<double const*> back(64, x.data() + 50, -2.25);
    EXPECT_EQ(back.GetIntegerPosition(), -2);
    EXPECT_EQ(back.GetFractionalPosition(), -0.25);
    EXPECT_EQ(back(0.5), reference.Interpolate(x.data() + 48, -0.25));
    EXPECT_EQ(back.GetIntegerPosition(), -2);
    EXPECT_EQ(back.GetFractionalPosition(), 0.25);
}

TEST(FirInterpolator, StoredTableIsTheFittedOneBitForBit) {
    // Conversions take the 64-tap table from the program; it must be what
    // the fitting gives, or converted files would change.
    std::vector<double> const fitted = SL::ConvertDetail::FitInterpolatorTable(64);
    double const* const stored = SL::ConvertDetail::StoredInterpolatorTable(64);
    ASSERT_NE(nullptr, stored);
    ASSERT_EQ(std::size_t(64) * SL::ConvertDetail::kInterpolatorPieceCount * (SL::ConvertDetail::kInterpolatorDegree + 1),
        fitted.size());
    EXPECT_EQ(0, std::memcmp(fitted.data(), stored, fitted.size() * sizeof(double)));
    EXPECT_EQ(nullptr, SL::ConvertDetail::StoredInterpolatorTable(32));

    // Other tap counts fit their tables when first used; the values agree
    // with the formula all the same.
    Impulse const impulse(16);
    SL::CFirInterpolator const interpolator(32);
    for (double t : {-3.3, -0.5, 0.125, 7.9}) {
        EXPECT_NEAR(Kernel(t, 32), impulse.At(interpolator, t), 1e-14) << t;
    }
}

TEST(TableFirInterpolator, HoldsTheKernelPerPhase) {
    SL::CTableFirInterpolator const small(4, 2);
    EXPECT_EQ(small.GetTapCount(), 4);
    EXPECT_EQ(small.GetPhaseCount(), 2);
    std::vector<double> const& t = small.GetTable();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], 1.0);
    EXPECT_NEAR(t[1], 0.54339, 5e-6);
    EXPECT_EQ(t[2], 0.0);
    EXPECT_NEAR(t[3], -0.03108, 5e-6);

    SL::CTableFirInterpolator const large(64, 16);
    ASSERT_EQ(large.GetTable().size(), 512u);
    for (int k = 0; k < 512; ++k) {
        double const expected = (k % 16 == 0 && k != 0) ? 0.0 : Kernel(k / 16.0, 64);
        EXPECT_NEAR(large.GetTable()[k], expected, 1e-13) << k;
    }
    EXPECT_TRUE(SL::CTableFirInterpolator(0, 16).GetTable().empty());
    EXPECT_TRUE(SL::CTableFirInterpolator(64, -1).GetTable().empty());
}

} // namespace
