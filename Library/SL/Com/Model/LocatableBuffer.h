#pragma once

// A contiguous array of samples of one element type placed on an absolute
// frame range: element 0 stands at the start frame, element i at start + i.
// Every channel that holds samples is one of these.

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/Entity.h"

namespace SL {

template <typename T>
class ILocatableBuffer : public virtual ILocatable2D {
public:
    virtual ~ILocatableBuffer() {}
    virtual void SetLocation(GT::CRange<std::int32_t> const& location) = 0;
    virtual GT::CRange<std::int32_t> GetLocation() const = 0;
    virtual void PolymorphicSwap(ILocatableBuffer& other) = 0;
    virtual T* Begin() = 0;
    virtual T const* Begin() const = 0;
    virtual T* End() = 0;
    virtual T const* End() const = 0;
    virtual T* At(std::int32_t frame) = 0;
    virtual T const* At(std::int32_t frame) const = 0;
    virtual std::size_t GetSize() const = 0;
    virtual boost::shared_ptr<ILocatableBuffer> Create(GT::CRange<std::int32_t> const& location) const = 0;
    virtual boost::shared_ptr<ILocatableBuffer> Create(T const* source, GT::CRange<std::int32_t> const& location) const = 0;
};

template <typename T>
class CLocatableBuffer : public ILocatableBuffer<T>, public std::vector<T> {
public:
    typedef std::vector<T> CVector;

    CLocatableBuffer() : mStart(0) {}

    // Length of the range in zero elements; a reversed range gives no
    // elements at its begin.
    explicit CLocatableBuffer(GT::CRange<std::int32_t> const& location)
        : CVector(ToCount(location)), mStart(location.mBegin)
    {
    }

    // Copies the range's length of elements from source onward.
    CLocatableBuffer(T const* source, GT::CRange<std::int32_t> const& location)
        : CVector(), mStart(location.mBegin)
    {
        std::size_t const count = ToCount(location);
        if (count > 0 && source != nullptr) {
            CVector::assign(source, source + count);
        } else {
            CVector::resize(count);
        }
    }

    CLocatableBuffer(CLocatableBuffer const& other) : ILocatable2D(), ILocatableBuffer<T>(), CVector(other), mStart(other.mStart) {}

    CLocatableBuffer& operator=(CLocatableBuffer const& other)
    {
        CLocatableBuffer copy(other);
        Swap(copy);
        return *this;
    }

    virtual ~CLocatableBuffer() {}

    // Resizes to the range's length (dropping elements at the end or
    // appending zeros) and then makes its begin the start frame; the elements
    // keep their index. A reversed range is refused and changes nothing.
    virtual void SetLocation(GT::CRange<std::int32_t> const& location)
    {
        if (location.mEnd < location.mBegin) {
            return;
        }
        CVector::resize(ToCount(location));
        mStart = location.mBegin;
    }

    virtual GT::CRange<std::int32_t> GetLocation() const
    {
        return GT::CRange<std::int32_t>(mStart, static_cast<std::int32_t>(mStart + static_cast<std::int64_t>(CVector::size())));
    }

    virtual void PolymorphicSwap(ILocatableBuffer<T>& other)
    {
        Swap(dynamic_cast<CLocatableBuffer&>(other));
    }

    virtual T* Begin() { return CVector::empty() ? nullptr : CVector::data(); }
    virtual T const* Begin() const { return const_cast<CLocatableBuffer*>(this)->Begin(); }
    virtual T* End()
    {
        T* const begin = Begin();
        return begin == nullptr ? nullptr : begin + CVector::size();
    }
    virtual T const* End() const { return const_cast<CLocatableBuffer*>(this)->End(); }

    // The element of an absolute frame; the frame one past the last element
    // gives End(). A frame outside [start, start + size] gives no pointer
    // rather than one outside the array.
    virtual T* At(std::int32_t frame)
    {
        std::int64_t const index = static_cast<std::int64_t>(frame) - mStart;
        if (index < 0 || index > static_cast<std::int64_t>(CVector::size())) {
            return nullptr;
        }
        T* const begin = Begin();
        return begin == nullptr ? nullptr : begin + index;
    }
    virtual T const* At(std::int32_t frame) const { return const_cast<CLocatableBuffer*>(this)->At(frame); }

    virtual std::size_t GetSize() const { return CVector::size(); }

    virtual boost::shared_ptr<ILocatableBuffer<T>> Create(GT::CRange<std::int32_t> const& location) const
    {
        return boost::shared_ptr<ILocatableBuffer<T>>(new CLocatableBuffer(location));
    }

    virtual boost::shared_ptr<ILocatableBuffer<T>> Create(T const* source, GT::CRange<std::int32_t> const& location) const
    {
        return boost::shared_ptr<ILocatableBuffer<T>>(new CLocatableBuffer(source, location));
    }

    // Exchanges the elements (without copying them) and the start frames.
    void Swap(CLocatableBuffer& other)
    {
        CVector::swap(other);
        std::swap(mStart, other.mStart);
    }

private:
    static std::size_t ToCount(GT::CRange<std::int32_t> const& location)
    {
        std::int64_t const length = static_cast<std::int64_t>(location.mEnd) - location.mBegin;
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    std::int32_t mStart;
};

} // namespace SL
