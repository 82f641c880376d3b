/*
 * Implements the byte-order helpers that are not templates: reversing bytes in place, converting a
 * long double to and from the 10-byte extended form, packing signed 24-bit integers, and reading
 * or writing the extended form on streams. The extended converters write and read their bytes most
 * significant first whatever order is held, so the stream utilities pass them their buffer
 * unchanged. The 24-bit helpers pick byte positions from mEndian directly instead of reversing
 * afterwards.
 */
#include "GT/Com/Endian.h"

#include <algorithm>
#include <cmath>

namespace GT {

CEndianed const CEndianness::sPlatformEndian(CEndianness::sPlatform);

void ReverseByte(void* data, std::uint32_t length)
{
    // A null pointer or fewer than two bytes leaves nothing to reverse.
    if (data == nullptr || length < 2) {
        return;
    }
    unsigned char* const bytes = static_cast<unsigned char*>(data);
    std::reverse(bytes, bytes + length);
}

void ConvertToIeeeExtended(long double value, char* bytes)
{
    if (bytes == nullptr) {
        return;
    }
    unsigned int sign = 0;
    if (value < 0) {
        sign = 0x8000;
        value = -value;
    }
    // Narrowed first, so a long double too small for a double is a zero and
    // is written as one.
    double const narrowed = static_cast<double>(value);

    unsigned int exponent = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (narrowed != 0.0) {
        int e = 0;
        double f = std::frexp(narrowed, &e);
        // For infinity and NaN, frexp returns a fraction that is not below 1, so the negated test
        // catches both.
        if (e > 16384 || !(f < 1.0)) {
            // Infinity, and a value that is not a number.
            exponent = sign | 0x7FFF;
        } else {
            // frexp gives a fraction in [0.5, 1), one exponent step above the normalised form, so
            // the bias of 16383 becomes 16382; e.g. 1.0 gives f = 0.5, e = 1, biased 16383
            // (0x3FFF), then high = 0x80000000 and low = 0.
            int biased = e + 16382;
            // A negative biased exponent is shifted into the fraction, which leaves a denormal
            // with a stored exponent of 0.
            if (biased < 0) {
                f = std::ldexp(f, biased);
                biased = 0;
            }
            exponent = sign | static_cast<unsigned int>(biased);
            // f lies in [0, 1), so both words fit 32 bits.
            double const scaled = std::ldexp(f, 32);
            double const highPart = std::floor(scaled);
            high = static_cast<std::uint32_t>(highPart);
            low = static_cast<std::uint32_t>(std::floor(std::ldexp(scaled - highPart, 32)));
        }
    }
    // A zero keeps no sign: ten zero bytes.
    if (narrowed == 0.0) {
        exponent = 0;
    }
    bytes[0] = static_cast<char>((exponent >> 8) & 0xFF);
    bytes[1] = static_cast<char>(exponent & 0xFF);
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<char>((high >> (24 - 8 * i)) & 0xFF);
        bytes[6 + i] = static_cast<char>((low >> (24 - 8 * i)) & 0xFF);
    }
}

long double ConvertFromIeeeExtended(char const* bytes)
{
    if (bytes == nullptr) {
        return 0.0L;
    }
    unsigned char const* const b = reinterpret_cast<unsigned char const*>(bytes);
    // The sign bit is masked off here and applied after the magnitude is built.
    int const exponent = ((b[0] & 0x7F) << 8) | b[1];
    std::uint32_t const high = (static_cast<std::uint32_t>(b[2]) << 24) | (static_cast<std::uint32_t>(b[3]) << 16)
        | (static_cast<std::uint32_t>(b[4]) << 8) | b[5];
    std::uint32_t const low = (static_cast<std::uint32_t>(b[6]) << 24) | (static_cast<std::uint32_t>(b[7]) << 16)
        | (static_cast<std::uint32_t>(b[8]) << 8) | b[9];

    double f = 0.0;
    if (exponent == 0 && high == 0 && low == 0) {
        f = 0.0;
    } else if (exponent == 0x7FFF) {
        f = HUGE_VAL;
    } else {
        // Value is high·2^(exponent−16383−31) + low·2^(exponent−16383−63); e.g. exponent 0x3FFF
        // with high 0x80000000 gives 2^31·2^−31 = 1.0.
        f = std::ldexp(static_cast<double>(high), exponent - 16414)
            + std::ldexp(static_cast<double>(low), exponent - 16446);
    }
    if (b[0] & 0x80) {
        f = -f;
    }
    return f;
}

void CEndianed::BytesToLong24(unsigned char const* bytes, std::int32_t* value) const
{
    if (bytes == nullptr || value == nullptr) {
        return;
    }
    std::uint32_t u = 0;
    if (mEndian == EndianBig) {
        u = (static_cast<std::uint32_t>(bytes[0]) << 16) | (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[2];
    } else {
        u = (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
    }
    // Sign extension from bit 23 in plain arithmetic.
    *value = static_cast<std::int32_t>(u ^ 0x800000u) - 0x800000;
}

void CEndianed::LongToBytes24(std::int32_t const* value, unsigned char* bytes) const
{
    if (bytes == nullptr || value == nullptr) {
        return;
    }
    // Converting to unsigned keeps the two's-complement bit pattern, so a negative value such as
    // −1 is written as 0xFF 0xFF 0xFF.
    std::uint32_t const u = static_cast<std::uint32_t>(*value);
    unsigned char const high = static_cast<unsigned char>((u >> 16) & 0xFF);
    unsigned char const middle = static_cast<unsigned char>((u >> 8) & 0xFF);
    unsigned char const lowByte = static_cast<unsigned char>(u & 0xFF);
    if (mEndian == EndianBig) {
        bytes[0] = high;
        bytes[1] = middle;
        bytes[2] = lowByte;
    } else {
        bytes[0] = lowByte;
        bytes[1] = middle;
        bytes[2] = high;
    }
}

void CEndianedStreamUtilities::Write(std::ostream& stream, long double const& value) const
{
    char bytes[10];
    ConvertToIeeeExtended(value, bytes);
    // The stream is not checked here, so the caller must test it for a failed write.
    stream.write(bytes, sizeof bytes);
}

void CEndianedStreamUtilities::Read(std::istream& stream, long double& value) const
{
    char bytes[10] = {};
    stream.read(bytes, sizeof bytes);
    if (!stream.fail()) {
        value = ConvertFromIeeeExtended(bytes);
    }
}

} // namespace GT
