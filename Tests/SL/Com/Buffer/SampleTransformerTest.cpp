/*
 * Runs CSampleTransformer over every pairing of source length, destination length and end mode,
 * for three setups: iterator to buffer, buffer to buffer and buffer to iterator. Each case checks
 * the returned end result, the destination's contents and how much of the source was consumed,
 * which depends on whether the mode drains the rest of the source or fills the rest of the
 * destination. Unsigned 8-bit samples keep the arithmetic readable, and a final test moves floats
 * between opposite byte orders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MemorySampleIterators.h"
#include "SL/Com/Buffer/MemorySampleBuffer.h"
#include "SL/Com/Buffer/RingSampleBuffer.h"
#include "SL/Com/Buffer/SampleFormatSupport.h"
#include "SL/Com/Buffer/SampleTransformer.h"

using namespace SL;

namespace {

typedef ISampleTransformer T;

// Lengths in samples and the end result expected for them; the streams are mono, so samples equal
// frames.
struct Case {
    int sourceSamples;
    int destinationSamples;
    int result;
};

// The three ways a copy ends.
std::vector<Case> const kCases = {
    {4, 6, T::eSourceEnded},
    {6, 4, T::eDestinationFull},
    {4, 4, T::eBothEnded},
    {0, 3, T::eSourceEnded},
    {3, 0, T::eDestinationFull},
};

// Besides the four named modes, the unnamed value 7 is included; the helpers below treat it as
// neither draining nor filling.
std::vector<T::EMode> const kModes = {T::eDiscardRest, T::eFillSilence, T::eDiscardRestAndFillSilence, T::eCopyOnly,
                                      static_cast<T::EMode>(7)};

// Modes after which the whole source is expected to be consumed, even when the destination filled
// first.
bool Drains(T::EMode mode) { return mode == T::eDiscardRest || mode == T::eDiscardRestAndFillSilence; }
// Modes after which the destination's unused tail is expected to hold 0.
bool Fills(T::EMode mode) { return mode == T::eFillSilence || mode == T::eDiscardRestAndFillSilence; }

CSampleAttribute Attribute(int code, std::int32_t frames)
{
    return CSampleAttribute(CBitDepth(code), 44100.0, 1, frames, GT::CEndianness::sPlatform);
}

// A destination buffer of unsigned 8-bit samples pre-set to 77, so that both
// the copy and the fill (with 0, not the silence 128) show.
std::vector<int> Contents(CSampleBuffer<kFormatInteger8>& buffer)
{
    // Reads raw bytes, one per sample in this format.
    return std::vector<int>(buffer.Begin(), buffer.End());
}

std::vector<int> Expected(int sourceSamples, int destinationSamples, T::EMode mode)
{
    std::vector<int> expected;
    for (int i = 0; i < destinationSamples; ++i) {
        // For 4 into 6 with eFillSilence this gives 200, 201, 202, 203, 0, 0; without filling, the
        // last two stay 77.
        expected.push_back(i < sourceSamples ? 200 + i : (Fills(mode) ? 0 : 77));
    }
    return expected;
}

} // namespace

TEST(SampleTransformerTest, IteratorToBuffer)
{
    CSampleTransformer<kFormatInteger8> transformer;
    for (Case const& c : kCases) {
        for (T::EMode mode : kModes) {
            SCOPED_TRACE(::testing::Message() << c.sourceSamples << " into " << c.destinationSamples << " mode "
                                              << mode);
            std::vector<unsigned char> values;
            for (int i = 0; i < c.sourceSamples; ++i) {
                values.push_back(static_cast<unsigned char>(200 + i));
            }
            SLTest::CVectorInputIterator<kFormatInteger8> source(values, 1);
            CSampleBuffer<kFormatInteger8> destination(Attribute(kFormatInteger8, c.destinationSamples));
            std::fill(destination.Begin(), destination.End(), 77);
            EXPECT_EQ(c.result, transformer.Transform(source, destination, mode));
            EXPECT_EQ(Expected(c.sourceSamples, c.destinationSamples, mode), Contents(destination));
            // Without draining, the source advances only as far as the copy: 6 into 4 leaves Index
            // at 4, while a draining mode takes it to 6.
            std::size_t const consumed = std::min(c.sourceSamples, c.destinationSamples);
            EXPECT_EQ(Drains(mode) ? static_cast<std::size_t>(c.sourceSamples) : consumed, source.Index());
        }
    }
}

TEST(SampleTransformerTest, BufferToBuffer)
{
    CSampleTransformer<kFormatInteger8> transformer;
    for (Case const& c : kCases) {
        for (T::EMode mode : kModes) {
            SCOPED_TRACE(::testing::Message() << c.sourceSamples << " into " << c.destinationSamples << " mode "
                                              << mode);
            // The source is a ring, so that draining shows as consumption.
            CRingSampleBuffer<kFormatInteger8> source(1, 10, GT::CEndianness::sPlatform);
            auto out = source.OutputBegin();
            for (int i = 0; i < c.sourceSamples; ++i, ++out) {
                *out = static_cast<unsigned char>(200 + i);
            }
            CSampleBuffer<kFormatInteger8> destination(Attribute(kFormatInteger8, c.destinationSamples));
            std::fill(destination.Begin(), destination.End(), 77);
            EXPECT_EQ(c.result, transformer.Transform(source, destination, mode));
            EXPECT_EQ(Expected(c.sourceSamples, c.destinationSamples, mode), Contents(destination));
            int const left = c.sourceSamples - std::min(c.sourceSamples, c.destinationSamples);
            // Samples left in the ring: 6 into 4 leaves 2 unless the mode drained them.
            EXPECT_EQ(Drains(mode) ? 0 : left, source.GetAvailableInputFrameCount());
        }
    }
}

TEST(SampleTransformerTest, BufferToIterator)
{
    CSampleTransformer<kFormatInteger8> transformer;
    for (Case const& c : kCases) {
        for (T::EMode mode : kModes) {
            SCOPED_TRACE(::testing::Message() << c.sourceSamples << " into " << c.destinationSamples << " mode "
                                              << mode);
            CRingSampleBuffer<kFormatInteger8> source(1, 10, GT::CEndianness::sPlatform);
            auto out = source.OutputBegin();
            for (int i = 0; i < c.sourceSamples; ++i, ++out) {
                *out = static_cast<unsigned char>(200 + i);
            }
            // The output iterator takes at most destinationSamples values, and Values holds only
            // what was written.
            SLTest::CVectorOutputIterator<kFormatInteger8> destination(c.destinationSamples, 1);
            EXPECT_EQ(c.result, transformer.Transform(source, destination, mode));
            std::vector<int> const written(destination.Values().begin(), destination.Values().end());
            std::vector<int> expected = Expected(c.sourceSamples, c.destinationSamples, mode);
            // Without a fill nothing is written past the copied samples, so the expectation is cut
            // to them: 4 into 6 gives four values.
            if (!Fills(mode)) {
                expected.resize(std::min(c.sourceSamples, c.destinationSamples));
            }
            EXPECT_EQ(expected, written);
            int const left = c.sourceSamples - std::min(c.sourceSamples, c.destinationSamples);
            EXPECT_EQ(Drains(mode) ? 0 : left, source.GetAvailableInputFrameCount());
        }
    }
}

TEST(SampleTransformerTest, ByteOrdersAndFloatFill)
{
    // Host values pass between buffers of different stored orders.
    CSampleAttribute big(CBitDepth(kFormatFloat32), 44100.0, 1, 3, GT::CEndianness::EndianBig);
    CSampleAttribute little(CBitDepth(kFormatFloat32), 44100.0, 1, 5, GT::CEndianness::EndianLittle);
    CSampleBuffer<kFormatFloat32> source(big);
    CSampleBuffer<kFormatFloat32> destination(little);
    // 0xFF bytes in the destination make the 0.0 fill visible.
    std::fill(destination.Begin(), destination.End(), 0xFF);
    auto out = source.OutputBegin();
    for (float v : {0.5f, -1.0f, 2.0f}) {
        *out = v;
        ++out;
    }
    CSampleTransformer<kFormatFloat32> transformer;
    // Three samples into five: the source ends first and the last two slots are filled.
    EXPECT_EQ(T::eSourceEnded, transformer.Transform(source, destination, T::eFillSilence));
    std::vector<float> read;
    for (auto it = destination.InputBegin(); it != destination.InputEnd(); ++it) {
        read.push_back(*it);
    }
    // Values survive the move from big-endian to little-endian storage.
    EXPECT_EQ((std::vector<float>{0.5f, -1.0f, 2.0f, 0.0f, 0.0f}), read);
}
