/*
 * Tests the ten-byte extended float conversion in both directions: fixed sample-rate forms,
 * infinities, zeros and not-a-number, and values outside double range. On x86 it also checks
 * against the hardware's own 80-bit long double as an oracle. It then tests the endian vocabulary
 * and holder, byte-reversal functors, packed 24-bit integers and CEndianedStreamUtilities over
 * string streams. Write, Read and Hex wrap the char-buffer API so that results compare as strings
 * and print readably when they differ.
 */
#include "GT/Com/Endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ten bytes is the size of the file form that ConvertToIeeeExtended fills and
// ConvertFromIeeeExtended reads.
typedef std::array<unsigned char, 10> Bytes;
typedef GT::CEndianness E;

Bytes Write(long double value)
{
    char out[10];
    GT::ConvertToIeeeExtended(value, out);
    Bytes bytes;
    std::memcpy(bytes.data(), out, 10);
    return bytes;
}

long double Read(Bytes const& bytes)
{
    return GT::ConvertFromIeeeExtended(reinterpret_cast<char const*>(bytes.data()));
}

// Each byte becomes two upper-case hex digits and a space (0x0E gives "0E "), so that gtest prints
// a failed comparison as readable text.
std::string Hex(Bytes const& bytes)
{
    std::string text;
    char const* digits = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

#if defined(__x86_64__) || defined(__i386__)
// On x86 a long double is the x87 80-bit format: ten bytes, little-endian, so
// its bytes reversed are exactly the big-endian file form.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended expected");
Bytes Oracle(long double value)
{
    // raw spans the whole padded long double but only its first ten bytes carry the value;
    // zero-initialising keeps the padding defined.
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &value, 10);
    Bytes bytes;
    for (int i = 0; i < 10; ++i) {
        bytes[static_cast<std::size_t>(i)] = raw[9 - i];
    }
    return bytes;
}

// The inverse of Oracle: builds the exact long double of a file form, with its full 64-bit
// mantissa, for the rounding test.
long double FromOracle(Bytes const& bytes)
{
    unsigned char raw[sizeof(long double)] = {};
    for (int i = 0; i < 10; ++i) {
        raw[9 - i] = bytes[static_cast<std::size_t>(i)];
    }
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}
// Gates the two oracle tests below, which exist only where the x87 format is available.
#define QX_HAVE_X87_ORACLE 1
#endif

TEST(ExtendedFloatTest, KnownSampleRates)
{
    EXPECT_EQ(Hex(Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), Hex(Write(44100.0L)));
    EXPECT_EQ(Hex(Bytes{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), Hex(Write(22050.0L)));
    EXPECT_EQ(Hex(Bytes{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}), Hex(Write(48000.0L)));
    EXPECT_EQ(44100.0L, Read(Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(22050.0L, Read(Bytes{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(48000.0L, Read(Bytes{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}));
}

TEST(ExtendedFloatTest, SpecialValues)
{
    Bytes const zero{};
    Bytes const plusInf{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes const minusInf{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    long double const inf = std::numeric_limits<long double>::infinity();

    EXPECT_EQ(Hex(plusInf), Hex(Write(inf)));
    EXPECT_EQ(Hex(minusInf), Hex(Write(-inf)));
    // A value that is not a number is written as an infinity.
    EXPECT_EQ(Hex(plusInf), Hex(Write(std::numeric_limits<long double>::quiet_NaN())));
    EXPECT_EQ(Hex(zero), Hex(Write(0.0L)));
    // Negative zero is written without its sign, although reading a sign bit with a zero exponent
    // gives negative zero below.
    EXPECT_EQ(Hex(zero), Hex(Write(-0.0L)));

    // Reading: zero, signed zero and an all-ones exponent with any mantissa.
    EXPECT_EQ(0.0L, Read(zero));
    EXPECT_FALSE(std::signbit(Read(zero)));
    long double const minusZero = Read(Bytes{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(0.0L, minusZero);
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_EQ(inf, Read(plusInf));
    EXPECT_EQ(-inf, Read(minusInf));
    // Under an all-ones exponent any mantissa reads as an infinity of the sign's direction, never
    // as not-a-number.
    EXPECT_EQ(inf, Read(Bytes{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(inf, Read(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(-inf, Read(Bytes{0xFF, 0xFF, 0x12, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ExtendedFloatTest, OutOfDoubleRange)
{
    long double const inf = std::numeric_limits<long double>::infinity();
    // Exponents beyond a double's range read as infinity or zero, never as
    // garbage; the values pass through double precision.
    EXPECT_EQ(inf, Read(Bytes{0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(-inf, Read(Bytes{0xFF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    // Exponent 1 is the smallest normal extended exponent, far below a double's smallest denormal,
    // so it reads as zero.
    EXPECT_EQ(0.0L, Read(Bytes{0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    // Extended denormals (exponent 0, mantissa not zero) are far below double.
    EXPECT_EQ(0.0L, Read(Bytes{0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}));

    // Written values are narrowed to double first.
    EXPECT_EQ(Hex(Bytes{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), Hex(Write(LDBL_MAX)));
    EXPECT_EQ(Hex(Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), Hex(Write(-LDBL_MAX)));
    EXPECT_EQ(Hex(Bytes{}), Hex(Write(LDBL_MIN)));
    EXPECT_EQ(Hex(Bytes{}), Hex(Write(-LDBL_MIN)));
    // At most 53 mantissa bits survive: the low 11 bits are always zero.
    Bytes const wide = Write(1.0L + std::ldexp(1.0L, -62));
    // 2^-62 is below a double's precision, so the narrowed value is 1.0 and the bytes are those of
    // 1.0.
    EXPECT_EQ(Hex(Bytes{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), Hex(wide));

    // Whatever was read, clamping it into an integer is defined.
    EXPECT_EQ(4294967295u, GT::RoundClipA<std::uint32_t>(static_cast<double>(Read(Bytes{0x7F, 0xFF, 1}))));
    EXPECT_EQ(0u, GT::RoundClipA<std::uint32_t>(static_cast<double>(Read(Bytes{0xFF, 0xFF}))));
    EXPECT_EQ(INT32_MAX, GT::RoundClip(static_cast<double>(Read(Bytes{0x7F, 0xFE, 0x80})), INT32_MIN, INT32_MAX));
}

#ifdef QX_HAVE_X87_ORACLE
TEST(ExtendedFloatTest, WritingMatchesTheX87Format)
{
    std::vector<double> values = {
        1.0, -1.0, 0.5, 0.1, -0.1, 3.141592653589793, 8000.0, 11025.0, 96000.0, 192000.0, 1e300, -1e-300,
        DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_EPSILON, 4294967296.0, 2147483648.0,
        // Double denormals are normal numbers in the extended format.
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), DBL_MIN / 3.0,
        std::nextafter(DBL_MIN, 0.0),
    };
    // A fixed seed makes the random values the same on every run.
    std::mt19937_64 random(12345);
    while (values.size() < 5000) {
        std::uint64_t const bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Random bit patterns cover every exponent, denormals included. Infinities, not-a-number
        // and zeros are skipped because Write deliberately differs from the x87 form there, as
        // SpecialValues shows.
        if (std::isfinite(value) && value != 0.0) {
            values.push_back(value);
        }
    }
    for (double value : values) {
        Bytes const written = Write(value);
        ASSERT_EQ(Hex(Oracle(value)), Hex(written)) << value;
        // A round trip of any finite double is exact.
        ASSERT_EQ(static_cast<long double>(value), Read(written)) << value;
    }
}

// The oracle's exact value narrowed to double is the expectation, so Read must give the double
// nearest to the full 64-bit mantissa, not a truncation of it.
TEST(ExtendedFloatTest, ReadingFullMantissasRoundsToTheNearestDouble)
{
    std::mt19937_64 random(6789);
    for (int i = 0; i < 5000; ++i) {
        Bytes bytes;
        // Setting bit 63 gives the explicit integer bit that a normal extended number carries.
        std::uint64_t const mantissa = random() | (std::uint64_t(1) << 63);
        // Exponents well inside a double's normal range.
        unsigned const exponent = 16383u - 1000u + static_cast<unsigned>(random() % 2000u);
        unsigned const sign = (random() & 1u) ? 0x8000u : 0u;
        // Byte 0 holds the sign and the top seven exponent bits; byte 1 holds the low eight
        // exponent bits.
        bytes[0] = static_cast<unsigned char>((sign | exponent) >> 8);
        bytes[1] = static_cast<unsigned char>(exponent & 0xFF);
        for (int b = 0; b < 8; ++b) {
            // The mantissa is stored big-endian: b = 0 takes bits 63 to 56.
            bytes[static_cast<std::size_t>(2 + b)] = static_cast<unsigned char>(mantissa >> (56 - 8 * b));
        }
        long double const exact = FromOracle(bytes);
        ASSERT_EQ(static_cast<long double>(static_cast<double>(exact)), Read(bytes)) << Hex(bytes);
    }
}
#endif

TEST(EndianedTest, VocabularyAndHolder)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Checked only where the compiler reports the byte order.
    EXPECT_EQ(E::EndianLittle, E::sPlatform);
#endif
    EXPECT_EQ(0, E::EndianBig);
    EXPECT_EQ(1, E::EndianLittle);
    EXPECT_EQ(E::sPlatform, E::sPlatformEndian.GetEndian());
    EXPECT_EQ(4u, sizeof(E::EEndian));

    GT::CEndianed big(E::EndianBig);
    GT::CEndianed little(E::EndianLittle);
    GT::IEndianed const& facet = big;
    EXPECT_TRUE(facet.IsBigEndian());
    EXPECT_FALSE(facet.IsLittleEndian());
    // Swap exchanges the held orders, so the copy made from little below holds big.
    big.Swap(little);
    EXPECT_TRUE(big.IsLittleEndian());
    EXPECT_TRUE(little.IsBigEndian());
    GT::CEndianed copy(little);
    EXPECT_EQ(E::EndianBig, copy.GetEndian());
    copy = big;
    EXPECT_EQ(E::EndianLittle, copy.GetEndian());
    copy.SetEndian(E::EndianBig);
    EXPECT_EQ(E::EndianBig, copy.GetEndian());
}

TEST(EndianedTest, FReverseByteXLevels)
{
    // The second template argument is the highest byte index reversed, so level 1 swaps two bytes
    // and level 3 reverses four.
    EXPECT_EQ(0x3412, (GT::FReverseByteX<short, 1>()(0x1234)));
    EXPECT_EQ(0x3412u, (GT::FReverseByteX<unsigned short, 1>()(0x1234)));
    EXPECT_EQ(0x78563412, (GT::FReverseByteX<std::int32_t, 3>()(0x12345678)));
    EXPECT_EQ(0x78563412u, (GT::FReverseByteX<std::uint32_t, 3>()(0x12345678u)));
    EXPECT_EQ(0xEFCDAB8967452301ull, (GT::FReverseByteX<std::uint64_t, 7>()(0x0123456789ABCDEFull)));
    EXPECT_EQ(char(0x9A), (GT::FReverseByteX<char, 0>()(char(0x9A))));
    EXPECT_EQ(static_cast<signed char>(-5), (GT::FReverseByteX<signed char, 0>()(-5)));
    EXPECT_EQ(0xABu, (GT::FReverseByteX<unsigned char, 0>()(0xAB)));
    // Partial levels: bytes 0..N of the result from the top bytes of the input.
    EXPECT_EQ(0x12u, (GT::FReverseByteX<std::uint32_t, 0>()(0x12345678u)));
    EXPECT_EQ(0x3412u, (GT::FReverseByteX<std::uint32_t, 1>()(0x12345678u)));
    EXPECT_EQ(0x563412u, (GT::FReverseByteX<std::uint32_t, 2>()(0x12345678u)));
    // Sign bits travel as plain bytes.
    EXPECT_EQ(std::int16_t(0x00FF), (GT::FReverseByteX<std::int16_t, 1>()(std::int16_t(-256))));
    EXPECT_EQ(INT32_MIN, (GT::FReverseByteX<std::int32_t, 3>()(0x80)));
}

TEST(EndianedTest, ReverseByteInPlace)
{
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    // Counts 0 and 1 change nothing; count 2 swaps the first two bytes to {2, 1, 3, 4, 5}, and
    // count 5 then reverses all five to {5, 4, 3, 1, 2}.
    GT::ReverseByte(bytes, 0);
    GT::ReverseByte(bytes, 1);
    EXPECT_EQ(1, bytes[0]);
    GT::ReverseByte(bytes, 2);
    EXPECT_EQ(2, bytes[0]);
    EXPECT_EQ(1, bytes[1]);
    GT::ReverseByte(bytes, 5);
    unsigned char const expected[] = {5, 4, 3, 1, 2};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 5));
    // The test passes only if a null pointer with a non-zero count returns.
    GT::ReverseByte(nullptr, 4);
}

TEST(EndianedTest, TwoPartValuesKeepTheirPartOrder)
{
    double const x = 1.5;
    double const y = -2.25;
    double const rx = GT::ReverseByteX(x);
    unsigned char a[8], b[8];
    std::memcpy(a, &x, 8);
    std::memcpy(b, &rx, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a[i], b[7 - i]);
    }
    EXPECT_EQ(x, GT::ReverseByteX(GT::ReverseByteX(x)));

    GT::CPointT<double> const p(x, y);
    GT::CPointT<double> const rp = GT::ReverseByteX(p);
    // A point reverses the bytes of each member in place rather than the struct as a whole, so its
    // x matches the reversed double.
    EXPECT_EQ(0, std::memcmp(&rx, &rp.x, 8));
    EXPECT_EQ(p, GT::ReverseByteX(rp));

    std::complex<float> const cf(1.5f, -3.0f);
    std::complex<float> const rcf = GT::ReverseByteX(cf);
    float const rre = GT::ReverseByteX(1.5f);
    // std::complex<float> is laid out as float[2], so its reversed real part can be compared byte
    // for byte.
    EXPECT_EQ(0, std::memcmp(&rre, &reinterpret_cast<float const(&)[2]>(rcf)[0], 4));
    EXPECT_EQ(cf, GT::ReverseByteX(rcf));
    std::complex<double> const cd(x, y);
    EXPECT_EQ(cd, GT::ReverseByteX(GT::ReverseByteX(cd)));

    // The holder of the host order leaves values unchanged; the other order reverses them.
    GT::CEndianed const host(E::sPlatform);
    GT::CEndianed const other(E::sPlatform == E::EndianBig ? E::EndianLittle : E::EndianBig);
    EXPECT_EQ(p, host.ConvertEndian(p));
    EXPECT_EQ(rp, other.ConvertEndian(p));
    EXPECT_EQ(cd, host.ConvertEndian(cd));
    EXPECT_EQ(GT::ReverseByteX(cd), other.ConvertEndian(cd));
    EXPECT_EQ(rcf, other.ConvertEndian(cf));
    EXPECT_EQ(0, std::memcmp(&rx, &static_cast<double const&>(other.ConvertEndian(x)), 8));

    unsigned char data[] = {1, 2, 3};
    // The pointer form treats the three bytes as one run: the host order leaves data[0] at 1, the
    // other order reverses the run so that data[0] becomes 3.
    host.ConvertEndian(data, 3);
    EXPECT_EQ(1, data[0]);
    other.ConvertEndian(data, 3);
    EXPECT_EQ(3, data[0]);
}

TEST(EndianedTest, Packed24Bit)
{
    struct Case {
        E::EEndian order;
        unsigned char bytes[3];
        std::int32_t value;
    };
    Case const cases[] = {
        {E::EndianLittle, {0xFF, 0xFF, 0x7F}, 8388607},
        {E::EndianLittle, {0x00, 0x00, 0x80}, -8388608},
        {E::EndianLittle, {0xFF, 0xFF, 0xFF}, -1},
        {E::EndianLittle, {0x01, 0x00, 0x00}, 1},
        {E::EndianLittle, {0x00, 0x00, 0x00}, 0},
        {E::EndianBig, {0x80, 0x00, 0x00}, -8388608},
        {E::EndianBig, {0x7F, 0xFF, 0xFF}, 8388607},
        {E::EndianBig, {0xFF, 0xFF, 0xFE}, -2},
        {E::EndianBig, {0x00, 0x00, 0x01}, 1},
    };
    for (Case const& c : cases) {
        GT::CEndianed const holder(c.order);
        // The value starts non-zero, so the checks show that all 32 bits are overwritten, the sign
        // extension included.
        std::int32_t value = 12345;
        // Bit 23 is sign-extended: little-endian {0xFF, 0xFF, 0x7F} is 0x7FFFFF, which is 8388607,
        // while {0x00, 0x00, 0x80} is -8388608.
        holder.BytesToLong24(c.bytes, &value);
        EXPECT_EQ(c.value, value) << "order " << c.order;
        unsigned char out[3] = {};
        holder.LongToBytes24(&c.value, out);
        EXPECT_EQ(0, std::memcmp(c.bytes, out, 3)) << "value " << c.value;
    }

    // Only the low three bytes 0x345678 are packed; 0x12 is dropped.
    std::int32_t const wide = 0x12345678;
    unsigned char out[3];
    GT::CEndianed(E::EndianBig).LongToBytes24(&wide, out);
    EXPECT_EQ(0x34, out[0]);
    EXPECT_EQ(0x56, out[1]);
    EXPECT_EQ(0x78, out[2]);
    GT::CEndianed(E::EndianLittle).LongToBytes24(&wide, out);
    EXPECT_EQ(0x78, out[0]);
    EXPECT_EQ(0x56, out[1]);
    EXPECT_EQ(0x34, out[2]);
    // The top byte is dropped: INT32_MIN and INT32_MAX become 0 and -1.
    std::int32_t const edges[] = {INT32_MIN, INT32_MAX};
    // INT32_MIN's low 24 bits are zero, giving 0; INT32_MAX's are 0xFFFFFF, which sign-extends to
    // -1.
    std::int32_t const expected[] = {0, -1};
    for (int i = 0; i < 2; ++i) {
        std::int32_t back = 7;
        GT::CEndianed(E::EndianBig).LongToBytes24(&edges[i], out);
        GT::CEndianed(E::EndianBig).BytesToLong24(out, &back);
        EXPECT_EQ(expected[i], back);
    }

    // Every 24-bit value survives a round trip in both orders.
    for (E::EEndian order : {E::EndianBig, E::EndianLittle}) {
        GT::CEndianed const holder(order);
        for (std::int32_t v = -8388608; v <= 8388607; v += 97) {
            std::int32_t back = 0;
            holder.LongToBytes24(&v, out);
            holder.BytesToLong24(out, &back);
            ASSERT_EQ(v, back);
        }
    }
}

// Builds the expected stream content from byte literals, so bytes above 127 can be written as
// plain numbers.
std::string Str(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(EndianedStreamTest, IntegersInTheHeldOrder)
{
    GT::CEndianedStreamUtilities const big(E::EndianBig);
    GT::CEndianedStreamUtilities const little(E::EndianLittle);
    std::ostringstream out;
    big.Write(out, std::int32_t(1));
    little.Write(out, std::int32_t(1));
    big.Write(out, std::int16_t(0x1234));
    little.Write(out, std::uint16_t(0x1234));
    big.Write(out, char(0x7F));
    little.Write(out, static_cast<unsigned char>(0xFE));
    big.Write(out, std::uint32_t(0xDEADBEEF));
    little.Write(out, INT32_MIN);
    // Big-endian 1 gives 00 00 00 01 and little-endian gives 01 00 00 00; single bytes come out
    // the same in either order.
    EXPECT_EQ(Str({0, 0, 0, 1, 1, 0, 0, 0, 0x12, 0x34, 0x34, 0x12, 0x7F, 0xFE, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0x80}),
              out.str());

    std::istringstream in(out.str());
    std::int32_t l1 = 0, l2 = 0, l3 = 0;
    std::int16_t s = 0;
    std::uint16_t us = 0;
    char c = 0;
    unsigned char uc = 0;
    std::uint32_t ul = 0;
    big.Read(in, l1);
    little.Read(in, l2);
    big.Read(in, s);
    little.Read(in, us);
    big.Read(in, c);
    little.Read(in, uc);
    big.Read(in, ul);
    little.Read(in, l3);
    // good() shows that the reads used exactly the bytes that were written and none failed.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(1, l1);
    EXPECT_EQ(1, l2);
    EXPECT_EQ(0x1234, s);
    EXPECT_EQ(0x1234, us);
    EXPECT_EQ(0x7F, c);
    EXPECT_EQ(0xFE, uc);
    EXPECT_EQ(0xDEADBEEFu, ul);
    EXPECT_EQ(INT32_MIN, l3);
}

TEST(EndianedStreamTest, ShortReadLeavesTheArrivedBytesUnreversed)
{
    GT::CEndianedStreamUtilities const big(E::EndianBig);
    std::istringstream in(Str({0xAA, 0xBB}));
    std::uint32_t value = 0x11223344u;
    // Only two of the four bytes arrive. They land in the value's first two memory bytes without
    // reversal, and the stream fails.
    big.Read(in, value);
    EXPECT_TRUE(in.fail());
    unsigned char raw[4];
    std::memcpy(raw, &value, 4);
    EXPECT_EQ(0xAA, raw[0]);
    EXPECT_EQ(0xBB, raw[1]);
    // Comparing memory bytes rather than the number keeps the check independent of the host's
    // order.
    std::uint32_t const original = 0x11223344u;
    unsigned char const* before = reinterpret_cast<unsigned char const*>(&original);
    EXPECT_EQ(before[2], raw[2]);
    EXPECT_EQ(before[3], raw[3]);
}

TEST(EndianedStreamTest, LongDoubles)
{
    Bytes const rate{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    std::string const expected(rate.begin(), rate.end());
    // Either held order writes the same big-endian ten bytes, so long doubles ignore the holder's
    // order.
    for (E::EEndian order : {E::EndianBig, E::EndianLittle}) {
        GT::CEndianedStreamUtilities const holder(order);
        std::ostringstream out;
        holder.Write(out, 44100.0L);
        EXPECT_EQ(expected, out.str());
        std::istringstream in(out.str());
        long double value = 0;
        holder.Read(in, value);
        EXPECT_EQ(44100.0L, value);
        EXPECT_FALSE(in.fail());
    }

    GT::CEndianedStreamUtilities const holder(E::EndianBig);
    std::istringstream empty;
    long double value = 1.25L;
    // Unlike the short integer read above, a failed long double read leaves the target wholly
    // unchanged, both when it is empty and when it is one byte short.
    holder.Read(empty, value);
    EXPECT_TRUE(empty.fail());
    EXPECT_EQ(1.25L, value);

    std::istringstream truncated(expected.substr(0, 9));
    holder.Read(truncated, value);
    EXPECT_TRUE(truncated.fail());
    EXPECT_EQ(1.25L, value);
}

} // namespace
