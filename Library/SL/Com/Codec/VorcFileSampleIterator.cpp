/*
 * Presents Vorc streams as one interleaved stream of 16-bit samples. The input iterator reads and
 * decodes one block group (16 frames of all channels) from every stream into the coder's PCM
 * buffer, then hands out its samples one by one. The output iterator fills that buffer sample by
 * sample and encodes and writes a group each time it is full. Both keep a sample counter from
 * which the buffer index, the group boundary and the frame follow. Stream i's channels come in the
 * interleaved frame after those of streams 0 to i-1.
 */
#include "SL/Com/Codec/VorcFileSampleIterator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace SL {

namespace {

int const kBlockFrames = 16;

// The arguments describe a usable set of streams: a width the codec knows,
// one channel count per stream adding up to the attribute's channels, and a
// stream object for each.
template <class TStream>
bool AreArgumentsUsable(int bits, CSampleAttribute const& attribute, std::vector<int> const& channelsPerStream,
                        std::vector<boost::shared_ptr<TStream>> const& streams)
{
    // Widths outside 4 to 8 bits and an empty stream list are refused before any coder is built,
    // so every later loop over the streams has at least one stream.
    if (bits < 4 || bits > 8 || attribute.mChannelCount <= 0 || streams.empty() ||
        streams.size() != channelsPerStream.size())
        return false;
    // Summed in 64 bits so that large per-stream counts cannot overflow before the comparison.
    std::int64_t total = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i] || channelsPerStream[i] <= 0)
            return false;
        total += channelsPerStream[i];
    }
    return total == attribute.mChannelCount;
}

std::vector<int> Sequence(int first, int count)
{
    // A negative count gives an empty list; Sequence(3, 2) is {3, 4}.
    std::vector<int> result(static_cast<size_t>(std::max(count, 0)));
    std::iota(result.begin(), result.end(), first);
    return result;
}

} // namespace

// ---------------------------------------------------------------- input

CVorcFileInputSampleIterator::CVorcFileInputSampleIterator(
    int bits, CSampleAttribute const& attribute, std::vector<int> const& channelsPerStream,
    std::vector<boost::shared_ptr<std::istream>> const& streams, std::int32_t startOffset)
    : mAttribute(attribute),
      mChannelsPerStream(channelsPerStream),
      mStreams(streams),
      mStartOffset(startOffset),
      mSampleRange(0, std::int64_t(std::max(attribute.mFrameCount, std::int32_t(0))) *
                          std::int64_t(std::max(attribute.mChannelCount, 0))),
      mCounter(0),
      mBits(bits),
      mIsValid(AreArgumentsUsable(bits, attribute, channelsPerStream, streams) && startOffset >= 0)
{
    // An invalid iterator keeps no coder, which Next, Get and SetLocation test for and then do
    // nothing.
    if (!mIsValid)
        return;
    MakeCoder();
    // Every stream starts at the same byte offset; clear drops any earlier error state so the seek
    // and the first read can take effect.
    for (auto const& stream : mStreams) {
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(mStartOffset));
    }
    // Reads group 0 and leaves mCounter at 1, so Get returns the first sample at once; mCounter
    // always runs one ahead of the current sample's index.
    Next();
}

CVorcFileInputSampleIterator::~CVorcFileInputSampleIterator() = default;

void CVorcFileInputSampleIterator::MakeCoder()
{
    // A fresh coding starts every channel's predictor at 0.
    boost::shared_ptr<CVorcCoder::ICoding> coding(new CVorcCoding(mBits));
    mCoder.reset(new CVorcCoder(std::make_pair(mBits, kBlockFrames), mChannelsPerStream, mAttribute.mChannelCount,
                                coding));
}

std::int64_t CVorcFileInputSampleIterator::GroupBytes(size_t stream) const
{
    // The stride of one block group in this stream: group g starts at the start offset plus g
    // times this.
    return std::int64_t(mChannelsPerStream[stream]) * CVorcCoder::ComputeBufferSize(mBits);
}

void CVorcFileInputSampleIterator::ReadGroup(bool needed)
{
    // offset is the first interleaved channel of stream i; with channelsPerStream {1, 2}, stream 0
    // fills channel 0 and stream 1 fills channels 1 and 2.
    int offset = 0;
    for (size_t i = 0; i < mStreams.size(); ++i) {
        int const n = mChannelsPerStream[i];
        std::vector<unsigned char>& coded = mCoder->GetCodedBuffer(static_cast<int>(i));
        // A short read decodes as zero bytes, never as the previous block.
        std::fill(coded.begin(), coded.end(), 0);
        std::istream& stream = *mStreams[i];
        // Once a stream has failed, its buffer stays zero; the iterator turns invalid only when
        // the group holds samples of the frame range.
        if (stream.fail()) {
            if (needed)
                mIsValid = false;
        } else {
            stream.read(reinterpret_cast<char*>(coded.data()), static_cast<std::streamsize>(coded.size()));
            if (stream.gcount() != static_cast<std::streamsize>(coded.size()) && needed)
                mIsValid = false;
        }
        // Blocks 0 to n-1 of the stream go to interleaved channels offset to offset+n-1.
        mCoder->Decode(static_cast<int>(i), Sequence(0, n), Sequence(offset, n));
        offset += n;
    }
}

bool CVorcFileInputSampleIterator::HasNext()
{
    // With 1 frame of 1 channel (end 1), HasNext is true after construction (counter 1) and false
    // after one Next (counter 2).
    return mIsValid && mCounter <= mSampleRange.mEnd;
}

void CVorcFileInputSampleIterator::Next()
{
    if (!mCoder)
        return;
    std::int64_t const groupSamples = std::int64_t(kBlockFrames) * mAttribute.mChannelCount;
    // The group is read as the counter reaches a boundary, before it moves onto the group's first
    // sample; needed turns false once the counter is past the range's last sample, so groups
    // beyond it cannot invalidate the iterator.
    if (mCounter % groupSamples == 0)
        ReadGroup(mCounter < mSampleRange.mEnd);
    ++mCounter;
}

CSampleAttribute const& CVorcFileInputSampleIterator::GetAttribute() const
{
    return mAttribute;
}

bool CVorcFileInputSampleIterator::IsValid() const
{
    return mIsValid;
}

std::int64_t CVorcFileInputSampleIterator::ToCurrentFrame(std::int64_t count) const
{
    return count;
}

short CVorcFileInputSampleIterator::Get()
{
    if (!mCoder || mCounter <= 0)
        return 0;
    std::int64_t const groupSamples = std::int64_t(kBlockFrames) * mAttribute.mChannelCount;
    // The counter minus one is the current sample's index; its remainder by the group size picks
    // the sample from the PCM buffer.
    size_t const index = static_cast<size_t>((mCounter - 1) % groupSamples);
    short value = 0;
    std::memcpy(&value, &mCoder->GetPcmBuffer()[index * sizeof(short)], sizeof value);
    return value;
}

// Positions on the block group that holds the frame and skips the frames
// before it. The predictors are recovered by decoding the group before it:
// a block's returned predictor is its own last sample, whatever predictor it
// was decoded with, so one extra decode makes the seek exact.
void CVorcFileInputSampleIterator::SetLocation(std::int32_t frame)
{
    if (!mCoder)
        return;
    if (frame < 0)
        frame = 0;
    // With 2 channels and frame 20: group 1, group 0 is decoded for the predictors, group 1 is
    // read with the counter at 32 (33 after Next), then the counter becomes 41, so Get reads index
    // 40 % 32 = 8, the first sample of frame 20.
    std::int64_t const group = frame / kBlockFrames;
    // Rebuilt so the predictors come only from the group decoded next, not from wherever the
    // iterator stood before.
    MakeCoder();
    // A seek starts over: an end of file met before is no failure now.
    for (auto const& stream : mStreams)
        stream->clear();
    if (group > 0) {
        for (size_t i = 0; i < mStreams.size(); ++i)
            mStreams[i]->seekg(static_cast<std::streamoff>(mStartOffset + (group - 1) * GroupBytes(i)));
        // needed is false: a failed read here leaves the group zero and does not invalidate the
        // iterator.
        ReadGroup(false);
        for (auto const& stream : mStreams)
            stream->clear();
    }
    for (size_t i = 0; i < mStreams.size(); ++i)
        mStreams[i]->seekg(static_cast<std::streamoff>(mStartOffset + group * GroupBytes(i)));
    std::int64_t const channels = mAttribute.mChannelCount;
    mCounter = group * kBlockFrames * channels;
    Next();
    mCounter = std::int64_t(frame) * channels + 1;
}

std::int32_t CVorcFileInputSampleIterator::GetLocation() const
{
    if (mAttribute.mChannelCount <= 0 || mCounter <= 0)
        return 0;
    return static_cast<std::int32_t>((mCounter - 1) / mAttribute.mChannelCount);
}

std::int32_t CVorcFileInputSampleIterator::TellLocation(std::int32_t delta) const
{
    return static_cast<std::int32_t>(std::int64_t(GetLocation()) + delta);
}

// ---------------------------------------------------------------- output

CVorcFileOutputSampleIterator::CVorcFileOutputSampleIterator(
    int bits, CSampleAttribute const& attribute, std::vector<int> const& channelsPerStream,
    std::vector<boost::shared_ptr<std::ostream>> const& streams, GT::CRange<std::int32_t> const& range,
    CFinalizer finalizer)
    : mAttribute(attribute),
      mChannelsPerStream(channelsPerStream),
      mStreams(streams),
      mRange(range),
      mRunningEnd(range.mBegin),
      mCounter(0),
      mBits(bits),
      mFinalizer(finalizer),
      mIsValid(AreArgumentsUsable(bits, attribute, channelsPerStream, streams) && range.mBegin >= 0)
{
    if (!mIsValid)
        return;
    boost::shared_ptr<CVorcCoder::ICoding> coding(new CVorcCoding(mBits));
    mCoder.reset(
        new CVorcCoder(std::make_pair(mBits, kBlockFrames), mChannelsPerStream, mAttribute.mChannelCount, coding));
    // Every stream is written from the range's begin, so all streams share one byte offset.
    for (auto const& stream : mStreams) {
        stream->clear();
        stream->seekp(static_cast<std::streamoff>(mRange.mBegin));
    }
}

CVorcFileOutputSampleIterator::~CVorcFileOutputSampleIterator() = default;

std::int64_t CVorcFileOutputSampleIterator::GroupBytes() const
{
    // The running end counts the bytes of the largest stream's group (2b for
    // the one-channel streams of the cards).
    int const most = mChannelsPerStream.empty()
                         ? 0
                         : *std::max_element(mChannelsPerStream.begin(), mChannelsPerStream.end());
    return std::int64_t(most) * CVorcCoder::ComputeBufferSize(mBits);
}

bool CVorcFileOutputSampleIterator::HasNext()
{
    // Only a block group that fits before the range's end is taken.
    return mIsValid && mRunningEnd + GroupBytes() <= mRange.mEnd;
}

void CVorcFileOutputSampleIterator::Next()
{
    if (!mIsValid)
        return;
    // mCounter counts the samples set so far; a full group is encoded and written when it reaches
    // a multiple of the group size.
    ++mCounter;
    std::int64_t const groupSamples = std::int64_t(kBlockFrames) * mAttribute.mChannelCount;
    if (mCounter % groupSamples == 0) {
        if (!Flush())
            mIsValid = false;
        // The running end advances by one group even when the write failed; that failure has
        // already made the iterator invalid.
        mRunningEnd += GroupBytes();
    }
}

CSampleAttribute const& CVorcFileOutputSampleIterator::GetAttribute() const
{
    return mAttribute;
}

bool CVorcFileOutputSampleIterator::IsValid() const
{
    return mIsValid;
}

std::int64_t CVorcFileOutputSampleIterator::ToCurrentFrame(std::int64_t count) const
{
    return count;
}

void CVorcFileOutputSampleIterator::Set(short const& value)
{
    if (!mCoder)
        return;
    std::int64_t const groupSamples = std::int64_t(kBlockFrames) * mAttribute.mChannelCount;
    // Unlike on the input side, the counter here is the index of the sample being set, not one
    // past it.
    size_t const index = static_cast<size_t>(mCounter % groupSamples);
    std::memcpy(&mCoder->GetPcmBuffer()[index * sizeof(short)], &value, sizeof value);
}

void CVorcFileOutputSampleIterator::SetLocation(std::int32_t)
{
}

std::int32_t CVorcFileOutputSampleIterator::GetLocation() const
{
    return 0;
}

std::int32_t CVorcFileOutputSampleIterator::TellLocation(std::int32_t) const
{
    return 0;
}

bool CVorcFileOutputSampleIterator::Flush()
{
    // A group that would pass the range's end is not written at all.
    if (!mCoder || mRunningEnd + GroupBytes() > mRange.mEnd)
        return false;
    int offset = 0;
    for (size_t i = 0; i < mStreams.size(); ++i) {
        int const n = mChannelsPerStream[i];
        // Interleaved channels offset to offset+n-1 are coded into blocks 0 to n-1 of stream i,
        // and the whole coded buffer is then written.
        mCoder->Encode(Sequence(offset, n), static_cast<int>(i), Sequence(0, n));
        std::ostream& stream = *mStreams[i];
        // A stream failed earlier stops the flush; the streams before it have already taken this
        // group.
        if (stream.fail())
            return false;
        std::vector<unsigned char> const& coded = mCoder->GetCodedBuffer(static_cast<int>(i));
        stream.write(reinterpret_cast<char const*>(coded.data()), static_cast<std::streamsize>(coded.size()));
        if (stream.fail())
            return false;
        offset += n;
    }
    return true;
}

bool CVorcFileOutputSampleIterator::FinalFlush()
{
    if (!mCoder)
        return false;
    bool succeeded = mIsValid;
    std::int64_t const groupSamples = std::int64_t(kBlockFrames) * mAttribute.mChannelCount;
    std::int64_t const pending = mCounter % groupSamples;
    if (pending != 0) {
        std::vector<unsigned char>& pcm = mCoder->GetPcmBuffer();
        // The samples after the pending ones are zeroed, so the padded frames code as zero samples
        // rather than the previous group's data.
        std::fill(pcm.begin() + pending * std::int64_t(sizeof(short)), pcm.end(), 0);
        // The pending samples are written at most once, also when the write
        // fails: a retry must not repeat the block on the streams that took it.
        mCounter += groupSamples - pending;
        if (!Flush()) {
            mIsValid = false;
            succeeded = false;
        }
    }
    // A full card shows as a failed stream, whether or not anything was
    // pending.
    for (auto const& stream : mStreams) {
        stream->flush();
        if (stream->fail())
            succeeded = false;
    }
    return succeeded;
}

bool CVorcFileOutputSampleIterator::Finalize()
{
    // The running end is 64-bit; the written range's end is clamped to the largest 32-bit value.
    GT::CRange<std::int32_t> const written(
        mRange.mBegin,
        static_cast<std::int32_t>(std::min<std::int64_t>(mRunningEnd, std::numeric_limits<std::int32_t>::max())));
    for (size_t i = 0; i < mStreams.size(); ++i) {
        // With no finalizer FinalFlush runs once per stream; after the first call nothing is
        // pending, so later calls only flush the streams again.
        bool const succeeded = mFinalizer ? mFinalizer(*this, written) : FinalFlush();
        if (!succeeded)
            return false;
    }
    return true;
}

} // namespace SL
