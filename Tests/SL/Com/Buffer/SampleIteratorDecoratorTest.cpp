/*
 * Tests the decorators that wrap an input sample iterator: the stereo decorator repeats each
 * source sample for two channels, and the bit-depth decorator converts each sample from one format
 * to another. Sources are in-memory vector iterators, so each test sets exact values and reads
 * back what the decorator yields through HasNext, Get and Next. The tests check that attributes
 * change only in the decorated field, that location and validity follow the source, and the
 * conversion results at the edges of each format, including NaN, infinity and the two's complement
 * minimum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <boost/make_shared.hpp>

#include "MemorySampleIterators.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleIteratorBitDepthConvertDecorator.h"
#include "SL/Com/Buffer/SampleIteratorStereoDecorator.h"

using namespace SL;

namespace {

// Wraps values in a vector iterator at 44100 Hz; failAfter is passed through, and -1 is the
// default most tests use.
template <int N>
boost::shared_ptr<IInputSampleIterator> Source(std::vector<typename CSampleIteratorValue<N>::Type> const& values,
                                               int channels = 1, int failAfter = -1)
{
    return boost::make_shared<SLTest::CVectorInputIterator<N>>(values, channels, 44100.0, failAfter);
}

template <int N>
std::vector<typename CSampleIteratorValue<N>::Type> ReadAll(ITypedInputSampleIterator<N>& it)
{
    std::vector<typename CSampleIteratorValue<N>::Type> values;
    // Get reads the current sample and Next advances, until the iterator reports no more.
    while (it.HasNext()) {
        values.push_back(it.Get());
        it.Next();
    }
    return values;
}

// Converts one value from A to B through a decorator.
template <int A, int B>
typename CSampleIteratorValue<B>::Type Convert(typename CSampleIteratorValue<A>::Type value)
{
    // Get is called without Next, so it returns the conversion of the single value.
    CSampleIteratorBitDepthConvertDecorator<A, B> decorator(Source<A>({value}));
    return decorator.Get();
}

} // namespace

TEST(SampleIteratorDecoratorTest, StereoRepeatsEverySample)
{
    boost::shared_ptr<IInputSampleIterator> source = Source<kFormatInteger16>({1, 2, 3});
    CSampleIteratorStereoDecorator<kFormatInteger16> stereo(source);
    // The decorator reports two channels while the source's own attribute still says one.
    EXPECT_EQ(2, AttributeChannelCount(stereo.GetAttribute()));
    EXPECT_EQ(1, AttributeChannelCount(source->GetAttribute()));
    // The frame count stays 3 because each frame now holds two copies of one sample.
    EXPECT_EQ(3, AttributeFrameCount(stereo.GetAttribute()));
    EXPECT_EQ(44100.0, AttributeSampleRate(stereo.GetAttribute()));
    EXPECT_EQ(kFormatInteger16, AttributeFormatCode(stereo.GetAttribute()));
    // Frame conversion passes through unchanged.
    EXPECT_EQ(1000, stereo.ToCurrentFrame(1000));

    std::vector<short> values;
    while (stereo.HasNext()) {
        values.push_back(stereo.Get());
        // The location equals the source's at every sample, including between the two copies, so
        // both copies share one source position.
        EXPECT_EQ(source->GetLocation(), stereo.GetLocation());
        stereo.Next();
    }
    EXPECT_EQ((std::vector<short>{1, 1, 2, 2, 3, 3}), values);

    // An empty source gives no samples but still a stereo attribute.
    CSampleIteratorStereoDecorator<kFormatInteger16> empty(Source<kFormatInteger16>({}));
    EXPECT_FALSE(empty.HasNext());
    EXPECT_EQ(2, AttributeChannelCount(empty.GetAttribute()));

    // Without a source at all the decorators read as empty, invalid streams.
    CSampleIteratorStereoDecorator<kFormatInteger16> none((boost::shared_ptr<IInputSampleIterator>()));
    EXPECT_FALSE(none.HasNext());
    EXPECT_FALSE(none.IsValid());
    CSampleIteratorBitDepthConvertDecorator<kFormatInteger8, kFormatFloat32> noneConverted(
        (boost::shared_ptr<IInputSampleIterator>()));
    EXPECT_FALSE(noneConverted.HasNext());
    // Even without a source, the converter reports its target format.
    EXPECT_EQ(kFormatFloat32, AttributeFormatCode(noneConverted.GetAttribute()));
}

TEST(SampleIteratorDecoratorTest, DecoratorsFollowTheSourcesValidity)
{
    boost::shared_ptr<IInputSampleIterator> source = Source<kFormatInteger16>({1, 2, 3, 4}, 1, 2);
    boost::shared_ptr<IInputSampleIterator> stereo =
        boost::make_shared<CSampleIteratorStereoDecorator<kFormatInteger16>>(source);
    CSampleIteratorBitDepthConvertDecorator<kFormatInteger16, kFormatFloat32> converted(stereo);
    EXPECT_TRUE(converted.IsValid());
    // Four outputs are two source samples, each doubled by the stereo decorator.
    EXPECT_EQ(4u, ReadAll(converted).size());
    // Once the source turns invalid, both decorators above it report invalid too.
    EXPECT_FALSE(source->IsValid());
    EXPECT_FALSE(stereo->IsValid());
    EXPECT_FALSE(converted.IsValid());
}

TEST(SampleIteratorDecoratorTest, ConversionToFloat32)
{
    // The integer cases fit a scale on which the format's positive maximum is 1.0, so the negative
    // minimum falls just below -1: -32768 / 32767 is about -1.0000305.
    EXPECT_EQ(-1.000030517578125f, (Convert<kFormatInteger16, kFormatFloat32>(-32768)));
    EXPECT_EQ(-1.0f, (Convert<kFormatInteger16, kFormatFloat32>(-32767)));
    EXPECT_EQ(0.0f, (Convert<kFormatInteger16, kFormatFloat32>(0)));
    EXPECT_EQ(1.0f, (Convert<kFormatInteger16, kFormatFloat32>(32767)));
    // Unsigned 8-bit is centred on 128 with 127 steps each way, so 0 gives -128 / 127.
    EXPECT_EQ(-1.0078740119934082f, (Convert<kFormatInteger8, kFormatFloat32>(0)));
    EXPECT_EQ(-1.0f, (Convert<kFormatInteger8, kFormatFloat32>(1)));
    EXPECT_EQ(0.0f, (Convert<kFormatInteger8, kFormatFloat32>(128)));
    EXPECT_EQ(1.0f, (Convert<kFormatInteger8, kFormatFloat32>(255)));
    EXPECT_EQ(-1.0078740119934082f, (Convert<kFormatInteger8S, kFormatFloat32>(-128)));
    EXPECT_EQ(1.0f, (Convert<kFormatInteger8S, kFormatFloat32>(127)));
    EXPECT_EQ(-1.0000001192092896f, (Convert<kFormatInteger24, kFormatFloat32>(-8388608)));
    EXPECT_EQ(1.0f, (Convert<kFormatInteger24, kFormatFloat32>(8388607)));
    // At float precision -2147483648 / 2147483647 rounds to exactly -1.0; the float64 case below
    // keeps the excess.
    EXPECT_EQ(-1.0f, (Convert<kFormatInteger32, kFormatFloat32>(std::numeric_limits<std::int32_t>::min())));
    EXPECT_EQ(-1.0f, (Convert<kFormatInteger32, kFormatFloat32>(-2147483647)));
    EXPECT_EQ(1.0f, (Convert<kFormatInteger32, kFormatFloat32>(2147483647)));
    EXPECT_EQ(-1.0000000004656613, (Convert<kFormatInteger32, kFormatFloat64>(std::numeric_limits<std::int32_t>::min())));
    float const fmax = std::numeric_limits<float>::max();
    // Out-of-range doubles clamp to the largest finite float, and NaN goes to the positive end.
    EXPECT_EQ(fmax, (Convert<kFormatFloat64, kFormatFloat32>(1e300)));
    EXPECT_EQ(fmax, (Convert<kFormatFloat64, kFormatFloat32>(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(-fmax, (Convert<kFormatFloat64, kFormatFloat32>(-1e300)));
    // In range, a double rounds to the nearest float.
    EXPECT_EQ(0.10000000149011612f, (Convert<kFormatFloat64, kFormatFloat32>(0.1)));
    // FLOAT32 to FLOAT32 passes bit for bit.
    EXPECT_TRUE(std::isnan(Convert<kFormatFloat32, kFormatFloat32>(std::numeric_limits<float>::quiet_NaN())));
    float const negativeZero = Convert<kFormatFloat32, kFormatFloat32>(-0.0f);
    EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
}

TEST(SampleIteratorDecoratorTest, ConversionBetweenOtherFormats)
{
    // NaN and +infinity clip to the 16-bit maximum, -infinity to -32767 rather than -32768.
    EXPECT_EQ(32767, (Convert<kFormatFloat32, kFormatInteger16>(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(32767, (Convert<kFormatFloat32, kFormatInteger16>(std::numeric_limits<float>::infinity())));
    EXPECT_EQ(-32767, (Convert<kFormatFloat32, kFormatInteger16>(-std::numeric_limits<float>::infinity())));
    EXPECT_EQ(32767, (Convert<kFormatFloat32, kFormatInteger16>(1.1f)));
    // Float to unsigned 8-bit maps 0 to the midpoint 128 and -1 and 1 to 128 minus or plus 127.
    EXPECT_EQ(128, (Convert<kFormatFloat32, kFormatInteger8>(0.0f)));
    EXPECT_EQ(1, (Convert<kFormatFloat32, kFormatInteger8>(-1.0f)));
    EXPECT_EQ(255, (Convert<kFormatFloat32, kFormatInteger8>(1.0f)));
    // Even a same-format pass lifts the minimum to keep the range symmetric: -32768 becomes
    // -32767, and unsigned 0 becomes 1.
    EXPECT_EQ(-32767, (Convert<kFormatInteger16, kFormatInteger16>(-32768)));
    EXPECT_EQ(1234, (Convert<kFormatInteger16, kFormatInteger16>(1234)));
    EXPECT_EQ(1, (Convert<kFormatInteger8, kFormatInteger8>(0)));
    EXPECT_EQ(128, (Convert<kFormatInteger8, kFormatInteger8>(128)));
    // Rounds to nearest: 129 times 127 / 32767 is about 0.49998 and gives 0, while 130 times 127 /
    // 32767 is about 0.504 and gives 1.
    EXPECT_EQ(0, (Convert<kFormatInteger16, kFormatInteger8S>(129)));
    EXPECT_EQ(1, (Convert<kFormatInteger16, kFormatInteger8S>(130)));
    EXPECT_EQ(127, (Convert<kFormatInteger16, kFormatInteger8S>(32767)));
    // -1 times 32767 / 127 is about -258.01, which rounds to -258.
    EXPECT_EQ(-258, (Convert<kFormatInteger8S, kFormatInteger16>(-1)));
    EXPECT_EQ(32767, (Convert<kFormatInteger8S, kFormatInteger16>(127)));
}

TEST(SampleIteratorDecoratorTest, ConversionKeepsEverythingButTheFormat)
{
    CSampleAttribute attribute(CBitDepth(kFormatInteger16), 44100.0, 2, 3, GT::CEndianness::EndianBig);
    // Two channels, three frames: (0, 32767), (-32767, 1), (2, 3).
    boost::shared_ptr<SLTest::CVectorInputIterator<kFormatInteger16>> source =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(std::vector<short>{0, 32767, -32767, 1, 2, 3},
                                                                           2);
    CSampleIteratorBitDepthConvertDecorator<kFormatInteger16, kFormatFloat32> converted(source);
    EXPECT_EQ(kFormatFloat32, AttributeFormatCode(converted.GetAttribute()));
    // The source's own attribute stays 16-bit.
    EXPECT_EQ(kFormatInteger16, AttributeFormatCode(source->GetAttribute()));
    EXPECT_EQ(2, AttributeChannelCount(converted.GetAttribute()));
    EXPECT_EQ(3, AttributeFrameCount(converted.GetAttribute()));
    EXPECT_EQ(AttributeEndian(source->GetAttribute()), AttributeEndian(converted.GetAttribute()));
    EXPECT_EQ(0.0f, converted.Get());
    // Get does not advance; only Next does.
    EXPECT_EQ(0.0f, converted.Get());
    converted.Next();
    EXPECT_EQ(1.0f, converted.Get());
    // Location counts frames: frame 1 starts with -32767, which reads as -1.0 below.
    converted.SetLocation(1);
    EXPECT_EQ(1, converted.GetLocation());
    // From location 1, TellLocation(4) answers 5.
    EXPECT_EQ(5, converted.TellLocation(4));
    EXPECT_EQ(-1.0f, converted.Get());
    EXPECT_EQ(77, converted.ToCurrentFrame(77));
}
