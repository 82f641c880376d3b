#pragma once

// Byte order as a property of each persistent object: every chunk, buffer,
// attribute and record carries its own order in a CEndianed and converts
// values between that order and the host's only when the two differ.

#include <complex>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

#include "GT/Com/Numeric.h"

namespace GT {

class CEndianed;

// Scope of the byte-order vocabulary.
class CEndianness {
public:
    enum EEndian : std::int32_t { EndianBig = 0, EndianLittle = 1 };

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    static constexpr EEndian sPlatform = EndianBig;
#else
    static constexpr EEndian sPlatform = EndianLittle;
#endif

    // A holder of the host's order (constant-initialised; nothing reads it).
    static CEndianed const sPlatformEndian;
};

// The byte-order interface. Objects are never deleted through it.
class IEndianed : public CEndianness {
public:
    virtual void SetEndian(EEndian endian) = 0;
    virtual EEndian GetEndian() const = 0;
    virtual bool IsBigEndian() const { return GetEndian() == EndianBig; }
    virtual bool IsLittleEndian() const { return GetEndian() == EndianLittle; }

protected:
    constexpr IEndianed() {}
    IEndianed(IEndianed const&) = default;
    IEndianed& operator=(IEndianed const&) = default;
    ~IEndianed() = default;
};

// Functor: the value with its bytes reversed when N = sizeof(T) - 1. Level N
// fills bytes 0..N of the result with bytes sizeof(T)-1 .. sizeof(T)-1-N of
// the input; a one-byte value comes back unchanged.
template <typename T, int N>
struct FReverseByteX {
    static_assert(std::is_integral<T>::value, "FReverseByteX works on integers");
    static_assert(N >= 0 && N < static_cast<int>(sizeof(T)), "level outside the value");

    T operator()(T value) const
    {
        typedef typename std::make_unsigned<T>::type U;
        U const in = static_cast<U>(value);
        U out = 0;
        for (int i = 0; i <= N; ++i) {
            U const byte = static_cast<U>((in >> (8 * (static_cast<int>(sizeof(T)) - 1 - i))) & 0xFFu);
            out = static_cast<U>(out | static_cast<U>(byte << (8 * i)));
        }
        return static_cast<T>(out);
    }
};

// Reverses length bytes in place, first with last, inward.
void ReverseByte(void* data, std::uint32_t length);

// Full byte reversal of an integer.
template <typename T>
inline typename std::enable_if<std::is_integral<T>::value, T>::type ReverseByteX(T value)
{
    return FReverseByteX<T, static_cast<int>(sizeof(T)) - 1>()(value);
}

// Floats are reversed through their bit patterns.
inline float ReverseByteX(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = ReverseByteX(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

inline double ReverseByteX(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = ReverseByteX(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// Two-part values: each part reversed, the parts keep their places.
inline std::complex<float> ReverseByteX(std::complex<float> const& value)
{
    return std::complex<float>(ReverseByteX(value.real()), ReverseByteX(value.imag()));
}

inline std::complex<double> ReverseByteX(std::complex<double> const& value)
{
    return std::complex<double>(ReverseByteX(value.real()), ReverseByteX(value.imag()));
}

inline CPointT<double> ReverseByteX(CPointT<double> const& value)
{
    return CPointT<double>(ReverseByteX(value.x), ReverseByteX(value.y));
}

// The 10-byte big-endian IEEE 754 extended form (AIFF sample rates). The value
// passes through double: at most 53 mantissa bits survive. A value that is not
// a number is written as an infinity.
void ConvertToIeeeExtended(long double value, char* bytes);
// Reads the 10-byte form; an all-ones exponent reads as an infinity.
long double ConvertFromIeeeExtended(char const* bytes);

// Holder of one byte order.
class CEndianed : public IEndianed {
public:
    constexpr CEndianed(EEndian endian) : mEndian(endian) {}
    constexpr CEndianed(CEndianed const& other) : IEndianed(), mEndian(other.mEndian) {}
    CEndianed& operator=(CEndianed const& other)
    {
        mEndian = other.mEndian;
        return *this;
    }

    void SetEndian(EEndian endian) override { mEndian = endian; }
    EEndian GetEndian() const override { return mEndian; }

    void Swap(CEndianed& other)
    {
        EEndian const endian = mEndian;
        mEndian = other.mEndian;
        other.mEndian = endian;
    }

    // Reverses the bytes in place unless this order is the host's.
    void ConvertEndian(void* data, std::uint32_t length) const
    {
        if (mEndian != sPlatform) {
            ReverseByte(data, length);
        }
    }

    // The value in the host's order when it is held in this order (and back):
    // unchanged when this order is the host's.
    template <typename T>
    T ConvertEndian(T value) const
    {
        return mEndian == sPlatform ? value : ReverseByteX(value);
    }

    // Three bytes in this order as a signed 24-bit integer (sign-extended).
    void BytesToLong24(unsigned char const* bytes, std::int32_t* value) const;
    // Bits 0-23 of the value as three bytes in this order; bits 24-31 dropped.
    void LongToBytes24(std::int32_t const* value, unsigned char* bytes) const;

protected:
    EEndian mEndian;
};

// Reads and writes integers on standard streams in the held order, and long
// doubles in the 10-byte extended form.
class CEndianedStreamUtilities : public CEndianed {
public:
    CEndianedStreamUtilities(EEndian endian) : CEndianed(endian) {}

    // Writes sizeof(T) bytes, reversed when the held order is not the host's.
    // The stream state is left for the caller to test.
    template <typename T>
    void Write(std::ostream& stream, T const& value) const
    {
        static_assert(std::is_integral<T>::value, "integers only");
        T const stored = ConvertEndian(value);
        stream.write(reinterpret_cast<char const*>(&stored), sizeof(T));
    }

    // Reads sizeof(T) bytes straight into the target. After a failed read the
    // target holds whatever bytes arrived, unreversed; otherwise the value is
    // turned into the host's order.
    template <typename T>
    void Read(std::istream& stream, T& value) const
    {
        static_assert(std::is_integral<T>::value, "integers only");
        stream.read(reinterpret_cast<char*>(&value), sizeof(T));
        if (stream.fail()) {
            return;
        }
        value = ConvertEndian(value);
    }

    // Ten bytes of the extended form, whatever order is held.
    void Write(std::ostream& stream, long double const& value) const;
    // Ten bytes of the extended form; the target is unchanged after a failed read.
    void Read(std::istream& stream, long double& value) const;
};

} // namespace GT
