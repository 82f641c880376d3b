#include "SL/Com/Interleave/ChannelInterleaver.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "SL/Com/Model/Channel.h"

namespace {

using GT::CEndianness;
using SL::CBitDepth;
using SL::CChannelInterleaver;

typedef std::vector<unsigned char> Bytes;
typedef GT::CRange<std::int32_t> Frames;

// A list of INTEGER16 channels on the given location holding the given samples.
SL::CChannelCollection MakeChannels(Frames location, std::vector<std::vector<std::int16_t>> const& samples)
{
    SL::CTypedChannelCollection<CBitDepth::eInteger16> view(SL::CWaveFormat::Wave);
    view.Initialize(static_cast<int>(samples.size()));
    view.SetLocation(location);
    for (std::size_t c = 0; c < samples.size(); ++c) {
        std::copy(samples[c].begin(), samples[c].end(), view[static_cast<std::uint32_t>(c)].Begin());
    }
    return *view.mChannelCollection;
}

Bytes Interleave(SL::CChannelCollection const& channels, Frames range, CBitDepth format,
    CEndianness::EEndian endian = CEndianness::EndianLittle)
{
    auto block = CChannelInterleaver::Convert(channels, CBitDepth::Integer16, range, format, endian);
    EXPECT_TRUE(block);
    return block ? *block : Bytes();
}

TEST(ChannelInterleaver, InterleavesFramesSideBySide)
{
    auto channels = MakeChannels(Frames(0, 3), {{1, 2, 3}, {-1, -2, -3}});
    EXPECT_EQ(Interleave(channels, Frames(0, 3), CBitDepth::Integer16),
        (Bytes{1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF, 3, 0, 0xFD, 0xFF}));
    // A sub-range holds only its frames.
    EXPECT_EQ(Interleave(channels, Frames(1, 3), CBitDepth::Integer16),
        (Bytes{2, 0, 0xFE, 0xFF, 3, 0, 0xFD, 0xFF}));
    // Big-endian blocks store the most significant byte first.
    auto one = MakeChannels(Frames(0, 1), {{0x0102}});
    EXPECT_EQ(Interleave(one, Frames(0, 1), CBitDepth::Integer16, CEndianness::EndianBig), (Bytes{1, 2}));
    // Same format still passes the conversion rule: -32768 becomes -32767.
    auto low = MakeChannels(Frames(0, 1), {{-32768}});
    EXPECT_EQ(Interleave(low, Frames(0, 1), CBitDepth::Integer16), (Bytes{0x01, 0x80}));
}

TEST(ChannelInterleaver, SilenceOutsideTheChannelsLocation)
{
    auto channels = MakeChannels(Frames(2, 5), {{10, 20, 30}});
    EXPECT_EQ(Interleave(channels, Frames(0, 6), CBitDepth::Integer16), (Bytes{0, 0, 0, 0, 10, 0, 20, 0, 30, 0, 0, 0}));
    // Touching and apart ranges are all silence; INTEGER8 silence is 128.
    auto at0 = MakeChannels(Frames(0, 5), {{1, 2, 3, 4, 5}});
    EXPECT_EQ(Interleave(at0, Frames(5, 8), CBitDepth::Integer8), (Bytes{128, 128, 128}));
    EXPECT_EQ(Interleave(at0, Frames(10, 12), CBitDepth::Integer8), (Bytes{128, 128}));
    // Two channels, 100 frames of INTEGER24: three bytes a sample.
    auto two = MakeChannels(Frames(0, 100), {std::vector<std::int16_t>(100), std::vector<std::int16_t>(100)});
    EXPECT_EQ(Interleave(two, Frames(0, 100), CBitDepth::Integer24).size(), 600u);
}

TEST(ChannelInterleaver, EmptyAndRefusedInput)
{
    auto channels = MakeChannels(Frames(0, 3), {{1, 2, 3}});
    EXPECT_TRUE(Interleave(channels, Frames(4, 4), CBitDepth::Integer16).empty());
    EXPECT_TRUE(Interleave(SL::CChannelCollection(SL::CWaveFormat::Wave), Frames(0, 4), CBitDepth::Integer16).empty());
    EXPECT_FALSE(CChannelInterleaver::Convert(channels, CBitDepth::None, Frames(0, 3), CBitDepth::Integer16,
        CEndianness::EndianLittle));
    EXPECT_FALSE(CChannelInterleaver::Convert(channels, CBitDepth::Integer16, Frames(0, 3), CBitDepth::None,
        CEndianness::EndianLittle));
    // A reversed range, channels of another format and a channel that does not
    // cover channel 0's frames are refused rather than read out of bounds.
    EXPECT_FALSE(CChannelInterleaver::Convert(channels, CBitDepth::Integer16, Frames(3, 0), CBitDepth::Integer16,
        CEndianness::EndianLittle));
    EXPECT_FALSE(CChannelInterleaver::Convert(channels, CBitDepth::Float32, Frames(0, 3), CBitDepth::Integer16,
        CEndianness::EndianLittle));
    auto uneven = MakeChannels(Frames(0, 3), {{1, 2, 3}, {4, 5, 6}});
    uneven[1]->SetLocation(Frames(0, 1));
    EXPECT_FALSE(CChannelInterleaver::Convert(uneven, CBitDepth::Integer16, Frames(0, 3), CBitDepth::Integer16,
        CEndianness::EndianLittle));
    // A block of 2 GiB or more does not fit the file layers' 32-bit sizes.
    EXPECT_FALSE(CChannelInterleaver::Convert(channels, CBitDepth::Integer16, Frames(0, 0x7FFFFFFF),
        CBitDepth::Float64, CEndianness::EndianLittle));
}

SL::CChannel<CBitDepth::eInteger16> const& Channel16(SL::CChannelCollection const& list, std::size_t i)
{
    return dynamic_cast<SL::CChannel<CBitDepth::eInteger16> const&>(*list[i]);
}

std::vector<std::int16_t> Samples(SL::CChannel<CBitDepth::eInteger16> const& channel)
{
    GT::CRange<std::int32_t> const location = channel.GetLocation();
    if (location.mBegin == location.mEnd) {
        return {};
    }
    return std::vector<std::int16_t>(channel.At(location.mBegin), channel.At(location.mEnd));
}

TEST(ChannelInterleaver, DeinterleavesLanesIntoChannels)
{
    Bytes const data{1, 0, 2, 0, 3, 0, 4, 0};
    auto little = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, data, CBitDepth::Integer16,
        CBitDepth::Integer16, CEndianness::EndianLittle, 2);
    ASSERT_TRUE(little);
    ASSERT_EQ(little->size(), 2u);
    EXPECT_EQ(Samples(Channel16(*little, 0)), (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(Samples(Channel16(*little, 1)), (std::vector<std::int16_t>{2, 4}));
    EXPECT_EQ(Channel16(*little, 0).GetLocation(), Frames(0, 2));
    EXPECT_DOUBLE_EQ(Channel16(*little, 0).GetPeakLevel(), 3.0 / 32767);
    EXPECT_DOUBLE_EQ(Channel16(*little, 1).GetPeakLevel(), 4.0 / 32767);
    EXPECT_DOUBLE_EQ(Channel16(*little, 1).GetPan(), 0.0);
    EXPECT_DOUBLE_EQ(Channel16(*little, 1).GetLevel(), 1.0);

    auto big = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, data, CBitDepth::Integer16,
        CBitDepth::Integer16, CEndianness::EndianBig, 2);
    ASSERT_TRUE(big);
    EXPECT_EQ(Samples(Channel16(*big, 0)), (std::vector<std::int16_t>{256, 768}));
    EXPECT_EQ(Samples(Channel16(*big, 1)), (std::vector<std::int16_t>{512, 1024}));

    // An incomplete last frame is not read.
    Bytes const ragged{1, 0, 2, 0, 3, 0, 4, 0, 9, 9};
    auto cut = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, ragged, CBitDepth::Integer16,
        CBitDepth::Integer16, CEndianness::EndianLittle, 2);
    EXPECT_EQ(Samples(Channel16(*cut, 1)), (std::vector<std::int16_t>{2, 4}));

    // Unsigned 8-bit into 16-bit: the first sample of greatest magnitude sets the peak.
    auto u8 = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{0x80, 0xFF, 0x00}, CBitDepth::Integer16,
        CBitDepth::Integer8, CEndianness::EndianLittle, 1);
    EXPECT_EQ(Samples(Channel16(*u8, 0)), (std::vector<std::int16_t>{0, 32767, -32767}));
    EXPECT_DOUBLE_EQ(Channel16(*u8, 0).GetPeakLevel(), 1.0);
}

TEST(ChannelInterleaver, DeinterleavingEdges)
{
    // Empty block: channels without samples, peak level left at 1.0.
    auto empty = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes(), CBitDepth::Integer16,
        CBitDepth::Integer16, CEndianness::EndianLittle, 2);
    ASSERT_EQ(empty->size(), 2u);
    EXPECT_DOUBLE_EQ(Channel16(*empty, 0).GetPeakLevel(), 1.0);
    // Shorter than a frame: measured, so 0.
    auto shorter = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{1, 2, 3}, CBitDepth::Integer16,
        CBitDepth::Integer16, CEndianness::EndianLittle, 2);
    ASSERT_EQ(shorter->size(), 2u);
    EXPECT_TRUE(Samples(Channel16(*shorter, 0)).empty());
    EXPECT_DOUBLE_EQ(Channel16(*shorter, 1).GetPeakLevel(), 0.0);
    // No channels asked for: an empty list, not an empty pointer.
    for (int count : {0, -3}) {
        auto none = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{1, 2}, CBitDepth::Integer16,
            CBitDepth::Integer16, CEndianness::EndianLittle, count);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->size(), 0u);
    }
    // Formats outside the ten.
    EXPECT_FALSE(CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{1, 2}, CBitDepth::None,
        CBitDepth::Integer16, CEndianness::EndianLittle, 1));
    EXPECT_FALSE(CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{1, 2}, CBitDepth::Integer16,
        CBitDepth::None, CEndianness::EndianLittle, 1));
    // 24-bit data: 12 bytes of two channels are two frames.
    auto i24 = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes(12), CBitDepth::Integer24,
        CBitDepth::Integer24, CEndianness::EndianLittle, 2);
    EXPECT_EQ((*i24)[0]->GetLocation(), Frames(0, 2));
}

TEST(ChannelInterleaver, RoundTripEveryRealFormat)
{
    // A ramp written in each integer and float format reads back within that
    // format's resolution, in both byte orders.
    std::vector<std::int16_t> ramp;
    for (int v = -32767; v <= 32767; v += 257) {
        ramp.push_back(static_cast<std::int16_t>(v));
    }
    auto channels = MakeChannels(Frames(0, static_cast<std::int32_t>(ramp.size())), {ramp, ramp});
    for (CBitDepth format : {CBitDepth::Integer16, CBitDepth::Integer24, CBitDepth::Integer32, CBitDepth::Float32,
             CBitDepth::Float64}) {
        for (auto endian : {CEndianness::EndianBig, CEndianness::EndianLittle}) {
            auto block = CChannelInterleaver::Convert(channels, CBitDepth::Integer16,
                Frames(0, static_cast<std::int32_t>(ramp.size())), format, endian);
            ASSERT_TRUE(block);
            auto back = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, *block, CBitDepth::Integer16, format,
                endian, 2);
            ASSERT_TRUE(back);
            EXPECT_EQ(Samples(Channel16(*back, 1)), ramp) << format.ToString();
        }
    }
}

} // namespace

namespace {

// The bytes of a one-channel block holding full scale then silence, for every
// block format, big-endian; little-endian blocks reverse each sample (each
// component of a complex or point sample), 8-bit blocks are the same.
TEST(ChannelInterleaver, EveryBlockFormatByteForByte)
{
    struct Case {
        CBitDepth format;
        int bytes;
        Bytes fullScale;
        Bytes silence;
    };
    std::vector<Case> const cases{
        {CBitDepth::Integer8S, 1, {0x7F}, {0x00}},
        {CBitDepth::Integer8, 1, {0xFF}, {0x80}},
        {CBitDepth::Integer16, 2, {0x7F, 0xFF}, {0, 0}},
        {CBitDepth::Integer24, 3, {0x7F, 0xFF, 0xFF}, {0, 0, 0}},
        {CBitDepth::Integer32, 4, {0x7F, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
        {CBitDepth::Float32, 4, {0x3F, 0x80, 0, 0}, {0, 0, 0, 0}},
        {CBitDepth::Float64, 8, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, Bytes(8)},
        // Across kinds the conversion rule gives zero.
        {CBitDepth::Complex32, 4, Bytes(8), Bytes(8)},
        {CBitDepth::Complex64, 8, Bytes(16), Bytes(16)},
        {CBitDepth::Point64, 8, Bytes(16), Bytes(16)},
    };
    auto channels = MakeChannels(Frames(0, 2), {{32767, 0}});
    for (Case const& c : cases) {
        Bytes big = c.fullScale;
        big.insert(big.end(), c.silence.begin(), c.silence.end());
        Bytes little = big;
        for (std::size_t at = 0; at < little.size(); at += static_cast<std::size_t>(c.bytes)) {
            std::reverse(little.begin() + static_cast<std::ptrdiff_t>(at),
                little.begin() + static_cast<std::ptrdiff_t>(at) + c.bytes);
        }
        EXPECT_EQ(Interleave(channels, Frames(0, 2), c.format, CEndianness::EndianBig), big) << c.format.ToString();
        EXPECT_EQ(Interleave(channels, Frames(0, 2), c.format, CEndianness::EndianLittle), little)
            << c.format.ToString();
        // And back: full scale and silence again for the real formats, zero
        // for the complex and point ones.
        auto back = CChannelInterleaver::Convert(SL::CWaveFormat::Wave, big, CBitDepth::Integer16, c.format,
            CEndianness::EndianBig, 1);
        ASSERT_TRUE(back) << c.format.ToString();
        bool const real = c.format.GetValue() != CBitDepth::eComplex32 && c.format.GetValue() != CBitDepth::eComplex64
            && c.format.GetValue() != CBitDepth::ePoint64;
        EXPECT_EQ(Samples(Channel16(*back, 0)), (real ? std::vector<std::int16_t>{32767, 0} : std::vector<std::int16_t>{0, 0}))
            << c.format.ToString();
    }
}

} // namespace
