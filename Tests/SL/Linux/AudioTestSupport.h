#pragma once

// Shared pieces of the audio-device tests: in-memory sample streams (input
// of any byte order; the recording output is the buffer tests' own), a
// fixture over the virtual backend, and decoders of captured device bytes.

#include <gtest/gtest.h>

#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SL/Com/Buffer/MemorySampleIterators.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"
#include "SL/Linux/CaAudioDeviceFacade.h"
#include "SL/Linux/Hardware/VirtualBackend.h"

namespace SLTest {

// Polls until done answers true (true) or the limit has passed (false).
inline bool WaitFor(std::chrono::milliseconds limit, std::function<bool()> const& done)
{
    auto const until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An input stream over values; its attribute carries the given byte order
// (the copier writes the stream's own order). ToCurrentFrame adds an offset,
// so that a test sees it was asked.
template <int N>
class CAudioInput : public SL::ITypedInputSampleIterator<N> {
public:
    typedef typename SL::CSampleIteratorValue<N>::Type T;

    CAudioInput(std::vector<T> const& values, int channels, double rate,
                GT::CEndianness::EEndian endian = GT::CEndianness::sPlatform, std::int64_t frameOffset = 0)
        : mValues(values), mIndex(0), mFrameOffset(frameOffset),
          mAttribute(SL::CBitDepth(N), rate, channels,
                     channels > 0 ? static_cast<std::int32_t>(values.size() / static_cast<std::size_t>(channels)) : 0,
                     endian)
    {
    }

    bool HasNext() override { return mIndex < mValues.size(); }
    void Next() override { ++mIndex; }
    T Get() override { return mValues[mIndex]; }
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count + mFrameOffset; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t TellLocation(std::int32_t) const override { return 0; }

    std::size_t Index() const { return mIndex; }

private:
    std::vector<T> mValues;
    std::size_t mIndex;
    std::int64_t mFrameOffset;
    SL::CSampleAttribute mAttribute;
};

// An output stream that records up to a capacity of samples.
template <int N>
using CAudioOutput = CVectorOutputIterator<N>;

inline std::vector<float> ToFloats(std::vector<unsigned char> const& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

inline std::vector<std::int16_t> ToInt16(std::vector<unsigned char> const& bytes)
{
    std::vector<std::int16_t> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return values;
}

inline std::vector<unsigned char> FromFloats(std::vector<float> const& values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A ramp of distinct values in (-1, 1).
inline std::vector<float> Ramp(std::size_t count, float step = 1.0f / 4096.0f)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(static_cast<int>(i % 4000) - 2000) * step;
    return values;
}

// A mono sine of the given level.
inline std::vector<float> Sine(std::size_t frames, double frequency, double rate, float level = 0.5f)
{
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i)
        values[i] = level * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return values;
}

// The offline run of the converter's resampler (libsamplerate, the same
// quality) over interleaved floats, in one call: with endOfInput, to the
// source's end, tail included; without, as a continuous source gives out.
inline std::vector<float> Resampled(std::vector<float> const& values, int channels, double ratio, bool endOfInput)
{
    std::size_t const frames = values.size() / static_cast<std::size_t>(channels);
    std::vector<float> out((static_cast<std::size_t>(static_cast<double>(frames) * ratio) + 4096) *
                           static_cast<std::size_t>(channels));
    int error = 0;
    SRC_STATE* const state = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
    EXPECT_NE(state, nullptr);
    if (state == nullptr)
        return {};
    SRC_DATA data{};
    data.data_in = values.data();
    data.input_frames = static_cast<long>(frames);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / static_cast<std::size_t>(channels));
    data.src_ratio = ratio;
    data.end_of_input = endOfInput ? 1 : 0;
    EXPECT_EQ(src_process(state, &data), 0);
    EXPECT_EQ(data.input_frames_used, data.input_frames);
    src_delete(state);
    out.resize(static_cast<std::size_t>(data.output_frames_gen) * static_cast<std::size_t>(channels));
    return out;
}

// Every test starts with an empty virtual backend.
class CVirtualAudioTest : public ::testing::Test {
protected:
    typedef AudioHardware::CVirtualBackend CBackend;

    void SetUp() override
    {
        mHardware = AudioHardware::UseVirtualBackend();
        ASSERT_NE(mHardware, nullptr) << "the virtual backend must be chosen before any device is used";
        mHardware->Reset();
    }

    void TearDown() override
    {
        if (mHardware != nullptr)
            mHardware->Reset();
    }

    static AudioHardware::AudioStreamBasicDescription Float32(double rate = 44100.0, std::uint32_t channels = 2)
    {
        return CBackend::MakeFormat(rate, channels, 32, true);
    }

    static AudioHardware::AudioStreamBasicDescription Int16(double rate = 44100.0, std::uint32_t channels = 2)
    {
        return CBackend::MakeFormat(rate, channels, 16, false);
    }

    AudioHardware::AudioDeviceID AddOutput(std::string const& name,
                                           AudioHardware::AudioStreamBasicDescription const& format,
                                           std::uint32_t frames = 256)
    {
        return AddOneSided(name, false, format, frames);
    }

    AudioHardware::AudioDeviceID AddInput(std::string const& name,
                                          AudioHardware::AudioStreamBasicDescription const& format,
                                          std::uint32_t frames = 256)
    {
        return AddOneSided(name, true, format, frames);
    }

    // A device with a stream on one side only.
    AudioHardware::AudioDeviceID AddOneSided(std::string const& name, bool isInput,
                                             AudioHardware::AudioStreamBasicDescription const& format,
                                             std::uint32_t frames)
    {
        CBackend::CDeviceDescription description;
        description.mName = name;
        (isInput ? description.mInputFormat : description.mOutputFormat) = format;
        description.mBufferFrameSize = frames;
        return mHardware->AddDevice(description);
    }

    CBackend* mHardware = nullptr;
    SL::CCaAudioDeviceFacade mFacade;
};

} // namespace SLTest
