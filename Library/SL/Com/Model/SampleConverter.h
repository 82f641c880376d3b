#pragma once

// The one rule that converts a sample value from format A to format B:
//
//   integer -> float    (x - mid_A) / (max_A - mid_A)
//   float -> integer    round half away from zero of y * (max_B - mid_B) + mid_B,
//                       clipped to [2 * mid_B - max_B, max_B]
//   integer -> integer  through FLOAT64, also when A equals B (so the most
//                       negative value of a signed format moves up by one and
//                       INTEGER8 0 becomes 1)
//   float -> float      plain, but FLOAT64 -> FLOAT32 clamps to the float range
//                       (a NaN becomes the largest float)
//   complex -> complex  part by part as float -> float
//   point -> point      unchanged
//   any other pair      the zero value of B
//
// Everything is decided at compile time by the two codes.

#include <cmath>
#include <limits>
#include <type_traits>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/BitDepth.h"

namespace SL {

namespace ConverterDetail {

template <bool B>
struct CBool {
    static constexpr bool value = B;
};

// Whether B's element type has a smaller largest value than A's (FLOAT64 to
// FLOAT32, INTEGER16 to INTEGER8, INTEGER8 to INTEGER8S; not INTEGER32 to
// INTEGER24, which share one element type). Asked of real pairs only.
template <int A, int B>
struct CNarrowing {
    static constexpr bool value = static_cast<long double>(std::numeric_limits<typename CSampleType<B>::Type>::max())
        < static_cast<long double>(std::numeric_limits<typename CSampleType<A>::Type>::max());
};

// The floating-point format of the parts of a complex format.
template <int N>
struct CPartFormat {
    static constexpr int value = N == CBitDepth::eComplex32 ? CBitDepth::eFloat32 : CBitDepth::eFloat64;
};

} // namespace ConverterDetail

template <int A, int B, bool C = false>
class CSampleBitDepthConverter {
public:
    typedef typename CSampleType<A>::Type CSourceType;
    typedef typename CSampleType<B>::Type CDestinationType;

    static CDestinationType Convert(CSourceType const& value)
    {
        return TypedConvert(value,
            ConverterDetail::CBool<(IsIntegerBitDepth(A) || IsFloatBitDepth(A))
                && (IsIntegerBitDepth(B) || IsFloatBitDepth(B))>(),
            ConverterDetail::CBool<IsComplexBitDepth(A) && IsComplexBitDepth(B)>(),
            ConverterDetail::CBool<IsPointBitDepth(A) && IsPointBitDepth(B)>());
    }

    CDestinationType operator()(CSourceType const& value) const { return Convert(value); }

    // Chooses the step by the classes of the pair: both integer-or-float,
    // both complex, both point, or anything else (zero).
    template <bool Real, bool Complex, bool Point>
    static CDestinationType TypedConvert(CSourceType const& value, ConverterDetail::CBool<Real>,
        ConverterDetail::CBool<Complex>, ConverterDetail::CBool<Point>)
    {
        if constexpr (Real) {
            return ConvertIntegerOrFloat(value, ConverterDetail::CNarrowing<A, B>::value, IsIntegerBitDepth(A),
                IsIntegerBitDepth(B));
        } else if constexpr (Complex) {
            typedef CSampleBitDepthConverter<ConverterDetail::CPartFormat<A>::value,
                ConverterDetail::CPartFormat<B>::value, C>
                CPart;
            return CDestinationType(CPart::Convert(value.real()), CPart::Convert(value.imag()));
        } else if constexpr (Point) {
            return CDestinationType(value.x, value.y);
        } else {
            return CDestinationType();
        }
    }

    // A pair of integer-or-float formats. The flags repeat what the codes
    // already say; the computation follows the codes.
    static CDestinationType ConvertIntegerOrFloat(CSourceType const& value, bool narrowing, bool, bool)
    {
        if constexpr (IsIntegerBitDepth(A) && IsFloatBitDepth(B)) {
            return IntegerToFloat<A, B>(value);
        } else if constexpr (IsFloatBitDepth(A) && IsIntegerBitDepth(B)) {
            return FloatToInteger<B>(static_cast<double>(value));
        } else if constexpr (IsIntegerBitDepth(A) && IsIntegerBitDepth(B)) {
            return FloatToInteger<B>(IntegerToFloat<A, CBitDepth::eFloat64>(value));
        } else {
            if (narrowing) {
                return ClampToFloat(value);
            }
            return static_cast<CDestinationType>(value);
        }
    }

private:
    // (x - mid) / (max - mid) in the precision of the float format F; the
    // span is formed as an integer and then converted.
    template <int I, int F>
    static typename CSampleType<F>::Type IntegerToFloat(typename CSampleType<I>::Type x)
    {
        typedef typename CSampleType<F>::Type R;
        typedef CSampleTraits<I> CTraits;
        long long const span = static_cast<long long>(CTraits::sMaximumValue) - static_cast<long long>(CTraits::sMidpointValue);
        return (static_cast<R>(x) - static_cast<R>(CTraits::sMidpointValue)) / static_cast<R>(span);
    }

    // y * (max - mid) + mid in double, rounded half away from zero and
    // clipped to the range symmetric about the midpoint.
    template <int I>
    static typename CSampleType<I>::Type FloatToInteger(double y)
    {
        typedef typename CSampleType<I>::Type T;
        typedef CSampleTraits<I> CTraits;
        long long const span = static_cast<long long>(CTraits::sMaximumValue) - static_cast<long long>(CTraits::sMidpointValue);
        T const lower = static_cast<T>(2 * static_cast<long long>(CTraits::sMidpointValue) - static_cast<long long>(CTraits::sMaximumValue));
        T const upper = CTraits::sMaximumValue;
        double const scaled = y * static_cast<double>(span) + static_cast<double>(CTraits::sMidpointValue);
        return GT::RoundClip<T>(scaled, lower, upper);
    }

    // Narrowing to float: values beyond the float range (and NaN) are held at
    // its ends, every other value is rounded to the nearest float.
    static CDestinationType ClampToFloat(CSourceType const& value)
    {
        double const x = static_cast<double>(value);
        double const limit = static_cast<double>(std::numeric_limits<CDestinationType>::max());
        if (x < -limit) {
            return static_cast<CDestinationType>(-limit);
        }
        if (!(x <= limit)) {
            return static_cast<CDestinationType>(limit);
        }
        return static_cast<CDestinationType>(x);
    }
};

} // namespace SL
