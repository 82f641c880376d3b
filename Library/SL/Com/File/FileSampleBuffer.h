#pragma once

// A typed sample buffer over the sample bytes of a WAV or AIFF file, read or
// written in place through the file's stream, and the locators that move one
// stored sample at a time through that stream.
//
// All locators of one buffer share its one stream: making a locator seeks the
// stream to its position and every later step moves it relatively, so only
// the most recently made (or stepped) locator reads or writes where it
// claims to. A caller that needs an end iterator makes it before the begin
// iterator; comparing with it does not move the stream.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <typeinfo>
#include <vector>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/MemorySampleBuffer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

// The face of a buffer that knows it holds a file.
class IFileSampleBufferMixin {
public:
    // Writes the file's header for the samples in the byte range given, the
    // samples being already in place; true when the header was written.
    typedef boost::function<bool(CSampleAttribute const&, boost::shared_ptr<std::ostream>,
                                 GT::CRange<std::int32_t> const&)>
        CFinalizer;

    virtual ~IFileSampleBufferMixin() {}
    virtual CWaveFileFormat const& GetFileFormat() const = 0;
    // Writes the header for what has been written so far; false when it was
    // not written (and always for a buffer made for reading).
    virtual bool Finalize() = 0;
    virtual boost::shared_ptr<std::istream> GetInputStream() = 0;
    virtual boost::shared_ptr<std::ostream> GetOutputStream() = 0;
    // The byte range of the sample data in the file.
    virtual GT::CRange<std::int32_t> const& GetStreamPositionRange() const = 0;
};

// Reads one stored sample of B bytes at a time from a shared input stream.
template <int N>
class CInputFileSampleLocator : public ISampleLocator {
public:
    using ISampleLocator::Equals;
    enum { kBytesPerSample = SampleBytes<N>::value };

    CInputFileSampleLocator(boost::shared_ptr<std::istream> stream, std::int64_t position)
        : mStream(stream), mPosition(position), mCached(false)
    {
        std::memset(mCache, 0, sizeof mCache);
        mStream->clear();
        mStream->seekg(static_cast<std::streamoff>(position), std::ios::beg);
    }

    CInputFileSampleLocator(CInputFileSampleLocator const& other)
        : ISampleLocator(), mStream(other.mStream), mPosition(other.mPosition), mCached(other.mCached)
    {
        std::memcpy(mCache, other.mCache, sizeof mCache);
    }

    ~CInputFileSampleLocator() override {}

    CInputFileSampleLocator* Clone() const override { return new CInputFileSampleLocator(*this); }

    // Reads the sample once; a read cut short leaves zeros for the bytes that
    // did not arrive, never the previous sample's.
    unsigned char* Current() override
    {
        if (!mCached) {
            std::memset(mCache, 0, sizeof mCache);
            mStream->read(reinterpret_cast<char*>(mCache), kBytesPerSample);
            mCached = true;
        }
        return mCache;
    }

    // After a read the stream already stands at the next sample: a step of
    // exactly one sample needs no seek.
    void Increment(std::int64_t bytes) override
    {
        if (mCached) {
            if (bytes != kBytesPerSample) {
                mStream->seekg(static_cast<std::streamoff>(bytes - kBytesPerSample), std::ios::cur);
            }
        } else {
            mStream->seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
        }
        mPosition += bytes;
        mCached = false;
    }

    // The other locator must be an input file locator of the same format
    // (std::bad_cast otherwise). The stream is not touched.
    bool Equals(ISampleLocator const& other) const override
    {
        return mPosition == dynamic_cast<CInputFileSampleLocator const&>(other).mPosition;
    }

    std::int64_t GetPosition() const { return mPosition; }

private:
    boost::shared_ptr<std::istream> mStream;
    std::int64_t mPosition;
    unsigned char mCache[kBytesPerSample];
    bool mCached;
};

// Writes one stored sample of B bytes at a time into a shared output stream.
template <int N>
class COutputFileSampleLocator : public ISampleLocator {
public:
    using ISampleLocator::Equals;
    enum { kBytesPerSample = SampleBytes<N>::value };

    COutputFileSampleLocator(boost::shared_ptr<std::ostream> stream, std::int64_t position)
        : mStream(stream), mPosition(position), mPending(false)
    {
        std::memset(mCache, 0, sizeof mCache);
        mStream->clear();
        mStream->seekp(static_cast<std::streamoff>(position), std::ios::beg);
    }

    COutputFileSampleLocator(COutputFileSampleLocator const& other)
        : ISampleLocator(), mStream(other.mStream), mPosition(other.mPosition), mPending(other.mPending)
    {
        std::memcpy(mCache, other.mCache, sizeof mCache);
    }

    ~COutputFileSampleLocator() override {}

    COutputFileSampleLocator* Clone() const override { return new COutputFileSampleLocator(*this); }

    // The place where the caller stores the sample's bytes; they are written
    // by the next step.
    unsigned char* Current() override
    {
        if (!mPending) {
            mPosition += kBytesPerSample;
            mPending = true;
        }
        return mCache;
    }

    void Increment(std::int64_t bytes) override
    {
        if (mPending) {
            mStream->write(reinterpret_cast<char const*>(mCache), kBytesPerSample);
            if (bytes != kBytesPerSample) {
                mStream->seekp(static_cast<std::streamoff>(bytes - kBytesPerSample), std::ios::cur);
            }
            mPosition += bytes - kBytesPerSample;
        } else {
            mStream->seekp(static_cast<std::streamoff>(bytes), std::ios::cur);
            mPosition += bytes;
        }
        mPending = false;
    }

    // The other locator must be an output file locator of the same format
    // (std::bad_cast otherwise). The stream is not touched.
    bool Equals(ISampleLocator const& other) const override
    {
        return mPosition == dynamic_cast<COutputFileSampleLocator const&>(other).mPosition;
    }

    std::int64_t GetPosition() const { return mPosition; }

private:
    boost::shared_ptr<std::ostream> mStream;
    std::int64_t mPosition;
    unsigned char mCache[kBytesPerSample];
    bool mPending;
};

// The samples of a byte range of a file stream as a typed buffer. A buffer
// for reading holds an input stream; a buffer for writing holds an output
// stream and the finalizer that writes the file's header last.
template <int N>
class CFileSampleBuffer : public ASampleBuffer<N>, public IFileSampleBufferMixin {
public:
    typedef ASampleBuffer<N> CBase;
    typedef typename CBase::CInputIterator CInputIterator;
    typedef IFileSampleBufferMixin::CFinalizer CFinalizer;

    // For reading: stands on range begin.
    CFileSampleBuffer(CWaveFileFormat const& format, CSampleAttribute const& attribute,
                      boost::shared_ptr<std::istream> stream, GT::CRange<std::int32_t> const& range)
        : CBase(attribute), mFileFormat(format), mInputStream(stream), mStreamPositionRange(range)
    {
        if (mInputStream) {
            mInputStream->clear();
            mInputStream->seekg(static_cast<std::streamoff>(range.mBegin), std::ios::beg);
        }
    }

    // For writing: the write position stands on range begin.
    CFileSampleBuffer(CWaveFileFormat const& format, CSampleAttribute const& attribute,
                      boost::shared_ptr<std::ostream> stream, GT::CRange<std::int32_t> const& range,
                      CFinalizer finalizer)
        : CBase(attribute), mFileFormat(format), mOutputStream(stream), mStreamPositionRange(range),
          mFinalizer(finalizer)
    {
        if (mOutputStream) {
            mOutputStream->clear();
            mOutputStream->seekp(static_cast<std::streamoff>(range.mBegin), std::ios::beg);
        }
    }

    ~CFileSampleBuffer() override {}

    // The samples are not addressable in memory.
    bool IsSequential() const override { return false; }
    unsigned char* Begin() override { return nullptr; }
    unsigned char* End() override { return nullptr; }
    unsigned char* At(std::int32_t) override { return nullptr; }

    // Reads the range once, straight from the stream, from its begin; the
    // samples of a partial last frame take part. A buffer for writing has
    // nothing to measure and answers zeros.
    std::vector<double> GetPeakLevel() const override
    {
        int const channels = AttributeChannelCount(this->GetAttribute());
        std::vector<double> result(channels > 0 ? static_cast<std::size_t>(channels) : 0, 0.0);
        if (channels <= 0 || !mInputStream) {
            return result;
        }
        // Only whole samples inside the range are read.
        std::int64_t const count = Distance() / CBase::kBytesPerSample;
        CFileSampleBuffer& self = const_cast<CFileSampleBuffer&>(*this);
        CInputIterator it = self.InputBegin();
        double const midpoint = SampleMidpoint<N>();
        std::size_t c = 0;
        for (std::int64_t i = 0; i < count; ++i, ++it) {
            double const sample = static_cast<double>(*it);
            if (mInputStream->fail()) {
                break;
            }
            double const magnitude = std::fabs(sample - midpoint);
            if (magnitude > result[c]) {
                result[c] = magnitude;
            }
            c = c + 1 == result.size() ? 0 : c + 1;
        }
        return result;
    }

    std::int64_t LowerBound() const override { return mStreamPositionRange.mBegin; }
    std::int64_t UpperBound() const override { return mStreamPositionRange.mEnd; }
    std::int64_t Distance() const override { return mStreamPositionRange.GetLength(); }

    boost::shared_ptr<ISampleLocator> CreateLocator(std::int64_t position) override
    {
        if (mInputStream) {
            return boost::make_shared<CInputFileSampleLocator<N>>(mInputStream, position);
        }
        if (mOutputStream) {
            return boost::make_shared<COutputFileSampleLocator<N>>(mOutputStream, position);
        }
        return boost::shared_ptr<ISampleLocator>();
    }

    CWaveFileFormat const& GetFileFormat() const override { return mFileFormat; }

    // Calls the finalizer with [range begin, the stream's write position].
    // False for a buffer made for reading, for a failed stream and for a
    // write position that a 32-bit range cannot hold.
    bool Finalize() override
    {
        if (!mOutputStream || !mFinalizer) {
            return false;
        }
        std::streamoff const position = mOutputStream->tellp();
        if (position < 0 || static_cast<std::int64_t>(position) < mStreamPositionRange.mBegin ||
            static_cast<std::int64_t>(position) > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        GT::CRange<std::int32_t> const written(mStreamPositionRange.mBegin, static_cast<std::int32_t>(position));
        return mFinalizer(this->GetAttribute(), mOutputStream, written);
    }

    boost::shared_ptr<std::istream> GetInputStream() override { return mInputStream; }
    boost::shared_ptr<std::ostream> GetOutputStream() override { return mOutputStream; }
    GT::CRange<std::int32_t> const& GetStreamPositionRange() const override { return mStreamPositionRange; }

private:
    CWaveFileFormat mFileFormat;
    boost::shared_ptr<std::istream> mInputStream;
    boost::shared_ptr<std::ostream> mOutputStream;
    GT::CRange<std::int32_t> mStreamPositionRange;
    CFinalizer mFinalizer;
};

} // namespace SL
