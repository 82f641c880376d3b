#pragma once

// A typed view of a block of memory that the caller owns and keeps alive and
// unmoved for the view's lifetime, and the copier that moves whole frames
// between a sample iterator and such a block.

#include <cstdint>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/MemorySampleBuffer.h"
#include "SL/Com/Buffer/SampleIterator.h"

namespace SL {

template <int N>
class CReferentialSampleBuffer : public ASampleBuffer<N> {
public:
    enum { kBytesPerSample = ASampleBuffer<N>::kBytesPerSample };

    // The view over [begin, end). A block that is not a whole number of
    // samples is cut to whole samples, so no walk can run past it; an end
    // before the begin gives an empty view.
    CReferentialSampleBuffer(unsigned char* begin, unsigned char* end, int channels, GT::CEndianness::EEndian endian)
        : ASampleBuffer<N>(MakeReferentialAttribute(N, channels, WholeSampleBytes(begin, end), endian)),
          mBegin(begin), mEnd(begin + WholeSampleBytes(begin, end))
    {
    }
    ~CReferentialSampleBuffer() override {}

    bool IsSequential() const override { return true; }
    unsigned char* Begin() override { return mBegin; }
    unsigned char* End() override { return mEnd; }
    unsigned char* At(std::int32_t frame) override { return mBegin + this->FrameToBytes(frame); }

    std::int64_t LowerBound() const override { return 0; }
    std::int64_t UpperBound() const override { return mEnd - mBegin; }
    std::int64_t Distance() const override { return mEnd - mBegin; }
    boost::shared_ptr<ISampleLocator> CreateLocator(std::int64_t position) override
    {
        return boost::make_shared<CByteSampleLocator>(reinterpret_cast<unsigned char*>(
            reinterpret_cast<std::uintptr_t>(mBegin) + static_cast<std::uintptr_t>(position)));
    }

private:
    static std::int64_t WholeSampleBytes(unsigned char* begin, unsigned char* end)
    {
        if (!begin || !end || end < begin) {
            return 0;
        }
        std::int64_t const bytes = end - begin;
        return bytes - bytes % kBytesPerSample;
    }

    unsigned char* mBegin;
    unsigned char* mEnd;
};

// Moves whole frames between an iterator and raw memory. Both operations
// return the whole frames moved and overwrite the byte count with their byte
// size; the samples of a trailing partial frame are moved but not counted.
class ISampleCopier {
public:
    virtual std::int32_t CopyToBuffer(IInputSampleIterator& source, void* data, std::uint32_t& bytes) = 0;
    virtual std::int32_t CopyFromBuffer(void* data, std::uint32_t& bytes, IOutputSampleIterator& destination) = 0;

protected:
    ~ISampleCopier() {}
};

// The copier of format N; its iterators are taken as typed iterators of N
// without a check. The block holds interleaved samples in the iterator's
// channel count and byte order.
template <int N>
class CSampleCopier : public ISampleCopier {
public:
    typedef ITypedSampleBuffer<N> CBuffer;

    CSampleCopier() {}
    virtual ~CSampleCopier() {}

    std::int32_t CopyToBuffer(IInputSampleIterator& source, void* data, std::uint32_t& bytes) override
    {
        CSampleAttribute const attribute(source.GetAttribute());
        ITypedInputSampleIterator<N>& from = static_cast<ITypedInputSampleIterator<N>&>(source);
        unsigned char* const block = static_cast<unsigned char*>(data);
        CReferentialSampleBuffer<N> view(block, block + bytes, AttributeChannelCount(attribute),
                                         AttributeEndian(attribute));
        typename CBuffer::COutputIterator out = view.OutputBegin();
        typename CBuffer::COutputIterator const end = view.OutputEnd();
        std::uint32_t count = 0;
        while (from.HasNext() && !(out == end)) {
            *out = from.Get();
            ++count;
            from.Next();
            ++out;
        }
        return Finish(attribute, count, bytes);
    }

    std::int32_t CopyFromBuffer(void* data, std::uint32_t& bytes, IOutputSampleIterator& destination) override
    {
        CSampleAttribute const attribute(destination.GetAttribute());
        ITypedOutputSampleIterator<N>& to = static_cast<ITypedOutputSampleIterator<N>&>(destination);
        unsigned char* const block = static_cast<unsigned char*>(data);
        CReferentialSampleBuffer<N> view(block, block + bytes, AttributeChannelCount(attribute),
                                         AttributeEndian(attribute));
        typename CBuffer::CInputIterator in = view.InputBegin();
        typename CBuffer::CInputIterator const end = view.InputEnd();
        std::uint32_t count = 0;
        while (!(in == end) && to.HasNext()) {
            to.Set(*in);
            ++count;
            ++in;
            to.Next();
        }
        return Finish(attribute, count, bytes);
    }

private:
    // Whole frames from a sample count; no channels give no frames.
    static std::int32_t Finish(CSampleAttribute const& attribute, std::uint32_t count, std::uint32_t& bytes)
    {
        int const channels = AttributeChannelCount(attribute);
        std::uint32_t const frames = channels > 0 ? count / static_cast<std::uint32_t>(channels) : 0;
        bytes = static_cast<std::uint32_t>(AttributeByteCount(attribute, frames));
        return static_cast<std::int32_t>(frames);
    }
};

} // namespace SL
