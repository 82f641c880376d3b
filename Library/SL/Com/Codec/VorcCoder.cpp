/*
 * Wraps the Vorc block codec for multichannel 16-bit PCM. CVorcCoder owns one interleaved PCM
 * buffer and one coded buffer per stream, both sized from its parameter pair, and passes a chosen
 * stream's buffer to its coding object. CVorcCoding gathers one channel's 16 samples from the
 * interleaved PCM, codes them into 2 * bits bytes at a coded position, and scatters decoded
 * samples back. It keeps one predictor per PCM channel, so consecutive blocks of a channel are
 * chained. Copies clone the coding, so each copy carries its own predictors.
 */
#include "SL/Com/Codec/VorcCoder.h"

#include <algorithm>
#include <cstring>

namespace SL {

namespace {

int const kBlockSamples = 16;

std::vector<int> Sanitized(std::vector<int> const& channelsPerStream)
{
    std::vector<int> result(channelsPerStream);
    for (int& n : result)
        n = std::max(n, 0);
    return result;
}

} // namespace

// ---------------------------------------------------------------- CVorcCoder

CVorcCoder::CVorcCoder(std::pair<int, int> const& parameters, std::vector<int> const& channelsPerStream,
                       int channelCount, boost::shared_ptr<ICoding> coding)
    : mParameters(parameters),
      mChannelsPerStream(Sanitized(channelsPerStream)),
      mChannelCount(std::max(channelCount, 0)),
      mCoding(coding)
{
    // The sizes depend on mParameters and on the sanitized counts set above.
    InitializeBuffer();
}

CVorcCoder::CVorcCoder(CVorcCoder const& other)
    : mParameters(other.mParameters),
      mChannelsPerStream(other.mChannelsPerStream),
      mChannelCount(other.mChannelCount),
      mCodedBuffers(other.mCodedBuffers),
      mPcmBuffer(other.mPcmBuffer),
      mCoding(other.mCoding ? other.mCoding->Clone() : nullptr)
{
}

CVorcCoder& CVorcCoder::operator=(CVorcCoder const& other)
{
    // Copy, then swap: if the copy throws, *this is left unchanged.
    CVorcCoder copy(other);
    Swap(copy);
    return *this;
}

CVorcCoder::~CVorcCoder() = default;

void CVorcCoder::Swap(CVorcCoder& other)
{
    std::swap(mParameters, other.mParameters);
    mChannelsPerStream.swap(other.mChannelsPerStream);
    std::swap(mChannelCount, other.mChannelCount);
    mCodedBuffers.swap(other.mCodedBuffers);
    mPcmBuffer.swap(other.mPcmBuffer);
    mCoding.swap(other.mCoding);
}

void CVorcCoder::InitializeBuffer()
{
    // mParameters.first is taken as bits per sample. There is one coded block per channel position
    // of a stream; with bits 5 and 3 channels, the stream buffer is 3 * 10 = 30 bytes.
    int const blockBytes = std::max(ComputeBufferSize(mParameters.first), 0);
    mCodedBuffers.assign(mChannelsPerStream.size(), std::vector<unsigned char>());
    for (size_t i = 0; i < mChannelsPerStream.size(); ++i)
        mCodedBuffers[i].assign(static_cast<size_t>(mChannelsPerStream[i]) * static_cast<size_t>(blockBytes), 0);
    int const blockLength = std::max(mParameters.second, 0);
    // mParameters.second is taken as samples per channel, at 2 bytes each, interleaved over
    // mChannelCount channels.
    mPcmBuffer.assign(static_cast<size_t>(blockLength) * 2u * static_cast<size_t>(mChannelCount), 0);
}

void CVorcCoder::Encode(std::vector<int> const& channels, int stream, std::vector<int> const& positions)
{
    // Nothing happens without a coding object or when the stream index is unknown.
    if (!mCoding || stream < 0 || static_cast<size_t>(stream) >= mCodedBuffers.size())
        return;
    mCoding->Encode(mPcmBuffer, mChannelCount, channels, mCodedBuffers[static_cast<size_t>(stream)],
                    mChannelsPerStream[static_cast<size_t>(stream)], positions);
}

void CVorcCoder::Decode(int stream, std::vector<int> const& positions, std::vector<int> const& channels)
{
    if (!mCoding || stream < 0 || static_cast<size_t>(stream) >= mCodedBuffers.size())
        return;
    mCoding->Decode(mCodedBuffers[static_cast<size_t>(stream)], mChannelsPerStream[static_cast<size_t>(stream)],
                    positions, mPcmBuffer, mChannelCount, channels);
}

int CVorcCoder::ComputeBufferSize(int bits)
{
    // A block of 16 samples at bits each takes 16 * bits / 8 = 2 * bits bytes.
    return 2 * bits;
}

std::uint32_t CVorcCoder::ComputeSampleUnitsPerCluster(std::uint32_t clusterSize, int bits)
{
    if (bits <= 0)
        return 0;
    // The number of 2 * bits-byte blocks in 32768 bytes, rounded down: bits 5 gives 3276, and a
    // 65536-byte cluster gives 6552. Any other cluster size gives 0.
    std::uint32_t const perCluster = 32768u / static_cast<std::uint32_t>(2 * bits);
    if (clusterSize == 32768u)
        return perCluster;
    if (clusterSize == 65536u)
        return 2 * perCluster;
    return 0;
}

// ---------------------------------------------------------------- CVorcCoding

CVorcCoding::CVorcCoding(std::int32_t bits)
    : mBits(bits),
      mCompressor(new Private::compressor()),
      mExpander(new Private::expander()),
      mSamples(kBlockSamples * sizeof(short), 0),
      mBlock(16, 0)
{
}

// New compressor and expander objects suffice because they keep no state between blocks; the
// predictors, which do chain blocks, are copied.
CVorcCoding::CVorcCoding(CVorcCoding const& other)
    : ICoding(),
      mBits(other.mBits),
      mCompressor(new Private::compressor()),
      mExpander(new Private::expander()),
      mPredictors(other.mPredictors),
      mSamples(kBlockSamples * sizeof(short), 0),
      mBlock(16, 0)
{
}

CVorcCoding& CVorcCoding::operator=(CVorcCoding const& other)
{
    CVorcCoding copy(other);
    Swap(copy);
    return *this;
}

CVorcCoding::~CVorcCoding() = default;

void CVorcCoding::Swap(CVorcCoding& other)
{
    // The scratch buffers mSamples and mBlock are not swapped; they have the same size in every
    // instance.
    std::swap(mBits, other.mBits);
    mCompressor.swap(other.mCompressor);
    mExpander.swap(other.mExpander);
    mPredictors.swap(other.mPredictors);
}

CVorcCoding* CVorcCoding::Clone() const
{
    return new CVorcCoding(*this);
}

int& CVorcCoding::Predictor(int channel)
{
    // Predictors grow on demand, and a channel seen for the first time starts from predictor 0.
    if (static_cast<size_t>(channel) >= mPredictors.size())
        mPredictors.resize(static_cast<size_t>(channel) + 1, 0);
    return mPredictors[static_cast<size_t>(channel)];
}

// Channel and position lists come from the iterators; an entry that does not
// name a channel of the PCM block or a block of the coded buffer is skipped.
void CVorcCoding::Encode(std::vector<unsigned char> const& pcm, int pcmChannels, std::vector<int> const& channels,
                         std::vector<unsigned char>& coded, int codedChannels, std::vector<int> const& positions)
{
    if (pcmChannels <= 0 || codedChannels <= 0 || mBits < 4 || mBits > 8)
        return;
    // The coded buffer is split evenly among codedChannels positions. A slice smaller than 2 *
    // mBits bytes makes every entry skip.
    size_t const blockBytes = coded.size() / static_cast<size_t>(codedChannels);
    size_t const codedBytes = static_cast<size_t>(2 * mBits);
    size_t const pcmSamples = pcm.size() / sizeof(short);
    // channels[i] is paired with positions[i], and at most pcmChannels pairs are used.
    for (size_t i = 0; i < channels.size() && i < static_cast<size_t>(pcmChannels) && i < positions.size(); ++i) {
        int const channel = channels[i];
        int const position = positions[i];
        if (channel < 0 || channel >= pcmChannels || position < 0 || position >= codedChannels ||
            blockBytes < codedBytes)
            continue;
        short samples[kBlockSamples] = {};
        size_t n = 0;
        // In interleaved PCM, channel c's samples sit at c, c + pcmChannels, and so on; with 2
        // channels, channel 1 takes indices 1, 3, ..., 31. If fewer than 16 are available, the
        // rest stay zero.
        for (size_t s = static_cast<size_t>(channel); s < pcmSamples && n < kBlockSamples;
             s += static_cast<size_t>(pcmChannels))
            std::memcpy(&samples[n++], &pcm[s * sizeof(short)], sizeof(short));
        std::memcpy(mSamples.data(), samples, sizeof samples);
        int& predictor = Predictor(channel);
        // The predictor is keyed by PCM channel, not by coded position, and is replaced by the
        // block's reconstructed last sample.
        predictor = mCompressor->compress(samples, mBlock.data(), predictor, static_cast<int>(mBits));
        // Only the first 2 * mBits bytes of the slice are written.
        std::memcpy(&coded[static_cast<size_t>(position) * blockBytes], mBlock.data(), codedBytes);
    }
}

void CVorcCoding::Decode(std::vector<unsigned char> const& coded, int codedChannels, std::vector<int> const& positions,
                         std::vector<unsigned char>& pcm, int pcmChannels, std::vector<int> const& channels)
{
    if (pcmChannels <= 0 || codedChannels <= 0 || mBits < 4 || mBits > 8)
        return;
    size_t const blockBytes = coded.size() / static_cast<size_t>(codedChannels);
    size_t const codedBytes = static_cast<size_t>(2 * mBits);
    size_t const pcmSamples = pcm.size() / sizeof(short);
    // positions[i] is paired with channels[i], and at most codedChannels pairs are used.
    for (size_t i = 0; i < positions.size() && i < static_cast<size_t>(codedChannels) && i < channels.size(); ++i) {
        int const channel = channels[i];
        int const position = positions[i];
        if (channel < 0 || channel >= pcmChannels || position < 0 || position >= codedChannels ||
            blockBytes < codedBytes)
            continue;
        std::memcpy(mBlock.data(), &coded[static_cast<size_t>(position) * blockBytes], codedBytes);
        short samples[kBlockSamples];
        int& predictor = Predictor(channel);
        // expand returns the unreduced last sample, which becomes this channel's next predictor.
        predictor = mExpander->expand(mBlock.data(), samples, predictor, static_cast<int>(mBits));
        std::memcpy(mSamples.data(), samples, sizeof samples);
        size_t n = 0;
        // Samples are scattered back into the interleaved PCM; those that would land past its end
        // are dropped.
        for (size_t s = static_cast<size_t>(channel); s < pcmSamples && n < kBlockSamples;
             s += static_cast<size_t>(pcmChannels))
            std::memcpy(&pcm[s * sizeof(short)], &samples[n++], sizeof(short));
    }
}

} // namespace SL
