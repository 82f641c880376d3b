/*
 * Tests cover the ring and referential buffer factories and the transformer and copier factories.
 * They check the frame-count rule that ties buffer time to sample rate with a 128-frame floor.
 * They also check which format codes each factory accepts and which channel and rate descriptions
 * the ring factory refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleBufferFactory.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"

using namespace SL;

namespace {

// The attribute's frame count is always 0, so only the factory's own time, frame or byte-span
// input sizes the buffer.
CSampleAttribute Attribute(int code, int channels, double rate,
                           GT::CEndianness::EEndian endian = GT::CEndianness::sPlatform)
{
    return CSampleAttribute(CBitDepth(code), rate, channels, 0, endian);
}

std::vector<int> const kSevenFormats = {kFormatInteger8S, kFormatInteger8,  kFormatInteger16, kFormatInteger24,
                                        kFormatInteger32, kFormatFloat32, kFormatFloat64};
// None of these codes is accepted by any factory in these tests.
std::vector<int> const kOtherFormats = {0, 262208, 262272, 524416};

} // namespace

TEST(SampleBufferFactoryTest, SizeRule)
{
    CRingSampleBufferFactory factory;
    // With no attribute set, the count defaults to 2048 frames.
    EXPECT_EQ(2048, factory.GetBufferFrameCount());
    factory.SetBufferFrameCount(100);
    // Counts below 128 are raised to 128.
    EXPECT_EQ(128, factory.GetBufferFrameCount());
    factory.SetBufferFrameCount(5000);
    EXPECT_EQ(5000, factory.GetBufferFrameCount());

    factory.SetAttribute(Attribute(kFormatInteger16, 2, 44100.0));
    factory.SetBufferTime(0.6);
    // Buffer time times rate gives the frame count: 0.6 × 44100 = 26460.
    EXPECT_EQ(26460, factory.GetBufferFrameCount());
    EXPECT_DOUBLE_EQ(0.6, factory.GetBufferTime());
    factory.SetBufferTime(0.06);
    EXPECT_EQ(2646, factory.GetBufferFrameCount());
    factory.SetBufferTime(0.001);
    // 0.001 × 44100 = 44.1 is below the floor, so 128 is used.
    EXPECT_EQ(128, factory.GetBufferFrameCount());
    factory.SetBufferTime(-1.0);
    EXPECT_EQ(128, factory.GetBufferFrameCount());
    // The time reported is then derived back from the clamped count, not the −1 given.
    EXPECT_DOUBLE_EQ(128.0 / 44100.0, factory.GetBufferTime());
    factory.SetBufferFrameCount(5000);
    EXPECT_EQ(5000, factory.GetBufferFrameCount());
    factory.SetBufferFrameCount(2048);
    // After a frame count is set, the time follows it: 2048 / 44100.
    EXPECT_DOUBLE_EQ(2048.0 / 44100.0, factory.GetBufferTime());

    // A rate of 0: no time per frame, no frames per time.
    factory.SetAttribute(Attribute(kFormatInteger16, 2, 0.0));
    factory.SetBufferTime(0.6);
    EXPECT_DOUBLE_EQ(0.6, factory.GetBufferTime());
    // At rate 0 the given time is kept, while the frame count is 0 and the 128 floor does not
    // apply.
    EXPECT_EQ(0, factory.GetBufferFrameCount());
}

TEST(SampleBufferFactoryTest, RingFactory)
{
    CRingSampleBufferFactory factory;
    factory.SetAttribute(Attribute(kFormatInteger16, 2, 44100.0, GT::CEndianness::EndianBig));
    factory.SetBufferTime(0.6);
    boost::shared_ptr<ISampleBuffer> ring = factory.Create();
    ASSERT_TRUE(ring);
    EXPECT_EQ(26460, AttributeFrameCount(ring->GetAttribute()));
    EXPECT_EQ(2, AttributeChannelCount(ring->GetAttribute()));
    // A ring stores the host's order, whatever the attribute says.
    EXPECT_EQ(GT::CEndianness::sPlatform, AttributeEndian(ring->GetAttribute()));
    // A new ring is empty, so all 26460 frames are writable.
    EXPECT_EQ(26460, dynamic_cast<IRingSampleBufferMixin&>(*ring).GetAvailableOutputFrameCount());

    for (int code : kSevenFormats) {
        factory.SetAttribute(Attribute(code, 1, 44100.0));
        boost::shared_ptr<ISampleBuffer> made = factory.Create();
        ASSERT_TRUE(made) << code;
        EXPECT_EQ(code, AttributeFormatCode(made->GetAttribute()));
    }
    for (int code : kOtherFormats) {
        factory.SetAttribute(Attribute(code, 1, 44100.0));
        EXPECT_FALSE(factory.Create()) << code;
    }
}

TEST(SampleBufferFactoryTest, RingFactoryRefusesBadDescriptions)
{
    CRingSampleBufferFactory factory;
    factory.SetBufferTime(0.6);
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        int channels;
        double rate;
    };
    for (Case const& c : std::vector<Case>{{0, 44100.0}, {-1, 44100.0}, {2, 0.0}, {2, -44100.0}, {2, nan},
                                           {2, inf}, {2, 1e300}, {65535, 44100.0 * 100}}) {
        factory.SetAttribute(Attribute(kFormatFloat64, c.channels, c.rate));
        // Cases cover zero or negative channels, and zero, negative, NaN or infinite rates. They
        // also include sizes too large to allocate, such as 1e300 × 0.6 frames or 65535 channels
        // at 4410000 Hz.
        EXPECT_FALSE(factory.Create()) << c.channels << " channels at " << c.rate;
    }
    // Sized by frames, a storage past the limit is refused too.
    factory.SetAttribute(Attribute(kFormatFloat64, 65535, 44100.0));
    factory.SetBufferFrameCount(0x7FFFFFFF);
    // 65535 channels × 8 bytes × 0x7FFFFFFF frames is refused just like the time-sized case.
    EXPECT_FALSE(factory.Create());
}

TEST(SampleBufferFactoryTest, ReferentialFactory)
{
    CReferentialSampleBufferFactory factory;
    // With no attribute and no memory, Create yields nothing.
    EXPECT_FALSE(factory.Create());
    std::vector<unsigned char> block(60);
    factory.SetAttribute(Attribute(kFormatInteger24, 2, 44100.0, GT::CEndianness::EndianBig));
    // 10 frames × 2 channels × 3 bytes = 60 bytes, so the view ends at begin + 60.
    boost::shared_ptr<ISampleBuffer> view = factory.Create(block.data(), 10);
    ASSERT_TRUE(view);
    EXPECT_EQ(block.data(), view->Begin());
    EXPECT_EQ(block.data() + 60, view->End());
    EXPECT_EQ(10, AttributeFrameCount(view->GetAttribute()));
    // Unlike the ring, a view keeps the attribute's byte order, since it reads caller memory as
    // stored.
    EXPECT_EQ(GT::CEndianness::EndianBig, AttributeEndian(view->GetAttribute()));
    // A negative frame count is refused.
    EXPECT_FALSE(factory.Create(block.data(), -1));

    for (int code : kSevenFormats) {
        factory.SetAttribute(Attribute(code, 1, 44100.0));
        EXPECT_TRUE(factory.Create(block.data(), block.data() + 8)) << code;
    }
    for (int code : kOtherFormats) {
        factory.SetAttribute(Attribute(code, 1, 44100.0));
        EXPECT_FALSE(factory.Create(block.data(), block.data() + 8)) << code;
    }
}

TEST(SampleBufferFactoryTest, TransformerAndCopierFactories)
{
    for (int code : kSevenFormats) {
        EXPECT_TRUE(CSampleTransformerFactory::Create(CBitDepth(code))) << code;
        // The copier factory refuses kFormatInteger8S, while the transformer factory accepts all
        // seven codes.
        EXPECT_EQ(code != kFormatInteger8S, static_cast<bool>(CSampleCopierFactory().Create(CBitDepth(code))))
            << code;
    }
    for (int code : kOtherFormats) {
        EXPECT_FALSE(CSampleTransformerFactory::Create(CBitDepth(code))) << code;
        EXPECT_FALSE(CSampleCopierFactory().Create(CBitDepth(code))) << code;
    }
}
