#pragma once

// Streams the sample data of a WAV or AIFF file one sample at a time, straight
// from or into a byte range of the file's stream. Values come out and go in
// in host byte order; the file keeps its own.

#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Endian.h"
#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/SampleBuffer.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/File/FileSampleBuffer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

namespace FileIteratorDetail {

// A frame count as a 32-bit location, saturated.
inline std::int32_t ToLocation(std::int64_t frames)
{
    return GT::Clip<std::int32_t>(frames, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

} // namespace FileIteratorDetail

// Reads the samples of [range begin, range end) of an input stream, one
// sample ahead: the constructor reads the first sample, each Next() the
// following one.
template <int N>
class CFileInputSampleIterator : public ITypedInputSampleIterator<N> {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
    enum { kBytesPerSample = SampleBytes<N>::value };

    CFileInputSampleIterator(CSampleAttribute const& attribute, boost::shared_ptr<std::istream> stream,
                             GT::CRange<std::int32_t> const& range)
        : mAttribute(attribute), mStream(stream), mRange(range), mPosition(range.mBegin),
          mFileOrder(attribute.GetEndian()), mIsValid(true)
    {
        std::memset(mSample, 0, sizeof mSample);
        mAttribute.SetEndian(GT::CEndianness::sPlatform);
        mStream->clear();
        mStream->seekg(static_cast<std::streamoff>(mRange.mBegin), std::ios::beg);
        Next();
    }

    ~CFileInputSampleIterator() override {}

    // While the current sample lies whole inside the range (a location
    // before its first frame reads header bytes, never to be handed out).
    bool HasNext() override
    {
        return mIsValid && mPosition - kBytesPerSample >= mRange.mBegin && mPosition <= mRange.mEnd;
    }

    // Reads the next sample ahead. A read cut short inside the range (the
    // file shorter than its header says, or a failed stream) makes the
    // iterator invalid, so no stale sample is handed out; the read after the
    // last sample of the range may fail without that.
    void Next() override
    {
        if (mStream->fail()) {
            mIsValid = false;
        }
        std::memset(mSample, 0, sizeof mSample);
        mStream->read(reinterpret_cast<char*>(mSample), kBytesPerSample);
        bool const whole = mStream->gcount() == kBytesPerSample && !mStream->fail();
        mPosition += kBytesPerSample;
        if (!whole && mPosition <= mRange.mEnd) {
            mIsValid = false;
        }
    }

    value_type Get() override { return BufferDetail::CSampleAccess<N>::Read(mFileOrder, mSample); }

    // Reads the first sample of the frame. While the iterator is valid the
    // only failure its stream can carry is the read ahead past the range's
    // end (the range ending at the end of the file), which is cleared so that
    // the stream can be read again; an invalid iterator stays invalid.
    void SetLocation(std::int32_t frame) override
    {
        if (mIsValid) {
            mStream->clear();
        }
        std::int64_t const position = static_cast<std::int64_t>(mRange.mBegin) + AttributeByteCount(mAttribute, frame);
        mStream->seekg(static_cast<std::streamoff>(position), std::ios::beg);
        mPosition = position;
        Next();
    }

    // The frame of the current sample.
    std::int32_t GetLocation() const override
    {
        return FileIteratorDetail::ToLocation(
            mAttribute.ToFrameCount(mPosition - mRange.mBegin - kBytesPerSample));
    }
    std::int32_t TellLocation(std::int32_t delta) const override
    {
        return FileIteratorDetail::ToLocation(static_cast<std::int64_t>(GetLocation()) + delta);
    }

    // The file's attribute, in host byte order.
    CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return mIsValid; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }

    boost::shared_ptr<std::istream> GetInputStream() const { return mStream; }
    GT::CRange<std::int32_t> const& GetStreamPositionRange() const { return mRange; }

private:
    CFileInputSampleIterator(CFileInputSampleIterator const&) = delete;
    CFileInputSampleIterator& operator=(CFileInputSampleIterator const&) = delete;

    CSampleAttribute mAttribute;
    boost::shared_ptr<std::istream> mStream;
    GT::CRange<std::int32_t> mRange;
    // The byte just past the current sample.
    std::int64_t mPosition;
    unsigned char mSample[kBytesPerSample];
    GT::CEndianed mFileOrder;
    bool mIsValid;
};

// Writes samples into [range begin, range end) of an output stream: Set()
// takes a value, Next() writes it. The iterator never writes the file's
// header; its owner calls the finalizer with GetWrittenRange() when done.
template <int N>
class CFileOutputSampleIterator : public ITypedOutputSampleIterator<N> {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
    typedef IFileSampleBufferMixin::CFinalizer CFinalizer;
    enum { kBytesPerSample = SampleBytes<N>::value };

    CFileOutputSampleIterator(CSampleAttribute const& attribute, boost::shared_ptr<std::ostream> stream,
                              GT::CRange<std::int32_t> const& range, CFinalizer finalizer)
        : mAttribute(attribute), mStream(stream), mRange(range), mFinalizer(finalizer), mPosition(range.mBegin),
          mFileOrder(attribute.GetEndian()), mIsValid(true)
    {
        std::memset(mSample, 0, sizeof mSample);
        mAttribute.SetEndian(GT::CEndianness::sPlatform);
        mStream->clear();
        mStream->seekp(static_cast<std::streamoff>(mRange.mBegin), std::ios::beg);
    }

    ~CFileOutputSampleIterator() override {}

    // While one more sample fits whole inside the range.
    bool HasNext() override { return mIsValid && mPosition + kBytesPerSample <= mRange.mEnd; }

    // The value, in the file's byte order, is written by the next Next().
    void Set(value_type const& value) override
    {
        BufferDetail::CSampleAccess<N>::Write(mFileOrder, mSample, value);
    }

    // Writes the pending sample (the last one set, again when nothing was set
    // since). A sample that would end past the range is not written.
    void Next() override
    {
        if (mStream->fail()) {
            mIsValid = false;
        }
        if (mPosition + kBytesPerSample > mRange.mEnd) {
            return;
        }
        mStream->write(reinterpret_cast<char const*>(mSample), kBytesPerSample);
        mPosition += kBytesPerSample;
        if (mStream->fail()) {
            // Said at once, so that an owner that checks IsValid() after its
            // last Next() never finalizes a file whose last samples were lost.
            mIsValid = false;
        }
    }

    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t TellLocation(std::int32_t) const override { return 0; }

    // The attribute given, in host byte order.
    CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return mIsValid; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count; }

    boost::shared_ptr<std::ostream> GetOutputStream() const { return mStream; }
    GT::CRange<std::int32_t> const& GetStreamPositionRange() const { return mRange; }
    // Where the next sample goes.
    std::int64_t GetWritePosition() const { return mPosition; }
    // [range begin, write position]: what the finalizer is to describe.
    GT::CRange<std::int32_t> GetWrittenRange() const
    {
        return GT::CRange<std::int32_t>(mRange.mBegin, static_cast<std::int32_t>(mPosition));
    }
    // The header writer of the output source; it takes the attribute, the
    // stream and the written range.
    CFinalizer const& GetFinalizer() const { return mFinalizer; }

private:
    CFileOutputSampleIterator(CFileOutputSampleIterator const&) = delete;
    CFileOutputSampleIterator& operator=(CFileOutputSampleIterator const&) = delete;

    CSampleAttribute mAttribute;
    boost::shared_ptr<std::ostream> mStream;
    GT::CRange<std::int32_t> mRange;
    CFinalizer mFinalizer;
    // Where the next sample goes.
    std::int64_t mPosition;
    unsigned char mSample[kBytesPerSample];
    GT::CEndianed mFileOrder;
    bool mIsValid;
};

} // namespace SL
