#pragma once

// Typed sample buffers and their value-semantic iterators.
//
// A buffer is a block of interleaved samples of one format, wherever the bytes
// live (owned memory, caller memory, a ring, a byte range of a file). Its
// iterators are assembled from two exchangeable parts: a locator that knows
// where the current sample's bytes are, and an incrementer that knows how far
// the next visited sample lies. Stored samples are in the buffer's byte order;
// values handed out and taken in are in host order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <boost/iterator/iterator_facade.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Endian.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Model/Entity.h"

namespace SL {

// Format-blind face of every sample buffer.
class ISampleBuffer {
public:
    virtual ~ISampleBuffer() {}
    virtual CSampleAttribute const& GetAttribute() const = 0;
    // True when the samples lie in one block of memory that Begin(), End()
    // and At() expose; those return null otherwise.
    virtual bool IsSequential() const = 0;
    virtual unsigned char* Begin() = 0;
    virtual unsigned char* End() = 0;
    virtual unsigned char* At(std::int32_t frame) = 0;
    // One peak magnitude per channel, in the format's own units.
    virtual std::vector<double> GetPeakLevel() const = 0;
};

// Byte cursor over stored samples.
class ISampleLocator : public CObject {
public:
    using CObject::Equals;
    virtual ~ISampleLocator() {}
    // A new locator at the same position, owned by the caller.
    ISampleLocator* Clone() const override = 0;
    virtual unsigned char* Current() = 0;
    virtual void Increment(std::int64_t bytes) = 0;
    // Same position; the other locator is of the same kind.
    virtual bool Equals(ISampleLocator const& other) const = 0;
};

// The cycle of byte steps between visited samples, B bytes per stored sample.
template <int B>
class ISampleIncrementer : public CObject {
public:
    virtual ~ISampleIncrementer() {}
    // A new incrementer at the same point of its cycle, owned by the caller.
    ISampleIncrementer* Clone() const override = 0;
    // Distance from the start of a frame to the first visited sample.
    virtual std::int64_t IncrementInitial() = 0;
    // Distance from the sample just visited to the next one.
    virtual std::int64_t Increment() = 0;
};

// Records the byte order in which a buffer stores its samples.
template <int N>
class CSampleEndianConverter : public GT::CEndianed {
public:
    explicit CSampleEndianConverter(GT::CEndianness::EEndian endian) : GT::CEndianed(endian) {}
    CSampleEndianConverter(CSampleEndianConverter const& other);
    CSampleEndianConverter& operator=(CSampleEndianConverter const& other)
    {
        GT::CEndianed::operator=(other);
        return *this;
    }
};

template <int N>
CSampleEndianConverter<N>::CSampleEndianConverter(CSampleEndianConverter const& other) : GT::CEndianed(other)
{
}

namespace BufferDetail {

template <typename T>
inline T LoadSwapped(unsigned char const* p, bool swap)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if (swap) {
        std::reverse(bytes, bytes + sizeof(T));
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
inline void StoreSwapped(unsigned char* p, T value, bool swap)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (swap) {
        std::reverse(bytes, bytes + sizeof(T));
    }
    std::memcpy(p, bytes, sizeof(T));
}

// Reads and writes one stored sample of format N.
template <int N, int B = SampleBytes<N>::value>
struct CSampleAccess {
    typedef typename CSampleIteratorValue<N>::Type T;
    static T Read(GT::CEndianed const& order, unsigned char const* p)
    {
        return LoadSwapped<T>(p, order.GetEndian() != GT::CEndianness::sPlatform);
    }
    static void Write(GT::CEndianed const& order, unsigned char* p, T value)
    {
        StoreSwapped<T>(p, value, order.GetEndian() != GT::CEndianness::sPlatform);
    }
};

// One-byte samples are never reversed.
template <int N>
struct CSampleAccess<N, 1> {
    typedef typename CSampleIteratorValue<N>::Type T;
    static T Read(GT::CEndianed const&, unsigned char const* p) { return static_cast<T>(*p); }
    static void Write(GT::CEndianed const&, unsigned char* p, T value) { *p = static_cast<unsigned char>(value); }
};

// 24-bit samples are three bytes in the stored order, sign-extended on read.
template <int N>
struct CSampleAccess<N, 3> {
    typedef typename CSampleIteratorValue<N>::Type T;
    static T Read(GT::CEndianed const& order, unsigned char const* p)
    {
        std::int32_t value = 0;
        order.BytesToLong24(p, &value);
        return value;
    }
    static void Write(GT::CEndianed const& order, unsigned char* p, T value)
    {
        std::int32_t const v = value;
        order.LongToBytes24(&v, p);
    }
};

} // namespace BufferDetail

template <int N>
class ITypedSampleBuffer : public ISampleBuffer {
public:
    typedef typename CSampleIteratorValue<N>::Type value_type;
    enum { kBytesPerSample = SampleBytes<N>::value };
    typedef ISampleIncrementer<kBytesPerSample> CIncrementer;

    class COutputIterator;

    // The state shared by both iterator kinds: locator, incrementer and the
    // stored byte order. Copies own clones of the locator and the incrementer,
    // so copies move independently.
    class CIteratorBase {
    public:
        class COutputProxy {
        public:
            explicit COutputProxy(COutputIterator* owner) : mOwner(owner) {}
            COutputProxy& operator=(value_type value)
            {
                mOwner->Base().Set(value);
                return *this;
            }
            // Assigning a proxy to a proxy copies the value, not the pointer.
            COutputProxy& operator=(COutputProxy const& other)
            {
                mOwner->Base().Set(other.mOwner->Base().Get());
                return *this;
            }
            COutputProxy(COutputProxy const&) = default;
            operator value_type() const { return mOwner->Base().Get(); }

        private:
            friend class COutputIterator;
            COutputIterator* mOwner;
        };

        // An empty iterator: it stands nowhere and compares equal only to
        // other empty iterators; it must be assigned before use.
        explicit CIteratorBase(GT::CEndianness::EEndian endian) : mConverter(endian) {}

        CIteratorBase(GT::CEndianness::EEndian endian, boost::shared_ptr<ISampleLocator> const& locator,
                      boost::shared_ptr<CIncrementer> const& incrementer)
            : mLocator(locator), mIncrementer(incrementer), mConverter(endian)
        {
            if (mLocator && mIncrementer) {
                mLocator->Increment(mIncrementer->IncrementInitial());
            }
        }

        CIteratorBase(CIteratorBase const& other)
            : mLocator(other.mLocator ? other.mLocator->Clone() : nullptr),
              mIncrementer(other.mIncrementer ? other.mIncrementer->Clone() : nullptr),
              mConverter(other.mConverter)
        {
        }

        CIteratorBase& operator=(CIteratorBase const& other)
        {
            if (this != &other) {
                CIteratorBase copy(other);
                Swap(copy);
            }
            return *this;
        }

        ~CIteratorBase()
        {
            mIncrementer.reset();
            mLocator.reset();
        }

        void Swap(CIteratorBase& other)
        {
            mLocator.swap(other.mLocator);
            mIncrementer.swap(other.mIncrementer);
            mConverter.Swap(other.mConverter);
        }

        value_type Get() const { return BufferDetail::CSampleAccess<N>::Read(mConverter, mLocator->Current()); }
        void Set(value_type value) { BufferDetail::CSampleAccess<N>::Write(mConverter, mLocator->Current(), value); }
        void Increment() { mLocator->Increment(mIncrementer->Increment()); }
        bool Equals(CIteratorBase const& other) const
        {
            if (!mLocator || !other.mLocator) {
                return !mLocator && !other.mLocator;
            }
            return mLocator->Equals(*other.mLocator);
        }

        // The address of the current sample (for readers that fetch bytes
        // themselves).
        unsigned char* Current() const { return mLocator->Current(); }

    private:
        boost::shared_ptr<ISampleLocator> mLocator;
        boost::shared_ptr<CIncrementer> mIncrementer;
        CSampleEndianConverter<N> mConverter;
    };

    typedef typename CIteratorBase::COutputProxy COutputProxy;

    class CInputIterator
        : public boost::iterator_facade<CInputIterator, value_type, boost::forward_traversal_tag, value_type, int> {
    public:
        explicit CInputIterator(GT::CEndianness::EEndian endian = GT::CEndianness::sPlatform) : mBase(endian) {}
        CInputIterator(GT::CEndianness::EEndian endian, boost::shared_ptr<ISampleLocator> const& locator,
                       boost::shared_ptr<CIncrementer> const& incrementer)
            : mBase(endian, locator, incrementer)
        {
        }
        CInputIterator(CInputIterator const&) = default;
        CInputIterator& operator=(CInputIterator const&) = default;

        CIteratorBase& Base() { return mBase; }
        CIteratorBase const& Base() const { return mBase; }

    private:
        friend class boost::iterator_core_access;
        value_type dereference() const { return mBase.Get(); }
        void increment() { mBase.Increment(); }
        bool equal(CInputIterator const& other) const { return mBase.Equals(other.mBase); }

        CIteratorBase mBase;
    };

    class COutputIterator : public boost::iterator_facade<COutputIterator, COutputProxy, boost::forward_traversal_tag,
                                                          COutputProxy&, int> {
    public:
        explicit COutputIterator(GT::CEndianness::EEndian endian = GT::CEndianness::sPlatform)
            : mBase(endian), mProxy(this)
        {
        }
        COutputIterator(GT::CEndianness::EEndian endian, boost::shared_ptr<ISampleLocator> const& locator,
                        boost::shared_ptr<CIncrementer> const& incrementer)
            : mBase(endian, locator, incrementer), mProxy(this)
        {
        }
        COutputIterator(COutputIterator const& other) : mBase(other.mBase), mProxy(this) {}
        COutputIterator& operator=(COutputIterator const& other)
        {
            mBase = other.mBase;
            return *this;
        }

        CIteratorBase& Base() { return mBase; }
        CIteratorBase const& Base() const { return mBase; }

    private:
        friend class boost::iterator_core_access;
        COutputProxy& dereference() const { return mProxy; }
        void increment() { mBase.Increment(); }
        bool equal(COutputIterator const& other) const { return mBase.Equals(other.mBase); }

        CIteratorBase mBase;
        mutable COutputProxy mProxy;
    };

    ITypedSampleBuffer() {}
    ~ITypedSampleBuffer() override {}

    std::vector<double> GetPeakLevel() const override;

    virtual CInputIterator InputBegin() = 0;
    virtual CInputIterator InputEnd() = 0;
    virtual CInputIterator InputAt(std::int32_t frame) = 0;
    virtual COutputIterator OutputBegin() = 0;
    virtual COutputIterator OutputEnd() = 0;
    virtual COutputIterator OutputAt(std::int32_t frame) = 0;
    virtual CInputIterator InputBegin(std::vector<int> const& channels) = 0;
    virtual CInputIterator InputEnd(std::vector<int> const& channels) = 0;
    virtual CInputIterator InputAt(std::vector<int> const& channels, std::int32_t frame) = 0;
    virtual COutputIterator OutputBegin(std::vector<int> const& channels) = 0;
    virtual COutputIterator OutputEnd(std::vector<int> const& channels) = 0;
    virtual COutputIterator OutputAt(std::vector<int> const& channels, std::int32_t frame) = 0;
};

// The walk is made through the buffer's own iterators (a ring is consumed by
// it). The end is tested before every sample, so a range that ends inside a
// frame is never read past; the samples of such a partial frame take part.
template <int N>
std::vector<double> ITypedSampleBuffer<N>::GetPeakLevel() const
{
    int const channels = AttributeChannelCount(GetAttribute());
    std::vector<double> result(channels > 0 ? static_cast<std::size_t>(channels) : 0, 0.0);
    if (channels <= 0) {
        return result;
    }
    // The iterator operations are not const: a walk may consume (a ring).
    ITypedSampleBuffer& self = const_cast<ITypedSampleBuffer&>(*this);
    CInputIterator it = self.InputBegin();
    CInputIterator const end = self.InputEnd();
    double const midpoint = static_cast<double>(SampleMidpoint<N>());
    while (it != end) {
        for (int c = 0; c < channels && it != end; ++c) {
            double const magnitude = std::fabs(static_cast<double>(*it) - midpoint);
            ++it;
            if (magnitude > result[c]) {
                result[c] = magnitude;
            }
        }
    }
    return result;
}

} // namespace SL
