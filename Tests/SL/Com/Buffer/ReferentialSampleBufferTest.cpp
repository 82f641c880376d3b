#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MemorySampleIterators.h"
#include "SL/Com/Buffer/ReferentialSampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"

using namespace SL;

namespace {

std::vector<short> Ramp(int count)
{
    std::vector<short> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(static_cast<short>(1000 + i));
    }
    return values;
}

} // namespace

TEST(ReferentialSampleBufferTest, ViewOfCallerMemory)
{
    std::vector<unsigned char> block(10, 0);
    CReferentialSampleBuffer<kFormatInteger16> view(block.data(), block.data() + 10, 2, GT::CEndianness::EndianBig);
    // 2 whole frames, but the walk visits all 5 samples of the block.
    EXPECT_EQ(2, AttributeFrameCount(view.GetAttribute()));
    EXPECT_EQ(block.data(), view.Begin());
    EXPECT_EQ(block.data() + 10, view.End());
    EXPECT_EQ(block.data() + 4, view.At(1));
    short value = 0x0102;
    int visited = 0;
    for (auto it = view.OutputBegin(); it != view.OutputEnd(); ++it, ++visited) {
        *it = value++;
        ASSERT_LE(visited, 5);
    }
    EXPECT_EQ(5, visited);
    // Written in the view's byte order, in place.
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 1, 3, 1, 4, 1, 5, 1, 6}), block);

    // The peak walk stops at the block's end inside the third frame; the
    // stray sample counts for its channel.
    short stereo[5] = {1, -2, 3, -4, -9};
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(stereo);
    CReferentialSampleBuffer<kFormatInteger16> odd(bytes, bytes + sizeof stereo, 2, GT::CEndianness::sPlatform);
    EXPECT_EQ((std::vector<double>{9.0, 4.0}), odd.GetPeakLevel());
}

TEST(ReferentialSampleBufferTest, PartialSamplesAreCutOff)
{
    // 11 bytes of 24-bit samples: three whole samples, two stray bytes.
    std::vector<unsigned char> block(11, 0xAA);
    CReferentialSampleBuffer<kFormatInteger24> view(block.data(), block.data() + 11, 1,
                                                    GT::CEndianness::EndianLittle);
    EXPECT_EQ(9, view.Distance());
    EXPECT_EQ(3, AttributeFrameCount(view.GetAttribute()));
    int visited = 0;
    for (auto it = view.OutputBegin(); it != view.OutputEnd(); ++it, ++visited) {
        *it = -1;
        ASSERT_LE(visited, 3);
    }
    EXPECT_EQ(3, visited);
    EXPECT_EQ(0xAA, block[9]);
    EXPECT_EQ(0xAA, block[10]);

    // No channels: no frames, and the peak walk is skipped.
    CReferentialSampleBuffer<kFormatInteger24> noChannels(block.data(), block.data() + 9, 0,
                                                          GT::CEndianness::EndianLittle);
    EXPECT_EQ(0, AttributeFrameCount(noChannels.GetAttribute()));
    EXPECT_TRUE(noChannels.GetPeakLevel().empty());

    // An end before the begin gives an empty view.
    CReferentialSampleBuffer<kFormatInteger24> reversed(block.data() + 6, block.data(), 1,
                                                        GT::CEndianness::EndianLittle);
    EXPECT_EQ(0, reversed.Distance());
    EXPECT_TRUE(reversed.InputBegin() == reversed.InputEnd());
}

TEST(ReferentialSampleBufferTest, CopyToBufferCountsWholeFrames)
{
    struct Case {
        int sourceSamples;
        std::uint32_t blockBytes;
        int frames;
        int moved;
    };
    // Two channels of 16-bit samples, four bytes per frame.
    std::vector<Case> const cases = {
        {10, 32, 5, 10}, // source ends first
        {7, 32, 3, 7},   // source ends inside a frame: the stray sample is moved, not counted
        {0, 32, 0, 0},   // an ended source
        {20, 15, 3, 7},  // the block ends inside a frame and inside a sample
        {20, 2, 0, 1},   // a block smaller than a frame
    };
    CSampleCopier<kFormatInteger16> copier;
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sourceSamples << " samples into " << c.blockBytes << " bytes");
        SLTest::CVectorInputIterator<kFormatInteger16> source(Ramp(c.sourceSamples), 2);
        std::vector<unsigned char> block(c.blockBytes + 4, 0xEE);
        std::uint32_t bytes = c.blockBytes;
        EXPECT_EQ(c.frames, copier.CopyToBuffer(source, block.data(), bytes));
        EXPECT_EQ(static_cast<std::uint32_t>(c.frames * 4), bytes);
        EXPECT_EQ(static_cast<std::size_t>(c.moved), source.Index());
        std::vector<short> values(block.size() / 2);
        std::memcpy(values.data(), block.data(), values.size() * 2);
        for (int i = 0; i < c.moved; ++i) {
            EXPECT_EQ(1000 + i, values[i]);
        }
        // Nothing past the last delivered sample is touched.
        for (std::size_t i = static_cast<std::size_t>(c.moved) * 2; i < block.size(); ++i) {
            ASSERT_EQ(0xEE, block[i]) << "byte " << i;
        }
    }
}

TEST(ReferentialSampleBufferTest, CopyFromBufferStopsWithTheDestination)
{
    std::vector<std::int32_t> samples = {1, -2, 3, -4, 5, -6};
    std::vector<unsigned char> block(samples.size() * 3);
    CReferentialSampleBuffer<kFormatInteger24> view(block.data(), block.data() + block.size(), 2,
                                                    GT::CEndianness::sPlatform);
    auto out = view.OutputBegin();
    for (std::int32_t v : samples) {
        *out = v;
        ++out;
    }
    CSampleCopier<kFormatInteger24> copier;

    SLTest::CVectorOutputIterator<kFormatInteger24> small(5, 2);
    std::uint32_t bytes = static_cast<std::uint32_t>(block.size());
    EXPECT_EQ(2, copier.CopyFromBuffer(block.data(), bytes, small));
    EXPECT_EQ(12u, bytes);
    EXPECT_EQ((std::vector<std::int32_t>{1, -2, 3, -4, 5}), small.Values());

    SLTest::CVectorOutputIterator<kFormatInteger24> large(100, 2);
    bytes = static_cast<std::uint32_t>(block.size());
    EXPECT_EQ(3, copier.CopyFromBuffer(block.data(), bytes, large));
    EXPECT_EQ(18u, bytes);
    EXPECT_EQ(samples, large.Values());

    // No channels: no frames, whatever moved.
    SLTest::CVectorOutputIterator<kFormatInteger24> none(100, 0);
    bytes = static_cast<std::uint32_t>(block.size());
    EXPECT_EQ(0, copier.CopyFromBuffer(block.data(), bytes, none));
    EXPECT_EQ(0u, bytes);
}
