/*
 * Checks how CInterleavedBuffer walks a raw byte block of interleaved frames. The constructor
 * takes a byte order, the block's bounds and a lane count. InputBegin, InputEnd and OutputBegin
 * take a lane range, and their iterators visit each lane of that range in a frame before moving a
 * whole frame on. Reads and writes convert between the block's byte order and the depth's sample
 * type, so the same bytes give different values under different depths. The output iterator that
 * std::transform returns carries on along its lane, which lets ChannelInterleaver's FZeroFiller
 * and a plain copy fill one lane in consecutive passes.
 */
#include "SL/Com/Interleave/InterleavedBuffer.h"

#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "SL/Com/Interleave/ChannelInterleaver.h"

namespace {

using GT::CEndianness;
using SL::CBitDepth;

typedef std::vector<unsigned char> Bytes;

TEST(InterleavedBuffer, LaneWalkUsesStrideAndMeetsEnd)
{
    // INTEGER16, two lanes, lane 1 only: stride 4, visits bytes 2, 6, 10.
    Bytes block(12);
    // Two INTEGER16 lanes make a stride of 2 * 2 = 4 bytes, and lane 1 starts 2 bytes into each
    // frame.
    SL::CInterleavedBuffer<CBitDepth::eInteger16> buffer(CEndianness::EndianLittle, block.data(),
        block.data() + block.size(), 2);
    GT::CRange<int> const lane(1, 2);
    auto it = buffer.InputBegin(lane);
    auto const end = buffer.InputEnd(lane);
    std::vector<std::ptrdiff_t> visited;
    while (it != end) {
        visited.push_back(it.Pointer() - block.data());
        ++it;
        // Caps the walk at three visits, so an iterator that stepped past end without comparing
        // equal fails here instead of running on past the block.
        ASSERT_LE(visited.size(), 3u);
    }
    EXPECT_EQ(visited, (std::vector<std::ptrdiff_t>{2, 6, 10}));
    // End sits one stride after the last visit, 10 + 4 = 14, beyond the 12-byte block; it is only
    // compared with, never dereferenced.
    EXPECT_EQ(end.Pointer() - block.data(), 14);
}

TEST(InterleavedBuffer, Integer24LaneRangeExample)
{
    // Three lanes, lanes [1, 3): frame f's samples start at 9f + 3 and 9f + 6.
    Bytes block(27);
    SL::CInterleavedBuffer<CBitDepth::eInteger24> buffer(CEndianness::EndianBig, block.data(),
        block.data() + block.size(), 3);
    auto it = buffer.InputBegin(GT::CRange<int>(1, 3));
    std::vector<std::ptrdiff_t> visited;
    for (auto const end = buffer.InputEnd(GT::CRange<int>(1, 3)); it != end; ++it) {
        visited.push_back(it.Pointer() - block.data());
    }
    // Stride is 3 lanes times 3 bytes = 9, and lanes 1 and 2 lie at 3 and 6 within a frame. The 27
    // bytes hold three frames, so there are six visits.
    EXPECT_EQ(visited, (std::vector<std::ptrdiff_t>{3, 6, 12, 15, 21, 24}));
}

TEST(InterleavedBuffer, EmptyBlockBeginEqualsEnd)
{
    unsigned char byte = 0;
    SL::CInterleavedBuffer<CBitDepth::eFloat32> buffer(CEndianness::EndianLittle, &byte, &byte, 4);
    for (int lane = 0; lane < 4; ++lane) {
        // Holds for every lane, so a loop over an empty block does nothing whichever lane it
        // starts on.
        EXPECT_TRUE(buffer.InputBegin(GT::CRange<int>(lane, lane + 1))
            == buffer.InputEnd(GT::CRange<int>(lane, lane + 1)));
    }
}

TEST(InterleavedBuffer, ByteOrderOfEachFormat)
{
    {
        Bytes block{0x12, 0x34};
        SL::CInterleavedBuffer<CBitDepth::eInteger16> big(CEndianness::EndianBig, block.data(),
            block.data() + 2, 1);
        EXPECT_EQ(*big.InputBegin(GT::CRange<int>(0, 1)), 0x1234);
        Bytes out(2);
        SL::CInterleavedBuffer<CBitDepth::eInteger16> target(CEndianness::EndianBig, out.data(), out.data() + 2, 1);
        *target.OutputBegin(GT::CRange<int>(0, 1)) = 0x1234;
        EXPECT_EQ(out, (Bytes{0x12, 0x34}));
    }
    struct Case24 {
        CEndianness::EEndian endian;
        Bytes bytes;
        std::int32_t value;
    };
    // Reads sign-extend from bit 23, so FF FF FF reads as -1 and little-endian FE FF FF, which is
    // 0xFFFFFE, reads as -2. Writes store the low three bytes in the same order, so each case
    // round-trips.
    for (Case24 const& c : {Case24{CEndianness::EndianLittle, {0xFF, 0xFF, 0xFF}, -1},
             Case24{CEndianness::EndianBig, {0x80, 0x00, 0x00}, -8388608},
             Case24{CEndianness::EndianBig, {0x7F, 0xFF, 0xFF}, 8388607},
             Case24{CEndianness::EndianLittle, {0xFE, 0xFF, 0xFF}, -2}}) {
        Bytes block = c.bytes;
        SL::CInterleavedBuffer<CBitDepth::eInteger24> buffer(c.endian, block.data(), block.data() + 3, 1);
        EXPECT_EQ(*buffer.InputBegin(GT::CRange<int>(0, 1)), c.value);
        Bytes out(3);
        SL::CInterleavedBuffer<CBitDepth::eInteger24> target(c.endian, out.data(), out.data() + 3, 1);
        *target.OutputBegin(GT::CRange<int>(0, 1)) = c.value;
        EXPECT_EQ(out, c.bytes);
    }
    {
        Bytes out(8);
        SL::CInterleavedBuffer<CBitDepth::eComplex32> target(CEndianness::EndianBig, out.data(), out.data() + 8, 1);
        *target.OutputBegin(GT::CRange<int>(0, 1)) = std::complex<float>(1.0f, 2.0f);
        // The real part comes first and the imaginary part second, each as a big-endian IEEE 754
        // float: 1.0f is 3F 80 00 00 and 2.0f is 40 00 00 00.
        EXPECT_EQ(out, (Bytes{0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}));
    }
    // One-byte samples have no bytes to swap, so both byte orders give the same results. Only the
    // depth decides whether 0x80 reads as 128 or -128, and with two lanes the stride of 1 puts
    // lane 1 on the second byte.
    for (CEndianness::EEndian endian : {CEndianness::EndianBig, CEndianness::EndianLittle}) {
        Bytes block{0x80, 0x01};
        SL::CInterleavedBuffer<CBitDepth::eInteger8> u(endian, block.data(), block.data() + 2, 2);
        EXPECT_EQ(*u.InputBegin(GT::CRange<int>(0, 1)), 0x80);
        SL::CInterleavedBuffer<CBitDepth::eInteger8S> s(endian, block.data(), block.data() + 2, 2);
        EXPECT_EQ(*s.InputBegin(GT::CRange<int>(0, 1)), -128);
        EXPECT_EQ(*s.InputBegin(GT::CRange<int>(1, 2)), 1);
    }
}

TEST(InterleavedBuffer, ChainedPassesContinueOnTheLane)
{
    // Fill lane 0 over two frames, then write two values through the
    // returned iterator: frames 0-3 of lane 0, lane 1 untouched.
    Bytes block(20, 0xAA);
    SL::CInterleavedBuffer<CBitDepth::eInteger16> buffer(CEndianness::EndianLittle, block.data(),
        block.data() + block.size(), 2);
    auto lane = buffer.OutputBegin(GT::CRange<int>(0, 1));
    // FZeroFiller ignores the counter values 10 and 11 and writes INTEGER16 silence, 0, into
    // frames 0 and 1 of lane 0. The counter range only sets how many frames are filled.
    lane = std::transform(boost::counting_iterator<std::int32_t>(10), boost::counting_iterator<std::int32_t>(12),
        lane, SL::CChannelInterleaver::FZeroFiller<std::int16_t>());
    std::int16_t const values[] = {0x0102, 0x0304};
    lane = std::transform(values, values + 2, lane, [](std::int16_t v) { return v; });
    // Lane 0 uses bytes 0, 4, 8, 12 and 16. The little-endian values land as 02 01 at 8 and 04 03
    // at 12, while lane 1 and frame 4 keep 0xAA.
    EXPECT_EQ(block, (Bytes{0, 0, 0xAA, 0xAA, 0, 0, 0xAA, 0xAA, 0x02, 0x01, 0xAA, 0xAA, 0x04, 0x03, 0xAA, 0xAA,
                         0xAA, 0xAA, 0xAA, 0xAA}));
    // A copied output iterator writes through itself and moves on its own.
    auto copy = lane;
    *copy = 7;
    ++copy;
    // The copy moved one stride, 4 bytes, while lane kept its position at frame 4.
    EXPECT_EQ(copy.Pointer() - lane.Pointer(), 4);
    EXPECT_EQ(block[16], 7);
    EXPECT_EQ(block[17], 0);
}

TEST(InterleavedBuffer, FillingUnsignedLaneWritesMidpoint)
{
    Bytes block(6, 0);
    SL::CInterleavedBuffer<CBitDepth::eInteger8> buffer(CEndianness::EndianLittle, block.data(),
        block.data() + block.size(), 2);
    auto lane = buffer.OutputBegin(GT::CRange<int>(1, 2));
    auto const after = std::transform(boost::counting_iterator<std::int32_t>(0),
        boost::counting_iterator<std::int32_t>(3), lane, SL::CChannelInterleaver::FZeroFiller<unsigned char>());
    // Lane 1 with a stride of 2 covers offsets 1, 3 and 5. INTEGER8 silence is the midpoint 128,
    // and lane 0 keeps its zeros.
    EXPECT_EQ(block, (Bytes{0, 128, 0, 128, 0, 128}));
    auto const none = std::transform(boost::counting_iterator<std::int32_t>(5),
        boost::counting_iterator<std::int32_t>(5), lane, SL::CChannelInterleaver::FZeroFiller<unsigned char>());
    // An empty input range leaves the output iterator where it was.
    EXPECT_EQ(none.Pointer(), lane.Pointer());
    // One stride past the last write at offset 5, which is outside the 6-byte block.
    EXPECT_EQ(after.Pointer() - block.data(), 7);
}

} // namespace
