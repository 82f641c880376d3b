/*
 * Two test streams implement the typed sample iterator interfaces. The input stream walks its own
 * copy of a value vector by a flat sample index, and it can be told to fail at a given index. The
 * output stream holds each Set value and appends it on Next until its capacity is reached. Both
 * take their bit depth from the format code N, report the platform byte order, and pass frame
 * counts through unchanged.
 */
#pragma once

// In-memory sample iterators for the buffer tests: an input stream over a
// vector of values and an output stream that records into a vector up to a
// capacity (the audio-device tests record with it too).

#include <cstdint>
#include <vector>

#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SLTest {

template <int N>
class CVectorInputIterator : public SL::ITypedInputSampleIterator<N> {
public:
    // T is the sample value type the iterator interfaces use for format code N.
    typedef typename SL::CSampleIteratorValue<N>::Type T;

    // failAfter: the number of samples after which the stream fails (ends and
    // turns invalid); negative for never.
    CVectorInputIterator(std::vector<T> const& values, int channels, double rate = 44100.0, int failAfter = -1)
        : mValues(values), mIndex(0), mFailAfter(failAfter),
          mAttribute(SL::CBitDepth(N), rate, channels,
                     channels > 0 ? static_cast<std::int32_t>(values.size() / channels) : 0,
                     GT::CEndianness::sPlatform)
    {
    }

    // The stream stops at the vector's end or at the failure index, whichever comes first. For
    // example, failAfter 6 over 10 values delivers indices 0 to 5.
    bool HasNext() override { return mIndex < mValues.size() && !Failed(); }
    void Next() override { ++mIndex; }
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return !Failed(); }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }
    // Get does not check bounds, so a caller must see HasNext true first.
    T Get() override { return mValues[mIndex]; }
    void SetLocation(std::int32_t frame) override
    {
        // A frame becomes a flat index by multiplying by the channel count. For example, frame 3
        // of a stereo stream is index 6.
        mIndex = static_cast<std::size_t>(frame) * static_cast<std::size_t>(mAttribute.mChannelCount);
    }
    std::int32_t GetLocation() const override { return TellLocation(0); }
    std::int32_t TellLocation(std::int32_t delta) const override
    {
        // Integer division drops a partly read frame. For example, index 5 in stereo reports frame
        // 2.
        return static_cast<std::int32_t>(mIndex / static_cast<std::size_t>(mAttribute.mChannelCount)) + delta;
    }

    // Index exposes the raw sample position so tests can count exactly how many samples a consumer
    // took.
    std::size_t Index() const { return mIndex; }

private:
    // A negative failAfter never fails. A failAfter of 0 fails at once, so IsValid is false from
    // construction.
    bool Failed() const { return mFailAfter >= 0 && mIndex >= static_cast<std::size_t>(mFailAfter); }

    std::vector<T> mValues;
    std::size_t mIndex;
    int mFailAfter;
    SL::CSampleAttribute mAttribute;
};

template <int N>
class CVectorOutputIterator : public SL::ITypedOutputSampleIterator<N> {
public:
    typedef typename SL::CSampleIteratorValue<N>::Type T;

    CVectorOutputIterator(std::size_t capacity, int channels, double rate = 44100.0)
        : mCapacity(capacity), mPending(), mAttribute(SL::CBitDepth(N), rate, channels, 0, GT::CEndianness::sPlatform)
    {
    }

    // HasNext works in samples, not frames. A capacity of 5 on a stereo stream stops a writer
    // inside the third frame.
    bool HasNext() override { return mValues.size() < mCapacity; }
    // Next commits whatever Set last stored. Without a new Set, it appends the previous value
    // again.
    void Next() override { mValues.push_back(mPending); }
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }
    void Set(T const& value) override { mPending = value; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t TellLocation(std::int32_t) const override { return 0; }

    std::vector<T> const& Values() const { return mValues; }

private:
    std::size_t mCapacity;
    T mPending;
    std::vector<T> mValues;
    SL::CSampleAttribute mAttribute;
};

} // namespace SLTest
