#pragma once

// Buffers that lie in one straight byte range, the memory buffer that owns its
// bytes, the memory locator and the two incrementers (every sample, or the
// listed channels of every frame).

#include <cstdint>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/SampleBuffer.h"

namespace SL {

// Locator over memory: a plain byte pointer.
class CByteSampleLocator : public ISampleLocator {
public:
    using ISampleLocator::Equals;
    explicit CByteSampleLocator(unsigned char* pointer) : mPointer(pointer) {}
    CByteSampleLocator(CByteSampleLocator const& other) : ISampleLocator(), mPointer(other.mPointer) {}
    ~CByteSampleLocator() override {}
    CByteSampleLocator* Clone() const override { return new CByteSampleLocator(*this); }
    unsigned char* Current() override { return mPointer; }
    // The pointer moves as an address; it may stand one step outside the
    // block (an end position) without being dereferenced.
    void Increment(std::int64_t bytes) override
    {
        mPointer = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(mPointer) +
                                                    static_cast<std::uintptr_t>(bytes));
    }
    bool Equals(ISampleLocator const& other) const override
    {
        return mPointer == static_cast<CByteSampleLocator const&>(other).mPointer;
    }

private:
    unsigned char* mPointer;
};

// Visits every sample.
template <int B>
class CLinearSampleIncrementer : public ISampleIncrementer<B> {
public:
    CLinearSampleIncrementer() {}
    CLinearSampleIncrementer(CLinearSampleIncrementer const&) : ISampleIncrementer<B>() {}
    ~CLinearSampleIncrementer() override {}
    CLinearSampleIncrementer* Clone() const override { return new CLinearSampleIncrementer(*this); }
    std::int64_t IncrementInitial() override { return 0; }
    std::int64_t Increment() override { return B; }
};

// Visits the listed channels of every frame, in list order. The list is
// non-empty and holds indices in [0, channel count); it may go backwards and
// repeat indices. One cycle of steps adds up to one frame.
template <int B>
class CSampleIncrementer : public ISampleIncrementer<B> {
public:
    typedef std::vector<std::int64_t>::const_iterator CCursor;

    CSampleIncrementer(int channelCount, std::vector<int> const& channels) : mInitialIncrement(0)
    {
        if (!channels.empty()) {
            std::size_t const k = channels.size();
            mInitialIncrement = static_cast<std::int64_t>(channels[0]) * B;
            for (std::size_t i = 1; i < k; ++i) {
                mIncrements.push_back((static_cast<std::int64_t>(channels[i]) - channels[i - 1]) * B);
            }
            std::int64_t const rest = (static_cast<std::int64_t>(channelCount) - channels[k - 1]) * B;
            if (mInitialIncrement > 0 || rest > 0) {
                mIncrements.push_back(rest + mInitialIncrement);
            }
        }
        if (mIncrements.empty()) {
            // Only reachable with a list the caller must not pass; a step of
            // one sample keeps any walk moving.
            mIncrements.push_back(B);
        }
        mIndex = 0;
    }

    CSampleIncrementer(CSampleIncrementer const& other)
        : ISampleIncrementer<B>(), mInitialIncrement(other.mInitialIncrement), mIncrements(other.mIncrements),
          mIndex(other.mIndex)
    {
    }

    ~CSampleIncrementer() override {}

    CSampleIncrementer* Clone() const override { return new CSampleIncrementer(*this); }
    std::int64_t IncrementInitial() override { return mInitialIncrement; }
    std::int64_t Increment() override
    {
        std::int64_t const step = mIncrements[mIndex];
        if (++mIndex == mIncrements.size()) {
            mIndex = 0;
        }
        return step;
    }

    // The cycle's bounds, as a range over its steps.
    GT::CRange<CCursor> Bounds() const { return GT::CRange<CCursor>(mIncrements.begin(), mIncrements.end()); }

protected:
    // True when the next step is the first of the cycle, i.e. the step just
    // taken carried the walk into the next frame.
    bool IsAtCycleStart() const { return mIndex == 0; }

private:
    std::int64_t mInitialIncrement;
    std::vector<std::int64_t> mIncrements;
    std::size_t mIndex;
};

// The common base of typed buffers over one straight byte range. A derived
// buffer says where its bytes begin and end and how to make a locator at a
// byte position; this class assembles the iterators.
template <int N>
class ASampleBuffer : public ITypedSampleBuffer<N> {
public:
    typedef ITypedSampleBuffer<N> CBase;
    typedef typename CBase::CInputIterator CInputIterator;
    typedef typename CBase::COutputIterator COutputIterator;
    enum { kBytesPerSample = CBase::kBytesPerSample };

    explicit ASampleBuffer(CSampleAttribute const& attribute) : mAttribute(attribute) {}
    ~ASampleBuffer() override {}

    CSampleAttribute const& GetAttribute() const override { return mAttribute; }

    CInputIterator InputBegin() override { return CreateInputIterator(LowerBound(), nullptr); }
    CInputIterator InputEnd() override { return CreateInputIterator(UpperBound(), nullptr); }
    CInputIterator InputAt(std::int32_t frame) override
    {
        return CreateInputIterator(LowerBound() + FrameToBytes(frame), nullptr);
    }
    COutputIterator OutputBegin() override { return CreateOutputIterator(LowerBound(), nullptr); }
    COutputIterator OutputEnd() override { return CreateOutputIterator(UpperBound(), nullptr); }
    COutputIterator OutputAt(std::int32_t frame) override
    {
        return CreateOutputIterator(LowerBound() + FrameToBytes(frame), nullptr);
    }
    CInputIterator InputBegin(std::vector<int> const& channels) override
    {
        return CreateInputIterator(LowerBound(), &channels);
    }
    CInputIterator InputEnd(std::vector<int> const& channels) override
    {
        return CreateInputIterator(UpperBound(), &channels);
    }
    CInputIterator InputAt(std::vector<int> const& channels, std::int32_t frame) override
    {
        return CreateInputIterator(LowerBound() + FrameToBytes(frame), &channels);
    }
    COutputIterator OutputBegin(std::vector<int> const& channels) override
    {
        return CreateOutputIterator(LowerBound(), &channels);
    }
    COutputIterator OutputEnd(std::vector<int> const& channels) override
    {
        return CreateOutputIterator(UpperBound(), &channels);
    }
    COutputIterator OutputAt(std::vector<int> const& channels, std::int32_t frame) override
    {
        return CreateOutputIterator(LowerBound() + FrameToBytes(frame), &channels);
    }

    virtual CInputIterator CreateInputIterator(std::int64_t position, std::vector<int> const* channels)
    {
        return CInputIterator(AttributeEndian(mAttribute), CreateLocator(position), CreateIncrementer(channels));
    }
    virtual COutputIterator CreateOutputIterator(std::int64_t position, std::vector<int> const* channels)
    {
        return COutputIterator(AttributeEndian(mAttribute), CreateLocator(position), CreateIncrementer(channels));
    }

    // Byte positions in the derived buffer's own coordinates.
    virtual std::int64_t LowerBound() const = 0;
    virtual std::int64_t UpperBound() const = 0;
    virtual std::int64_t Distance() const = 0;
    virtual boost::shared_ptr<ISampleLocator> CreateLocator(std::int64_t position) = 0;

protected:
    std::int64_t FrameToBytes(std::int64_t frames) const { return AttributeByteCount(mAttribute, frames); }

    // A list exactly as long as the channel count is walked linearly,
    // whatever its order.
    boost::shared_ptr<ISampleIncrementer<kBytesPerSample>> CreateIncrementer(std::vector<int> const* channels) const
    {
        int const channelCount = AttributeChannelCount(mAttribute);
        if (channels && channels->size() != static_cast<std::size_t>(channelCount < 0 ? 0 : channelCount)) {
            return boost::make_shared<CSampleIncrementer<kBytesPerSample>>(channelCount, *channels);
        }
        return boost::make_shared<CLinearSampleIncrementer<kBytesPerSample>>();
    }

    CSampleAttribute mAttribute;
};

// A buffer that owns its samples as a byte vector sized from the attribute's
// frame count, every byte 0 at first. Callers may read and write the bytes
// directly; the vector is never resized.
template <int N>
class CSampleBuffer : public ASampleBuffer<N>, public std::vector<unsigned char> {
public:
    explicit CSampleBuffer(CSampleAttribute const& attribute)
        : ASampleBuffer<N>(attribute),
          std::vector<unsigned char>(static_cast<std::size_t>(
              ClampedByteCount(attribute, AttributeFrameCount(attribute))), 0)
    {
    }
    ~CSampleBuffer() override {}

    bool IsSequential() const override { return true; }
    unsigned char* Begin() override { return data(); }
    unsigned char* End() override { return data() + size(); }
    unsigned char* At(std::int32_t frame) override { return data() + this->FrameToBytes(frame); }

    std::int64_t LowerBound() const override { return 0; }
    std::int64_t UpperBound() const override { return static_cast<std::int64_t>(size()); }
    std::int64_t Distance() const override { return static_cast<std::int64_t>(size()); }
    boost::shared_ptr<ISampleLocator> CreateLocator(std::int64_t position) override
    {
        return boost::make_shared<CByteSampleLocator>(
            reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(data()) +
                                             static_cast<std::uintptr_t>(position)));
    }

private:
    // A negative frame or channel count gives an empty buffer.
    static std::int64_t ClampedByteCount(CSampleAttribute const& attribute, std::int64_t frames)
    {
        std::int64_t const bytes = AttributeByteCount(attribute, frames);
        return bytes > 0 ? bytes : 0;
    }
};

} // namespace SL
