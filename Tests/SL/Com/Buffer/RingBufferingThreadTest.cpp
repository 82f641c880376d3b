#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdint>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "MemorySampleIterators.h"
#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleIteratorBitDepthConvertDecorator.h"
#include "SL/Com/Buffer/SampleIteratorRingBufferingDecorator.h"
#include "SL/Com/Buffer/SampleIteratorStereoDecorator.h"
#include "SL/Com/Buffer/SampleTransformer.h"

using namespace SL;

namespace {

typedef std::chrono::steady_clock Clock;

std::vector<std::int32_t> Ramp32(int count)
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        values[static_cast<std::size_t>(i)] = i * 7 - 100000;
    }
    return values;
}

std::vector<short> Ramp16(int count)
{
    std::vector<short> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        values[static_cast<std::size_t>(i)] = static_cast<short>(i % 60000 - 30000);
    }
    return values;
}

// Reads a decorated stream on this thread the way a device does, waiting
// through underruns (HasNext false before the whole stream has come) until
// `expected` samples have arrived or a generous deadline passes.
template <int N>
std::vector<typename CSampleIteratorValue<N>::Type> Drain(ITypedInputSampleIterator<N>& it, std::size_t expected)
{
    std::vector<typename CSampleIteratorValue<N>::Type> values;
    Clock::time_point const deadline = Clock::now() + std::chrono::seconds(60);
    while (values.size() < expected && Clock::now() < deadline) {
        if (!it.HasNext()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        values.push_back(it.Get());
        it.Next();
    }
    return values;
}

} // namespace

// One producer and one consumer move a known ramp through a small ring many
// times around it, the producer refilling as the buffering thread does.
TEST(RingBufferingThreadTest, ProducerAndConsumerKeepOrderAndCompleteness)
{
    int const channels = 3;
    int const frames = 40000;
    std::vector<std::int32_t> const ramp = Ramp32(channels * frames);
    CRingSampleBuffer<kFormatInteger32> ring(channels, 7, GT::CEndianness::sPlatform);

    std::thread producer([&ring, &ramp] {
        SLTest::CVectorInputIterator<kFormatInteger32> source(ramp, 3);
        CSampleTransformer<kFormatInteger32> transformer;
        while (source.HasNext()) {
            transformer.Transform(source, ring, ISampleTransformer::eCopyOnly);
            std::this_thread::yield();
        }
    });

    std::vector<std::int32_t> read;
    read.reserve(ramp.size());
    auto in = ring.InputBegin();
    Clock::time_point const deadline = Clock::now() + std::chrono::seconds(60);
    while (read.size() < ramp.size() && Clock::now() < deadline) {
        if (!ring.IsReadable()) {
            std::this_thread::yield();
            continue;
        }
        // A readable ring always holds whole frames.
        EXPECT_GE(ring.GetAvailableInputFrameCount(), 1);
        read.push_back(*in);
        ++in;
    }
    producer.join();
    ASSERT_EQ(ramp.size(), read.size());
    EXPECT_TRUE(read == ramp);
    EXPECT_FALSE(ring.IsReadable());
}

TEST(RingBufferingThreadTest, DecoratorDeliversALongSourceInOrder)
{
    // 1000 Hz and 0.2 s: a ring of 200 frames for a source of 20000.
    int const frames = 20000;
    std::vector<short> const ramp = Ramp16(2 * frames);
    boost::shared_ptr<IInputSampleIterator> source =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(ramp, 2, 1000.0);
    CSampleIteratorRingBufferingDecorator<kFormatInteger16> decorator(source, 0.2, 5);
    ASSERT_NE(nullptr, decorator.GetRingBuffer());
    // The first fill stopped at the ring's size; nothing reads yet, so the
    // thread's refills find it full.
    EXPECT_EQ(200, decorator.GetRingBuffer()->GetAvailableInputFrameCount());
    EXPECT_EQ(0, decorator.GetLocation());
    decorator.SetLocation(1000);
    EXPECT_EQ(0, decorator.GetLocation());
    EXPECT_EQ(2, AttributeChannelCount(decorator.GetAttribute()));
    EXPECT_EQ(1000.0, AttributeSampleRate(decorator.GetAttribute()));
    EXPECT_TRUE(decorator.IsValid());

    std::vector<short> const read = Drain(decorator, ramp.size());
    ASSERT_EQ(ramp.size(), read.size());
    EXPECT_TRUE(read == ramp);
    EXPECT_TRUE(decorator.IsValid());
    EXPECT_EQ(frames, decorator.GetLocation());
}

TEST(RingBufferingThreadTest, DecoratorOverAShortSource)
{
    std::vector<short> const ramp = Ramp16(10);
    boost::shared_ptr<IInputSampleIterator> source =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(ramp, 2, 44100.0);
    CSampleIteratorRingBufferingDecorator<kFormatInteger16> decorator(source, 0.6, 0);
    // The whole source is in the ring before the first Get.
    EXPECT_EQ(5, decorator.GetRingBuffer()->GetAvailableInputFrameCount());
    std::vector<short> read;
    while (decorator.HasNext()) {
        read.push_back(decorator.Get());
        decorator.Next();
        // Between the left and the right sample of the last frame the frame
        // is still there.
    }
    EXPECT_EQ(ramp, read);
}

TEST(RingBufferingThreadTest, DecoratorReportsAFailedSource)
{
    // The source fails after 6 of 10 samples, inside the first fill.
    boost::shared_ptr<IInputSampleIterator> source =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(Ramp16(10), 2, 44100.0, 6);
    CSampleIteratorRingBufferingDecorator<kFormatInteger16> ring(source, 0.6, 5);
    boost::shared_ptr<IInputSampleIterator> inner(&ring, [](IInputSampleIterator*) {});
    CSampleIteratorBitDepthConvertDecorator<kFormatInteger16, kFormatFloat32> outer(inner);
    EXPECT_FALSE(ring.IsValid());
    EXPECT_FALSE(outer.IsValid());
    EXPECT_EQ(6u, Drain(outer, 6).size());
}

TEST(RingBufferingThreadTest, DecoratorRefusesSourcesItCannotBuffer)
{
    struct Case {
        int channels;
        double rate;
    };
    for (Case const& c : std::vector<Case>{{0, 44100.0}, {2, 0.0}, {2, -1.0},
                                           {2, std::numeric_limits<double>::quiet_NaN()},
                                           {2, std::numeric_limits<double>::infinity()}}) {
        boost::shared_ptr<IInputSampleIterator> source =
            boost::make_shared<SLTest::CVectorInputIterator<kFormatFloat32>>(std::vector<float>(8, 0.5f),
                                                                             c.channels, c.rate);
        EXPECT_FALSE((CSampleIteratorRingBufferingDecorator<kFormatFloat32>::Create(source, 0.6, 5)))
            << c.channels << " channels at " << c.rate;
        CSampleIteratorRingBufferingDecorator<kFormatFloat32> inert(source, 0.6, 5);
        EXPECT_FALSE(inert.HasNext());
        EXPECT_FALSE(inert.IsValid());
        EXPECT_EQ(nullptr, inert.GetRingBuffer());
    }
    EXPECT_FALSE((CSampleIteratorRingBufferingDecorator<kFormatFloat32>::Create(
        boost::shared_ptr<IInputSampleIterator>(), 0.6, 5)));
    boost::shared_ptr<IInputSampleIterator> good =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatFloat32>>(std::vector<float>(8, 0.5f), 1, 8000.0);
    EXPECT_TRUE((CSampleIteratorRingBufferingDecorator<kFormatFloat32>::Create(good, 0.6, 5)));
}

// The audition chain: ring, then stereo for a mono source, then FLOAT32; every
// frame of a known ramp arrives in order.
TEST(RingBufferingThreadTest, FullChainDeliversEveryFrame)
{
    int const frames = 30000;
    std::vector<short> const ramp = Ramp16(frames);
    boost::shared_ptr<IInputSampleIterator> source =
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(ramp, 1, 2000.0);
    boost::shared_ptr<IInputSampleIterator> ring =
        CSampleIteratorRingBufferingDecorator<kFormatInteger16>::Create(source, 0.1, 5);
    ASSERT_TRUE(ring);
    boost::shared_ptr<IInputSampleIterator> stereo =
        boost::make_shared<CSampleIteratorStereoDecorator<kFormatInteger16>>(ring);
    CSampleIteratorBitDepthConvertDecorator<kFormatInteger16, kFormatFloat32> chain(stereo);
    EXPECT_EQ(kFormatFloat32, AttributeFormatCode(chain.GetAttribute()));
    EXPECT_EQ(2, AttributeChannelCount(chain.GetAttribute()));
    EXPECT_EQ(frames, AttributeFrameCount(chain.GetAttribute()));
    EXPECT_EQ(2000.0, AttributeSampleRate(chain.GetAttribute()));

    std::vector<float> const read = Drain(chain, 2 * ramp.size());
    ASSERT_EQ(2 * ramp.size(), read.size());
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        float const expected = static_cast<float>(ramp[i]) / 32767.0f;
        ASSERT_EQ(expected, read[2 * i]) << "frame " << i;
        ASSERT_EQ(expected, read[2 * i + 1]) << "frame " << i;
    }
    EXPECT_TRUE(chain.IsValid());
}

namespace {

struct CFillRunnable : GT::IRunnable {
    explicit CFillRunnable(CRingBufferer& bufferer) : mBufferer(bufferer) {}
    void Run() override { mBufferer.RunFillRingBuffer(); }
    CRingBufferer& mBufferer;
};

} // namespace

// A bufferer that is given a second source while its thread buffers the
// first, and then a second thread: the old thread is stopped and joined (it
// was waited for forever), the fields it reads are swapped under the lock,
// and the ring then holds the second source.
TEST(RingBufferingThreadTest, BuffererTakesANewSourceAndANewThread)
{
    CRingBufferer bufferer;
    CFillRunnable runnable(bufferer);
    bufferer.SetRingBufferTime(0.1);
    bufferer.StartBufferingThread(runnable, 0);
    std::vector<short> const firstRamp = Ramp16(20000);
    std::vector<short> secondRamp(firstRamp.rbegin(), firstRamp.rend());
    ASSERT_TRUE(bufferer.StartBuffering(boost::shared_ptr<IInputSampleIterator>(
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(firstRamp, 1, 1000.0))));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(bufferer.StartBuffering(boost::shared_ptr<IInputSampleIterator>(
        boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(secondRamp, 1, 1000.0))));
    bufferer.StartBufferingThread(runnable, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    ITypedSampleBuffer<kFormatInteger16>& ring =
        static_cast<ITypedSampleBuffer<kFormatInteger16>&>(*bufferer.GetRingBuffer());
    IRingSampleBufferMixin& status = dynamic_cast<IRingSampleBufferMixin&>(ring);
    // 128 frames at least, whatever the rate: the new ring was filled at once.
    ASSERT_EQ(128, status.GetAvailableInputFrameCount());
    auto in = ring.InputBegin();
    for (std::size_t i = 0; i < 128; ++i) {
        ASSERT_EQ(secondRamp[i], *in) << i;
        ++in;
    }
    bufferer.StopBufferingThread();
}

// Destroying the decorator while its thread is refilling from a long source:
// the thread is stopped and joined before the ring, the transformer and the
// source are released.
TEST(RingBufferingThreadTest, DecoratorDestroyedWhileBuffering)
{
    std::vector<short> const ramp = Ramp16(200000);
    for (int round = 0; round < 20; ++round) {
        boost::shared_ptr<IInputSampleIterator> source =
            boost::make_shared<SLTest::CVectorInputIterator<kFormatInteger16>>(ramp, 2, 1000.0);
        boost::shared_ptr<IInputSampleIterator> decorator =
            CSampleIteratorRingBufferingDecorator<kFormatInteger16>::Create(source, 0.2, 5);
        ASSERT_TRUE(decorator);
        source.reset();
        ITypedInputSampleIterator<kFormatInteger16>& reader =
            static_cast<ITypedInputSampleIterator<kFormatInteger16>&>(*decorator);
        std::vector<short> const read = Drain(reader, static_cast<std::size_t>(100 + round * 37));
        ASSERT_EQ(static_cast<std::size_t>(100 + round * 37), read.size());
        EXPECT_TRUE(std::equal(read.begin(), read.end(), ramp.begin()));
        if (round % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(round));
        }
        decorator.reset();
    }
}
