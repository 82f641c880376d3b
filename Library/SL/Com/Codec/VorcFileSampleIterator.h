#pragma once

// A sample stored as Vorc streams (one headerless file per channel, or per
// group of channels) read and written as one interleaved stream of 16-bit
// samples. Each stream is a sequence of block groups, one per 16 frames: for
// each of the stream's channels one coded block of 2b bytes.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Codec/VorcCoder.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class CVorcFileInputSampleIterator : public ITypedInputSampleIterator<CBitDepth::eInteger16> {
public:
    // Reads the streams from startOffset on; stands on the first sample once
    // constructed. The attribute gives the channel count (the sum of
    // channelsPerStream) and the frame count.
    CVorcFileInputSampleIterator(int bits, CSampleAttribute const& attribute,
                                 std::vector<int> const& channelsPerStream,
                                 std::vector<boost::shared_ptr<std::istream>> const& streams,
                                 std::int32_t startOffset);
    ~CVorcFileInputSampleIterator() override;

    bool HasNext() override;
    void Next() override;
    CSampleAttribute const& GetAttribute() const override;
    bool IsValid() const override;
    std::int64_t ToCurrentFrame(std::int64_t count) const override;
    short Get() override;
    // Makes the first sample of the frame current, also inside a block.
    void SetLocation(std::int32_t frame) override;
    std::int32_t GetLocation() const override;
    std::int32_t TellLocation(std::int32_t delta) const override;

private:
    void MakeCoder();
    std::int64_t GroupBytes(size_t stream) const;
    // Reads block group `group` (already positioned) into the coded buffers
    // and decodes it; `needed` says whether the frame range uses it.
    void ReadGroup(bool needed);

    CSampleAttribute mAttribute;
    std::vector<int> mChannelsPerStream;
    std::vector<boost::shared_ptr<std::istream>> mStreams;
    std::int32_t mStartOffset;
    GT::CRange<std::int64_t> mSampleRange;
    std::int64_t mCounter;
    int mBits;
    boost::shared_ptr<CVorcCoder> mCoder;
    bool mIsValid;
};

class CVorcFileOutputSampleIterator : public ITypedOutputSampleIterator<CBitDepth::eInteger16> {
public:
    typedef boost::function<bool(CVorcFileOutputSampleIterator&, GT::CRange<std::int32_t> const&)> CFinalizer;

    // Writes the streams from the range's begin; a block group is written
    // only while it fits before the range's end.
    CVorcFileOutputSampleIterator(int bits, CSampleAttribute const& attribute,
                                  std::vector<int> const& channelsPerStream,
                                  std::vector<boost::shared_ptr<std::ostream>> const& streams,
                                  GT::CRange<std::int32_t> const& range, CFinalizer finalizer);
    ~CVorcFileOutputSampleIterator() override;

    bool HasNext() override;
    void Next() override;
    CSampleAttribute const& GetAttribute() const override;
    bool IsValid() const override;
    std::int64_t ToCurrentFrame(std::int64_t count) const override;
    void Set(short const& value) override;
    void SetLocation(std::int32_t frame) override;
    std::int32_t GetLocation() const override;
    std::int32_t TellLocation(std::int32_t delta) const override;

    // Codes the PCM block and writes one block group to every stream; false
    // at the first stream that has failed or fails to take it.
    bool Flush();
    // Writes a pending partial block (padded with zeros) once, then flushes
    // every stream; false when any write or stream has failed, also when
    // nothing was pending.
    bool FinalFlush();
    // Calls the finalizer once per stream with [range begin, running end);
    // false at the first false. Without a finalizer it runs FinalFlush.
    bool Finalize();

private:
    std::int64_t GroupBytes() const;

    CSampleAttribute mAttribute;
    std::vector<int> mChannelsPerStream;
    std::vector<boost::shared_ptr<std::ostream>> mStreams;
    GT::CRange<std::int32_t> mRange;
    std::int64_t mRunningEnd;
    std::int64_t mCounter;
    int mBits;
    boost::shared_ptr<CVorcCoder> mCoder;
    CFinalizer mFinalizer;
    bool mIsValid;
};

} // namespace SL
