/*
 * Checks that the fast double-to-sample rounding in CFromDouble gives, bit for bit, what the
 * general CSampleBitDepthConverter gives from 64-bit float, for each integer bit depth and for
 * 32-bit float. Probes builds one shared list of about 7.3 million inputs.
 * ExpectSameAsGeneralConverter compares both results with memcmp, so signed zeros and NaN bit
 * patterns count too.
 */
#include "SL/Com/Convert/SampleRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "SL/Com/Model/SampleConverter.h"

namespace {

// Values the converter's writing may meet: the quotient of every 16-bit
// integer and of every third 24-bit one (what an unchanged rate passes
// through), the former nudged by one step either way, the halves around every output value, far
// beyond the range, the specials, and random values over and past [-1, 1].
std::vector<double> Probes() {
    std::vector<double> values;
    // Takes every third value over the full 24-bit range, divided by 2^23 - 1.
    for (std::int64_t x = -(std::int64_t(1) << 23); x < (std::int64_t(1) << 23); x += 3) {
        values.push_back(static_cast<double>(x) / 8388607.0);
    }
    for (std::int64_t x = -32768; x < 32768; ++x) {
        double const q = static_cast<double>(x) / 32767.0;
        values.push_back(q);
        // One ulp above and below each 16-bit quotient catches rounding that flips on the last
        // bit.
        values.push_back(std::nextafter(q, 2.0));
        values.push_back(std::nextafter(q, -2.0));
    }
    for (std::int64_t x = -40000; x <= 40000; ++x) {
        // Exact halfway points between 16-bit steps, where ties are decided, plus their
        // neighbours; x runs past ±32768 to reach values outside [-1, 1].
        double const half = (static_cast<double>(x) + 0.5) / 32767.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 2.0));
        values.push_back(std::nextafter(half, -2.0));
        values.push_back(static_cast<double>(x) / 32767.0);
        // Halfway points on the 8-bit and 32-bit scales as well.
        values.push_back((static_cast<double>(x) + 0.5) / 127.0);
        values.push_back((static_cast<double>(x) + 0.5) / 2147483647.0);
    }
    double const specials[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.0000001, -1.0000001, 1e300, -1e300, 4.5e15,
        -4.5e15, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min()};
    values.insert(values.end(), std::begin(specials), std::end(specials));
    // The fixed seed makes the random part repeat from run to run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1.5, 1.5);
    for (int i = 0; i < 1000000; ++i) {
        values.push_back(spread(random));
    }
    return values;
}

template <int N>
void ExpectSameAsGeneralConverter(std::vector<double> const& values) {
    std::int64_t mismatches = 0;
    for (double const v : values) {
        auto const fast = SL::ConvertDetail::CFromDouble<N>::Convert(v);
        auto const general = SL::CSampleBitDepthConverter<SL::CBitDepth::eFloat64, N>::Convert(v);
        if (std::memcmp(&fast, &general, sizeof fast) != 0) {
            // Only the first five mismatches are printed, but all of them are counted; the unary +
            // prints 8-bit results as numbers rather than characters.
            if (++mismatches <= 5) {
                ADD_FAILURE() << "format " << N << ", value " << v << ": " << +fast << " vs " << +general;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SampleRoundingTest, IntegerFormatsMatchTheGeneralConverter) {
    std::vector<double> const values = Probes();
    ExpectSameAsGeneralConverter<SL::CBitDepth::eInteger8S>(values);
    ExpectSameAsGeneralConverter<SL::CBitDepth::eInteger8>(values);
    ExpectSameAsGeneralConverter<SL::CBitDepth::eInteger16>(values);
    ExpectSameAsGeneralConverter<SL::CBitDepth::eInteger24>(values);
    ExpectSameAsGeneralConverter<SL::CBitDepth::eInteger32>(values);
}

TEST(SampleRoundingTest, FloatFormatsTakeTheGeneralConverter) {
    // Only these four spot values are compared for 32-bit float.
    double const values[] = {0.25, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN()};
    for (double const v : values) {
        float const fast = SL::ConvertDetail::CFromDouble<SL::CBitDepth::eFloat32>::Convert(v);
        float const general = SL::CSampleBitDepthConverter<SL::CBitDepth::eFloat64, SL::CBitDepth::eFloat32>::Convert(v);
        EXPECT_EQ(0, std::memcmp(&fast, &general, sizeof fast)) << v;
    }
}

} // namespace
