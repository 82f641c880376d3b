/*
 * Checks CSampleAttribute's defaults and copying, its conversion between frame and byte counts,
 * and the names and range errors of the sound-model enumerations. Attribute fixes the rate and
 * byte order, so each case varies only the bit depth and the channel count. Byte counts are frames
 * times sample size times channels, and frame counts divide back with truncation.
 */
#include "SL/Com/Model/SampleAttribute.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;
using SL::CSampleAttribute;

CSampleAttribute Attribute(CBitDepth const& format, int channels)
{
    return CSampleAttribute(format, 44100.0, channels, GT::CEndianness::EndianLittle);
}

TEST(SampleAttribute, Construction)
{
    CSampleAttribute const byDefault;
    // A default attribute takes the platform byte order, with every numeric field zero.
    EXPECT_EQ(byDefault.GetEndian(), GT::CEndianness::sPlatform);
    EXPECT_EQ(byDefault.mBitDepth.GetValue(), 0);
    EXPECT_EQ(byDefault.mSampleRate, 0.0);
    EXPECT_EQ(byDefault.mChannelCount, 0);
    EXPECT_EQ(byDefault.mFrameCount, 0);

    CSampleAttribute const full(CBitDepth::Integer24, 48000.0, 2, 1234, GT::CEndianness::EndianBig);
    CSampleAttribute copy;
    copy = full;
    EXPECT_TRUE(copy.IsBigEndian());
    EXPECT_EQ(copy.mBitDepth, CBitDepth::Integer24);
    EXPECT_EQ(copy.mSampleRate, 48000.0);
    EXPECT_EQ(copy.mChannelCount, 2);
    EXPECT_EQ(copy.mFrameCount, 1234);
    EXPECT_EQ(Attribute(CBitDepth::Integer16, 2).mFrameCount, 0);
}

TEST(SampleAttribute, ByteAndFrameCounts)
{
    CSampleAttribute const stereo16 = Attribute(CBitDepth::Integer16, 2);
    // Two 2-byte channels make 4 bytes per frame: 1000 frames are 4000 bytes, while 4003 and 7
    // bytes truncate to 1000 and 1 frames, and -7 truncates toward zero to -1.
    EXPECT_EQ(stereo16.ToByteCount(1000), 4000);
    EXPECT_EQ(stereo16.ToFrameCount(4000), 1000);
    EXPECT_EQ(stereo16.ToFrameCount(4003), 1000);
    EXPECT_EQ(stereo16.ToFrameCount(7), 1);
    EXPECT_EQ(stereo16.ToFrameCount(-7), -1);

    CSampleAttribute const mono24 = Attribute(CBitDepth::Integer24, 1);
    EXPECT_EQ(mono24.ToByteCount(10), 30);
    EXPECT_EQ(mono24.ToFrameCount(30), 10);
    EXPECT_EQ(mono24.ToFrameCount(31), 10);

    // A Complex64 sample takes 16 bytes, so one stereo frame is 32.
    EXPECT_EQ(Attribute(CBitDepth::Complex64, 2).ToByteCount(1), 32);
    EXPECT_EQ(Attribute(CBitDepth::Integer8, 3).ToByteCount(5), 15);

    CSampleAttribute const none;
    // No sample size, or a zero or negative channel count, yields 0 frames for any byte count
    // instead of a division by zero.
    EXPECT_EQ(none.ToByteCount(100), 0);
    EXPECT_EQ(none.ToFrameCount(100), 0);
    EXPECT_EQ(Attribute(CBitDepth::None, 2).ToFrameCount(1000), 0);
    for (int channels : {0, -1}) {
        for (std::int64_t bytes : {0, 1, 100, -100}) {
            EXPECT_EQ(Attribute(CBitDepth::Integer16, channels).ToFrameCount(bytes), 0);
        }
    }
}

TEST(SampleAttribute, CountsBeyond32BitsAreExactOrRefused)
{
    // 2^29 stereo 16-bit frames are exactly 2^31 bytes: no wrap to negative.
    CSampleAttribute const stereo16 = Attribute(CBitDepth::Integer16, 2);
    EXPECT_EQ(stereo16.ToByteCount(std::int64_t(1) << 29), std::int64_t(1) << 31);
    EXPECT_EQ(stereo16.ToByteCount((std::int64_t(1) << 29) - 1), (std::int64_t(1) << 31) - 4);
    EXPECT_EQ(stereo16.ToFrameCount(std::int64_t(1) << 31), std::int64_t(1) << 29);
    EXPECT_EQ(stereo16.ToFrameCount(std::int64_t(1) << 32), std::int64_t(1) << 30);
    // The largest 32-bit frame count of 24-bit stereo: 6 x 2147483647 bytes.
    CSampleAttribute const stereo24 = Attribute(CBitDepth::Integer24, 2);
    EXPECT_EQ(stereo24.ToByteCount(std::numeric_limits<std::int32_t>::max()), std::int64_t(6) * 2147483647);
    // A product beyond 64 bits is refused.
    CSampleAttribute const wide = Attribute(CBitDepth::Complex64, std::numeric_limits<int>::max());
    // One frame here is 16 x 2147483647 bytes, about 3.4e10, so even 2147483647 frames exceed the
    // 64-bit range and give -1.
    EXPECT_EQ(wide.ToByteCount(std::numeric_limits<std::int64_t>::max() / 4), -1);
    EXPECT_EQ(wide.ToByteCount(std::numeric_limits<std::int32_t>::max()), -1);
    EXPECT_EQ(wide.ToByteCount(1), std::int64_t(16) * 2147483647);
}

TEST(SoundModelEnumerations, TablesAndRefusals)
{
    EXPECT_EQ(SL::CWaveFormat(0x1000A).ToString(), "WAVE");
    EXPECT_EQ(SL::CWaveFormat(0x2000A).ToString(), "AMPLITUDE_ENVELOPE");
    EXPECT_EQ(SL::CWaveFormat::PhaseEnvelope.GetValue(), 0x20044);
    EXPECT_EQ(SL::CLoopMode::AlternateMinusReverse.ToString(), "ALT+-R");
    EXPECT_EQ(SL::CLoopMode::OneShot.ToString(), "1SHOT");
    EXPECT_EQ(SL::CWaveFileFormat::RiffWave.ToString(), "WINWAVE");
    EXPECT_EQ(SL::CWaveFileFormat().GetValue(), 0);
    EXPECT_EQ(SL::CEnvelopeCurveType::Spline.ToString(), "SPL");

    // Loop mode 5 lies within the reported bounds 0 to 15 yet is refused, so construction accepts
    // only defined values, and the error carries the type's overall bounds.
    try {
        SL::CLoopMode const mode(5);
        ADD_FAILURE() << "loop mode 5 accepted";
    } catch (GT::IRangedNumber<int>::CError const& error) {
        EXPECT_EQ(error.mLowerBound, 0);
        EXPECT_EQ(error.mUpperBound, 15);
    }
    EXPECT_THROW(SL::CWaveFileFormat(3), GT::IRangedNumber<int>::CError);
    try {
        // The same holds for wave formats: 0x20000 is inside 0 to 0x20044 but is not a defined
        // value.
        SL::CWaveFormat const format(0x20000);
        ADD_FAILURE() << "wave format 0x20000 accepted";
    } catch (GT::IRangedNumber<int>::CError const& error) {
        EXPECT_EQ(error.mLowerBound, 0);
        EXPECT_EQ(error.mUpperBound, 0x20044);
    }
    EXPECT_THROW(SL::CEnvelopeCurveType(3), GT::IRangedNumber<int>::CError);
}

} // namespace
