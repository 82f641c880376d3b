/*
 * Pins CBitDepth's table of integer codes, names, byte widths, significant digits and
 * abbreviations, along with the codes it refuses and its resolution ordering. It also pins the
 * limits and complex helpers of CSampleTraits and the storage types of CSampleType. A CBitDepth
 * built from a code must match the named constant, and a code outside the table throws the
 * ranged-number error.
 */
#include "SL/Com/Model/BitDepth.h"

#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

TEST(BitDepth, TableOfCodes)
{
    // Digits count significant binary digits, so floats count their mantissa: 24 for single and 53
    // for double precision. Complex and point depths take the digits of their component type,
    // while their byte width counts both components.
    struct {
        CBitDepth const* constant;
        int code;
        char const* name;
        int bytes;
        int digits;
        char const* abbreviation;
    } const rows[] = {
        {&CBitDepth::None, 0, "NONE", 0, 0, "N"},
        {&CBitDepth::Integer8S, 65544, "INTEGER8S", 1, 8, "I8S"},
        {&CBitDepth::Integer8, -2147418104, "INTEGER8", 1, 8, "I8"},
        {&CBitDepth::Integer16, 65552, "INTEGER16", 2, 16, "I16"},
        {&CBitDepth::Integer24, 65560, "INTEGER24", 3, 24, "I24"},
        {&CBitDepth::Integer32, 65568, "INTEGER32", 4, 32, "I32"},
        {&CBitDepth::Float32, 131104, "FLOAT32", 4, 24, "F32"},
        {&CBitDepth::Float64, 131136, "FLOAT64", 8, 53, "F64"},
        {&CBitDepth::Complex32, 262208, "COMPLEX32", 8, 24, "C32"},
        {&CBitDepth::Complex64, 262272, "COMPLEX64", 16, 53, "C64"},
        {&CBitDepth::Point64, 524416, "POINT64", 16, 53, "P64"},
    };
    // Each row is checked through the named constant and through a CBitDepth built from the raw
    // code, so the constructor and the constants must agree.
    for (auto const& row : rows) {
        CBitDepth const built(row.code);
        EXPECT_EQ(row.constant->GetValue(), row.code) << row.name;
        EXPECT_EQ(built.ToString(), row.name);
        EXPECT_EQ(built.GetByteWidth(), row.bytes) << row.name;
        EXPECT_EQ(built.GetDigits(), row.digits) << row.name;
        EXPECT_EQ(built.ToAbbreviation(), row.abbreviation) << row.name;
        EXPECT_TRUE(built == *row.constant);
    }
    // A default-built depth behaves as NONE.
    CBitDepth const byDefault;
    EXPECT_EQ(byDefault.GetValue(), 0);
    EXPECT_EQ(byDefault.GetDigits(), 0);
    EXPECT_EQ(byDefault.ToAbbreviation(), "N");
}

TEST(BitDepth, RefusesCodesWithoutAName)
{
    // None of these codes is in the table. Each one throws the same error, with bounds 0 and
    // 0x80080 whatever code was refused.
    for (int code : {0x10028, 0x10009, 0x10008 | static_cast<int>(0x80000000u) | 0x1, -1, 5}) {
        try {
            CBitDepth const refused(code);
            ADD_FAILURE() << "accepted " << code;
        } catch (GT::IRangedNumber<int>::CError const& error) {
            EXPECT_EQ(error.mLowerBound, 0);
            EXPECT_EQ(error.mUpperBound, 0x80080);
        }
    }
    // Read as an int, 0x80010008 is -2147418104, which is INTEGER8's code in the table. So a code
    // with the top bit set is accepted when it names a depth.
    EXPECT_NO_THROW(CBitDepth(static_cast<int>(0x80010008u)));
}

TEST(BitDepth, ResolutionLess)
{
    // Equal digits do not decide the order on their own: INTEGER24 ranks below FLOAT32, and
    // FLOAT32 below COMPLEX32, at 24 digits each. The two 8-bit depths, and FLOAT64 against
    // POINT64, are unordered in both directions.
    EXPECT_FALSE(CBitDepth::Integer8S.ResolutionLess(CBitDepth::Integer8));
    EXPECT_FALSE(CBitDepth::Integer8.ResolutionLess(CBitDepth::Integer8S));
    EXPECT_TRUE(CBitDepth::Float32.ResolutionLess(CBitDepth::Point64));
    EXPECT_FALSE(CBitDepth::Float64.ResolutionLess(CBitDepth::Point64));
    EXPECT_FALSE(CBitDepth::Point64.ResolutionLess(CBitDepth::Float64));
    EXPECT_TRUE(CBitDepth::Integer24.ResolutionLess(CBitDepth::Float32));
    EXPECT_FALSE(CBitDepth::Float32.ResolutionLess(CBitDepth::Integer24));
    EXPECT_TRUE(CBitDepth::Float32.ResolutionLess(CBitDepth::Complex32));
    EXPECT_TRUE(CBitDepth::None.ResolutionLess(CBitDepth::Integer8S));
}

TEST(SampleTraits, Limits)
{
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger8>::sMidpointValue, 128);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger8>::sMinimumValue, 0);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger8S>::sMinimumValue, -128);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger24>::sMaximumValue, 8388607);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger24>::sMinimumValue, -8388608);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eInteger32>::sMinimumValue, std::numeric_limits<std::int32_t>::min());
    // The float minimum is the smallest positive normal value rather than the most negative one.
    EXPECT_GT(SL::CSampleTraits<CBitDepth::eFloat32>::sMinimumValue, 0.0f);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eFloat32>::sMinimumValue, 1.1754943508222875e-38f);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eFloat64>::sMaximumValue, 1.7976931348623157e+308);
    // The point maximum puts the largest double in the first coordinate and zero in the second,
    // while the complex maximum is zero.
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::ePoint64>::sMaximumValue, GT::CPointT<double>(1.7976931348623157e+308, 0.0));
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::eComplex32>::sMaximumValue, std::complex<float>(0.0f, 0.0f));
    // INTEGER24 samples are stored in 32-bit integers, and the two 8-bit depths differ only in the
    // signedness of their char type.
    static_assert(std::is_same<SL::CSampleType<CBitDepth::eInteger24>::Type, std::int32_t>::value, "");
    static_assert(std::is_same<SL::CSampleType<CBitDepth::eInteger8>::Type, unsigned char>::value, "");
    static_assert(std::is_same<SL::CSampleType<CBitDepth::eInteger8S>::Type, signed char>::value, "");
}

TEST(SampleTraits, ComplexMagnitudeAndPhase)
{
    typedef SL::CSampleTraits<CBitDepth::eComplex32> C32;
    typedef SL::CSampleTraits<CBitDepth::eComplex64> C64;
    EXPECT_EQ(C32::ToPhase(std::complex<float>(0.0f, 0.0f)), 0.0);
    EXPECT_DOUBLE_EQ(C64::ToPhase(std::complex<double>(0.0, 1.0)), std::acos(-1.0) / 2.0);
    EXPECT_EQ(C64::ToMagnitude(std::complex<double>(3.0, 4.0)), 5.0);
    EXPECT_EQ(C32::ToMagnitude(std::complex<float>(3.0f, 4.0f)), 5.0);
    // ToMagnitudeQuotient is the squared magnitude, 3*3 + 4*4 = 25, with no square root taken.
    EXPECT_EQ(C32::ToMagnitudeQuotient(std::complex<float>(3.0f, 4.0f)), 25.0);
    EXPECT_EQ(C64::ToMagnitudeQuotient(std::complex<double>(3.0, 4.0)), 25.0);
    // Single precision: 1 + 2^-24 squared loses its small term.
    float const near1 = 1.0f + 1.0f / 16777216.0f * 2.0f;
    // The expected value squares in float and only then widens to double, so the quotient must be
    // formed in single precision. Squaring in double would keep the tiny cross term and fail the
    // equality.
    EXPECT_EQ(C32::ToMagnitudeQuotient(std::complex<float>(near1, 0.0f)), static_cast<double>(near1 * near1));
}

} // namespace
