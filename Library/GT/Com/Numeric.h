#pragma once

// Value helpers shared by every numeric path: one rounding rule, clamping of a
// real or integer value into the range of a target type, half-open ranges and
// the plain geometry values.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "GT/Com/Iterator.h"

namespace GT {

// Empty tag that selects an overload by an integer.
template <int N>
struct Int2Type {
    enum { value = N };
};

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3, -0.5 -> -1. The result
// stays a double. std::round is exact where floor(x + 0.5) is not (x just
// below one half, and odd values at or above 2^52); a zero comes back as +0.
inline double Round(double x)
{
    if (x >= 0.0 || std::isnan(x)) {
        return std::round(x) + 0.0;
    }
    return std::round(x);
}

namespace NumericDetail {

template <typename A, typename B>
struct UseWide {
    // A comparison between a real and an integer is made in long double, which
    // holds every 64-bit integer and every float or double exactly, so a value
    // that passes the comparison is really inside the integer's range.
    static constexpr bool value = (std::is_floating_point<A>::value && std::is_integral<B>::value)
        || (std::is_integral<A>::value && std::is_floating_point<B>::value);
};

// a < b without the surprises of mixed signed/unsigned or real/integer
// comparisons.
template <typename A, typename B>
constexpr bool Less(A const& a, B const& b)
{
    if constexpr (std::is_integral<A>::value && std::is_integral<B>::value
        && std::is_signed<A>::value != std::is_signed<B>::value) {
        if constexpr (std::is_signed<A>::value) {
            return a < 0 || static_cast<typename std::make_unsigned<A>::type>(a) < b;
        } else {
            return b > 0 && a < static_cast<typename std::make_unsigned<B>::type>(b);
        }
    } else if constexpr (UseWide<A, B>::value) {
        return static_cast<long double>(a) < static_cast<long double>(b);
    } else {
        return a < b;
    }
}

// a <= b; false when either side is not a number.
template <typename A, typename B>
constexpr bool LessEqual(A const& a, B const& b)
{
    if constexpr (std::is_integral<A>::value && std::is_integral<B>::value) {
        return !Less(b, a);
    } else if constexpr (UseWide<A, B>::value) {
        return static_cast<long double>(a) <= static_cast<long double>(b);
    } else {
        return a <= b;
    }
}

} // namespace NumericDetail

// The value clamped into [min(a, b), max(a, b)], in the type of the bounds.
// A real value that passes is truncated toward zero; a value that is not a
// number yields the larger bound.
template <typename T, typename V>
inline T Clip(V const& value, T const& a, T const& b)
{
    T const& lower = NumericDetail::Less(b, a) ? b : a;
    T const& upper = NumericDetail::Less(b, a) ? a : b;
    if (NumericDetail::Less(value, lower)) {
        return lower;
    }
    if (NumericDetail::LessEqual(value, upper)) {
        return static_cast<T>(value);
    }
    return upper;
}

// Round, then Clip into the bounds (either order).
template <typename T>
inline T RoundClip(double x, T const& a, T const& b)
{
    return Clip(Round(x), a, b);
}

// Round, then clamp with the lower bound tested first. The bounds are not
// reordered: with lower > upper every value at or above lower gives upper.
template <typename T>
inline T RoundClipA(double x, T const& lower, T const& upper)
{
    double const r = Round(x);
    if (NumericDetail::Less(r, lower)) {
        return lower;
    }
    if (NumericDetail::LessEqual(r, upper)) {
        return static_cast<T>(r);
    }
    return upper;
}

// Round, then clamp into [0, 4294967295]; exists for the unsigned 32-bit type.
template <typename T>
inline T RoundClipA(double x)
{
    static_assert(std::is_same<T, std::uint32_t>::value, "RoundClipA(double) exists for std::uint32_t only");
    return RoundClipA<T>(x, T(0), std::numeric_limits<T>::max());
}

// Round, then clamp into the symmetric range [-max, max] of a signed type, so
// the most negative value of the type is never produced.
template <typename T>
inline T RoundClipPrivate(double x, Int2Type<1>)
{
    static_assert(std::is_integral<T>::value && std::is_signed<T>::value, "symmetric clip needs a signed integer");
    T const upper = std::numeric_limits<T>::max();
    T const lower = static_cast<T>(-upper);
    return Clip(Round(x), lower, upper);
}

// Half-open range [mBegin, mEnd) of positions; empty when both are equal.
template <typename T>
class CRange {
public:
    CRange() : mBegin(), mEnd() {}
    CRange(T const& begin, T const& end) : mBegin(begin), mEnd(end) {}
    CRange(CRange const& other) : mBegin(other.mBegin), mEnd(other.mEnd) {}

    CRange& operator=(CRange const& other)
    {
        CRange copy(other);
        Swap(copy);
        return *this;
    }

    void Swap(CRange& other)
    {
        using std::swap;
        swap(mBegin, other.mBegin);
        swap(mEnd, other.mEnd);
    }

    // The overlap of a and b. Ranges that only touch give the empty range at
    // the touching position; ranges apart give [0, 0].
    static CRange Intersection(CRange const& a, CRange const& b)
    {
        if (!(a.mEnd < b.mBegin) && !(b.mEnd < a.mBegin)) {
            return CRange(a.mBegin < b.mBegin ? b.mBegin : a.mBegin, a.mEnd < b.mEnd ? a.mEnd : b.mEnd);
        }
        return CRange();
    }

    // True when r lies inside this range: begin <= r.begin < end and
    // begin < r.end <= end (so an empty r is inside only strictly within).
    bool Includes(CRange const& r) const
    {
        return !(r.mBegin < mBegin) && r.mBegin < mEnd && mBegin < r.mEnd && !(mEnd < r.mEnd);
    }

    T const& GetBegin() const { return mBegin; }
    T const& GetEnd() const { return mEnd; }

    // end - begin; computed in 64 bits for integer positions so that no range
    // of 32-bit positions can overflow it.
    auto GetLength() const
    {
        if constexpr (std::is_integral<T>::value) {
            return static_cast<std::int64_t>(mEnd) - static_cast<std::int64_t>(mBegin);
        } else {
            return mEnd - mBegin;
        }
    }

    bool IsEmpty() const { return !(mBegin < mEnd) && !(mEnd < mBegin); }

    bool operator==(CRange const& other) const { return mBegin == other.mBegin && mEnd == other.mEnd; }
    bool operator!=(CRange const& other) const { return !(*this == other); }

    T mBegin;
    T mEnd;
};

// Plain point value {x, y}.
template <typename T>
struct CPointT {
    CPointT() : x(), y() {}
    CPointT(T const& px, T const& py) : x(px), y(py) {}
    bool operator==(CPointT const& other) const { return x == other.x && y == other.y; }
    bool operator!=(CPointT const& other) const { return !(*this == other); }
    T x;
    T y;
};

// Plain size value {width, height}.
template <typename T>
struct CSizeT {
    CSizeT() : width(), height() {}
    CSizeT(T const& w, T const& h) : width(w), height(h) {}
    bool operator==(CSizeT const& other) const { return width == other.width && height == other.height; }
    bool operator!=(CSizeT const& other) const { return !(*this == other); }
    T width;
    T height;
};

// Plain rectangle value {left, top, right, bottom}.
template <typename T>
struct CRectT {
    CRectT() : left(), top(), right(), bottom() {}
    CRectT(T const& l, T const& t, T const& r, T const& b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(CRectT const& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(CRectT const& other) const { return !(*this == other); }
    T left;
    T top;
    T right;
    T bottom;
};

// ---------------------------------------------------------------------------
// Ranged numbers: the interfaces behind the named enumerations.

class IValueDescription {
public:
    virtual ~IValueDescription() {}
};

template <typename T>
class IRangedNumberDescription : public IValueDescription {
public:
    virtual ~IRangedNumberDescription() {}
    virtual T GetLowerBound() const = 0;
    virtual T GetUpperBound() const = 0;
    virtual T GetResolution() const = 0;
    // The values of the description, one after the other; none by default.
    virtual std::unique_ptr<IIterator<T>> Instances() const { return std::unique_ptr<IIterator<T>>(); }
    virtual std::string ToString(T value) const = 0;
};

template <typename T>
class IRangedNumber {
public:
    // Thrown for a value or name outside a ranged number's table; carries the
    // description's bounds.
    class CError {
    public:
        CError(T lowerBound, T upperBound) : mLowerBound(lowerBound), mUpperBound(upperBound) {}
        T mLowerBound;
        T mUpperBound;
    };

    virtual ~IRangedNumber() {}
    virtual std::unique_ptr<IRangedNumber> Create(T value) const = 0;
    virtual IRangedNumber& Assign(IRangedNumber const& other) = 0;
    virtual T GetValue() const = 0;
    virtual std::string ToString() const { return GetDescription().ToString(GetValue()); }
    virtual IRangedNumberDescription<T> const& GetDescription() const = 0;
    virtual bool Verify(T value) const = 0;
};

} // namespace GT
