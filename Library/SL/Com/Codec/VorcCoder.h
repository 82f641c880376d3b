#pragma once

// Routes the samples of one block of 16 interleaved frames between a PCM
// buffer and the coded blocks of one or more Vorc streams, through a coding
// that runs the block codec channel by channel.

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Codec/VorcCodec.h"
#include "SL/Com/Model/Entity.h" // SL::ICloneable

namespace SL {

class CVorcCoder {
public:
    // Codes channels of an interleaved PCM block into coded blocks and back,
    // keeping each channel's predictor from block to block.
    class ICoding : public ICloneable {
    public:
        ICoding() {}
        virtual ~ICoding() {}
        ICoding* Clone() const override = 0;
        // For each i below both channels.size() and pcmChannels: codes
        // interleaved channel channels[i] of pcm into the block at
        // positions[i] of coded (block bytes = coded.size() / codedChannels).
        virtual void Encode(std::vector<unsigned char> const& pcm, int pcmChannels, std::vector<int> const& channels,
                            std::vector<unsigned char>& coded, int codedChannels,
                            std::vector<int> const& positions) = 0;
        // For each i below both positions.size() and codedChannels: decodes
        // the block at positions[i] into interleaved channel channels[i].
        virtual void Decode(std::vector<unsigned char> const& coded, int codedChannels,
                            std::vector<int> const& positions, std::vector<unsigned char>& pcm, int pcmChannels,
                            std::vector<int> const& channels) = 0;
    };

    // parameters: first the bits per sample, second the block length (16).
    CVorcCoder(std::pair<int, int> const& parameters, std::vector<int> const& channelsPerStream, int channelCount,
               boost::shared_ptr<ICoding> coding);
    CVorcCoder(CVorcCoder const& other);
    CVorcCoder& operator=(CVorcCoder const& other);
    ~CVorcCoder();
    void Swap(CVorcCoder& other);

    // Codes the listed interleaved channels of the PCM buffer into the listed
    // block positions of stream's coded buffer.
    void Encode(std::vector<int> const& channels, int stream, std::vector<int> const& positions);
    // Decodes the listed block positions of stream's coded buffer into the
    // listed interleaved channels of the PCM buffer.
    void Decode(int stream, std::vector<int> const& positions, std::vector<int> const& channels);

    // Bytes of one coded block.
    static int ComputeBufferSize(int bits);
    // Coded blocks in a cluster of 32768 or 65536 bytes; 0 for other sizes.
    static std::uint32_t ComputeSampleUnitsPerCluster(std::uint32_t clusterSize, int bits);

    // Zero-fills every buffer.
    void InitializeBuffer();

    std::pair<int, int> const& GetParameters() const { return mParameters; }
    int GetChannelCount() const { return mChannelCount; }
    // One block of 16 interleaved frames of 16-bit samples, host order.
    std::vector<unsigned char>& GetPcmBuffer() { return mPcmBuffer; }
    // channelsPerStream[stream] coded blocks, one per channel of the stream.
    std::vector<unsigned char>& GetCodedBuffer(int stream) { return mCodedBuffers[static_cast<size_t>(stream)]; }

private:
    std::pair<int, int> mParameters;
    std::vector<int> mChannelsPerStream;
    int mChannelCount;
    std::vector<std::vector<unsigned char>> mCodedBuffers;
    std::vector<unsigned char> mPcmBuffer;
    boost::shared_ptr<ICoding> mCoding;
};

// The coding over the Vorc block codec.
class CVorcCoding : public CVorcCoder::ICoding {
public:
    explicit CVorcCoding(std::int32_t bits);
    CVorcCoding(CVorcCoding const& other);
    CVorcCoding& operator=(CVorcCoding const& other);
    ~CVorcCoding() override;
    void Swap(CVorcCoding& other);

    CVorcCoding* Clone() const override;
    void Encode(std::vector<unsigned char> const& pcm, int pcmChannels, std::vector<int> const& channels,
                std::vector<unsigned char>& coded, int codedChannels, std::vector<int> const& positions) override;
    void Decode(std::vector<unsigned char> const& coded, int codedChannels, std::vector<int> const& positions,
                std::vector<unsigned char>& pcm, int pcmChannels, std::vector<int> const& channels) override;

    // The predictor of each interleaved channel (0 for a channel not yet coded).
    std::vector<int> const& GetPredictors() const { return mPredictors; }

private:
    int& Predictor(int channel);

    std::int32_t mBits;
    boost::shared_ptr<Private::compressor> mCompressor;
    boost::shared_ptr<Private::expander> mExpander;
    std::vector<int> mPredictors;
    std::vector<unsigned char> mSamples;  // one channel's 16 samples
    std::vector<unsigned char> mBlock;    // one coded block
};

} // namespace SL
