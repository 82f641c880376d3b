#pragma once

// The ring sample buffer: a fixed circular block of interleaved samples that
// exactly one producer fills while exactly one consumer empties it, without a
// lock.
//
// The shared state is two frame-start positions: R (moved only by the
// consumer's iterator) and W (moved only by the producer's iterator). Each side
// stores its position with release ordering after it has finished with the
// frame that the store hands over (written, or read), and loads the other
// side's position with acquire ordering before touching the samples it covers.
// One frame always stays free, so R == W means empty and W one frame before R
// means full.

#include <atomic>
#include <cstdint>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Buffer/MemorySampleBuffer.h"

namespace SL {

// The ring's status, as its consumer sees it.
class IRingSampleBufferMixin {
public:
    virtual ~IRingSampleBufferMixin() {}
    virtual bool IsReadable() const = 0;
    virtual bool IsWritable() const = 0;
    virtual std::int32_t GetAvailableInputFrameCount() const = 0;
    virtual std::int32_t GetAvailableOutputFrameCount() const = 0;
};

typedef std::atomic<unsigned char*> CRingPosition;

namespace RingDetail {

// The common part of both ring incrementers: the shared position they publish
// and the geometry of the storage.
class CRingPublisher {
public:
    CRingPublisher(CRingPosition* position, GT::CRange<unsigned char*> const& range, int channelCount, int bytes)
        : mPosition(position), mBegin(range.mBegin), mEnd(range.mEnd),
          mFrameSize(static_cast<std::int64_t>(channelCount > 0 ? channelCount : 0) * bytes),
          mStorageSize(static_cast<std::int64_t>(range.mEnd - range.mBegin)),
          mOffset(static_cast<std::int64_t>(position->load(std::memory_order_acquire) - range.mBegin))
    {
    }

    // Moves the running offset by step, wrapping at the storage end, and
    // returns the step the locator must take.
    std::int64_t Advance(std::int64_t step)
    {
        mOffset += step;
        if (mStorageSize > 0 && mOffset >= mStorageSize) {
            mOffset -= mStorageSize;
            step -= mStorageSize;
        }
        return step;
    }

    // Publishes the start of the frame in which the running offset stands.
    void PublishFrameOf(std::int64_t offset)
    {
        if (mFrameSize <= 0) {
            return;
        }
        mPosition->store(mBegin + mFrameSize * (offset / mFrameSize), std::memory_order_release);
    }

    CRingPosition* mPosition;
    unsigned char* mBegin;
    unsigned char* mEnd;
    std::int64_t mFrameSize;
    std::int64_t mStorageSize;
    std::int64_t mOffset;
};

} // namespace RingDetail

// Visits every sample of the ring and publishes the frame it stands in.
template <int B>
class CLinearRingSampleIncrementer : public CLinearSampleIncrementer<B> {
public:
    CLinearRingSampleIncrementer(CRingPosition* position, GT::CRange<unsigned char*> const& range, int channelCount)
        : mRing(position, range, channelCount, B)
    {
    }
    CLinearRingSampleIncrementer(CLinearRingSampleIncrementer const& other)
        : CLinearSampleIncrementer<B>(), mRing(other.mRing)
    {
    }
    ~CLinearRingSampleIncrementer() override {}

    CLinearRingSampleIncrementer* Clone() const override { return new CLinearRingSampleIncrementer(*this); }
    std::int64_t IncrementInitial() override { return 0; }
    std::int64_t Increment() override
    {
        std::int64_t const step = mRing.Advance(B);
        mRing.PublishFrameOf(mRing.mOffset);
        return step;
    }

private:
    RingDetail::CRingPublisher mRing;
};

// Visits the listed channels of every frame of the ring. The position is
// published when the walk crosses into the next frame, so it never moves
// backwards even for a list that goes backwards inside a frame.
template <int B>
class CRingSampleIncrementer : public CSampleIncrementer<B> {
public:
    CRingSampleIncrementer(CRingPosition* position, GT::CRange<unsigned char*> const& range, int channelCount,
                           std::vector<int> const& channels)
        : CSampleIncrementer<B>(channelCount, channels), mRing(position, range, channelCount, B),
          mFrameStart(mRing.mOffset)
    {
    }
    CRingSampleIncrementer(CRingSampleIncrementer const& other)
        : CSampleIncrementer<B>(other), mRing(other.mRing), mFrameStart(other.mFrameStart)
    {
    }
    ~CRingSampleIncrementer() override {}

    CRingSampleIncrementer* Clone() const override { return new CRingSampleIncrementer(*this); }
    std::int64_t IncrementInitial() override { return CSampleIncrementer<B>::IncrementInitial(); }
    std::int64_t Increment() override
    {
        // The running offset follows the locator less the initial step; the
        // locator never stands before its frame's start, and only the step
        // that leaves a frame can cross the storage end.
        std::int64_t const step = mRing.Advance(CSampleIncrementer<B>::Increment());
        if (this->IsAtCycleStart()) {
            mFrameStart += mRing.mFrameSize;
            if (mFrameStart >= mRing.mStorageSize) {
                mFrameStart -= mRing.mStorageSize;
            }
            mRing.PublishFrameOf(mFrameStart);
        }
        return step;
    }

private:
    RingDetail::CRingPublisher mRing;
    std::int64_t mFrameStart;
};

template <int N>
class CRingSampleBuffer : public ITypedSampleBuffer<N>, public std::vector<unsigned char>, public IRingSampleBufferMixin {
public:
    typedef ITypedSampleBuffer<N> CBase;
    typedef typename CBase::CInputIterator CInputIterator;
    typedef typename CBase::COutputIterator COutputIterator;
    enum { kBytesPerSample = CBase::kBytesPerSample };

    // The largest storage a ring may have, in bytes.
    static std::int64_t MaximumStorageSize() { return 0x7FFFFFFF; }

    // An empty ring of `frames` frames (its capacity) of `channels` channels.
    // A negative count, or a storage that would exceed MaximumStorageSize(),
    // gives a ring without storage that is never readable nor writable; the
    // ring factory refuses those before they get here.
    CRingSampleBuffer(int channels, std::int32_t frames, GT::CEndianness::EEndian endian)
        : std::vector<unsigned char>(static_cast<std::size_t>(StorageSizeFor(channels, frames)), 0),
          mAttribute(MakeRingAttribute(N, channels, frames, endian)),
          mFrameSize(size() > 0 ? static_cast<std::int64_t>(channels) * kBytesPerSample : 0),
          mReadPosition(data()), mWritePosition(data())
    {
    }
    ~CRingSampleBuffer() override {}

    CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    bool IsSequential() const override { return false; }
    unsigned char* Begin() override { return nullptr; }
    unsigned char* End() override { return nullptr; }
    unsigned char* At(std::int32_t) override { return nullptr; }

    CInputIterator InputBegin() override { return CreateInputIterator(Read(), nullptr); }
    CInputIterator InputEnd() override { return CreateInputIterator(Write(), nullptr); }
    CInputIterator InputAt(std::int32_t frame) override { return CreateInputIterator(ReadPosition(frame), nullptr); }
    COutputIterator OutputBegin() override { return CreateOutputIterator(Write(), nullptr); }
    COutputIterator OutputEnd() override { return CreateOutputIterator(Normalize(Read(), -mFrameSize), nullptr); }
    COutputIterator OutputAt(std::int32_t frame) override
    {
        return CreateOutputIterator(WritePosition(frame), nullptr);
    }
    CInputIterator InputBegin(std::vector<int> const& channels) override
    {
        return CreateInputIterator(Read(), &channels);
    }
    CInputIterator InputEnd(std::vector<int> const& channels) override
    {
        return CreateInputIterator(Write(), &channels);
    }
    CInputIterator InputAt(std::vector<int> const& channels, std::int32_t frame) override
    {
        return CreateInputIterator(ReadPosition(frame), &channels);
    }
    COutputIterator OutputBegin(std::vector<int> const& channels) override
    {
        return CreateOutputIterator(Write(), &channels);
    }
    COutputIterator OutputEnd(std::vector<int> const& channels) override
    {
        return CreateOutputIterator(Normalize(Read(), -mFrameSize), &channels);
    }
    COutputIterator OutputAt(std::vector<int> const& channels, std::int32_t frame) override
    {
        return CreateOutputIterator(WritePosition(frame), &channels);
    }

    bool IsReadable() const override { return Write() != Read(); }
    bool IsWritable() const override { return WriteDistance() != 0; }
    std::int32_t GetAvailableInputFrameCount() const override { return BytesToFrames(ReadDistance()); }
    std::int32_t GetAvailableOutputFrameCount() const override { return BytesToFrames(WriteDistance()); }

    // Readable bytes: (W - R + S) mod S.
    std::int64_t ReadDistance() const
    {
        std::int64_t const s = StorageSize();
        if (s == 0) {
            return 0;
        }
        return ((Write() - data()) - (Read() - data()) + s) % s;
    }
    // Writable bytes: (R - F - W + S) mod S.
    std::int64_t WriteDistance() const
    {
        std::int64_t const s = StorageSize();
        if (s == 0) {
            return 0;
        }
        return (((Read() - data()) - mFrameSize - (Write() - data()) + s) % s + s) % s;
    }
    // The address just past the storage, as a number.
    std::uintptr_t UpperBound() const { return reinterpret_cast<std::uintptr_t>(data() + size()); }
    GT::CRange<unsigned char*> Range() { return GT::CRange<unsigned char*>(data(), data() + size()); }

    // The storage address that p + delta denotes once wrapped; p lies in the
    // storage and |delta| is at most one storage length.
    unsigned char* Normalize(unsigned char* p, std::int64_t delta = 0)
    {
        std::int64_t const s = StorageSize();
        if (s == 0) {
            return data();
        }
        return data() + (((p - data()) + delta) % s + s) % s;
    }

    // n frames after R, or W when fewer than n frames are readable.
    unsigned char* ReadPosition(std::int32_t frames)
    {
        std::int64_t const b = ClampedBytes(frames);
        if (b > ReadDistance()) {
            return Write();
        }
        return Normalize(Read(), b);
    }
    // n frames after W, or R - F when fewer than n frames are writable.
    unsigned char* WritePosition(std::int32_t frames)
    {
        std::int64_t const b = ClampedBytes(frames);
        if (b > WriteDistance()) {
            return Normalize(Read(), -mFrameSize);
        }
        return Normalize(Write(), b);
    }

    CInputIterator CreateInputIterator(unsigned char* position, std::vector<int> const* channels)
    {
        return CInputIterator(AttributeEndian(mAttribute), boost::make_shared<CByteSampleLocator>(position),
                              CreateIncrementer(&mReadPosition, channels));
    }
    COutputIterator CreateOutputIterator(unsigned char* position, std::vector<int> const* channels)
    {
        return COutputIterator(AttributeEndian(mAttribute), boost::make_shared<CByteSampleLocator>(position),
                               CreateIncrementer(&mWritePosition, channels));
    }

private:
    static std::int64_t StorageSizeFor(int channels, std::int32_t frames)
    {
        if (channels <= 0 || frames < 0) {
            return 0;
        }
        std::int64_t const bytes = (static_cast<std::int64_t>(frames) + 1) * channels * kBytesPerSample;
        return bytes <= MaximumStorageSize() ? bytes : 0;
    }

    std::int64_t StorageSize() const { return static_cast<std::int64_t>(size()); }
    unsigned char* Read() const { return mReadPosition.load(std::memory_order_acquire); }
    unsigned char* Write() const { return mWritePosition.load(std::memory_order_acquire); }

    std::int64_t ClampedBytes(std::int32_t frames) const
    {
        return frames > 0 ? static_cast<std::int64_t>(frames) * mFrameSize : 0;
    }
    std::int32_t BytesToFrames(std::int64_t bytes) const
    {
        return mFrameSize > 0 ? static_cast<std::int32_t>(bytes / mFrameSize) : 0;
    }

    boost::shared_ptr<ISampleIncrementer<kBytesPerSample>> CreateIncrementer(CRingPosition* position,
                                                                             std::vector<int> const* channels)
    {
        int const channelCount = AttributeChannelCount(mAttribute);
        if (channels && channels->size() != static_cast<std::size_t>(channelCount < 0 ? 0 : channelCount)) {
            return boost::make_shared<CRingSampleIncrementer<kBytesPerSample>>(position, Range(), channelCount,
                                                                               *channels);
        }
        return boost::make_shared<CLinearRingSampleIncrementer<kBytesPerSample>>(position, Range(), channelCount);
    }

    CSampleAttribute mAttribute;
    std::int64_t mFrameSize;
    CRingPosition mReadPosition;
    CRingPosition mWritePosition;
};

} // namespace SL
