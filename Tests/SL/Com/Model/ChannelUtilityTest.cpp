/*
 * Checks CChannelUtility, the per-format helper that computes a channel's peak level and searches
 * frames for maxima, zero crossings and peaks. Each test builds a channel from a sample vector
 * with MakeChannel, wraps it in a utility and compares frame positions, covering integer, unsigned
 * 8-bit, floating, complex and point samples. Searches that run off either end return the first
 * position past it, and positions at the int32 limits must not wrap. The nearest searches call the
 * next searches virtually, so a subclass override changes what they find.
 */
#include "SL/Com/Model/ChannelUtility.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

// The location runs from start to start + size, and samples are copied in by index.
template <int N>
SL::CChannel<N> MakeChannel(std::vector<typename SL::CSampleType<N>::Type> const& samples, std::int32_t start = 0)
{
    SL::CChannel<N> channel(SL::CWaveFormat::Wave);
    channel.SetLocation(GT::CRange<std::int32_t>(start, start + static_cast<std::int32_t>(samples.size())));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        channel.Begin()[i] = samples[i];
    }
    return channel;
}

// The peak level is first set to -1, so a 0 result proves SetPeakLevel wrote it.
template <int N>
double PeakOf(std::vector<typename SL::CSampleType<N>::Type> const& samples)
{
    SL::CChannel<N> channel = MakeChannel<N>(samples);
    channel.SetPeakLevel(-1.0);
    SL::CChannelUtility<N>(channel).SetPeakLevel();
    return channel.GetPeakLevel();
}

TEST(ChannelUtilityTest, PeakLevelOfEmptyAndSilentChannelsIsZero)
{
    EXPECT_EQ(0.0, PeakOf<CBitDepth::eInteger16>({}));
    EXPECT_EQ(0.0, PeakOf<CBitDepth::eFloat64>({}));
    EXPECT_EQ(0.0, PeakOf<CBitDepth::eInteger16>({0, 0, 0}));
    // The zero result shows that 128 is silence for the unsigned 8-bit format.
    EXPECT_EQ(0.0, PeakOf<CBitDepth::eInteger8>({128, 128}));
}

TEST(ChannelUtilityTest, PeakLevelTakesFirstSampleOfGreatestMagnitude)
{
    // Integer peaks are divided by the positive full scale, so -32768 gives 32768 / 32767, just
    // above 1, while floating samples are reported unscaled and complex and point samples by
    // magnitude: (3, 4) gives 5.
    EXPECT_DOUBLE_EQ(32768.0 / 32767.0, PeakOf<CBitDepth::eInteger16>({0, -32768, 32767}));
    EXPECT_DOUBLE_EQ(100.0 / 32767.0, PeakOf<CBitDepth::eInteger16>({100, -100}));
    EXPECT_DOUBLE_EQ(128.0 / 127.0, PeakOf<CBitDepth::eInteger8>({0, 255}));
    EXPECT_DOUBLE_EQ(128.0 / 127.0, PeakOf<CBitDepth::eInteger8S>({5, -128}));
    EXPECT_DOUBLE_EQ(1.0, PeakOf<CBitDepth::eInteger24>({-8388607, 3}));
    EXPECT_DOUBLE_EQ(2147483648.0 / 2147483647.0,
        PeakOf<CBitDepth::eInteger32>({std::numeric_limits<std::int32_t>::min(), 5}));
    EXPECT_EQ(0.5, PeakOf<CBitDepth::eFloat32>({0.25f, -0.5f, 0.5f}));
    EXPECT_EQ(0.9, PeakOf<CBitDepth::eFloat64>({0.1, -0.9, 0.3}));
    EXPECT_DOUBLE_EQ(5.0, PeakOf<CBitDepth::eComplex64>({std::complex<double>(3.0, 4.0)}));
    EXPECT_DOUBLE_EQ(5.0, PeakOf<CBitDepth::eComplex32>({std::complex<float>(1.0f, 0.0f), std::complex<float>(0.0f, 5.0f)}));
    EXPECT_DOUBLE_EQ(5.0, PeakOf<CBitDepth::ePoint64>({GT::CPointT<double>(-3.0, 4.0)}));
}

TEST(ChannelUtilityTest, PeakLevelIgnoresStartFrame)
{
    // Starting at -500 changes nothing: 32767 still gives exactly 1.0.
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({1, 32767}, -500);
    SL::CChannelUtility<CBitDepth::eInteger16>(channel).SetPeakLevel();
    EXPECT_EQ(1.0, channel.GetPeakLevel());
}

TEST(ChannelUtilityTest, MaximumFrame)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({1, 9, 3, -9, 9, 0});
    SL::CChannelUtility<CBitDepth::eInteger16> utility(channel);
    // Frames 2 to 4 hold 3, -9, 9; -9 and 9 tie on magnitude and the earlier frame 3 wins, as
    // frame 1 does over 4 in the full range.
    EXPECT_EQ(3, utility.GetMaximumFrame(GT::CRange<std::int32_t>(2, 5)));
    EXPECT_EQ(1, utility.GetMaximumFrame(GT::CRange<std::int32_t>(0, 6)));
    // A range wholly outside the channel returns its start; one running past the end is clipped to
    // the samples it covers.
    EXPECT_EQ(10, utility.GetMaximumFrame(GT::CRange<std::int32_t>(10, 20)));
    EXPECT_EQ(-7, utility.GetMaximumFrame(GT::CRange<std::int32_t>(-7, -2)));
    EXPECT_EQ(4, utility.GetMaximumFrame(GT::CRange<std::int32_t>(4, 100)));

    SL::CChannel<CBitDepth::eInteger16> zeros = MakeChannel<CBitDepth::eInteger16>({0, 0, 5});
    // In the range -3 to 2, only frames 0 and 1 lie inside and both are 0, so the first of them is
    // returned.
    EXPECT_EQ(0, SL::CChannelUtility<CBitDepth::eInteger16>(zeros).GetMaximumFrame(GT::CRange<std::int32_t>(-3, 2)));

    SL::CChannel<CBitDepth::eInteger16> empty(SL::CWaveFormat::Wave);
    // With no samples at all, the range start comes back.
    EXPECT_EQ(-3, SL::CChannelUtility<CBitDepth::eInteger16>(empty).GetMaximumFrame(GT::CRange<std::int32_t>(-3, 2)));
}

struct ZeroCase {
    std::vector<std::int16_t> samples;
    std::int32_t frame;
    std::int32_t direction;
    std::int32_t expected;
};

TEST(ChannelUtilityTest, NextZeroFrame)
{
    // Of the two samples around a sign change, the one of smaller magnitude is returned: {5, 3,
    // -1, -4} crosses between 3 and -1 and gives 2.
    ZeroCase const cases[] = {
        {{5, 3, -1, -4}, 0, 1, 2},
        {{5, 2, -2}, 0, 1, 2},          // equal magnitudes: the later position
        {{5, 2, -2, -7}, 3, -1, 1},
        {{1, 2, 3}, 0, 1, 3},           // runs off the end
        {{1, 2, 3}, 2, -1, -1},         // runs off the start
        {{0, 0, 3, -2}, -1, 1, 3},      // leading zeros open no crossing
        {{4, 0, 0}, -1, 1, 1},          // an exact 0 ends a crossing
        {{1, 2, 3}, 5, 1, 6},           // first position outside
        {{1, 2, 3}, -4, -1, -5},
        {{}, -1, 1, 0},                 // empty channel
        {{5, -5, 5, -5, 5}, -1, 2, 5},  // steps of two see no sign change
    };
    for (ZeroCase const& c : cases) {
        SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>(c.samples);
        EXPECT_EQ(c.expected, SL::CChannelUtility<CBitDepth::eInteger16>(channel).GetNextZeroFrame(c.frame, c.direction))
            << "frame " << c.frame << " direction " << c.direction;
    }
}

TEST(ChannelUtilityTest, NextZeroFrameOfOtherFormats)
{
    SL::CChannel<CBitDepth::eInteger8> offset = MakeChannel<CBitDepth::eInteger8>({130, 126});
    // 130 and 126 lie on either side of 128, each 2 away, so the crossing is found at position 1.
    EXPECT_EQ(1, SL::CChannelUtility<CBitDepth::eInteger8>(offset).GetNextZeroFrame(-1, 1));

    SL::CChannel<CBitDepth::eFloat32> real = MakeChannel<CBitDepth::eFloat32>({0.5f, 0.2f, -0.4f});
    // The crossing lies between 0.2 and -0.4, and the smaller magnitude sits at 1.
    EXPECT_EQ(1, SL::CChannelUtility<CBitDepth::eFloat32>(real).GetNextZeroFrame(0, 1));
}

TEST(ChannelUtilityTest, NextZeroFrameWithoutDirectionFindsNothing)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({5, -5});
    SL::CChannelUtility<CBitDepth::eInteger16> utility(channel);
    // With direction 0, the expected results are -1 from frame 0 but 7 from frame 7.
    EXPECT_EQ(-1, utility.GetNextZeroFrame(0, 0));
    EXPECT_EQ(7, utility.GetNextZeroFrame(7, 0));
}

TEST(ChannelUtilityTest, PositionsAtTheLimitsDoNotOverflow)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({5, -5, 5});
    SL::CChannelUtility<CBitDepth::eInteger16> utility(channel);
    std::int32_t const top = std::numeric_limits<std::int32_t>::max();
    std::int32_t const bottom = std::numeric_limits<std::int32_t>::min();
    // From the largest or smallest int32 position, the search stays put instead of stepping past
    // the limit.
    EXPECT_EQ(top, utility.GetNextZeroFrame(top, 1));
    EXPECT_EQ(bottom, utility.GetNextZeroFrame(bottom, -1));
    EXPECT_EQ(top, utility.GetNextPeakFrame(top, 1, top));
    // Even a window as large as the int32 maximum still finds a peak inside the channel.
    EXPECT_EQ(2, utility.GetNextPeakFrame(0, 1, top));
    EXPECT_GE(utility.GetNearestZeroFrame(top), 3);
    EXPECT_LT(utility.GetNearestPeakFrame(bottom, 2), 0);
}

TEST(ChannelUtilityTest, NearestZeroFrame)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({-3, -1, 2, 5, 4, 1, -2, -6});
    SL::CChannelUtility<CBitDepth::eInteger16> utility(channel);
    // Backward from 6, the crossing between -1 and 2 gives 1; forward from 2, the one between 1
    // and -2 gives 5.
    EXPECT_EQ(1, utility.GetNextZeroFrame(6, -1));
    EXPECT_EQ(5, utility.GetNextZeroFrame(2, 1));
    // From 4, the crossing at 5 is one frame away and the one at 1 is three frames away, so 5
    // wins.
    EXPECT_EQ(5, utility.GetNearestZeroFrame(4));
    EXPECT_EQ(1, utility.GetNearestZeroFrame(1));
}

struct PeakCase {
    std::vector<std::int16_t> samples;
    std::int32_t frame;
    std::int32_t direction;
    std::int32_t window;
    std::int32_t expected;
};

TEST(ChannelUtilityTest, NextPeakFrame)
{
    // Position 3 (value 7) is the largest within two positions of it, and position 6 (value 9) is
    // the largest overall; the window decides which one is found first from 0.
    std::vector<std::int16_t> const hills = {0, 1, 3, 7, 4, 2, 9, 1, 0};
    PeakCase const cases[] = {
        {hills, 0, 1, 2, 3},
        {hills, 0, 1, 8, 6},
        {hills, 8, -1, 2, 6},
        {hills, 0, 1, 0, 3},   // a window below 2 still looks one position each way
        {hills, 8, 1, 2, 9},   // first position outside, unclipped
        {hills, 0, -1, 2, -1},
        {{9, 1, 0}, 2, -1, 2, 0},
        {{0, 0, 0, 0, 0}, 0, 1, 2, 4},
        {{0, 0, 0, 0, 0}, 4, -1, 2, 0},
        {{7}, -1, 1, 4, 0},
        {{}, -1, 1, 4, 0},
        {hills, 0, 3, 2, 3},   // any direction other than -1 searches forward
        {hills, 0, 0, 2, 0},   // no step at all: the start position, clipped
    };
    for (PeakCase const& c : cases) {
        SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>(c.samples);
        EXPECT_EQ(c.expected,
            SL::CChannelUtility<CBitDepth::eInteger16>(channel).GetNextPeakFrame(c.frame, c.direction, c.window))
            << "frame " << c.frame << " direction " << c.direction << " window " << c.window;
    }
}

TEST(ChannelUtilityTest, NearestPeakFrame)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({0, 1, 3, 7, 4, 2, 9, 1, 0});
    SL::CChannelUtility<CBitDepth::eInteger16> utility(channel);
    // Starting on a peak returns that same frame.
    EXPECT_EQ(3, utility.GetNearestPeakFrame(3, 2));
    EXPECT_EQ(6, utility.GetNearestPeakFrame(6, 2));
}

// The nearest searches call the next searches through the interface.
class CShiftedUtility : public SL::CChannelUtility<CBitDepth::eInteger16> {
public:
    using SL::CChannelUtility<CBitDepth::eInteger16>::CChannelUtility;
    // Returns plain arithmetic results, so any value the nearest search reports must come from
    // here and not from the samples.
    std::int32_t GetNextZeroFrame(std::int32_t frame, std::int32_t direction) override
    {
        return direction < 0 ? frame - 10 : frame + 100;
    }
};

TEST(ChannelUtilityTest, NearestSearchUsesOverriddenNextSearch)
{
    SL::CChannel<CBitDepth::eInteger16> channel = MakeChannel<CBitDepth::eInteger16>({1, -1});
    CShiftedUtility utility(channel);
    // The channel's own crossing lies at 0 or 1, so -8 can only be derived from the overridden
    // results.
    EXPECT_EQ(-8, utility.GetNearestZeroFrame(0));
}

TEST(ChannelUtilityTest, SearchesOnComplexAndPointSamples)
{
    // The phase changes sign from the upper to the lower half plane.
    SL::CChannel<CBitDepth::eComplex64> complex = MakeChannel<CBitDepth::eComplex64>(
        {std::complex<double>(1.0, 1.0), std::complex<double>(1.0, 0.5), std::complex<double>(2.0, -3.0)});
    SL::CChannelUtility<CBitDepth::eComplex64> complexUtility(complex);
    // The crossing lies between (1, 0.5) and (2, -3), and position 1 has the smaller magnitude;
    // position 2 has the largest magnitude, √13.
    EXPECT_EQ(1, complexUtility.GetNextZeroFrame(-1, 1));
    EXPECT_EQ(2, complexUtility.GetMaximumFrame(GT::CRange<std::int32_t>(0, 3)));

    SL::CChannel<CBitDepth::ePoint64> points = MakeChannel<CBitDepth::ePoint64>(
        {GT::CPointT<double>(0.0, 0.0), GT::CPointT<double>(0.0, 2.0), GT::CPointT<double>(1.0, -1.0)});
    SL::CChannelUtility<CBitDepth::ePoint64> pointUtility(points);
    // Between (0, 2) and (1, -1), position 2 has the smaller magnitude, √2, while position 1, of
    // magnitude 2, is the maximum.
    EXPECT_EQ(2, pointUtility.GetNextZeroFrame(-1, 1));
    EXPECT_EQ(1, pointUtility.GetMaximumFrame(GT::CRange<std::int32_t>(0, 3)));
}

} // namespace
