/*
 * Reads and writes one sample format at a time in a byte block laid out frame after frame. Each
 * frame holds one stored sample per channel. The iterators keep a current lane and pointer and
 * move through a contiguous lane range: lane by lane within a frame, then a stride to the first
 * lane of the next frame. Dereferencing an input iterator decodes the stored bytes, while an
 * output iterator hands back a proxy whose assignment encodes a value at its position. Iterators
 * compare by pointer alone, so a lane's walk ends exactly on InputEnd only when the block holds
 * whole frames.
 */
#pragma once

// A view over a caller-owned block of interleaved samples: frame after frame,
// one sample per lane (channel) in each frame, every sample stored in the
// block's byte order. Its iterators walk a contiguous range of lanes frame by
// frame; the interleaver writes and reads one lane at a time through them.

#include <cstdint>
#include <cstring>

#include <boost/iterator/iterator_facade.hpp>

#include "GT/Com/Endian.h"
#include "GT/Com/Numeric.h"
#include "SL/Com/Model/BitDepth.h"

namespace SL {

template <int N>
class CInterleavedBuffer : public GT::CEndianed {
public:
    typedef typename CSampleType<N>::Type T;
    // Stored bytes of one sample; INTEGER24 is packed into three.
    static constexpr int B = CBitDepth::ToByteWidth(N);

    // Holds the position and byte order shared by both iterator kinds; the derived classes turn
    // Get, Set and Step into iterator operations.
    class CIteratorBase : public GT::CEndianed {
    public:
        // Writing *it = value lands here; the assignment stores the value at the iterator's
        // current position.
        class COutputProxy {
        public:
            explicit COutputProxy(CIteratorBase* iterator) : mIterator(iterator) {}
            COutputProxy& operator=(T const& value)
            {
                mIterator->Set(value);
                return *this;
            }
            CIteratorBase* mIterator;
        };

        CIteratorBase(GT::CEndianness::EEndian endian, unsigned char* base, int channels,
            GT::CRange<int> const& lanes)
            : GT::CEndianed(endian),
              mFirstChannel(lanes.mBegin),
              mLastChannel(lanes.mEnd - 1),
              mStride((channels - (lanes.mEnd - lanes.mBegin)) * B + B),
              mCurrentChannel(lanes.mBegin),
              mPointer(base + static_cast<std::ptrdiff_t>(lanes.mBegin) * B)
        {
        }

        T Get() const
        {
            T value;
            // INTEGER24 samples are 32-bit in memory but three bytes in the block, so dedicated
            // 24-bit routines handle them.
            if constexpr (N == CBitDepth::eInteger24) {
                BytesToLong24(mPointer, &value);
            } else {
                // memcpy copies the bytes without needing mPointer to be aligned for T;
                // ConvertEndian then applies the buffer's byte order.
                std::memcpy(&value, mPointer, sizeof value);
                value = ConvertEndian(value);
            }
            return value;
        }

        void Set(T const& value)
        {
            if constexpr (N == CBitDepth::eInteger24) {
                LongToBytes24(&value, mPointer);
            } else {
                T const stored = ConvertEndian(value);
                std::memcpy(mPointer, &stored, sizeof stored);
            }
        }

        // Exchanges the position fields; the byte order stays.
        void Swap(CIteratorBase& other)
        {
            std::swap(mFirstChannel, other.mFirstChannel);
            std::swap(mLastChannel, other.mLastChannel);
            std::swap(mStride, other.mStride);
            std::swap(mCurrentChannel, other.mCurrentChannel);
            std::swap(mPointer, other.mPointer);
        }

        unsigned char* Pointer() const { return mPointer; }

    protected:
        CIteratorBase(CIteratorBase const&) = default;

        CIteratorBase& Assign(CIteratorBase const& other)
        {
            // This is copy-and-swap over the position fields only. An output iterator's proxy
            // therefore stays bound to this object, and the byte order is kept.
            CIteratorBase copy(other);
            Swap(copy);
            return *this;
        }

        // The next sample of the lane range: the next lane of this frame, or
        // the first lane of the next frame.
        void Step()
        {
            // With a single lane, mCurrentChannel always equals mLastChannel, so each step adds
            // the stride: one whole frame.
            if (mCurrentChannel < mLastChannel) {
                ++mCurrentChannel;
                mPointer += B;
            } else {
                mCurrentChannel = mFirstChannel;
                mPointer += mStride;
            }
        }

        std::int32_t mFirstChannel;
        std::int32_t mLastChannel;
        std::int32_t mStride;
        std::int32_t mCurrentChannel;
        unsigned char* mPointer;
    };

    class CInputIterator
        : public boost::iterator_facade<CInputIterator, T, boost::forward_traversal_tag, T, int>,
          public CIteratorBase {
    public:
        CInputIterator(GT::CEndianness::EEndian endian, unsigned char* base, int channels,
            GT::CRange<int> const& lanes)
            : CIteratorBase(endian, base, channels, lanes)
        {
        }
        CInputIterator(CInputIterator const& other) = default;
        CInputIterator& operator=(CInputIterator const& other)
        {
            this->Assign(other);
            return *this;
        }

    private:
        friend class boost::iterator_core_access;
        T dereference() const { return this->Get(); }
        void increment() { this->Step(); }
        // Only the pointer is compared, so an end iterator matches whenever the walk reaches its
        // address, whatever its lane fields hold.
        bool equal(CInputIterator const& other) const { return this->mPointer == other.mPointer; }
    };

    class COutputIterator
        : public boost::iterator_facade<COutputIterator, typename CIteratorBase::COutputProxy,
              boost::forward_traversal_tag, typename CIteratorBase::COutputProxy&, int>,
          public CIteratorBase {
    public:
        COutputIterator(GT::CEndianness::EEndian endian, unsigned char* base, int channels,
            GT::CRange<int> const& lanes)
            : CIteratorBase(endian, base, channels, lanes), mProxy(this)
        {
        }
        // A copy's proxy stores through the copy, never through the original.
        COutputIterator(COutputIterator const& other) : CIteratorBase(other), mProxy(this) {}
        COutputIterator& operator=(COutputIterator const& other)
        {
            this->Assign(other);
            return *this;
        }

    private:
        friend class boost::iterator_core_access;
        // The proxy is mutable because dereference is const, yet its assignment writes through the
        // iterator.
        typename CIteratorBase::COutputProxy& dereference() const { return mProxy; }
        void increment() { this->Step(); }
        bool equal(COutputIterator const& other) const { return this->mPointer == other.mPointer; }

        mutable typename CIteratorBase::COutputProxy mProxy;
    };

    // The block is caller-owned and not copied. end - begin should be a whole number of frames for
    // InputEnd to be reachable.
    CInterleavedBuffer(GT::CEndianness::EEndian endian, unsigned char* begin, unsigned char* end, int channels)
        : GT::CEndianed(endian), mBegin(begin), mEnd(end), mChannelCount(channels)
    {
    }

    CInputIterator InputBegin(GT::CRange<int> const& lanes) const
    {
        return CInputIterator(GetEndian(), mBegin, mChannelCount, lanes);
    }
    CInputIterator InputEnd(GT::CRange<int> const& lanes) const
    {
        // The end sits lanes.mBegin × B past mEnd, matching the address the lane's begin iterator
        // reaches after the last frame.
        return CInputIterator(GetEndian(), mEnd, mChannelCount, lanes);
    }
    // There is no output end; writers count the samples they produce instead.
    COutputIterator OutputBegin(GT::CRange<int> const& lanes) const
    {
        return COutputIterator(GetEndian(), mBegin, mChannelCount, lanes);
    }

private:
    unsigned char* mBegin;
    unsigned char* mEnd;
    std::int32_t mChannelCount;
};

} // namespace SL
