/*
 * Tests a codec that turns 16-bit integer samples into fixed-size coded blocks and reads them
 * back. Each block holds 16 samples in 2*bits bytes, and each channel goes to its own stream.
 * CVorcFileOutputSampleIterator takes interleaved samples one at a time through Set and Next,
 * writes each full block as it fills, and relies on Finalize calling a finalizer that flushes the
 * zero-padded last block. CVorcFileInputSampleIterator decodes the blocks back into interleaved
 * samples, stops at the frame count and supports seeking. The helpers write into string streams
 * and reopen the bytes as input, and ExpandChannel decodes one channel directly as a reference for
 * both iterators.
 */
#include "SL/Com/Codec/VorcFileSampleIterator.h"

#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <cmath>
#include <random>
#include <sstream>
#include <streambuf>

using SL::CVorcFileInputSampleIterator;
using SL::CVorcFileOutputSampleIterator;

namespace {

typedef std::vector<unsigned char> CBytes;
typedef std::vector<short> CSamples;

// Only the channel and frame counts vary, so writer and reader built from this helper agree on
// depth, rate and endianness.
SL::CSampleAttribute Attribute(int channels, std::int32_t frames)
{
    return SL::CSampleAttribute(SL::CBitDepth(SL::CBitDepth::eInteger16), 44100.0, channels, frames,
                                GT::CEndianness::sPlatform);
}

// The sampler's finalizer: it ignores the range and writes the last block.
bool FinalFlushFinalizer(CVorcFileOutputSampleIterator& iterator, GT::CRange<std::int32_t> const&)
{
    // Finalize returns whatever this returns, so a failed flush shows up as a false Finalize in
    // the tests below.
    return iterator.FinalFlush();
}

std::string Text(CBytes const& bytes)
{
    // These two convert between byte vectors and strings so stream contents can be compared and
    // reopened byte for byte.
    return std::string(bytes.begin(), bytes.end());
}

CBytes Bytes(std::string const& text)
{
    return CBytes(text.begin(), text.end());
}

// Writes interleaved samples through an output iterator over one stream per
// channel and returns the streams' bytes.
std::vector<CBytes> WriteVorc(CSamples const& interleaved, int channels, int bits, bool* finalized = nullptr)
{
    // The stringstreams are kept so their bytes can be read back after Finalize, while the same
    // objects are passed upcast as ostreams.
    std::vector<boost::shared_ptr<std::stringstream>> files;
    std::vector<boost::shared_ptr<std::ostream>> streams;
    for (int c = 0; c < channels; ++c) {
        files.push_back(boost::make_shared<std::stringstream>());
        streams.push_back(files.back());
    }
    // With 40 interleaved samples and 2 channels this gives 20 frames, and integer division would
    // drop any remainder.
    std::int32_t const frames = static_cast<std::int32_t>(interleaved.size()) / channels;
    // Each stream carries one channel, and the byte range reaches the int32 maximum so it never
    // limits the writing.
    CVorcFileOutputSampleIterator output(bits, Attribute(channels, frames), std::vector<int>(channels, 1), streams,
                                         GT::CRange<std::int32_t>(0, 2147483647), &FinalFlushFinalizer);
    for (short sample : interleaved) {
        EXPECT_TRUE(output.HasNext());
        output.Set(sample);
        output.Next();
    }
    // Callers that pass a flag get the Finalize result back instead of having it asserted here.
    bool const result = output.Finalize();
    if (finalized)
        *finalized = result;
    else
        EXPECT_TRUE(result);
    std::vector<CBytes> bytes;
    for (auto const& file : files)
        bytes.push_back(Bytes(file->str()));
    return bytes;
}

// Each file becomes an independent istringstream, so iterators opened on the same bytes do not
// share read positions, and the channel count is the number of files.
boost::shared_ptr<CVorcFileInputSampleIterator> OpenVorc(std::vector<CBytes> const& files, int bits,
                                                        std::int32_t frames, std::int32_t startOffset = 0)
{
    std::vector<boost::shared_ptr<std::istream>> streams;
    for (CBytes const& file : files)
        streams.push_back(boost::make_shared<std::istringstream>(Text(file)));
    int const channels = static_cast<int>(files.size());
    return boost::make_shared<CVorcFileInputSampleIterator>(bits, Attribute(channels, frames),
                                                            std::vector<int>(files.size(), 1), streams, startOffset);
}

// The limit of 1 << 22 samples, 4194304, ends the loop even if HasNext never turns false.
CSamples ReadAll(SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16>& input, size_t limit = 1u << 22)
{
    CSamples samples;
    while (input.HasNext() && samples.size() < limit) {
        samples.push_back(input.Get());
        input.Next();
    }
    return samples;
}

// Direct decoding of one channel's blocks with the block codec.
CSamples ExpandChannel(CBytes const& file, int bits)
{
    CSamples samples;
    SL::Private::expander expander;
    int predictor = 0;
    // Sixteen samples of bits bits each take 2*bits bytes: 16 at 8 bits, 8 at 4 bits, 10 at 5
    // bits.
    size_t const blockBytes = static_cast<size_t>(2 * bits);
    // Only whole blocks are decoded, so a 24-byte file at 8 bits yields one block and its trailing
    // 8 bytes are ignored.
    for (size_t at = 0; at + blockBytes <= file.size(); at += blockBytes) {
        CBytes block(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + blockBytes));
        short out[16];
        // The predictor returned by one block seeds the next one, starting from 0, which is the
        // chaining the iterators must reproduce.
        predictor = expander.expand(block.data(), out, predictor, bits);
        // Every block yields all 16 samples, so the result includes any padding and has a length
        // that is a multiple of 16.
        samples.insert(samples.end(), out, out + 16);
    }
    return samples;
}

// A sine of amplitude 12000 and a period near 126 samples, plus seeded Gaussian noise with
// deviation 200, gives a smooth but non-trivial and repeatable signal.
CSamples TestSignal(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 200.0);
    CSamples samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<short>(std::lround(12000 * std::sin(0.05 * static_cast<double>(i)) + noise(random)));
    return samples;
}

} // namespace

TEST(VorcCoder, BufferSizesAndClusters)
{
    // The buffer size is one block's byte count, 2*bits.
    EXPECT_EQ(16, SL::CVorcCoder::ComputeBufferSize(8));
    EXPECT_EQ(8, SL::CVorcCoder::ComputeBufferSize(4));
    // The first three cases equal cluster bytes divided by 2*bits, truncated: 32768/16 = 2048,
    // 65536/16 = 4096 and 32768/10 = 3276.
    EXPECT_EQ(2048u, SL::CVorcCoder::ComputeSampleUnitsPerCluster(32768u, 8));
    EXPECT_EQ(4096u, SL::CVorcCoder::ComputeSampleUnitsPerCluster(65536u, 8));
    EXPECT_EQ(3276u, SL::CVorcCoder::ComputeSampleUnitsPerCluster(32768u, 5));
    // A 4096-byte cluster does not follow that division; the result here is expected to be 0.
    EXPECT_EQ(0u, SL::CVorcCoder::ComputeSampleUnitsPerCluster(4096u, 8));
}

TEST(VorcCoder, CopiesCodeIndependently)
{
    // A copy clones the coding with its predictors; coding further blocks in
    // one leaves the other's predictors as they were.
    boost::shared_ptr<SL::CVorcCoder::ICoding> coding(new SL::CVorcCoding(8));
    SL::CVorcCoder coder(std::make_pair(8, 16), std::vector<int>{1}, 1, coding);
    CSamples const ramp = TestSignal(16, 1);
    // 32 bytes are the 16 shorts of one block copied into the PCM buffer.
    std::memcpy(coder.GetPcmBuffer().data(), ramp.data(), 32);
    coder.Encode({0}, 0, {0});
    // The copy is made after one block so that both objects hold the same predictor state.
    SL::CVorcCoder copy(coder);
    CBytes const first = coder.GetCodedBuffer(0);
    coder.Encode({0}, 0, {0});
    copy.Encode({0}, 0, {0});
    EXPECT_EQ(coder.GetCodedBuffer(0), copy.GetCodedBuffer(0));
    // The PCM buffer is unchanged between the two Encode calls, so the differing bytes come only
    // from the predictor carried over.
    EXPECT_NE(first, coder.GetCodedBuffer(0));  // the second block used the first one's predictor

    // Lists naming channels or blocks that do not exist are skipped.
    coder.Encode({5}, 0, {0});
    coder.Decode(0, {3}, {0});
    coder.Encode({0}, 7, {0});
}

TEST(VorcFileOutput, BlockCountsAndPadding)
{
    struct Case {
        int frames, bits;
        size_t bytes;
    };
    // Worked cases: 20 frames at 8 bits need two blocks, 32 bytes; 1 frame at 4 bits needs one
    // 8-byte block; 0 frames write nothing; 33 frames at 5 bits need three 10-byte blocks, 30
    // bytes.
    Case const cases[] = {{32, 8, 32}, {20, 8, 32}, {16, 8, 16}, {1, 4, 8}, {0, 8, 0}, {33, 5, 30}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.frames);
        CSamples const input = TestSignal(static_cast<size_t>(c.frames), 2);
        std::vector<CBytes> const files = WriteVorc(input, 1, c.bits);
        ASSERT_EQ(c.bytes, files[0].size());
        // The last block codes the remaining frames followed by zeros.
        CSamples padded = input;
        // The padded length is the block count times 16, for example 30 / 10 * 16 = 48 samples for
        // 33 frames.
        padded.resize(c.bytes / static_cast<size_t>(2 * c.bits) * 16, 0);
        CSamples expected;
        SL::Private::compressor compressor;
        int predictor = 0;
        CBytes coded;
        for (size_t at = 0; at < padded.size(); at += 16) {
            unsigned char block[16];
            // The block buffer is 16 bytes, enough for the largest block used here, and only
            // 2*bits bytes of it are appended.
            predictor = compressor.compress(&padded[at], block, predictor, c.bits);
            coded.insert(coded.end(), block, block + 2 * c.bits);
        }
        EXPECT_EQ(coded, files[0]);
    }
}

TEST(VorcFileOutput, ZeroSamplesGiveTheKnownBlock)
{
    // Sixteen zero samples at 8 bits fill exactly one 16-byte block; the expected bytes are taken
    // as given.
    CBytes const block{0xC0, 0x00, 0xE0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, WriteVorc(CSamples(16, 0), 1, 8)[0]);
    CBytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    // Twenty zeros need two blocks, and the zero-padded second block is expected to match the
    // first byte for byte.
    EXPECT_EQ(twice, WriteVorc(CSamples(20, 0), 1, 8)[0]);
}

TEST(VorcFileOutput, StereoWritesEachStreamsLastBlockOnce)
{
    // Twenty frames per channel need two blocks, hence 32 bytes in each file.
    CSamples const input = TestSignal(40, 3);  // 20 frames, interleaved
    std::vector<CBytes> const files = WriteVorc(input, 2, 8);
    ASSERT_EQ(2u, files.size());
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(32u, files[static_cast<size_t>(channel)].size());
        CSamples lane;
        // Picking every second sample starting at the channel index deinterleaves one channel.
        for (size_t i = static_cast<size_t>(channel); i < input.size(); i += 2)
            lane.push_back(input[i]);
        // Coding a channel alone gives the same file, so each channel is coded with its own
        // predictor and is not affected by the other.
        EXPECT_EQ(WriteVorc(lane, 1, 8)[0], files[static_cast<size_t>(channel)]);
    }
}

TEST(VorcFileOutput, ExactBlockNeedsNoFinalWrite)
{
    auto file = boost::make_shared<std::stringstream>();
    std::vector<boost::shared_ptr<std::ostream>> streams{file};
    CVorcFileOutputSampleIterator output(8, Attribute(1, 16), {1}, streams, GT::CRange<std::int32_t>(0, 1000),
                                         &FinalFlushFinalizer);
    // A fresh writer starts at location 0, and the two conversion calls are pinned to the values
    // shown here.
    EXPECT_EQ(0, output.GetLocation());
    EXPECT_EQ(0, output.TellLocation(5));
    EXPECT_EQ(7, output.ToCurrentFrame(7));
    for (int i = 0; i < 16; ++i) {
        output.Set(static_cast<short>(i * 100));
        output.Next();
    }
    // Sixteen samples complete one block, which is written during Next without any Finalize.
    EXPECT_EQ(16u, file->str().size());
    // With nothing pending, FinalFlush succeeds and adds no bytes, even when called twice.
    EXPECT_TRUE(output.FinalFlush());
    EXPECT_TRUE(output.FinalFlush());
    EXPECT_EQ(16u, file->str().size());
}

TEST(VorcFileOutput, ByteRangeLimitsTheBlocks)
{
    // Room for two blocks of 16 bytes from byte 10: a third is refused.
    auto file = boost::make_shared<std::stringstream>(std::string(10, 'x'));
    std::vector<boost::shared_ptr<std::ostream>> streams{file};
    // This records the range the writer passes to the finalizer.
    GT::CRange<std::int32_t> seen;
    CVorcFileOutputSampleIterator output(
        8, Attribute(1, 100), {1}, streams, GT::CRange<std::int32_t>(10, 42),
        [&seen](CVorcFileOutputSampleIterator& iterator, GT::CRange<std::int32_t> const& range) {
            seen = range;
            return iterator.FinalFlush();
        });
    int taken = 0;
    // The count of 1000 bounds the loop in case HasNext never turns false.
    while (output.HasNext() && taken < 1000) {
        output.Set(1000);
        output.Next();
        ++taken;
    }
    // The range 10 to 42 holds 32 bytes, which is two 16-byte blocks and so 32 samples.
    EXPECT_EQ(32, taken);
    EXPECT_TRUE(output.Finalize());
    EXPECT_EQ(GT::CRange<std::int32_t>(10, 42), seen);
    // The file ends at byte 42: the 10 bytes it held plus 32 coded bytes written from byte 10
    // onward.
    EXPECT_EQ(42u, file->str().size());
    EXPECT_EQ(std::string(10, 'x'), file->str().substr(0, 10));
}

namespace {

// A device that takes `capacity` bytes, then refuses; with `failFlush` it
// takes everything into its buffer and fails only when flushed.
class CFullDevice : public std::streambuf {
public:
    // The device keeps the bytes it accepts in mData, but in flush-failing mode it only counts
    // them.
    CFullDevice(size_t capacity, bool failFlush) : mCapacity(capacity), mFailFlush(failFlush) {}
    std::string mData;

protected:
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        if (mFailFlush) {
            // In flush-failing mode, bytes are counted as pending but not stored, so every write
            // succeeds and the failure waits for sync.
            mPending += static_cast<size_t>(n);
            return n;
        }
        // The room left is clamped at zero before subtracting: with capacity 20 and 16 bytes
        // stored, a 16-byte write takes 4, and the ostream marks the short write as an error.
        std::streamsize const room = static_cast<std::streamsize>(mCapacity - std::min(mCapacity, mData.size()));
        std::streamsize const taken = std::min(room, n);
        mData.append(s, static_cast<size_t>(taken));
        return taken;
    }
    int_type overflow(int_type c) override
    {
        char const ch = traits_type::to_char_type(c);
        // Single characters go through the same capacity rule and report end of file when refused.
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    // A -1 from sync makes the ostream flush fail whenever counted bytes are pending.
    int sync() override { return (mFailFlush && mPending > 0) ? -1 : 0; }
    // Positioning is only possible where the device stands.
    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        // Only a seek to the current end succeeds, so the stream can report its position, but any
        // other repositioning fails.
        return position == Here() ? position : pos_type(off_type(-1));
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override
    {
        if (direction == std::ios_base::cur)
            return seekpos(Here() + offset, mode);
        // Seeks relative to the end are always refused.
        return direction == std::ios_base::beg ? seekpos(offset, mode) : pos_type(off_type(-1));
    }
    // The position counts both stored and pending bytes, so it advances in both modes.
    pos_type Here() const { return pos_type(off_type(mData.size() + mPending)); }

private:
    size_t mCapacity;
    bool mFailFlush;
    size_t mPending = 0;
};

} // namespace

TEST(VorcFileOutput, FullDeviceIsReportedAsFailure)
{
    {
        // The second block does not fit: Next clears the valid flag, and the
        // final flush reports it although nothing is pending.
        CFullDevice device(20, false);
        // The device is declared before the stream, so it outlives the stream that writes into it.
        auto stream = boost::make_shared<std::ostream>(&device);
        CVorcFileOutputSampleIterator output(8, Attribute(1, 32), {1}, {stream}, GT::CRange<std::int32_t>(0, 1000),
                                             &FinalFlushFinalizer);
        for (int i = 0; i < 32 && output.HasNext(); ++i) {
            output.Set(static_cast<short>(i));
            output.Next();
        }
        // The first 16-byte block fits within the capacity of 20 and the second gets only 4 bytes,
        // so the writer becomes invalid and refuses further samples.
        EXPECT_FALSE(output.IsValid());
        EXPECT_FALSE(output.HasNext());
        EXPECT_FALSE(output.Finalize());
    }
    {
        // Writes are buffered and fail only at the flush, with nothing
        // pending (exactly one block).
        CFullDevice device(0, true);
        auto stream = boost::make_shared<std::ostream>(&device);
        CVorcFileOutputSampleIterator output(8, Attribute(1, 16), {1}, {stream}, GT::CRange<std::int32_t>(0, 1000),
                                             &FinalFlushFinalizer);
        for (int i = 0; i < 16; ++i) {
            output.Set(static_cast<short>(i));
            output.Next();
        }
        // Every write was accepted into the pending count, so the writer stays valid until
        // FinalFlush reaches the failing sync.
        EXPECT_TRUE(output.IsValid());
        EXPECT_FALSE(output.FinalFlush());
    }
    {
        // Stereo: the right file is full. The partial block is written to
        // the left file once, even though Finalize runs once per stream.
        auto left = boost::make_shared<std::stringstream>();
        // A capacity of 0 refuses every byte sent to the right file.
        CFullDevice device(0, false);
        auto right = boost::make_shared<std::ostream>(&device);
        int calls = 0;
        CVorcFileOutputSampleIterator output(
            8, Attribute(2, 4), {1, 1}, {left, right}, GT::CRange<std::int32_t>(0, 1000),
            [&calls](CVorcFileOutputSampleIterator& iterator, GT::CRange<std::int32_t> const&) {
                ++calls;
                return iterator.FinalFlush();
            });
        // Eight interleaved samples are 4 stereo frames, less than a block, so nothing is written
        // before Finalize.
        for (int i = 0; i < 8; ++i) {
            output.Set(static_cast<short>(i));
            output.Next();
        }
        EXPECT_FALSE(output.Finalize());
        // The finalizer runs once for the whole writer.
        EXPECT_EQ(1, calls);
        // A repeated FinalFlush still reports the earlier failure.
        EXPECT_FALSE(output.FinalFlush());
        // The left file receives one padded 16-byte block.
        EXPECT_EQ(16u, left->str().size());
    }
}

TEST(VorcFileInput, DecodesBlockByBlockWithTheChainedPredictor)
{
    CSamples const input = TestSignal(32, 4);
    CBytes const file = WriteVorc(input, 1, 8)[0];
    ASSERT_EQ(32u, file.size());
    auto iterator = OpenVorc({file}, 8, 32);
    EXPECT_EQ(0, iterator->GetLocation());
    // Unlike the output side, TellLocation on the reader returns the frame it is given.
    EXPECT_EQ(3, iterator->TellLocation(3));
    EXPECT_EQ(11, iterator->ToCurrentFrame(11));
    // Reading through the iterator must match the direct chained decoding block for block.
    EXPECT_EQ(ExpandChannel(file, 8), ReadAll(*iterator));
    EXPECT_TRUE(iterator->IsValid());
}

TEST(VorcFileInput, RoundTripMonoAndStereoAtOddLengths)
{
    // These bit counts give blocks of 8, 16 and 10 bytes.
    for (int bits : {4, 8, 5}) {
        for (int channels : {1, 2}) {
            // The frame counts fall on both sides of the 16-sample block boundary and span several
            // blocks.
            for (int frames : {1, 15, 16, 17, 33, 100, 1000}) {
                SCOPED_TRACE(testing::Message() << "bits " << bits << " channels " << channels << " frames " << frames);
                CSamples const input = TestSignal(static_cast<size_t>(frames * channels), 5);
                std::vector<CBytes> const files = WriteVorc(input, channels, bits);
                auto iterator = OpenVorc(files, bits, frames);
                CSamples const output = ReadAll(*iterator);
                // The padding samples of the last block are not handed out, because the reader
                // stops at the frame count.
                ASSERT_EQ(input.size(), output.size());
                EXPECT_TRUE(iterator->IsValid());
                // Each lane equals the direct decoding of its file.
                for (int c = 0; c < channels; ++c) {
                    CSamples const lane = ExpandChannel(files[static_cast<size_t>(c)], bits);
                    for (int f = 0; f < frames; ++f)
                        ASSERT_EQ(lane[static_cast<size_t>(f)],
                                  output[static_cast<size_t>(f * channels + c)]);
                }
                // And lies near the input (the signal is smooth).
                double error = 0;
                double power = 0;
                for (size_t i = 0; i < input.size(); ++i) {
                    error += std::pow(double(input[i]) - output[i], 2);
                    power += double(input[i]) * input[i];
                }
                // The signal-to-noise ratio in decibels is 10*log10(power/error), required above
                // 20 dB at 4 bits and above 30 dB otherwise; using max(error, 1) avoids dividing
                // by zero when the decoding is exact.
                if (frames >= 100) {
                    EXPECT_GT(10 * std::log10(power / std::max(error, 1.0)), bits == 4 ? 20.0 : 30.0);
                }
            }
        }
    }
}

TEST(VorcFileInput, StopsAtTheFrameCountEvenWithMoreBlocks)
{
    CBytes const file = WriteVorc(TestSignal(64, 6), 1, 8)[0];
    // The file holds four blocks, but a frame count of 20 ends the reading after 20 samples while
    // the iterator stays valid.
    auto iterator = OpenVorc({file}, 8, 20);
    EXPECT_EQ(20u, ReadAll(*iterator).size());
    EXPECT_TRUE(iterator->IsValid());
    auto empty = OpenVorc({file}, 8, 0);
    // With a frame count of 0 there is nothing to read, even though the file holds data.
    EXPECT_FALSE(empty->HasNext());
}

TEST(VorcFileInput, ShortFiles)
{
    CBytes const file = WriteVorc(TestSignal(32, 7), 1, 8)[0];
    CSamples const full = ExpandChannel(file, 8);
    {
        // The frame count asks for a third block that is not there.
        auto iterator = OpenVorc({file}, 8, 40);
        CSamples const samples = ReadAll(*iterator);
        EXPECT_EQ(CSamples(full.begin(), full.begin() + 32), samples);
        EXPECT_FALSE(iterator->IsValid());
    }
    {
        // The second block is cut: only the first is handed out.
        CBytes cut(file.begin(), file.begin() + 24);
        // 24 bytes are one whole block and 8 bytes of the second.
        auto iterator = OpenVorc({cut}, 8, 32);
        EXPECT_EQ(CSamples(full.begin(), full.begin() + 16), ReadAll(*iterator));
        EXPECT_FALSE(iterator->IsValid());
    }
    {
        // Nothing at all.
        auto iterator = OpenVorc({CBytes()}, 8, 10);
        EXPECT_FALSE(iterator->HasNext());
        EXPECT_FALSE(iterator->IsValid());
    }
    {
        // A file that ends exactly with the frame range stays valid.
        auto iterator = OpenVorc({file}, 8, 32);
        EXPECT_EQ(full, ReadAll(*iterator));
        EXPECT_TRUE(iterator->IsValid());
    }
    {
        // Stereo with a short right file.
        CBytes cut(file.begin(), file.begin() + 16);
        // The short right file ends the reading after 16 frames, 32 interleaved samples, and the
        // iterator becomes invalid.
        auto iterator = OpenVorc({file, cut}, 8, 32);
        EXPECT_EQ(32u, ReadAll(*iterator).size());
        EXPECT_FALSE(iterator->IsValid());
    }
}

TEST(VorcFileInput, ShortReadDecodesZeroBytesNotThePreviousBlock)
{
    // Decode through the coder directly: a cut block must not replay the
    // bytes of the block read before it.
    CBytes const file = WriteVorc(TestSignal(32, 8), 1, 8)[0];
    // 19 bytes are one whole block followed by 3 bytes of the next.
    CBytes cut(file.begin(), file.begin() + 16 + 3);
    auto iterator = OpenVorc({cut}, 8, 32);
    for (int i = 0; i < 16; ++i)
        iterator->Next();
    // Now on frame 16, read from three bytes and thirteen zeros.
    CBytes block(file.begin() + 16, file.begin() + 19);
    block.resize(16, 0);
    SL::Private::expander expander;
    short expected[16];
    short first[16];
    CBytes firstBlock(file.begin(), file.begin() + 16);
    // The expected samples come from chaining the first block's predictor into the decoding of the
    // zero-padded cut block.
    int const predictor = expander.expand(firstBlock.data(), first, 0, 8);
    expander.expand(block.data(), expected, predictor, 8);
    // Get still returns the first sample decoded from the partial block, even though HasNext is
    // already false.
    EXPECT_EQ(expected[0], iterator->Get());
    EXPECT_FALSE(iterator->HasNext());
}

TEST(VorcFileInput, SeekingIsExactAnywhere)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        int const frames = 70;
        CSamples const input = TestSignal(static_cast<size_t>(frames * channels), 9);
        std::vector<CBytes> const files = WriteVorc(input, channels, 8);
        // One full sequential read serves as the reference for every seek.
        CSamples const sequential = ReadAll(*OpenVorc(files, 8, frames));
        auto iterator = OpenVorc(files, 8, frames);
        // The targets include block starts (0, 16, 32, 48), positions inside blocks and the last
        // frame 69, and their order forces backward as well as forward seeks.
        for (int frame : {32, 0, 5, 16, 17, 31, 47, 69, 3, 48}) {
            SCOPED_TRACE(frame);
            iterator->SetLocation(frame);
            EXPECT_EQ(frame, iterator->GetLocation());
            CSamples const rest = ReadAll(*iterator);
            // The rest of the read must match the reference from index frame*channels onward.
            EXPECT_EQ(CSamples(sequential.begin() + frame * channels, sequential.end()), rest);
            EXPECT_TRUE(iterator->IsValid());
        }
        // Past the end: nothing to hand out, and no failure.
        iterator->SetLocation(frames + 40);
        EXPECT_FALSE(iterator->HasNext());
        // A negative location is clamped to 0, and a full read from there matches the reference.
        iterator->SetLocation(-3);
        EXPECT_EQ(0, iterator->GetLocation());
        EXPECT_EQ(sequential, ReadAll(*iterator));
    }
}

TEST(VorcFileInput, StartOffsetSkipsLeadingBytes)
{
    CBytes const file = WriteVorc(TestSignal(48, 10), 1, 8)[0];
    // Seven filler bytes come before the coded data, so with offset 7 the blocks start at bytes 7,
    // 23 and 39.
    CBytes shifted(7, 0x5A);
    shifted.insert(shifted.end(), file.begin(), file.end());
    auto iterator = OpenVorc({shifted}, 8, 48, 7);
    CSamples const expected = ExpandChannel(file, 8);
    EXPECT_EQ(expected, ReadAll(*iterator));
    // Seeking to frame 32 has to decode the third block, at byte 39, with the predictor chained
    // from the blocks before it.
    iterator->SetLocation(32);
    EXPECT_EQ(expected[32], iterator->Get());
}

TEST(VorcFileInput, UnusableArgumentsGiveAnInvalidIterator)
{
    CBytes const file = WriteVorc(TestSignal(16, 11), 1, 8)[0];
    std::vector<boost::shared_ptr<std::istream>> one{boost::make_shared<std::istringstream>(Text(file))};
    struct Case {
        const char* what;
        int bits;
        int channels;
        std::vector<int> perStream;
        std::vector<boost::shared_ptr<std::istream>> streams;
        std::int32_t offset;
    };
    // Each case breaks exactly one argument while the others stay usable.
    Case const cases[] = {
        {"bits 3", 3, 1, {1}, one, 0},
        {"bits 9", 9, 1, {1}, one, 0},
        {"no channels", 8, 0, {1}, one, 0},
        {"channels do not add up", 8, 2, {1}, one, 0},
        {"no stream object", 8, 1, {1}, {boost::shared_ptr<std::istream>()}, 0},
        {"lists differ", 8, 1, {1, 1}, one, 0},
        {"negative offset", 8, 1, {1}, one, -1},
    };
    for (Case const& c : cases) {
        CVorcFileInputSampleIterator iterator(c.bits, Attribute(c.channels, 16), c.perStream, c.streams, c.offset);
        EXPECT_FALSE(iterator.IsValid()) << c.what;
        EXPECT_FALSE(iterator.HasNext()) << c.what;
        // SetLocation and Get must still be callable on an invalid iterator, and Get then returns
        // 0.
        iterator.SetLocation(3);
        EXPECT_EQ(0, iterator.Get()) << c.what;
    }
}
