/*
 * Unit tests pin down the ring sample buffer's rules. Its storage keeps one spare frame beyond the
 * requested count. A frame turns readable only once its last sample is written. A full ring
 * refuses a transformer, and the wrap incrementer jumps back to the storage start. Two helpers
 * drive the ring through its output and input iterators, and each test checks positions, available
 * frame counts and values read back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MemorySampleIterators.h"
#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleTransformer.h"

using namespace SL;

namespace {

typedef CRingSampleBuffer<kFormatInteger16> Ring16;

// Writes `count` samples starting with `first`, one after another.
template <int N>
void WriteSamples(CRingSampleBuffer<N>& ring, int first, int count)
{
    // Each call takes a fresh output iterator at the published write position. A partly written
    // frame from an earlier call is therefore written over, which FillsUpAndKeepsOneFrameFree
    // relies on.
    auto out = ring.OutputBegin();
    auto const end = ring.OutputEnd();
    for (int i = 0; i < count; ++i) {
        // An ASSERT inside this void helper returns only from the helper, so the calling test goes
        // on.
        ASSERT_FALSE(out == end);
        *out = static_cast<typename CSampleIteratorValue<N>::Type>(first + i);
        ++out;
    }
}

// Reads every readable frame's samples.
template <int N>
std::vector<int> ReadAll(CRingSampleBuffer<N>& ring)
{
    std::vector<int> values;
    auto in = ring.InputBegin();
    // The loop asks IsReadable instead of comparing with InputEnd, because stepping past a frame's
    // last sample releases that frame.
    while (ring.IsReadable()) {
        values.push_back(static_cast<int>(*in));
        ++in;
    }
    return values;
}

} // namespace

TEST(RingSampleBufferTest, NewRing)
{
    Ring16 ring(2, 5, GT::CEndianness::sPlatform);
    EXPECT_EQ(24u, ring.size()); // (5 + 1) frames of 4 bytes
    EXPECT_FALSE(ring.IsReadable());
    EXPECT_TRUE(ring.IsWritable());
    EXPECT_EQ(0, ring.GetAvailableInputFrameCount());
    // Only 5 of the 6 stored frames are writable. The spare frame keeps a full ring
    // distinguishable from an empty one.
    EXPECT_EQ(5, ring.GetAvailableOutputFrameCount());
    EXPECT_FALSE(ring.IsSequential());
    // Begin and At give null because the ring is not one sequential block.
    EXPECT_EQ(nullptr, ring.Begin());
    EXPECT_EQ(nullptr, ring.At(0));
    EXPECT_EQ(2, AttributeChannelCount(ring.GetAttribute()));
    EXPECT_EQ(5, AttributeFrameCount(ring.GetAttribute()));
    // The constructor takes no rate, so the attribute's rate stays 0.
    EXPECT_EQ(0.0, AttributeSampleRate(ring.GetAttribute()));
    EXPECT_TRUE(ring.InputBegin() == ring.InputEnd());
}

TEST(RingSampleBufferTest, FillsUpAndKeepsOneFrameFree)
{
    Ring16 ring(2, 3, GT::CEndianness::sPlatform);
    // All samples of a frame but the last: nothing is published yet.
    WriteSamples(ring, 0, 1);
    EXPECT_FALSE(ring.IsReadable());
    EXPECT_EQ(0, ring.ReadDistance());
    // The frame is written again from its start, completely this time.
    WriteSamples(ring, 10, 2);
    EXPECT_TRUE(ring.IsReadable());
    EXPECT_EQ(1, ring.GetAvailableInputFrameCount());
    // After 1 readable frame, 4 more samples make 2 frames and fill the 3-frame capacity.
    WriteSamples(ring, 12, 4);
    EXPECT_FALSE(ring.IsWritable());
    EXPECT_EQ(0, ring.WriteDistance());
    EXPECT_TRUE(ring.OutputBegin() == ring.OutputEnd());
    EXPECT_EQ(3, ring.GetAvailableInputFrameCount());

    // A full ring takes nothing from a transformer and says so.
    SLTest::CVectorInputIterator<kFormatInteger16> source({1, 2, 3, 4}, 2);
    CSampleTransformer<kFormatInteger16> transformer;
    EXPECT_EQ(ISampleTransformer::eDestinationFull,
              transformer.Transform(source, ring, ISampleTransformer::eCopyOnly));
    // Index 0 shows the transformer took no sample from the source.
    EXPECT_EQ(0u, source.Index());

    // The first call's value 0 was written over by 10, so six values come back.
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15}), ReadAll(ring));
    EXPECT_EQ(3, ring.GetAvailableOutputFrameCount());
}

TEST(RingSampleBufferTest, ZeroFrameRing)
{
    Ring16 ring(2, 0, GT::CEndianness::sPlatform);
    // Even a 0-frame ring stores the spare frame, 1 × 2 channels × 2 bytes = 4 bytes, yet offers
    // no writable frame.
    EXPECT_EQ(4u, ring.size());
    EXPECT_FALSE(ring.IsReadable());
    EXPECT_FALSE(ring.IsWritable());
    EXPECT_TRUE(ring.OutputBegin() == ring.OutputEnd());

    // Without channels there is no storage at all, and nothing divides by 0.
    Ring16 none(0, 10, GT::CEndianness::sPlatform);
    // With 0 channels the frame size is 0, so no storage is allocated.
    EXPECT_EQ(0u, none.size());
    EXPECT_FALSE(none.IsReadable());
    EXPECT_FALSE(none.IsWritable());
    EXPECT_EQ(0, none.GetAvailableOutputFrameCount());
    EXPECT_TRUE(none.OutputBegin() == none.OutputEnd());
}

TEST(RingSampleBufferTest, WrapStep)
{
    // Mono 16-bit ring of 2 frames: storage of 6 bytes.
    Ring16 ring(1, 2, GT::CEndianness::sPlatform);
    CRingPosition position(ring.Range().mBegin);
    CLinearRingSampleIncrementer<2> incrementer(&position, ring.Range(), 1);
    EXPECT_EQ(0, incrementer.IncrementInitial());
    EXPECT_EQ(2, incrementer.Increment());
    EXPECT_EQ(ring.Range().mBegin + 2, position.load());
    EXPECT_EQ(2, incrementer.Increment());
    // The storage is (2 + 1) frames × 2 bytes = 6 bytes. The third step would reach begin + 6, so
    // it returns 2 − 6 = −4 and moves the position back to begin.
    EXPECT_EQ(2 - 6, incrementer.Increment());
    EXPECT_EQ(ring.Range().mBegin, position.load());
}

TEST(RingSampleBufferTest, PositionsForFrameCounts)
{
    Ring16 ring(1, 4, GT::CEndianness::sPlatform);
    unsigned char* const begin = ring.Range().mBegin;
    WriteSamples(ring, 0, 2);
    EXPECT_EQ(begin, ring.ReadPosition(0));
    EXPECT_EQ(begin + 2, ring.ReadPosition(1));
    // Two samples make frames 0 and 1 readable. Asking for frame 3 clamps to the write position,
    // begin + 4.
    EXPECT_EQ(begin + 4, ring.ReadPosition(3)); // beyond the readable frames: W
    EXPECT_EQ(begin + 4, ring.WritePosition(0));
    EXPECT_EQ(begin + 6, ring.WritePosition(1));
    EXPECT_EQ(begin + 8, ring.WritePosition(2));
    // There are 5 stored frames of 2 bytes, 10 bytes in all. R − F is begin − 2, which wraps to
    // begin + 8, so only frames 2 and 3 can be written.
    EXPECT_EQ(begin + 8, ring.WritePosition(3)); // beyond the writable frames: R - F, wrapped
    // InputAt(1) reads the second sample written, whose value is 1.
    EXPECT_EQ(1, *ring.InputAt(1));
}

TEST(RingSampleBufferTest, RoundTripsAroundTheStorage)
{
    // Big-endian 24-bit samples on three channels, many times around.
    CRingSampleBuffer<kFormatInteger24> ring(3, 4, GT::CEndianness::EndianBig);
    int next = -1000;
    int expected = -1000;
    for (int round = 0; round < 20; ++round) {
        // Rounds write 1 to 4 frames, never more than the capacity. ReadAll empties the ring each
        // time, and the 5-frame storage makes the write position wrap many times.
        int const frames = 1 + round % 4;
        WriteSamples(ring, next, frames * 3);
        next += frames * 3;
        std::vector<int> const read = ReadAll(ring);
        ASSERT_EQ(static_cast<std::size_t>(frames * 3), read.size());
        for (int v : read) {
            ASSERT_EQ(expected++, v);
        }
    }
}

TEST(RingSampleBufferTest, PeakLevelConsumes)
{
    Ring16 ring(2, 4, GT::CEndianness::sPlatform);
    WriteSamples(ring, -3, 6);
    // The interleaved samples are −3, −2, −1, 0, 1, 2. Channel 0 holds −3, −1, 1, giving a peak of
    // 3. Channel 1 holds −2, 0, 2, giving a peak of 2. The scan also consumes the frames.
    EXPECT_EQ((std::vector<double>{3.0, 2.0}), ring.GetPeakLevel());
    EXPECT_FALSE(ring.IsReadable());
}

TEST(RingSampleBufferTest, ChannelListReadingReleasesWholeFrames)
{
    Ring16 ring(3, 4, GT::CEndianness::sPlatform);
    WriteSamples(ring, 0, 12);
    std::vector<int> const list = {2, 0};
    auto in = ring.InputBegin(list);
    std::vector<int> read;
    std::vector<int> available;
    for (int i = 0; i < 8; ++i) {
        read.push_back(*in);
        ++in;
        // Reading channel 2 leaves the count at 4. Leaving channel 0, the last listed channel,
        // releases the frame and drops the count to 3.
        available.push_back(ring.GetAvailableInputFrameCount());
    }
    // The list {2, 0} reads channel 2 and then channel 0 of each frame. For example, frame (3, 4,
    // 5) yields 5, then 3.
    EXPECT_EQ((std::vector<int>{2, 0, 5, 3, 8, 6, 11, 9}), read);
    // The read position never moves back; a frame is released once left.
    EXPECT_EQ((std::vector<int>{4, 3, 3, 2, 2, 1, 1, 0}), available);
}
