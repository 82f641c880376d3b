// The hardware wrappers (shared I/O procedure, shared listeners, device
// lists), the stream description and the format converters, on the virtual
// backend.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

#include "SL/Linux/AudioTestSupport.h"
#include "SL/Linux/CaAudioConverter.h"
#include "SL/Linux/CaAudioHardware.h"
#include "SL/Linux/Hardware/FormatConverter.h"

namespace {

using AudioHardware::AudioStreamBasicDescription;
using AudioHardware::CFormatConverter;
using AudioHardware::CVirtualBackend;
using SL::CBitDepth;

// Tests in this fixture get mHardware, AddOutput, AddInput and Float32 from
// SLTest::CVirtualAudioTest, so every CoreAudio call below is answered by the virtual backend.
class AudioHardwareTest : public SLTest::CVirtualAudioTest {};

// An output callback that writes its mark into the first sample and answers
// as told.
struct CMarker {
    float mMark;
    bool mAnswer;
    int mCalls = 0;
    // Recovers the CMarker from the user pointer, counts the call and writes mMark into the first
    // float of the first buffer. The tests below show that a true answer keeps registrations
    // further down the chain from being called in that cycle, while a false one passes the cycle
    // on.
    static bool Output(AudioHardware::AudioTimeStamp const*, AudioHardware::AudioBufferList* output,
                       AudioHardware::AudioTimeStamp const*, void* user)
    {
        auto* self = static_cast<CMarker*>(user);
        ++self->mCalls;
        std::memcpy(output->mBuffers[0].mData, &self->mMark, sizeof(float));
        return self->mAnswer;
    }
};

// Two CDeviceIO objects with different marks start on one device, so each cycle's captured sample
// and call counts show which registration answered.
TEST_F(AudioHardwareTest, RegistrationsShareOneProcedurePerDevice)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 16);
    CMarker first{0.25f, true};
    CMarker second{-0.5f, true};
    CoreAudio::CDeviceIO one(nullptr, &CMarker::Output, &first);
    CoreAudio::CDeviceIO two(nullptr, &CMarker::Output, &second);

    // Stop on a registration that never started still returns 0.
    EXPECT_EQ(one.Stop(false), 0); // idle: nothing to do
    ASSERT_EQ(one.Start(id), 0);
    EXPECT_EQ(one.Start(id), 0);   // started: nothing changes
    EXPECT_EQ(mHardware->GetStartCount(id), 1);
    ASSERT_EQ(two.Start(id), 0);   // links in; the procedure already runs
    EXPECT_EQ(mHardware->GetStartCount(id), 1);

    // The later registration is nearer the head and answers true first.
    mHardware->RunCycle(id);
    // One cycle reached only the second registration: its true answer ended the chain, and the
    // captured first sample is its mark, -0.5.
    EXPECT_EQ(second.mCalls, 1);
    EXPECT_EQ(first.mCalls, 0);
    EXPECT_EQ(SLTest::ToFloats(mHardware->Captured(id))[0], -0.5f);
    // With the second now answering false, the next cycle calls the second (its second call) and
    // then falls through to the first.
    second.mAnswer = false;
    mHardware->RunCycle(id);
    EXPECT_EQ(first.mCalls, 1);

    // Stopping the first leaves the device running for the second.
    EXPECT_EQ(one.Stop(true), 0);
    EXPECT_TRUE(mHardware->IsRunning(id));
    // After stopping, the registration no longer reports the device it ran on.
    EXPECT_EQ(one.GetDeviceId(), 0u);
    mHardware->RunCycle(id);
    EXPECT_EQ(first.mCalls, 1);
    // Three calls for the second: one each from the cycles run before this point and one from this
    // one, while the first stays at 1 because it has left the chain.
    EXPECT_EQ(second.mCalls, 3);
    // Stopping the last stops the device and removes the procedure.
    EXPECT_EQ(two.Stop(true), 0);
    EXPECT_FALSE(mHardware->IsRunning(id));
    EXPECT_FALSE(mHardware->HasIOProc(id));
    // With the procedure gone, a cycle on the device reports that nothing ran.
    EXPECT_FALSE(mHardware->RunCycle(id));
    EXPECT_EQ(CoreAudio::CDeviceIO::GetIOProcCallCount(), 0);

    // A device that does not exist, or refuses to start.
    EXPECT_NE(one.Start(999), 0);
    EXPECT_FALSE(one.IsStarted());
    // FailNextStart makes only the next backend start fail with the given status; the failed Start
    // must leave no procedure installed, and the retry right after succeeds.
    mHardware->FailNextStart(id, AudioHardware::kAudioHardwareIllegalOperationError);
    EXPECT_EQ(one.Start(id), AudioHardware::kAudioHardwareIllegalOperationError);
    EXPECT_FALSE(mHardware->HasIOProc(id));
    EXPECT_EQ(one.Start(id), 0);
}

TEST_F(AudioHardwareTest, ListenerObjectsShareOneHardwareListener)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 16);
    struct CCounter {
        int mCalls = 0;
        // Both callbacks ignore their arguments and only count calls on the CCounter passed as
        // user data, returning 0.
        static CoreAudio::OSStatus Hardware(std::uint32_t, void* user)
        {
            ++static_cast<CCounter*>(user)->mCalls;
            return 0;
        }
        static CoreAudio::OSStatus Device(std::uint32_t, std::uint32_t, bool, std::uint32_t, void* user)
        {
            ++static_cast<CCounter*>(user)->mCalls;
            return 0;
        }
    };
    CCounter a;
    CCounter b;
    {
        CoreAudio::CHardwarePropertyListener first(&CCounter::Hardware, &a);
        CoreAudio::CHardwarePropertyListener second(&CCounter::Hardware, &b);
        std::uint32_t const dev = CoreAudio::kPropertyDevices;
        // Two listener objects on the same hardware property share one backend listener; a second
        // Install from the same object keeps its entry count at 1.
        ASSERT_EQ(first.Install(dev), 0);
        ASSERT_EQ(second.Install(dev), 0);
        EXPECT_EQ(first.Install(dev), 0);
        EXPECT_EQ(first.GetEntryCount(), 1);
        EXPECT_EQ(mHardware->CountHardwarePropertyListeners(dev), 1);
        // Adding a device changes the device list, so the one backend listener fans out to both
        // objects: one call each.
        AddOutput("Other", Float32());
        EXPECT_EQ(a.mCalls, 1);
        EXPECT_EQ(b.mCalls, 1);
        // Removing one object's entry keeps the shared backend listener for the other; only
        // removing the last entry drops it and the global entry.
        EXPECT_EQ(first.Remove(dev), 0);
        EXPECT_EQ(mHardware->CountHardwarePropertyListeners(dev), 1);
        EXPECT_TRUE(CoreAudio::CHardwarePropertyListener::HasEntryGlobally(dev));
        EXPECT_EQ(second.Remove(dev), 0);
        EXPECT_EQ(mHardware->CountHardwarePropertyListeners(dev), 0);
        EXPECT_FALSE(CoreAudio::CHardwarePropertyListener::HasEntryGlobally(dev));

        // Device listeners match on device, property, side and channel; the
        // destructor removes what is left.
        CoreAudio::CDevicePropertyListener device(&CCounter::Device, &a);
        std::uint32_t const properties[2] = {CoreAudio::kPropertyDeviceIsAlive, CoreAudio::kPropertyStreamFormat};
        // Installs both properties at once for side false, channel 0; HasEntry must match the side
        // as well, so the same property on side true is absent.
        ASSERT_EQ(device.Install(id, properties, 2, false, 0), 0);
        EXPECT_TRUE(device.HasEntry(id, CoreAudio::kPropertyStreamFormat, false, 0));
        EXPECT_FALSE(device.HasEntry(id, CoreAudio::kPropertyStreamFormat, true, 0));
        // Installing on a device that does not exist fails.
        EXPECT_NE(device.Install(999, CoreAudio::kPropertyDeviceIsAlive, false, 0), 0);
        // A format change on the installed side adds one call to a, bringing it from 1 to 2.
        mHardware->SetStreamFormat(id, false, Float32(48000.0));
        EXPECT_EQ(a.mCalls, 2);
        mHardware->SetStreamFormat(id, true, Float32(48000.0));
        EXPECT_EQ(a.mCalls, 3); // a device-wide change reaches the output-side entry too
    }
    // Leaving the scope ran the listener destructors, which removed the device entries from the
    // backend.
    EXPECT_EQ(mHardware->CountDevicePropertyListeners(id, AudioHardware::kAudioDevicePropertyStreamFormat), 0);
}

TEST_F(AudioHardwareTest, DeviceListsPerSideAndNames)
{
    CBackend::CDeviceDescription both;
    both.mName = "Duplex";
    both.mInputFormat = Float32(44100.0, 1);
    both.mOutputFormat = Float32(44100.0, 2);
    // A device with both an input and an output format is listed on both sides.
    AudioHardware::AudioDeviceID const duplex = mHardware->AddDevice(both);
    AudioHardware::AudioDeviceID const out = AddOutput("Out", Int16());
    AudioHardware::AudioDeviceID const in = AddInput("In", Int16());
    // Counters are reset after the devices are added, so the stream format read count checked
    // below covers only listing and name lookup.
    mHardware->ResetCounters();
    std::vector<std::uint32_t> ids;
    // Each side lists its devices in the order they were added: the duplex device first, then the
    // one-sided device.
    EXPECT_EQ(CoreAudio::CDevice::GetDeviceIDs(ids, false), 2);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{duplex, out}));
    EXPECT_EQ(CoreAudio::CDevice::GetDeviceIDs(ids, true), 2);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{duplex, in}));
    // Name lookup is per side: "In" is not among the outputs, so the lookup returns 0.
    EXPECT_EQ(CoreAudio::CDevice::NameToDeviceID("In", false), 0u);
    EXPECT_EQ(CoreAudio::CDevice::NameToDeviceID("In", true), in);
    // A device's side comes from its streams: listing reads no stream format
    // (on ALSA, reading one opens the device).
    EXPECT_EQ(mHardware->GetStreamFormatReadCount(), 0);
    EXPECT_EQ(CoreAudio::CDevice(duplex).GetDeviceName(false), "Duplex");
    EXPECT_TRUE(CoreAudio::CDevice(duplex).IsAlive());
    // A default-made CDevice refers to no device: empty name, not alive, property reads fail with
    // kBadDeviceStatus and property sizes are 0.
    CoreAudio::CDevice none;
    EXPECT_EQ(none.GetDeviceName(false), "");
    EXPECT_FALSE(none.IsAlive());
    std::uint32_t size = 4;
    std::uint32_t value = 0;
    EXPECT_EQ(none.GetProperty(0, false, CoreAudio::kPropertyBufferFrameSize, size, &value),
              CoreAudio::kBadDeviceStatus);
    EXPECT_EQ(none.GetPropertySize(0, false, CoreAudio::kPropertyDeviceName), 0u);
    // FourCCToString renders a four-character code as its text, including status codes.
    EXPECT_EQ(AudioHardware::FourCCToString(CoreAudio::kBadDeviceStatus), "!dev");
    EXPECT_EQ(AudioHardware::FourCCToString(AudioHardware::kAudioHardwarePropertyDefaultInputDevice), "dIn ");
}

TEST(AudioStreamDescTest, SetAttributeAndGetAttribute)
{
    CoreAudio::CAudioStreamDesc stereo;
    stereo.SetAttribute(SL::CSampleAttribute(CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::EndianLittle));
    EXPECT_EQ(stereo.mFormatID, AudioHardware::kAudioFormatLinearPCM);
    // Integer 16-bit stereo: 2 bytes times 2 channels gives 4 bytes a frame, one frame a packet,
    // so 4 bytes a packet too.
    EXPECT_EQ(stereo.mFormatFlags, 8u);
    EXPECT_EQ(stereo.mBitsPerChannel, 16u);
    EXPECT_EQ(stereo.mChannelsPerFrame, 2u);
    EXPECT_EQ(stereo.mBytesPerFrame, 4u);
    EXPECT_EQ(stereo.mBytesPerPacket, 4u);
    EXPECT_EQ(stereo.mFramesPerPacket, 1u);
    EXPECT_EQ(stereo.mSampleRate, 44100.0);
    CoreAudio::CAudioStreamDesc mono;
    mono.SetAttribute(SL::CSampleAttribute(CBitDepth::Float32, 48000.0, 1, GT::CEndianness::EndianLittle));
    // Float mono: 4 bytes times 1 channel also gives 4 bytes a frame, but with different format
    // flags from the integer case.
    EXPECT_EQ(mono.mFormatFlags, 9u);
    EXPECT_EQ(mono.mBytesPerFrame, 4u);
    // A big-endian stream says so (the copier writes its own byte order).
    CoreAudio::CAudioStreamDesc aiff;
    aiff.SetAttribute(SL::CSampleAttribute(CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::EndianBig));
    // The big-endian stream keeps the same base flags and adds kAudioFormatFlagIsBigEndian.
    EXPECT_EQ(aiff.mFormatFlags, 8u | AudioHardware::kAudioFormatFlagIsBigEndian);

    struct {
        std::uint32_t bits;
        bool isFloat;
        int code;
    } const cases[] = {
        {8, false, CBitDepth::eInteger8},    {16, false, CBitDepth::eInteger16}, {24, false, CBitDepth::eInteger24},
        {32, false, CBitDepth::eInteger32}, {32, true, CBitDepth::eFloat32},    {64, true, CBitDepth::eFloat64},
    };
    // Each bit count and float choice made by MakeFormat maps back to the matching CBitDepth code,
    // with 3 channels and 22050 Hz carried through unchanged.
    for (auto const& c : cases) {
        CoreAudio::CAudioStreamDesc description(CVirtualBackend::MakeFormat(22050.0, 3, c.bits, c.isFloat));
        SL::CSampleAttribute attribute;
        ASSERT_TRUE(description.GetAttribute(attribute));
        EXPECT_EQ(attribute.mBitDepth.GetValue(), c.code) << c.bits;
        EXPECT_EQ(attribute.mChannelCount, 3);
        EXPECT_EQ(attribute.mSampleRate, 22050.0);
    }
    CoreAudio::CAudioStreamDesc other;
    other.mFormatID = AudioHardware::FourCC("aac ");
    SL::CSampleAttribute untouched(CBitDepth::Integer16, 1.0, 1, GT::CEndianness::sPlatform);
    // A non-linear-PCM format id makes GetAttribute return false and leaves the attribute as it
    // was, so its rate is still 1.0.
    EXPECT_FALSE(other.GetAttribute(untouched));
    EXPECT_EQ(untouched.mSampleRate, 1.0);
}

// A source for the converter wrapper: hands out frames of a float vector.
struct CSource {
    std::vector<float> mValues;
    std::size_t mNext = 0;
    std::uint32_t mChannels = 2;
    bool mAnswer = true;
    // Clamps the request to the frames left, copies that many interleaved floats into the buffer
    // and advances. With 200 values, 2 channels and 300 frames asked, left is 100, so frames
    // becomes 100 and the next call gets 0.
    static bool Callback(std::uint32_t& frames, void* buffer, void* user)
    {
        auto* self = static_cast<CSource*>(user);
        std::size_t const left = (self->mValues.size() - self->mNext) / self->mChannels;
        frames = static_cast<std::uint32_t>(std::min<std::size_t>(frames, left));
        std::memcpy(buffer, self->mValues.data() + self->mNext, frames * self->mChannels * sizeof(float));
        self->mNext += frames * self->mChannels;
        return self->mAnswer;
    }
};

TEST(ConverterTest, CreateBuffersAndEarlyEnd)
{
    CSource source;
    source.mValues = SLTest::Ramp(2 * 100);
    CoreAudio::CConverter converter(&CSource::Callback, &source);
    AudioStreamBasicDescription bad = CVirtualBackend::MakeFormat(44100.0, 2, 32, true);
    // A zero mFramesPerPacket is refused by Create, and a fill on the converter that was never
    // created returns kWhatStatus.
    bad.mFramesPerPacket = 0;
    EXPECT_EQ(converter.Create(bad, CVirtualBackend::MakeFormat(44100.0, 2, 32, true)),
              AudioHardware::kAudioConverterFormatNotSupported);
    EXPECT_FALSE(converter.IsCreated());
    std::uint32_t frames = 10;
    EXPECT_EQ(converter.FillComplexBuffer(frames, nullptr), CoreAudio::kWhatStatus);

    ASSERT_EQ(converter.Create(CVirtualBackend::MakeFormat(44100.0, 2, 32, true),
                               CVirtualBackend::MakeFormat(44100.0, 2, 16, false)),
              0);
    // The float32 stereo source has 8 bytes a frame, so 512 frames make 4096 bytes.
    EXPECT_TRUE(converter.AllocateSourceBuffer(512)); // 8 bytes a frame
    EXPECT_EQ(converter.GetBufferSize(), 4096u);
    EXPECT_TRUE(converter.AllocateSourceBuffer(256)); // buffers only grow
    EXPECT_EQ(converter.GetBufferSize(), 4096u);
    // A zero frame count is refused.
    EXPECT_FALSE(CoreAudio::CConverter(&CSource::Callback, &source).AllocateSourceBuffer(0));

    // 100 frames are there, 300 are asked: the fill ends early with success.
    std::vector<std::int16_t> out(2 * 300, 7);
    AudioHardware::AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = 2;
    list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(out.size() * 2);
    list.mBuffers[0].mData = out.data();
    frames = 300;
    EXPECT_EQ(converter.FillComplexBuffer(frames, &list), 0);
    EXPECT_EQ(frames, 100u);
    // Float to 16-bit scales by 32767 and rounds; out[199] is the right channel of frame 99, the
    // last frame the source had.
    EXPECT_EQ(out[0], static_cast<std::int16_t>(std::lround(source.mValues[0] * 32767.0)));
    EXPECT_EQ(out[199], static_cast<std::int16_t>(std::lround(source.mValues[199] * 32767.0)));
    EXPECT_EQ(out[200], 7); // the rest of the block left as it was
}

TEST(ConverterTest, CopyToBufferTakesAsManyBuffersAsTheOutputHolds)
{
    // No source callback is needed because CopyToBuffer takes its input directly.
    CoreAudio::CConverter converter(nullptr, nullptr);
    ASSERT_EQ(converter.Create(CVirtualBackend::MakeFormat(44100.0, 1, 32, true),
                               CVirtualBackend::MakeFormat(44100.0, 1, 32, true)),
              0);
    ASSERT_TRUE(converter.AllocateDestinationBuffer(64));
    std::vector<float> first(32, 0.5f);
    std::vector<float> second(32, -0.5f);
    // Mimics an AudioBufferList with two mono buffers of 128 bytes each, 32 floats at 4 bytes.
    struct {
        std::uint32_t mNumberBuffers;
        AudioHardware::AudioBuffer mBuffers[2];
    } input{2, {{1, 128, first.data()}, {1, 128, second.data()}}};
    std::uint32_t frames = 32;
    ASSERT_EQ(converter.CopyToBuffer(reinterpret_cast<AudioHardware::AudioBufferList const*>(&input), frames), 0);
    EXPECT_EQ(frames, 32u);
    float const* const converted = reinterpret_cast<float const*>(converter.GetBuffer());
    // The destination is mono, so only the first buffer is taken: every converted value is 0.5 and
    // none come from the second buffer's -0.5.
    EXPECT_EQ(converted[0], 0.5f);
    EXPECT_EQ(converted[31], 0.5f);
}

// The hardware layer's converter on its own: every format through every
// format is exact where both can hold the value.
struct CBlockSource {
    std::vector<unsigned char> mBytes;
    std::uint32_t mBytesPerFrame;
    std::size_t mOffset = 0;
    // Points the buffer into mBytes instead of copying, so the source must outlive the fill.
    // Packets are clamped to whole frames left, and at the end it answers 0 packets with status 0.
    static AudioHardware::OSStatus Proc(CFormatConverter&, std::uint32_t& packets,
                                        AudioHardware::AudioBufferList& data, void* user)
    {
        auto* self = static_cast<CBlockSource*>(user);
        std::size_t const left = (self->mBytes.size() - self->mOffset) / self->mBytesPerFrame;
        packets = static_cast<std::uint32_t>(std::min<std::size_t>(packets, left));
        data.mBuffers[0].mData = self->mBytes.data() + self->mOffset;
        data.mBuffers[0].mDataByteSize = packets * self->mBytesPerFrame;
        self->mOffset += static_cast<std::size_t>(packets) * self->mBytesPerFrame;
        return 0;
    }
};

// Creates a converter for the pair, fills up to outFrames into a zeroed block and trims it to the
// frames produced. For 5 frames into mono 16-bit, the block is 5 times 2, 10 bytes.
std::vector<unsigned char> Convert(AudioStreamBasicDescription const& from, AudioStreamBasicDescription const& to,
                                   std::vector<unsigned char> const& bytes, std::uint32_t outFrames)
{
    std::unique_ptr<CFormatConverter> converter;
    EXPECT_EQ(CFormatConverter::Create(from, to, converter), 0);
    // Create failed (already reported by the EXPECT above), so an empty result goes back.
    if (!converter)
        return {};
    CBlockSource source{bytes, from.mBytesPerFrame};
    std::vector<unsigned char> out(static_cast<std::size_t>(outFrames) * to.mBytesPerFrame, 0);
    AudioHardware::AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = to.mChannelsPerFrame;
    list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(out.size());
    list.mBuffers[0].mData = out.data();
    std::uint32_t frames = outFrames;
    EXPECT_EQ(converter->FillComplexBuffer(&CBlockSource::Proc, &source, frames, &list), 0);
    out.resize(static_cast<std::size_t>(frames) * to.mBytesPerFrame);
    return out;
}

TEST(FormatConverterTest, SampleFormatsAndByteOrders)
{
    // Values every format holds exactly: 0, +-0.5 of full scale and the
    // largest positive value of 16 bits.
    struct CFormat {
        std::uint32_t bits;
        bool isFloat;
        bool isBig;
    } const formats[] = {{16, false, false}, {16, false, true}, {24, false, false}, {24, false, true},
                         {32, false, false}, {32, false, true}, {32, true, false},  {32, true, true},
                         {64, true, false},  {64, true, true}};
    std::vector<double> const values = {0.0, 0.5, -0.5, 16384.0 / 32767.0, -1.0};
    for (CFormat const& a : formats) {
        AudioStreamBasicDescription const from = CVirtualBackend::MakeFormat(44100.0, 1, a.bits, a.isFloat, a.isBig);
        AudioStreamBasicDescription const reference = CVirtualBackend::MakeFormat(44100.0, 1, 64, true);
        // Encode through the converter from float64, then decode back.
        std::vector<unsigned char> doubles(values.size() * 8);
        std::memcpy(doubles.data(), values.data(), doubles.size());
        // Encodes the five doubles into format a; for 24 bits that is 5 times 3, 15 bytes.
        std::vector<unsigned char> const encoded = Convert(reference, from, doubles, 5);
        ASSERT_EQ(encoded.size(), values.size() * a.bits / 8);
        // In 16-bit mono, the second value, 0.5, occupies bytes 2 and 3; which one is high depends
        // on the byte order.
        if (a.bits == 16 && !a.isFloat) {
            // 0.5 -> 16384 (round half away of 16383.5), byte order as asked.
            unsigned char const high = a.isBig ? encoded[2] : encoded[3];
            unsigned char const low = a.isBig ? encoded[3] : encoded[2];
            EXPECT_EQ((high << 8) | low, 16384) << a.isBig;
        }
        for (CFormat const& b : formats) {
            AudioStreamBasicDescription const to = CVirtualBackend::MakeFormat(44100.0, 1, b.bits, b.isFloat, b.isBig);
            // Each pair goes a to b and back to float64, so any loss in either direction shows up;
            // the tolerance is two steps of 16-bit full scale.
            std::vector<unsigned char> const back = Convert(to, reference, Convert(from, to, encoded, 5), 5);
            ASSERT_EQ(back.size(), values.size() * 8);
            std::vector<double> decoded(values.size());
            std::memcpy(decoded.data(), back.data(), back.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(decoded[i], values[i], 2.0 / 32767.0)
                    << a.bits << (a.isFloat ? "f" : "i") << (a.isBig ? "BE" : "LE") << " -> " << b.bits
                    << (b.isFloat ? "f" : "i") << (b.isBig ? "BE" : "LE") << " #" << i;
        }
    }
    // Unsigned 8-bit: offset binary (0 lies below -1.0 and is clipped).
    std::vector<unsigned char> const bytes = {0, 128, 255};
    std::vector<unsigned char> const wide =
        Convert(CVirtualBackend::MakeFormat(44100.0, 1, 8, false), CVirtualBackend::MakeFormat(44100.0, 1, 16, false),
                bytes, 3);
    std::vector<std::int16_t> const shorts = SLTest::ToInt16(wide);
    // Three unsigned bytes widen to the 16-bit minimum, zero and maximum.
    EXPECT_EQ(shorts, (std::vector<std::int16_t>{-32768, 0, 32767}));
}

TEST(FormatConverterTest, ChannelMapsAndRefusals)
{
    std::vector<float> const stereo = {0.5f, -0.25f, 1.0f, 0.0f};
    std::vector<float> const mono =
        SLTest::ToFloats(Convert(CVirtualBackend::MakeFormat(8000.0, 2, 32, true),
                                 CVirtualBackend::MakeFormat(8000.0, 1, 32, true), SLTest::FromFloats(stereo), 2));
    // Stereo to mono averages each frame: (0.5 - 0.25) / 2 is 0.125 and (1.0 + 0.0) / 2 is 0.5.
    EXPECT_EQ(mono, (std::vector<float>{0.125f, 0.5f}));
    std::vector<float> const doubled =
        SLTest::ToFloats(Convert(CVirtualBackend::MakeFormat(8000.0, 1, 32, true),
                                 CVirtualBackend::MakeFormat(8000.0, 2, 32, true), SLTest::FromFloats(mono), 2));
    // Mono to stereo copies each value into both channels.
    EXPECT_EQ(doubled, (std::vector<float>{0.125f, 0.125f, 0.5f, 0.5f}));

    AudioStreamBasicDescription const good = CVirtualBackend::MakeFormat(44100.0, 2, 32, true);
    // Counts as refused only if Create returns kAudioConverterFormatNotSupported and also leaves
    // the pointer empty.
    auto refused = [&](AudioStreamBasicDescription const& from) {
        std::unique_ptr<CFormatConverter> converter;
        return CFormatConverter::Create(from, good, converter) == AudioHardware::kAudioConverterFormatNotSupported &&
               !converter;
    };
    AudioStreamBasicDescription d = good;
    // Zero, negative, NaN and infinite sample rates are all refused.
    d.mSampleRate = 0.0;
    EXPECT_TRUE(refused(d));
    d.mSampleRate = -44100.0;
    EXPECT_TRUE(refused(d));
    d.mSampleRate = std::nan("");
    EXPECT_TRUE(refused(d));
    d.mSampleRate = INFINITY;
    EXPECT_TRUE(refused(d));
    // Zero channels and three channels are refused, while one and two were accepted in the
    // channel-map conversions above.
    EXPECT_TRUE(refused(CVirtualBackend::MakeFormat(44100.0, 0, 32, true)));
    EXPECT_TRUE(refused(CVirtualBackend::MakeFormat(44100.0, 3, 32, true)));
    // A 12-bit integer and a 16-bit float sample are refused.
    EXPECT_TRUE(refused(CVirtualBackend::MakeFormat(44100.0, 2, 12, false)));
    EXPECT_TRUE(refused(CVirtualBackend::MakeFormat(44100.0, 2, 16, true)));
    d = good;
    d.mFormatID = AudioHardware::FourCC("aac ");
    EXPECT_TRUE(refused(d));
    d = good;
    d.mBytesPerFrame = 12; // not packed
    EXPECT_TRUE(refused(d));
}

// A start that takes long (a slow open) holds back only its own caller: the
// backend answers other calls meanwhile, and the device runs once it is done.
TEST_F(AudioHardwareTest, SlowStartHoldsBackOnlyItsCaller)
{
    AudioHardware::AudioDeviceID const id = AddOutput("Speakers", Float32(), 16);
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // The hook runs inside the backend start, signals that it entered and then blocks until the
    // test releases it.
    mHardware->SetStartHook(id, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    CMarker marker{0.5f, true};
    CoreAudio::CDeviceIO io(nullptr, &CMarker::Output, &marker);
    // Start runs on its own thread so this thread can make other calls while it is held.
    std::future<CoreAudio::OSStatus> started = std::async(std::launch::async, [&] { return io.Start(id); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits at most ten seconds for the hook to enter, so the checks below run while the start
        // is held.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // While the start is held, name and liveness queries still answer, and the device is not yet
    // running.
    EXPECT_EQ(CoreAudio::CDevice(id).GetDeviceName(false), "Speakers");
    EXPECT_TRUE(CoreAudio::CDevice(id).IsAlive());
    EXPECT_FALSE(mHardware->IsRunning(id));
    {
        // released is set under the mutex before notifying, so the hook's predicate wait cannot
        // miss the change.
        std::lock_guard<std::mutex> const lock(mutex);
        released = true;
    }
    changed.notify_all();
    // Once released, Start returns 0, the device runs and one cycle reaches the marker once.
    EXPECT_EQ(started.get(), 0);
    EXPECT_TRUE(mHardware->IsRunning(id));
    EXPECT_TRUE(mHardware->RunCycle(id));
    EXPECT_EQ(marker.mCalls, 1);
    EXPECT_EQ(io.Stop(true), 0);
    // The hook captures this test's locals by reference, so it is cleared before they go out of
    // scope.
    mHardware->SetStartHook(id, nullptr);
}

} // namespace
