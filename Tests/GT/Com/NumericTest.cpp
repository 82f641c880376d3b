/*
 * Tests the GT numeric helpers: Round, Clip, the RoundClip family, CRange and the small geometry
 * structs. Most tests are tables of cases run in a loop, where each failure message names the
 * input. RunCases does this for ClipCase rows and takes the function under test as a lambda, so
 * one table shape serves Clip, RoundClip and RoundClipA for each target type. The cases sit where
 * a plain cast or floor(x + 0.5) goes wrong. These include values just inside and just past each
 * integer type's limits, reals that become a power of two on conversion, NaN, infinities and
 * negative zero.
 */
#include "GT/Com/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

TEST(RoundTest, HalfAwayFromZero)
{
    struct Case {
        double x;
        double expected;
    };
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, not the even neighbour. Results
    // beyond int32, such as 2147483648 for 2147483647.5, come back as doubles unharmed.
    Case const cases[] = {
        {0.5, 1.0},
        {-0.5, -1.0},
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.49, 0.0},
        {1.4999, 1.0},
        {-1.4999, -1.0},
        {0.0, 0.0},
        // floor(x + 0.5) would give 1 here and 2^52 + 2 below.
        {0.49999999999999994, 0.0},
        {-0.49999999999999994, 0.0},
        {4503599627370497.0, 4503599627370497.0},
        {-4503599627370497.0, -4503599627370497.0},
        {2147483647.5, 2147483648.0},
        {-2147483648.5, -2147483649.0},
        {1e300, 1e300},
        {kInf, kInf},
        {-kInf, -kInf},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, GT::Round(c.x)) << "x = " << c.x;
    }
    // Round of -0.0 is expected to return +0.0, with the sign bit cleared.
    EXPECT_FALSE(std::signbit(GT::Round(-0.0)));
    EXPECT_TRUE(std::isnan(GT::Round(kNaN)));
}

// x is always a double; a and b are the bounds and expected is the result, all in the target type
// T.
template <typename T>
struct ClipCase {
    double x;
    T a;
    T b;
    T expected;
};

template <typename T, typename F>
void RunCases(std::vector<ClipCase<T>> const& cases, F function, char const* name)
{
    for (ClipCase<T> const& c : cases) {
        // Unary plus promotes char-sized values to int so that the message prints them as numbers,
        // not characters.
        EXPECT_EQ(c.expected, function(c.x, c.a, c.b))
            << name << "(" << c.x << ", " << +c.a << ", " << +c.b << ")";
    }
}

TEST(ClipTest, BoundsInEitherOrder)
{
    // The bounds may come in either order: Clip(5, 10, 0) and Clip(5, 0, 10) both give 5, and
    // equal bounds give that bound.
    EXPECT_EQ(5, GT::Clip(5, 10, 0));
    EXPECT_EQ(0, GT::Clip(-3, 10, 0));
    EXPECT_EQ(10, GT::Clip(12, 10, 0));
    EXPECT_EQ(5, GT::Clip(5, 0, 10));
    EXPECT_EQ(0, GT::Clip(-3, 0, 10));
    EXPECT_EQ(10, GT::Clip(12, 0, 10));
    EXPECT_EQ(7, GT::Clip(100, 7, 7));
    EXPECT_EQ(-1.0, GT::Clip(-1.5, -1.0, 1.0));
    EXPECT_EQ(0.25, GT::Clip(0.25, 1.0, -1.0));
    // A value that is not a number yields the larger bound.
    EXPECT_EQ(10, GT::Clip(kNaN, 0, 10));
    EXPECT_EQ(10, GT::Clip(kNaN, 10, 0));
    EXPECT_EQ(1.0, GT::Clip(kNaN, 1.0, -1.0));
}

TEST(ClipTest, IntegerEdges)
{
    std::int32_t const lo = std::numeric_limits<std::int32_t>::min();
    std::int32_t const hi = std::numeric_limits<std::int32_t>::max();
    // 2^31 is one past INT32_MAX and clamps to the top. -2^31 - 1 clamps to the bottom, and -2^31
    // itself is already in range.
    EXPECT_EQ(hi, GT::Clip(std::int64_t(1) << 31, lo, hi));
    EXPECT_EQ(lo, GT::Clip(-(std::int64_t(1) << 31) - 1, lo, hi));
    EXPECT_EQ(lo, GT::Clip(-(std::int64_t(1) << 31), lo, hi));
    // Mixed signedness compares by value, not by converted bits.
    EXPECT_EQ(0u, GT::Clip(-1, 0u, 10u));
    EXPECT_EQ(std::uint32_t(4294967295u), GT::Clip(std::int64_t(5000000000), 0u, 4294967295u));
    // The bounds -5 and -10 are reversed; 4294967295u is far above both and clamps to the larger
    // one, -5.
    EXPECT_EQ(-5, GT::Clip(4294967295u, -5, -10));
}

TEST(ClipTest, RealIntoIntegerTypesTruncatesInsideAndClampsOutside)
{
    // Inside the range the real is truncated toward zero, so -0.9 gives 0 and -127.9 gives -127.
    // At or past the edge it clamps, so 128.0 gives 127 and NaN gives the larger bound.
    RunCases<signed char>(
        {
            {127.9, -128, 127, 127},
            {128.0, -128, 127, 127},
            {-128.9, -128, 127, -128},
            {-0.9, -128, 127, 0},
            {-127.9, -128, 127, -127},
            {kNaN, -128, 127, 127},
            {-kInf, -128, 127, -128},
        },
        [](double x, signed char a, signed char b) { return GT::Clip(x, a, b); }, "Clip<signed char>");
    RunCases<unsigned char>(
        {
            {255.9, 0, 255, 255},
            {256.0, 0, 255, 255},
            {-0.5, 0, 255, 0},
            {-1.0, 255, 0, 0},
            {kNaN, 0, 255, 255},
        },
        [](double x, unsigned char a, unsigned char b) { return GT::Clip(x, a, b); }, "Clip<unsigned char>");
    RunCases<short>(
        {
            {32767.99, -32768, 32767, 32767},
            {32768.0, -32768, 32767, 32767},
            {-32768.5, -32768, 32767, -32768},
            {-32769.0, -32768, 32767, -32768},
        },
        [](double x, short a, short b) { return GT::Clip(x, a, b); }, "Clip<short>");
    // 1e300 and -inf must clamp rather than be converted, since converting a double outside the
    // int32 range to int32 is undefined behaviour.
    RunCases<std::int32_t>(
        {
            {2147483647.9, INT32_MIN, INT32_MAX, INT32_MAX},
            {2147483648.0, INT32_MIN, INT32_MAX, INT32_MAX},
            {-2147483648.9, INT32_MIN, INT32_MAX, INT32_MIN},
            {-2147483649.0, INT32_MIN, INT32_MAX, INT32_MIN},
            {1e300, INT32_MIN, INT32_MAX, INT32_MAX},
            {-kInf, INT32_MIN, INT32_MAX, INT32_MIN},
            {kNaN, INT32_MIN, INT32_MAX, INT32_MAX},
        },
        [](double x, std::int32_t a, std::int32_t b) { return GT::Clip(x, a, b); }, "Clip<int32>");
}

TEST(ClipTest, RealsThatAreNotExactInTheSourceTypeNeverOverflow)
{
    // float(2^31 - 1) is 2^31 and double(2^63 - 1) is 2^63: both lie above
    // the bound and must clamp rather than convert.
    EXPECT_EQ(INT32_MAX, GT::Clip(2147483648.0f, INT32_MIN, INT32_MAX));
    EXPECT_EQ(INT64_MAX, GT::Clip(9223372036854775808.0, INT64_MIN, INT64_MAX));
    EXPECT_EQ(INT64_MIN, GT::Clip(-9223372036854775808.0, INT64_MIN, INT64_MAX));
    // 2^64 is one past UINT64_MAX and must clamp to it.
    EXPECT_EQ(UINT64_MAX, GT::Clip(18446744073709551616.0, std::uint64_t(0), UINT64_MAX));
}

TEST(RoundClipTest, EveryTargetTypeAtItsEdges)
{
    // RoundClip rounds half away from zero before clamping: 254.5 gives 255 and 254.4 gives 254,
    // while 255.5 would round to 256 and clamps to 255.
    RunCases<unsigned char>(
        {
            {255.5, 0, 255, 255},
            {-0.5, 0, 255, 0},
            {254.5, 0, 255, 255},
            {254.4, 0, 255, 254},
            {0.5, 0, 255, 1},
            {kNaN, 0, 255, 255},
        },
        [](double x, unsigned char a, unsigned char b) { return GT::RoundClip(x, a, b); }, "RoundClip<uchar>");
    // In the last row the bounds are reversed (127, -127), and -2.5 rounds to -3, which lies
    // inside them.
    RunCases<signed char>(
        {
            {126.5, -128, 127, 127},
            {127.5, -128, 127, 127},
            {-127.5, -128, 127, -128},
            {-128.5, -128, 127, -128},
            {-2.5, 127, -127, -3},
        },
        [](double x, signed char a, signed char b) { return GT::RoundClip(x, a, b); }, "RoundClip<schar>");
    // -32767.5 rounds to -32768 and is still in range, while -32768.5 would round to -32769 and
    // clamps.
    RunCases<short>(
        {
            {32766.5, -32768, 32767, 32767},
            {32767.5, -32768, 32767, 32767},
            {-32767.5, -32768, 32767, -32768},
            {-32768.5, -32768, 32767, -32768},
            {-32767.4, -32767, 32767, -32767},
        },
        [](double x, short a, short b) { return GT::RoundClip(x, a, b); }, "RoundClip<short>");
    // Near the int32 edges the rounded double is 2^31 or -2^31 - 1, which has to be clamped before
    // any conversion.
    RunCases<std::int32_t>(
        {
            {2147483646.5, INT32_MIN, INT32_MAX, INT32_MAX},
            {2147483647.4, INT32_MIN, INT32_MAX, INT32_MAX},
            {2147483647.5, INT32_MIN, INT32_MAX, INT32_MAX},
            {-2147483647.5, INT32_MIN, INT32_MAX, INT32_MIN},
            {-2147483648.4, INT32_MIN, INT32_MAX, INT32_MIN},
            {-2147483648.5, INT32_MIN, INT32_MAX, INT32_MIN},
            {-3.0e9, INT32_MIN, INT32_MAX, INT32_MIN},
            {kNaN, INT32_MIN, INT32_MAX, INT32_MAX},
        },
        [](double x, std::int32_t a, std::int32_t b) { return GT::RoundClip(x, a, b); }, "RoundClip<int32>");
}

TEST(RoundClipATest, LowerBoundTestedFirstAndBoundsNotReordered)
{
    // The bounds are never swapped. With lower 10 and upper 0, 5 is below lower and gives 10,
    // while 10 and 12 are not below it and give the upper bound 0. NaN fails the lower test, so it
    // too gives the upper bound.
    RunCases<std::int32_t>(
        {
            {5.0, 0, 10, 5},
            {-0.5, 0, 10, 0},
            {10.5, 0, 10, 10},
            {kNaN, 0, 10, 10},
            // lower 10 above upper 0: below lower gives lower, the rest upper.
            {5.0, 10, 0, 10},
            {10.0, 10, 0, 0},
            {12.0, 10, 0, 0},
            {2147483647.5, INT32_MIN, INT32_MAX, INT32_MAX},
            {-2147483648.5, INT32_MIN, INT32_MAX, INT32_MIN},
        },
        [](double x, std::int32_t a, std::int32_t b) { return GT::RoundClipA(x, a, b); }, "RoundClipA<int32>");
    RunCases<char>(
        {
            {-128.4, -128, 127, -128},
            {-128.5, -128, 127, -128},
            {127.5, -128, 127, 127},
        },
        [](double x, char a, char b) { return GT::RoundClipA(x, a, b); }, "RoundClipA<char>");
    // Negative inputs give 0 for an unsigned target: -0.4 rounds to zero and -1.0 clamps.
    RunCases<std::uint32_t>(
        {
            {-0.4, 0u, 100u, 0u},
            {-1.0, 0u, 100u, 0u},
            {99.5, 0u, 100u, 100u},
        },
        [](double x, std::uint32_t a, std::uint32_t b) { return GT::RoundClipA(x, a, b); }, "RoundClipA<uint32>");
}

TEST(RoundClipATest, UnsignedFullRange)
{
    struct Case {
        double x;
        std::uint32_t expected;
    };
    Case const cases[] = {
        {-0.4, 0u},
        {-0.5, 0u},
        {-1e300, 0u},
        {0.5, 1u},
        {2147483647.5, 2147483648u},
        {4294967294.5, 4294967295u},
        {4294967295.6, 4294967295u},
        {4294967296.0, 4294967295u},
        {kInf, 4294967295u},
        {kNaN, 4294967295u},
    };
    for (Case const& c : cases) {
        // The one-argument form clamps to the whole range of the type. For uint32, 4294967294.5
        // rounds up to 4294967295, and 4294967295.6, 2^32, +inf and NaN all give that maximum.
        EXPECT_EQ(c.expected, GT::RoundClipA<std::uint32_t>(c.x)) << "x = " << c.x;
    }
}

TEST(RoundClipPrivateTest, SymmetricRangeNeverGivesTheMostNegativeValue)
{
    struct Case32 {
        double x;
        std::int32_t expected;
    };
    Case32 const cases32[] = {
        {-3.0e9, -2147483647},
        {3.0e9, 2147483647},
        {-2147483648.0, -2147483647},
        {-2147483647.4, -2147483647},
        {-2147483647.5, -2147483647},
        {2147483646.5, 2147483647},
        {2147483647.5, 2147483647},
        {-2.5, -3},
        {kNaN, 2147483647},
        {-kInf, -2147483647},
    };
    for (Case32 const& c : cases32) {
        // With the Int2Type<1> tag the range is symmetric, from -max to max. So -2147483648.0
        // gives -2147483647, and -127.5 for char, which rounds to -128, gives -127.
        EXPECT_EQ(c.expected, GT::RoundClipPrivate<std::int32_t>(c.x, GT::Int2Type<1>())) << "x = " << c.x;
    }
    struct Case8 {
        double x;
        int expected;
    };
    Case8 const cases8[] = {
        {-200.0, -127}, {-128.0, -127}, {-127.5, -127}, {-126.5, -127}, {127.4, 127}, {127.5, 127}, {300.0, 127},
    };
    for (Case8 const& c : cases8) {
        EXPECT_EQ(c.expected, GT::RoundClipPrivate<char>(c.x, GT::Int2Type<1>())) << "x = " << c.x;
    }
}

typedef GT::CRange<std::int32_t> Range;

TEST(RangeTest, Intersection)
{
    struct Case {
        Range a;
        Range b;
        Range expected;
    };
    // The result keeps the later begin and the earlier end. Touching ranges [0,10) and [10,20)
    // give the empty [10,10), and disjoint ones give the default [0,0).
    Case const cases[] = {
        {Range(0, 10), Range(10, 20), Range(10, 10)},
        {Range(10, 20), Range(0, 10), Range(10, 10)},
        {Range(0, 10), Range(11, 20), Range(0, 0)},
        {Range(11, 20), Range(0, 10), Range(0, 0)},
        {Range(5, 15), Range(0, 10), Range(5, 10)},
        {Range(0, 100), Range(20, 30), Range(20, 30)},
        {Range(INT32_MIN, INT32_MAX), Range(-5, 5), Range(-5, 5)},
        {Range(INT32_MIN, 0), Range(-1, INT32_MAX), Range(-1, 0)},
        {Range(INT32_MAX, INT32_MAX), Range(0, INT32_MAX), Range(INT32_MAX, INT32_MAX)},
    };
    for (Case const& c : cases) {
        Range const r = Range::Intersection(c.a, c.b);
        EXPECT_EQ(c.expected, r) << "[" << c.a.mBegin << ", " << c.a.mEnd << ") and [" << c.b.mBegin << ", "
                                 << c.b.mEnd << ") gave [" << r.mBegin << ", " << r.mEnd << ")";
    }
    // The double form works the same way: [0.25,0.75) and [0.5,1) give [0.5,0.75).
    GT::CRange<double> const d = GT::CRange<double>::Intersection({0.25, 0.75}, {0.5, 1.0});
    EXPECT_EQ(0.5, d.mBegin);
    EXPECT_EQ(0.75, d.mEnd);
}

TEST(RangeTest, Includes)
{
    // An empty range counts as included only strictly inside. (3,3) is included in [0,10), but
    // (0,0) and (10,10) at its ends are not, and an empty range does not include itself.
    Range const r(0, 10);
    EXPECT_TRUE(r.Includes(Range(0, 10)));
    EXPECT_TRUE(r.Includes(Range(3, 3)));
    EXPECT_TRUE(r.Includes(Range(2, 9)));
    EXPECT_FALSE(r.Includes(Range(0, 0)));
    EXPECT_FALSE(r.Includes(Range(10, 10)));
    EXPECT_FALSE(r.Includes(Range(5, 11)));
    EXPECT_FALSE(r.Includes(Range(-1, 5)));
    EXPECT_FALSE(Range(4, 4).Includes(Range(4, 4)));
    Range const all(INT32_MIN, INT32_MAX);
    EXPECT_TRUE(all.Includes(all));
    EXPECT_FALSE(all.Includes(Range(INT32_MIN, INT32_MIN)));
    EXPECT_FALSE(all.Includes(Range(INT32_MAX, INT32_MAX)));
    EXPECT_TRUE(all.Includes(Range(INT32_MAX - 1, INT32_MAX)));
}

TEST(RangeTest, ValueSemantics)
{
    Range a(3, 7);
    Range const& alias = a;
    // Self-assignment through an alias must leave the range unchanged.
    a = alias;
    EXPECT_EQ(Range(3, 7), a);
    Range b(-1, 1);
    a.Swap(b);
    EXPECT_EQ(Range(-1, 1), a);
    EXPECT_EQ(Range(3, 7), b);
    Range c;
    c = b;
    EXPECT_EQ(b, c);
    EXPECT_EQ(Range(0, 0), Range());
    // The full int32 range has length 4294967295, more than an int32 can hold, so GetLength is
    // compared as a 64-bit value.
    EXPECT_EQ(std::int64_t(4294967295), Range(INT32_MIN, INT32_MAX).GetLength());

    std::vector<int> channels = {1, 2, 3};
    // CRange also takes iterators; its length is their distance, 3, and default construction
    // value-initializes both ends.
    GT::CRange<std::vector<int>::const_iterator> span(channels.begin(), channels.end());
    EXPECT_EQ(3, span.GetLength());
    GT::CRange<std::vector<int>::const_iterator> empty;
    EXPECT_TRUE(empty.mBegin == std::vector<int>::const_iterator());
}

TEST(GeometryTest, PlainValues)
{
    GT::CPointT<double> const p;
    EXPECT_EQ(0.0, p.x);
    EXPECT_EQ(0.0, p.y);
    // Two doubles with no padding, so 16 bytes.
    EXPECT_EQ(16u, sizeof(GT::CPointT<double>));
    GT::CRectT<std::int32_t> const r(1, 2, 3, 4);
    EXPECT_EQ(1, r.left);
    EXPECT_EQ(2, r.top);
    EXPECT_EQ(3, r.right);
    EXPECT_EQ(4, r.bottom);
    GT::CSizeT<std::int32_t> const s(5, 6);
    EXPECT_EQ(5, s.width);
    EXPECT_EQ(6, s.height);
    // The points hold the same coordinates in swapped order, so operator!= must compare x with x
    // and y with y.
    EXPECT_NE(GT::CPointT<std::int32_t>(1, 2), GT::CPointT<std::int32_t>(2, 1));
}

} // namespace
