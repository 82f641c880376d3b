/*
 * Tests CSampleBitDepthConverter<A, B>, which maps a sample of format A to format B. The table
 * test runs a Python oracle script and reads lines of source id, destination id, input and
 * expected output. It sends each line to the Check instantiation for that pair, then requires all
 * 49 ordered pairs of the seven integer and float formats, with at least seven cases each. The
 * hand-written tests pin the rule: integers scale to float by dividing their distance from silence
 * by the positive peak, floats scale back with rounding of halves away from zero and symmetric
 * clipping, and integer pairs pass through float64.
 */
#include "SL/Com/Model/SampleConverter.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

// Lets the tests write Convert<From, To>(x), with the sample types deduced from the format ids.
template <int A, int B>
typename SL::CSampleType<B>::Type Convert(typename SL::CSampleType<A>::Type value)
{
    return SL::CSampleBitDepthConverter<A, B>::Convert(value);
}

// ---------------------------------------------------------------------------
// The rule over every ordered pair of the seven integer and float formats,
// against values computed independently by a numpy script.

template <typename T>
T Parse(std::string const& text)
{
    // Integer inputs go through long long and are then narrowed; float inputs go through strtod,
    // which also reads nan and inf.
    if constexpr (std::is_integral<T>::value) {
        return static_cast<T>(std::stoll(text));
    } else {
        return static_cast<T>(std::strtod(text.c_str(), nullptr));
    }
}

// One signature for every instantiation of Check lets pairs of different sample types share one
// map.
typedef void (*FCheck)(std::string const& input, std::string const& expected, std::string const& line);

template <int A, int B>
void Check(std::string const& input, std::string const& expected, std::string const& line)
{
    typedef typename SL::CSampleType<A>::Type TA;
    typedef typename SL::CSampleType<B>::Type TB;
    TA const x = Parse<TA>(input);
    TB const y = SL::CSampleBitDepthConverter<A, B>::Convert(x);
    // Both the static Convert and the call operator of a default-constructed converter are
    // checked, and they must agree.
    TB const z = SL::CSampleBitDepthConverter<A, B>()(x);
    if constexpr (std::is_integral<TB>::value) {
        EXPECT_EQ(static_cast<long long>(y), std::stoll(expected)) << line;
        EXPECT_EQ(y, z) << line;
    } else {
        double const want = std::strtod(expected.c_str(), nullptr);
        // NaN never compares equal, so a NaN expectation only requires NaN from both paths, while
        // other float results must match the widened double exactly.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(y)) << line;
            EXPECT_TRUE(std::isnan(z)) << line;
        } else {
            EXPECT_EQ(static_cast<double>(y), want) << line;
            EXPECT_EQ(static_cast<double>(z), want) << line;
        }
    }
}

// The seven real formats, in the order that the index sequences 0 to 6 pick from.
constexpr int kReal[] = {CBitDepth::eInteger8S, CBitDepth::eInteger8, CBitDepth::eInteger16, CBitDepth::eInteger24,
    CBitDepth::eInteger32, CBitDepth::eFloat32, CBitDepth::eFloat64};

// A fold over J fills row A with one Check per destination format.
template <int A, std::size_t... J>
void AddRow(std::map<std::pair<int, int>, FCheck>& table, std::index_sequence<J...>)
{
    ((table[std::make_pair(A, kReal[J])] = &Check<A, kReal[J]>), ...);
}

template <std::size_t... I>
std::map<std::pair<int, int>, FCheck> MakeTable(std::index_sequence<I...>)
{
    std::map<std::pair<int, int>, FCheck> table;
    (AddRow<kReal[I]>(table, std::make_index_sequence<7>()), ...);
    return table;
}

TEST(SampleConverterTable, EveryRealPairMatchesTheIndependentOracle)
{
    std::map<std::pair<int, int>, FCheck> const table = MakeTable(std::make_index_sequence<7>());
    // QX_SOURCE_DIR locates the script in the source tree, and its whole stdout is read before any
    // parsing.
    std::string const command =
        std::string("/usr/bin/python3 '") + QX_SOURCE_DIR + "/Tests/SL/Com/Model/SampleConversionTable.py'";
    FILE* const pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    // A non-zero exit status from the script fails the test before any case runs.
    ASSERT_EQ(pclose(pipe), 0) << "the oracle script failed";

    std::istringstream lines(output);
    std::string line;
    std::map<std::pair<int, int>, int> casesPerPair;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int a = 0;
        int b = 0;
        std::string input;
        std::string expected;
        // Each line must hold two integer ids followed by input and expected text; an unreadable
        // line or an unknown pair stops the test.
        ASSERT_TRUE(static_cast<bool>(fields >> a >> b >> input >> expected)) << line;
        auto const check = table.find(std::make_pair(a, b));
        ASSERT_NE(check, table.end()) << line;
        check->second(input, expected, line);
        ++casesPerPair[std::make_pair(a, b)];
    }
    // All 49 pairs must appear, each with at least seven cases, so a script that skips a pair
    // cannot pass.
    EXPECT_EQ(casesPerPair.size(), 49u);
    for (auto const& entry : casesPerPair) {
        EXPECT_GE(entry.second, 7) << entry.first.first << " -> " << entry.first.second;
    }
}

// ---------------------------------------------------------------------------
// The rule's stated cases, written out.

TEST(SampleConverter, IntegerToFloat)
{
    // Int16 divides by 32767: -32768 gives -1.000030517578125 and 16384 gives 0.5000152587890625,
    // so the negative peak lands slightly below -1.
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eFloat32>(-32768)), -1.000030517578125f);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eFloat32>(32767)), 1.0f);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eFloat32>(0)), 0.0f);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eFloat32>(16384)), 0.5000152587890625f);
    // Unsigned 8-bit subtracts 128 first: 0 gives -128 / 127 = -1.0078740157480315, 128 gives 0
    // and 255 gives 1.
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eFloat64>(0)), -1.0078740157480315);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eFloat64>(128)), 0.0);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eFloat64>(255)), 1.0);
    // Single precision throughout: the span 2147483647 becomes 2^31.
    EXPECT_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eFloat32>(std::numeric_limits<std::int32_t>::min())), -1.0f);
    EXPECT_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eFloat32>(2147483647)), 1.0f);
    // In double precision the minimum stays just below -1, at -2147483648 / 2147483647.
    EXPECT_DOUBLE_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eFloat64>(std::numeric_limits<std::int32_t>::min())),
        -1.0000000004656613);
}

TEST(SampleConverter, FloatToIntegerRoundsHalfAwayAndClipsSymmetrically)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        double in;
        int out;
    } const toInteger16[] = {{1.0, 32767}, {-1.0, -32767}, {1.5, 32767}, {-1.5, -32767}, {0.5 / 32767, 1},
        {-0.5 / 32767, -1}, {0.49 / 32767, 0}, {nan, 32767}};
    // Floats scale by 32767, round halves away from zero and clip to plus or minus 32767, so -1.5
    // gives -32767, not -32768; 0.5/32767 scales to 0.5 and rounds to 1, 0.49/32767 rounds to 0,
    // and NaN gives the positive peak.
    for (auto const& c : toInteger16) {
        EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eInteger16>(c.in)), c.out) << c.in;
    }
    struct {
        double in;
        int out;
    } const toInteger8[] = {{-1.0, 1}, {0.0, 128}, {1.0, 255}, {-0.5 / 127, 128}, {-2.0, 1}};
    // Unsigned 8-bit results sit around 128: -1 gives 1, 1 gives 255, and -2 is clipped to 1,
    // never 0.
    for (auto const& c : toInteger8) {
        EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eInteger8>(c.in)), c.out) << c.in;
    }
}

TEST(SampleConverter, IntegerToIntegerPassesThroughFloat64)
{
    // The source is first scaled to float64 and then to the destination, so every negative minimum
    // becomes the symmetric negative peak: int16 -32768 passes through -1.0000305 and clips to
    // -32767.
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger16>(-32768)), -32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger16>(-32767)), -32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger16>(32767)), 32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eInteger8>(0)), 1);
    EXPECT_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eInteger32>(std::numeric_limits<std::int32_t>::min())),
        -2147483647);
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger16>(-128)), -32767);
    // Int8S 1 becomes 1/127 x 32767, about 258.008, which rounds to 258.
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger16>(1)), 258);
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger16>(127)), 32767);
    // Narrowing: 129 x 127 / 32767 is about 0.49998 and rounds to 0, while 130 gives about 0.5039
    // and rounds to 1.
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger8S>(129)), 0);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger8S>(130)), 1);
    EXPECT_EQ((Convert<CBitDepth::eInteger16, CBitDepth::eInteger8S>(-130)), -1);
    // Unsigned 8-bit 0 scales to -1.0079 and clips, so it meets 1 at -32767.
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eInteger16>(0)), -32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eInteger16>(1)), -32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eInteger16>(128)), 0);
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eInteger16>(255)), 32767);
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger8>(-128)), 1);
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger8>(0)), 128);
    EXPECT_EQ((Convert<CBitDepth::eInteger8S, CBitDepth::eInteger8>(127)), 255);
    EXPECT_EQ((Convert<CBitDepth::eInteger24, CBitDepth::eInteger32>(8388607)), 2147483647);
    EXPECT_EQ((Convert<CBitDepth::eInteger24, CBitDepth::eInteger32>(-8388608)), -2147483647);
    EXPECT_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eInteger24>(2147483647)), 8388607);
    EXPECT_EQ((Convert<CBitDepth::eInteger32, CBitDepth::eInteger24>(std::numeric_limits<std::int32_t>::min())),
        -8388607);
}

TEST(SampleConverter, FloatNarrowingClampsAndWideningIsExact)
{
    float const top = std::numeric_limits<float>::max();
    // Float64 to float32 clamps out-of-range values to plus or minus the largest float and NaN to
    // the positive maximum, while in-range values round to the nearest float.
    EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eFloat32>(1e39)), top);
    EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eFloat32>(-1e39)), -top);
    EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eFloat32>(std::numeric_limits<double>::quiet_NaN())), top);
    EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::eFloat32>(0.1)), 0.1f);
    // Widening to float64 is exact.
    EXPECT_EQ((Convert<CBitDepth::eFloat32, CBitDepth::eFloat64>(0.1f)), static_cast<double>(0.1f));
}

TEST(SampleConverter, ComplexAndPointPairs)
{
    float const top = std::numeric_limits<float>::max();
    std::complex<float> const narrowed =
        Convert<CBitDepth::eComplex64, CBitDepth::eComplex32>(std::complex<double>(1e39, -1e39));
    // Complex narrowing clamps each component separately.
    EXPECT_EQ(narrowed, std::complex<float>(top, -top));
    std::complex<double> const widened =
        Convert<CBitDepth::eComplex32, CBitDepth::eComplex64>(std::complex<float>(0.1f, -0.3f));
    EXPECT_EQ(widened, std::complex<double>(static_cast<double>(0.1f), static_cast<double>(-0.3f)));
    GT::CPointT<double> const point = Convert<CBitDepth::ePoint64, CBitDepth::ePoint64>(GT::CPointT<double>(1.5, -2.5));
    EXPECT_EQ(point, GT::CPointT<double>(1.5, -2.5));

    // Pairs across kinds give the zero value of the destination.
    EXPECT_EQ((Convert<CBitDepth::eComplex32, CBitDepth::eInteger16>(std::complex<float>(1.0f, 1.0f))), 0);
    EXPECT_EQ((Convert<CBitDepth::ePoint64, CBitDepth::eFloat64>(GT::CPointT<double>(1.0, 1.0))), 0.0);
    EXPECT_EQ((Convert<CBitDepth::eFloat64, CBitDepth::ePoint64>(1.0)), GT::CPointT<double>(0.0, 0.0));
    EXPECT_EQ((Convert<CBitDepth::ePoint64, CBitDepth::eComplex64>(GT::CPointT<double>(1.0, 1.0))),
        std::complex<double>(0.0, 0.0));
    EXPECT_EQ((Convert<CBitDepth::eComplex64, CBitDepth::ePoint64>(std::complex<double>(1.0, 1.0))),
        GT::CPointT<double>(0.0, 0.0));
    EXPECT_EQ((Convert<CBitDepth::eInteger8, CBitDepth::eComplex32>(255)), std::complex<float>(0.0f, 0.0f));
    // INTEGER8 silence is 128, but a cross-kind pair still gives plain 0.
    EXPECT_EQ((Convert<CBitDepth::eComplex64, CBitDepth::eInteger8>(std::complex<double>(1.0, 0.0))), 0);
}

} // namespace
