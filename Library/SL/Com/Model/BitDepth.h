#pragma once

// The ten sample formats. A format code packs the bit width of one sample
// (bits 0-15; both components together for the complex and point kinds), its
// kind (bits 16-30: 1 integer, 2 floating point, 4 complex, 8 point) and an
// unsigned flag (bit 31, INTEGER8 only). The same code is the template
// argument of every per-format class of the sound library:
//
//     SL::CSampleType<SL::CBitDepth::eInteger16>::Type      -> std::int16_t
//     SL::CSampleTraits<SL::CBitDepth::eInteger16>::sMaximumValue -> 32767
//
// INTEGER24 samples live in memory as 32-bit integers holding -8388608 ..
// 8388607 and take three bytes only in byte blocks and files. INTEGER8 is
// offset binary: its silence is 128.

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>

#include "GT/Com/Enumeration.h"
#include "GT/Com/Numeric.h"

namespace SL {
class CBitDepth;
} // namespace SL

template <>
GT::CStringTable const& GT::CEnumeration<SL::CBitDepth>::sNames();

namespace SL {

class CBitDepth : public GT::CEnumeration<CBitDepth> {
public:
    // The codes as compile-time constants, for template arguments and
    // switches. The unsigned flag makes INTEGER8 negative as an int.
    enum ECode : int {
        eNone = 0,
        eInteger8S = 0x10008,
        eInteger8 = -2147418104, // 0x80010008
        eInteger16 = 0x10010,
        eInteger24 = 0x10018,
        eInteger32 = 0x10020,
        eFloat32 = 0x20020,
        eFloat64 = 0x20040,
        eComplex32 = 0x40040,
        eComplex64 = 0x40080,
        ePoint64 = 0x80080,
    };

    // Masks of the code's fields.
    enum EField : int {
        eWidthMask = 0xFFFF,
        eKindInteger = 0x10000,
        eKindFloat = 0x20000,
        eKindComplex = 0x40000,
        eKindPoint = 0x80000,
        eKindMask = 0x7FFF0000,
    };

    // NONE.
    CBitDepth();
    // Takes a code that the table names; any other code throws
    // GT::IRangedNumber<int>::CError with the bounds 0 and 0x80080.
    explicit CBitDepth(int code);
    CBitDepth(CBitDepth const& other);
    CBitDepth& operator=(CBitDepth const& other);
    virtual ~CBitDepth() {}

    // Significant binary digits: the bit width of the integer formats, 24 for
    // FLOAT32 and COMPLEX32, 53 for FLOAT64, COMPLEX64 and POINT64, 0 for NONE.
    int GetDigits() const;

    // First letter of the name and the name from its first digit on: I8S,
    // I16, F32, C64, P64; NONE gives N.
    std::string ToAbbreviation() const;

    // Fewer digits resolve less; on equal digits integer comes before floating
    // point and point, which come before complex, which come before NONE.
    bool ResolutionLess(CBitDepth const& other) const;

    // Bytes of one sample in a byte block or file: (code & 0xFFFF) / 8.
    int GetByteWidth() const { return ToByteWidth(GetValue()); }
    static constexpr int ToByteWidth(int code) { return (code & eWidthMask) / 8; }

    bool operator==(CBitDepth const& other) const { return GetValue() == other.GetValue(); }
    bool operator!=(CBitDepth const& other) const { return GetValue() != other.GetValue(); }

    static CBitDepth const None;
    static CBitDepth const Integer8S;
    static CBitDepth const Integer8;
    static CBitDepth const Integer16;
    static CBitDepth const Integer24;
    static CBitDepth const Integer32;
    static CBitDepth const Float32;
    static CBitDepth const Float64;
    static CBitDepth const Complex32;
    static CBitDepth const Complex64;
    static CBitDepth const Point64;
};

// Calls MACRO(code) for each of the seven integer and floating-point formats,
// and for all ten formats: the case lists of the per-format factories, which
// pick a template instance with one switch on the format code.
#define QX_FOR_EACH_REAL_SAMPLE_FORMAT(MACRO)                                                          \
    MACRO(::SL::CBitDepth::eInteger8S)                                                                 \
    MACRO(::SL::CBitDepth::eInteger8)                                                                  \
    MACRO(::SL::CBitDepth::eInteger16)                                                                 \
    MACRO(::SL::CBitDepth::eInteger24)                                                                 \
    MACRO(::SL::CBitDepth::eInteger32)                                                                 \
    MACRO(::SL::CBitDepth::eFloat32)                                                                   \
    MACRO(::SL::CBitDepth::eFloat64)
#define QX_FOR_EACH_SAMPLE_FORMAT(MACRO)                                                               \
    QX_FOR_EACH_REAL_SAMPLE_FORMAT(MACRO)                                                              \
    MACRO(::SL::CBitDepth::eComplex32)                                                                 \
    MACRO(::SL::CBitDepth::eComplex64)                                                                 \
    MACRO(::SL::CBitDepth::ePoint64)

// Kind tests on a code, at compile time or run time.
constexpr bool IsIntegerBitDepth(int code) { return (code & CBitDepth::eKindMask) == CBitDepth::eKindInteger; }
constexpr bool IsFloatBitDepth(int code) { return (code & CBitDepth::eKindMask) == CBitDepth::eKindFloat; }
constexpr bool IsComplexBitDepth(int code) { return (code & CBitDepth::eKindMask) == CBitDepth::eKindComplex; }
constexpr bool IsPointBitDepth(int code) { return (code & CBitDepth::eKindMask) == CBitDepth::eKindPoint; }

// The element type in memory of each format.
template <int N>
struct CSampleType;
template <>
struct CSampleType<CBitDepth::eInteger8S> { typedef std::int8_t Type; };
template <>
struct CSampleType<CBitDepth::eInteger8> { typedef std::uint8_t Type; };
template <>
struct CSampleType<CBitDepth::eInteger16> { typedef std::int16_t Type; };
template <>
struct CSampleType<CBitDepth::eInteger24> { typedef std::int32_t Type; };
template <>
struct CSampleType<CBitDepth::eInteger32> { typedef std::int32_t Type; };
template <>
struct CSampleType<CBitDepth::eFloat32> { typedef float Type; };
template <>
struct CSampleType<CBitDepth::eFloat64> { typedef double Type; };
template <>
struct CSampleType<CBitDepth::eComplex32> { typedef std::complex<float> Type; };
template <>
struct CSampleType<CBitDepth::eComplex64> { typedef std::complex<double> Type; };
template <>
struct CSampleType<CBitDepth::ePoint64> { typedef GT::CPointT<double> Type; };

// Per format the maximum, midpoint and minimum sample value. The conversion
// rule and the level measurements read only the maximum and the midpoint;
// the minimum of the floating-point formats is the smallest positive normal
// number, not the most negative value.
template <int N>
class CSampleTraits;

namespace BitDepthDetail {

template <int N, typename T, long long Max, long long Mid, long long Min>
struct CIntegerTraits {
    typedef T Type;
    static constexpr int nBitDepth = N;
    static constexpr T sMaximumValue = static_cast<T>(Max);
    static constexpr T sMidpointValue = static_cast<T>(Mid);
    static constexpr T sMinimumValue = static_cast<T>(Min);
};

template <int N, typename T>
struct CFloatTraits {
    typedef T Type;
    static constexpr int nBitDepth = N;
    static constexpr T sMaximumValue = std::numeric_limits<T>::max();
    static constexpr T sMidpointValue = T(0);
    static constexpr T sMinimumValue = std::numeric_limits<T>::min();
};

template <int N, typename R>
struct CComplexTraits {
    typedef std::complex<R> Type;
    static constexpr int nBitDepth = N;
    static constexpr Type sMaximumValue = Type(R(0), R(0));
    static constexpr Type sMidpointValue = Type(R(0), R(0));
    static constexpr Type sMinimumValue = Type(R(0), R(0));
};

} // namespace BitDepthDetail

template <>
class CSampleTraits<CBitDepth::eInteger8S>
    : public BitDepthDetail::CIntegerTraits<CBitDepth::eInteger8S, std::int8_t, 127, 0, -128> {};
template <>
class CSampleTraits<CBitDepth::eInteger8>
    : public BitDepthDetail::CIntegerTraits<CBitDepth::eInteger8, std::uint8_t, 255, 128, 0> {};
template <>
class CSampleTraits<CBitDepth::eInteger16>
    : public BitDepthDetail::CIntegerTraits<CBitDepth::eInteger16, std::int16_t, 32767, 0, -32768> {};
template <>
class CSampleTraits<CBitDepth::eInteger24>
    : public BitDepthDetail::CIntegerTraits<CBitDepth::eInteger24, std::int32_t, 8388607, 0, -8388608> {};
template <>
class CSampleTraits<CBitDepth::eInteger32>
    : public BitDepthDetail::CIntegerTraits<CBitDepth::eInteger32, std::int32_t, 2147483647LL, 0, -2147483648LL> {};
template <>
class CSampleTraits<CBitDepth::eFloat32> : public BitDepthDetail::CFloatTraits<CBitDepth::eFloat32, float> {};
template <>
class CSampleTraits<CBitDepth::eFloat64> : public BitDepthDetail::CFloatTraits<CBitDepth::eFloat64, double> {};

template <>
class CSampleTraits<CBitDepth::eComplex32> : public BitDepthDetail::CComplexTraits<CBitDepth::eComplex32, float> {
public:
    static double ToMagnitude(Type const& value)
    {
        return std::hypot(static_cast<double>(value.real()), static_cast<double>(value.imag()));
    }
    static double ToPhase(Type const& value)
    {
        if (value.real() == 0.0f && value.imag() == 0.0f) {
            return 0.0;
        }
        return std::atan2(static_cast<double>(value.imag()), static_cast<double>(value.real()));
    }
    // The squared magnitude, formed in single precision.
    static double ToMagnitudeQuotient(Type const& value)
    {
        float const sum = value.real() * value.real() + value.imag() * value.imag();
        return static_cast<double>(sum);
    }
};

template <>
class CSampleTraits<CBitDepth::eComplex64> : public BitDepthDetail::CComplexTraits<CBitDepth::eComplex64, double> {
public:
    static double ToMagnitude(Type const& value) { return std::hypot(value.real(), value.imag()); }
    static double ToPhase(Type const& value)
    {
        if (value.real() == 0.0 && value.imag() == 0.0) {
            return 0.0;
        }
        return std::atan2(value.imag(), value.real());
    }
    static double ToMagnitudeQuotient(Type const& value)
    {
        return value.real() * value.real() + value.imag() * value.imag();
    }
};

template <>
class CSampleTraits<CBitDepth::ePoint64> {
public:
    typedef GT::CPointT<double> Type;
    static constexpr int nBitDepth = CBitDepth::ePoint64;
    static Type const sMaximumValue;
    static Type const sMidpointValue;
    static Type const sMinimumValue;
};

} // namespace SL
