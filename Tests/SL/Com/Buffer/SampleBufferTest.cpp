/*
 * Checks CSampleBuffer, its typed iterators and the sample incrementers that step them. Typed
 * reads and writes are compared against the raw bytes between Begin and End, so the tests see both
 * a host value and its stored form in either byte order. Channel lists given to InputBegin,
 * OutputBegin and InputAt choose which interleaved channels a walk visits, and the incrementer
 * table gives the byte positions behind those walks. Further tests cover sizes of empty or
 * nonsensical buffers, per-channel peak levels and how copied iterators behave.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "SL/Com/Buffer/MemorySampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"

using namespace SL;

namespace {

// Raw stored bytes, comparable with the range Begin() to End() of a buffer.
typedef std::vector<unsigned char> Bytes;

// Builds an attribute for a format code at 44100 Hz; channel and frame counts pass through as
// given, so tests can hand in zero or negative counts.
CSampleAttribute Attribute(int code, int channels, std::int32_t frames,
                           GT::CEndianness::EEndian endian = GT::CEndianness::sPlatform)
{
    return CSampleAttribute(CBitDepth(code), 44100.0, channels, frames, endian);
}

GT::CEndianness::EEndian const Big = GT::CEndianness::EndianBig;
GT::CEndianness::EEndian const Little = GT::CEndianness::EndianLittle;

// Writes one value through a one-sample buffer and checks the stored bytes,
// then stores the bytes and checks the value read back.
template <int N>
void CheckStoredForm(GT::CEndianness::EEndian endian, typename CSampleIteratorValue<N>::Type written,
                     Bytes const& bytes, typename CSampleIteratorValue<N>::Type read)
{
    // Tags failures with format and byte order, since one test calls this helper for many
    // combinations.
    SCOPED_TRACE(::testing::Message() << "format " << N << " endian " << endian);
    CSampleBuffer<N> buffer(Attribute(N, 1, 1, endian));
    // One sample of format N must occupy exactly these bytes (two for a 16-bit format); stopping
    // here keeps the byte comparisons below meaningful.
    ASSERT_EQ(bytes.size(), buffer.size());
    *buffer.OutputBegin() = written;
    // The host value must land in the stored order: 0x1234 stored big-endian is 0x12, 0x34.
    EXPECT_EQ(bytes, Bytes(buffer.Begin(), buffer.End()));
    // The expected bytes are written straight back, so the read is checked apart from the write
    // path; written and read can differ, as with 24-bit values whose high bits are dropped.
    std::copy(bytes.begin(), bytes.end(), buffer.Begin());
    EXPECT_EQ(read, *buffer.InputBegin());
}

// Steps an incrementer and records the byte positions it visits.
template <int B>
std::vector<std::int64_t> Positions(ISampleIncrementer<B>& incrementer, int count)
{
    std::vector<std::int64_t> positions;
    // IncrementInitial gives the byte offset of the first sample, and each Increment gives the
    // step to the next, which may be negative.
    std::int64_t position = incrementer.IncrementInitial();
    for (int i = 0; i < count; ++i) {
        positions.push_back(position);
        // The step taken after the last recorded position is never used.
        position += incrementer.Increment();
    }
    return positions;
}

} // namespace

TEST(SampleBufferTest, StoredFormInBothByteOrders)
{
    // 16-bit and 32-bit integers, reversed when the stored order differs.
    CheckStoredForm<kFormatInteger16>(Big, 0x1234, {0x12, 0x34}, 0x1234);
    CheckStoredForm<kFormatInteger16>(Little, 0x1234, {0x34, 0x12}, 0x1234);
    CheckStoredForm<kFormatInteger16>(Big, -2, {0xFF, 0xFE}, -2);
    CheckStoredForm<kFormatInteger32>(Big, 0x12345678, {0x12, 0x34, 0x56, 0x78}, 0x12345678);
    CheckStoredForm<kFormatInteger32>(Little, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678);
    // 24-bit: three bytes, sign-extended on read, bits above 23 dropped.
    CheckStoredForm<kFormatInteger24>(Little, 8388607, {0xFF, 0xFF, 0x7F}, 8388607);
    CheckStoredForm<kFormatInteger24>(Little, -8388608, {0x00, 0x00, 0x80}, -8388608);
    CheckStoredForm<kFormatInteger24>(Little, -1, {0xFF, 0xFF, 0xFF}, -1);
    CheckStoredForm<kFormatInteger24>(Little, 0x01000000, {0x00, 0x00, 0x00}, 0);
    CheckStoredForm<kFormatInteger24>(Big, -8388608, {0x80, 0x00, 0x00}, -8388608);
    CheckStoredForm<kFormatInteger24>(Big, 0x123456, {0x12, 0x34, 0x56}, 0x123456);
    CheckStoredForm<kFormatInteger24>(Big, 0x7F123456, {0x12, 0x34, 0x56}, 0x123456);
    // Floats through their bit patterns.
    CheckStoredForm<kFormatFloat32>(Big, 1.0f, {0x3F, 0x80, 0x00, 0x00}, 1.0f);
    CheckStoredForm<kFormatFloat32>(Little, -2.0f, {0x00, 0x00, 0x00, 0xC0}, -2.0f);
    CheckStoredForm<kFormatFloat64>(Big, 1.0, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 1.0);
    CheckStoredForm<kFormatFloat64>(Little, -0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, -0.5);
    // One-byte formats are never reversed.
    for (GT::CEndianness::EEndian endian : {Big, Little}) {
        CheckStoredForm<kFormatInteger8S>(endian, -2, {0xFE}, -2);
        CheckStoredForm<kFormatInteger8>(endian, 200, {0xC8}, 200);
    }
}

TEST(SampleBufferTest, IncrementerTable)
{
    // channels is the interleaved channel count, list the channel list, positions the expected
    // byte offsets at two bytes per sample.
    struct Case {
        int channels;
        std::vector<int> list;
        std::vector<std::int64_t> positions;
    };
    // Two bytes per sample.
    std::vector<Case> const cases = {
        {4, {1, 3}, {2, 6, 10, 14, 18}},
        {2, {1}, {2, 6, 10}},
        {3, {2, 0}, {4, 0, 10, 6, 16, 12}},
        {3, {1, 1}, {2, 2, 8, 8}},
        {3, {0}, {0, 6, 12}},
    };
    // For 3 channels and list {2, 0} a frame is 6 bytes, with channel 2 at byte 4 and channel 0 at
    // byte 0, so the walk steps -4 then +10, giving 4, 0, 10, 6, 16, 12. A repeated channel, as in
    // {1, 1}, visits the same offset twice.
    for (Case const& c : cases) {
        CSampleIncrementer<2> incrementer(c.channels, c.list);
        EXPECT_EQ(c.positions, Positions(incrementer, static_cast<int>(c.positions.size())))
            << "channels " << c.channels << " first " << c.list[0];
    }
    // Three bytes per sample: the 24-bit steps.
    CSampleIncrementer<3> wide(2, {1});
    // Two 3-byte channels make a 6-byte frame, and channel 1 starts at byte 3.
    EXPECT_EQ((std::vector<std::int64_t>{3, 9, 15}), Positions(wide, 3));
    CLinearSampleIncrementer<3> linear;
    // The linear incrementer visits every sample in order, one sample width apart.
    EXPECT_EQ((std::vector<std::int64_t>{0, 3, 6}), Positions(linear, 3));

    // A copy made mid-cycle continues from the same point of the cycle.
    CSampleIncrementer<2> original(3, {2, 0});
    original.IncrementInitial();
    original.Increment();
    // The original has already stepped from channel 2 to channel 0, and the clone must continue
    // the list cycle from there, not restart it.
    std::unique_ptr<ISampleIncrementer<2>> copy(original.Clone());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(original.Increment(), copy->Increment());
    }
}

TEST(SampleBufferTest, ChannelListWalksOverABuffer)
{
    CSampleBuffer<kFormatInteger16> buffer(Attribute(kFormatInteger16, 2, 3));
    // Two channels, three frames, two bytes each: 12 bytes.
    ASSERT_EQ(12u, buffer.size());
    // Frames (0, 100), (1, 101), (2, 102).
    auto out = buffer.OutputBegin();
    for (short frame = 0; frame < 3; ++frame) {
        *out = frame;
        ++out;
        *out = static_cast<short>(100 + frame);
        ++out;
    }
    // Six writes land exactly on the end iterator.
    EXPECT_TRUE(out == buffer.OutputEnd());

    std::vector<int> const right = {1};
    std::vector<short> read;
    // List {1} reads only the second channel of each frame.
    for (auto it = buffer.InputBegin(right); it != buffer.InputEnd(right); ++it) {
        read.push_back(*it);
        // Stops the loop if the end iterator is never reached.
        ASSERT_LE(read.size(), 3u);
    }
    EXPECT_EQ((std::vector<short>{100, 101, 102}), read);

    // A list as long as the channel count is walked in stored order.
    std::vector<int> const swapped = {1, 0};
    read.clear();
    // Although the list names channel 1 first, the expected result is the plain interleaved order.
    for (auto it = buffer.InputBegin(swapped); it != buffer.InputEnd(swapped); ++it) {
        read.push_back(*it);
        ASSERT_LE(read.size(), 6u);
    }
    EXPECT_EQ((std::vector<short>{0, 100, 1, 101, 2, 102}), read);

    // Writing one channel leaves the other alone.
    std::vector<int> const left = {0};
    // Only channel 0 of each frame is overwritten.
    for (auto it = buffer.OutputBegin(left); it != buffer.OutputEnd(left); ++it) {
        *it = -7;
    }
    read.clear();
    for (auto it = buffer.InputBegin(); it != buffer.InputEnd(); ++it) {
        read.push_back(*it);
    }
    EXPECT_EQ((std::vector<short>{-7, 100, -7, 101, -7, 102}), read);

    // From a frame in the middle.
    EXPECT_EQ(101, *buffer.InputAt(right, 1));
    // Frame 3 is one past the last frame, so it equals the end.
    EXPECT_TRUE(buffer.InputAt(3) == buffer.InputEnd());
    // Frame 1 starts after one frame of two 2-byte samples, at byte 4.
    EXPECT_EQ(buffer.Begin() + 4, buffer.At(1));
}

TEST(SampleBufferTest, BackwardListOverThreeChannels)
{
    // Three channels of big-endian 24-bit samples filled 1 to 6 in stored order, so frame 0 holds
    // 1, 2, 3 and frame 1 holds 4, 5, 6.
    CSampleBuffer<kFormatInteger24> buffer(Attribute(kFormatInteger24, 3, 2, Big));
    std::int32_t value = 1;
    for (auto it = buffer.OutputBegin(); it != buffer.OutputEnd(); ++it) {
        *it = value++;
    }
    std::vector<int> const list = {2, 0};
    std::vector<std::int32_t> read;
    // List {2, 0} reads the third channel then the first in each frame: 3, 1, then 6, 4.
    for (auto it = buffer.InputBegin(list); it != buffer.InputEnd(list); ++it) {
        read.push_back(*it);
        ASSERT_LE(read.size(), 4u);
    }
    EXPECT_EQ((std::vector<std::int32_t>{3, 1, 6, 4}), read);
}

TEST(SampleBufferTest, SizesAndEmptyBuffers)
{
    CSampleBuffer<kFormatInteger16> empty(Attribute(kFormatInteger16, 2, 0));
    EXPECT_EQ(0u, empty.size());
    EXPECT_EQ(empty.Begin(), empty.End());
    EXPECT_TRUE(empty.InputBegin() == empty.InputEnd());
    // A buffer with no frames still reports one peak per channel, each zero.
    EXPECT_EQ((std::vector<double>{0.0, 0.0}), empty.GetPeakLevel());

    CSampleBuffer<kFormatInteger24> wide(Attribute(kFormatInteger24, 2, 5));
    // 5 frames times 2 channels times 3 bytes is 30.
    EXPECT_EQ(30u, wide.size());
    EXPECT_EQ(30, wide.Distance());
    EXPECT_TRUE(wide.IsSequential());

    // A new unsigned 8-bit buffer holds 0, its lowest value, not silence.
    CSampleBuffer<kFormatInteger8> bytes(Attribute(kFormatInteger8, 1, 4));
    for (auto it = bytes.InputBegin(); it != bytes.InputEnd(); ++it) {
        EXPECT_EQ(0, *it);
    }

    // Nonsense counts give an empty buffer, not a huge one.
    CSampleBuffer<kFormatInteger16> negative(Attribute(kFormatInteger16, 2, -5));
    EXPECT_EQ(0u, negative.size());
    CSampleBuffer<kFormatInteger16> noChannels(Attribute(kFormatInteger16, 0, 5));
    // With no channels there is no peak to report.
    EXPECT_TRUE(noChannels.GetPeakLevel().empty());
}

TEST(SampleBufferTest, PeakLevel)
{
    CSampleBuffer<kFormatInteger16> stereo(Attribute(kFormatInteger16, 2, 2, Big));
    auto out = stereo.OutputBegin();
    // Interleaved: channel 0 gets -32768 and 7, channel 1 gets 5 and -3.
    for (short v : {-32768, 5, 7, -3}) {
        *out = v;
        ++out;
    }
    // Peaks are magnitudes held as doubles, so -32768 gives 32768, a value no short can hold.
    EXPECT_EQ((std::vector<double>{32768.0, 5.0}), stereo.GetPeakLevel());

    CSampleBuffer<kFormatInteger8> silence(Attribute(kFormatInteger8, 2, 3));
    // 128 is the middle of the unsigned 8-bit range; peaks are measured from it and read 0.
    std::fill(silence.Begin(), silence.End(), 128);
    EXPECT_EQ((std::vector<double>{0.0, 0.0}), silence.GetPeakLevel());

    CSampleBuffer<kFormatFloat32> floats(Attribute(kFormatFloat32, 1, 3));
    auto fout = floats.OutputBegin();
    for (float v : {0.25f, -0.5f, 0.125f}) {
        *fout = v;
        ++fout;
    }
    // The largest magnitude, that of -0.5, wins.
    EXPECT_EQ((std::vector<double>{0.5}), floats.GetPeakLevel());
}

TEST(SampleBufferTest, IteratorsAreValues)
{
    // Three channels, four frames, filled 0 to 11 in stored order.
    CSampleBuffer<kFormatInteger16> buffer(Attribute(kFormatInteger16, 3, 4));
    short value = 0;
    for (auto it = buffer.OutputBegin(); it != buffer.OutputEnd(); ++it) {
        *it = value++;
    }
    std::vector<int> const list = {2, 0};
    // List {2, 0} reads 2, 0, 5, 3, 8, 6 and so on; after one step first is at the sample 0.
    auto first = buffer.InputBegin(list);
    ++first;
    // The copy starts equal, then moves on its own without moving first.
    auto second = first;
    EXPECT_TRUE(first == second);
    ++second;
    EXPECT_FALSE(first == second);
    EXPECT_EQ(0, *first);
    ++first;
    // One step of first catches up with second.
    EXPECT_TRUE(first == second);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(*first, *second);
        ++first;
        ++second;
    }
    // Assignment gives the target its own copy.
    auto assigned = buffer.InputBegin();
    // After assignment the two iterators still step independently.
    assigned = first;
    ++assigned;
    EXPECT_FALSE(assigned == first);

    // Output iterators: the copy writes through its own position.
    auto out = buffer.OutputBegin();
    auto outCopy = out;
    // outCopy now points at sample 1 while out stays at sample 0.
    ++outCopy;
    *outCopy = 42;
    *out = 41;
    EXPECT_EQ(41, *buffer.InputAt(0));
    // Pre-increment on the returned iterator reads the next sample of frame 0.
    EXPECT_EQ(42, *++buffer.InputAt(0));
}
