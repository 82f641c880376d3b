// The wave marshallers against files written by sox (every sample compared
// with what sox extracts), files they write read back by python's wave
// module, soxi and sox, and hand-built headers for the loop, note and
// malformed-header rules.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "GT/Com/Endian.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Com/File/Dto.h"
#include "SL/Com/File/SampleFileSupport.h"
#include "SL/Com/File/WaveMarshaller.h"
#include "SL/Com/Model/Channel.h"

using QxTest::CByteBuilder;
using QxTest::CSoxFormat;
using SL::CBitDepth;
using SL::CFormAiffDto;
using SL::CFormAiffFileChunks;
using SL::CIffContainerChunk;
using SL::CLoopMode;
using SL::CRiffWaveDto;
using SL::CRiffWaveFileChunks;
using SL::IWave;
using SL::Private::CWaveMarshallerToFormAiffDtoX;
using SL::Private::CWaveMarshallerToRiffWaveDtoX;

namespace {

// Chunk factory for RIFF WAVE children. With loads false only headers are read, which the tests
// use to get channels without samples.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> WavFactory(bool loads)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory(loads));
}

// The same for FORM AIFF children.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> AiffFactory(bool loads)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory(loads));
}

// Parses bytes held in memory. A null result means Read failed, and the ASSERT_TRUE after each
// call relies on that.
std::unique_ptr<CRiffWaveDto> ReadWav(std::string const& bytes, bool loads)
{
    std::istringstream in(bytes);
    std::unique_ptr<CRiffWaveDto> dto(new CRiffWaveDto(WavFactory(loads)));
    return dto->Read(in) ? std::move(dto) : std::unique_ptr<CRiffWaveDto>();
}

std::unique_ptr<CFormAiffDto> ReadAiff(std::string const& bytes, bool loads)
{
    std::istringstream in(bytes);
    std::unique_ptr<CFormAiffDto> dto(new CFormAiffDto(AiffFactory(loads)));
    return dto->Read(in) ? std::move(dto) : std::unique_ptr<CFormAiffDto>();
}

// Returns the whole file as a string so the readers can take it through an istringstream.
std::string FileText(std::string const& path)
{
    QxTest::CBytes const bytes = QxTest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A failed Write is reported through EXPECT_TRUE, and whatever was streamed is still returned.
template <typename Dto>
std::string Written(Dto& dto)
{
    std::ostringstream out;
    EXPECT_TRUE(dto.Write(out));
    return out.str();
}

// The samples of a wave, frame by frame, as doubles.
template <int N>
std::vector<double> TypedSamples(IWave const& wave)
{
    std::vector<double> out;
    SL::CChannelCollection const& channels = wave.Channels();
    GT::CRange<std::int32_t> const location = wave.GetLocation();
    // Frames in the outer loop and channels in the inner one give interleaved order, the order of
    // sox's raw output, so the result compares directly with SoxSamples.
    for (std::int32_t f = location.mBegin; f < location.mEnd; ++f) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            // A channel of any other sample type makes the whole result empty.
            SL::CChannel<N> const* channel = dynamic_cast<SL::CChannel<N> const*>(channels[c].get());
            if (channel == nullptr) {
                return {};
            }
            out.push_back(static_cast<double>(*channel->At(f)));
        }
    }
    return out;
}

std::vector<double> WaveSamples(IWave const& wave)
{
    // Picks the template instance from the bit depth the wave reports at run time; any other depth
    // gives an empty result.
    switch (wave.GetBitDepth().GetValue()) {
    case CBitDepth::eInteger8S: return TypedSamples<CBitDepth::eInteger8S>(wave);
    case CBitDepth::eInteger8: return TypedSamples<CBitDepth::eInteger8>(wave);
    case CBitDepth::eInteger16: return TypedSamples<CBitDepth::eInteger16>(wave);
    case CBitDepth::eInteger24: return TypedSamples<CBitDepth::eInteger24>(wave);
    case CBitDepth::eInteger32: return TypedSamples<CBitDepth::eInteger32>(wave);
    case CBitDepth::eFloat32: return TypedSamples<CBitDepth::eFloat32>(wave);
    case CBitDepth::eFloat64: return TypedSamples<CBitDepth::eFloat64>(wave);
    default: return {};
    }
}

// A 16-bit wave of the given channels and frames with a known ramp.
std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> MakeWave16(int channels, std::int32_t frames)
{
    // Samples follow (f * 37 + c * 1000) % 65535 - 32767, so channel 0 starts at -32767 and
    // channel 1 at -31767, and every value stays within -32767..32767.
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave(new SL::CWave<CBitDepth::eInteger16>(SL::CWaveFormat::Wave));
    wave->Channels().Initialize(channels);
    wave->SetLocation(GT::CRange<std::int32_t>(0, frames));
    for (int c = 0; c < channels; ++c) {
        auto& channel = static_cast<SL::CChannel<CBitDepth::eInteger16>&>(*wave->Channels()[c]);
        for (std::int32_t f = 0; f < frames; ++f) {
            // -32768 is left out: the conversion rule clips it to -32767.
            *channel.At(f) = static_cast<short>((f * 37 + c * 1000) % 65535 - 32767);
        }
    }
    // The written headers are checked against this 44100 Hz rate below.
    wave->SetSampleRate(44100.0);
    return wave;
}

// A RIFF WAVE with a fmt chunk and the given further children.
std::string WavBytes(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                     CByteBuilder const& rest)
{
    CByteBuilder b;
    // The RIFF size is written as zero here and patched once all children are appended.
    b.Tag("RIFF").U32LE(0).Tag("WAVE");
    // A fmt size of 18 includes a zero extension-size field. Byte rate is rate * channels * bits /
    // 8, for example 8000 * 2 * 16 / 8 = 32000.
    b.Tag("fmt ").U32LE(18).U16LE(tag).U16LE(channels).U32LE(rate).U32LE(rate * channels * bits / 8);
    b.U16LE(channels * bits / 8).U16LE(bits).U16LE(0);
    b.Bytes(rest.Get());
    // The outer size leaves out the 8 bytes of the RIFF tag and the size field itself.
    b.PatchU32LE(4, static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

CByteBuilder Smpl(std::uint32_t unity, std::uint32_t fraction, std::uint32_t type, std::uint32_t start,
                  std::uint32_t end, std::uint32_t loopFraction, std::uint32_t playCount)
{
    CByteBuilder b;
    // Size is 36 header bytes plus one 24-byte loop. The header fields are manufacturer, product,
    // sample period, unity note, pitch fraction, SMPTE format and SMPTE offset.
    b.Tag("smpl").U32LE(36 + 24).U32LE(0).U32LE(0).U32LE(22675).U32LE(unity).U32LE(fraction).U32LE(0).U32LE(0);
    // One loop and no sampler-specific data.
    b.U32LE(1).U32LE(0);
    // The loop record holds cue id 0, type, start, end, fraction and play count.
    b.U32LE(0).U32LE(type).U32LE(start).U32LE(end).U32LE(loopFraction).U32LE(playCount);
    return b;
}

// An AIFF with a COMM chunk (rate as an 80-bit value) and the given children.
std::string AiffBytes(std::int16_t channels, std::uint32_t frames, std::int16_t bits, long double rate,
                      CByteBuilder const& rest)
{
    char extended[10];
    GT::ConvertToIeeeExtended(rate, extended);
    CByteBuilder b;
    b.Tag("FORM").U32BE(0).Tag("AIFF");
    // A COMM size of 18 covers 2 channel bytes, 4 frame-count bytes, 2 bit-size bytes and the
    // 10-byte extended rate.
    b.Tag("COMM").U32BE(18).U16BE(static_cast<std::uint16_t>(channels)).U32BE(frames);
    b.U16BE(static_cast<std::uint16_t>(bits));
    b.Bytes(QxTest::CBytes(extended, extended + 10));
    b.Bytes(rest.Get());
    // The same size patch as WavBytes, written big-endian.
    b.PatchU32BE(4, static_cast<std::uint32_t>(b.Size() - 8));
    return b.Str();
}

}  // namespace

TEST(WaveMarshallerRead, SoxWavFilesGiveEverySampleAndTheirHeaders)
{
    QxTest::CTempFolder folder;
    for (CSoxFormat const& format : QxTest::WavFormats()) {
        SCOPED_TRACE(format.mName);
        std::string const path = folder.File(format.mName + ".wav");
        // Two channels of 301 frames give 602 interleaved reference samples.
        ASSERT_TRUE(QxTest::MakeSoxFile(path, format, 2, 22050, 301));
        std::vector<double> const reference = QxTest::SoxSamples(path, format);
        ASSERT_EQ(602u, reference.size());

        std::unique_ptr<CRiffWaveDto> dto = ReadWav(FileText(path), true);
        ASSERT_TRUE(dto);
        // CBitDepth::None keeps the file's own depth, which is checked right after.
        std::unique_ptr<IWave> wave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*dto, CBitDepth::None);
        ASSERT_TRUE(wave);
        EXPECT_EQ(format.mCode, wave->GetBitDepth().GetValue());
        EXPECT_EQ(format.mCode, wave->GetRecordBitDepth().GetValue());
        EXPECT_EQ(22050.0, wave->GetSampleRate());
        ASSERT_EQ(2u, wave->Channels().size());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 301), wave->GetLocation());
        // The first channel pans to -1 and the second to 1.
        EXPECT_EQ(-1.0, wave->Channels()[0]->GetPan());
        EXPECT_EQ(1.0, wave->Channels()[1]->GetPan());
        EXPECT_EQ(reference, WaveSamples(*wave));
        // The end frame is the last frame, 300 of the range 0..301. A file with no sampler data
        // gives a one-shot.
        EXPECT_EQ(300.0, wave->Loop().GetEndFrame());
        EXPECT_EQ(CLoopMode::OneShot, wave->Loop().GetLoopMode());

        // Header only: the same description, sample-less channels.
        std::unique_ptr<CRiffWaveDto> header = ReadWav(FileText(path), false);
        ASSERT_TRUE(header);
        // Asking for Float64 on a header-only read changes the reported depth, while the record
        // depth keeps the file's code.
        std::unique_ptr<IWave> peek = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*header, CBitDepth::Float64);
        ASSERT_TRUE(peek);
        EXPECT_EQ(CBitDepth::eFloat64, peek->GetBitDepth().GetValue());
        EXPECT_EQ(format.mCode, peek->GetRecordBitDepth().GetValue());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 301), peek->GetLocation());
        ASSERT_EQ(2u, peek->Channels().size());
        EXPECT_TRUE(WaveSamples(*peek).empty());
        EXPECT_EQ(-1.0, peek->Channels()[0]->GetPan());
    }
}

TEST(WaveMarshallerRead, SoxAiffFilesGiveEverySampleAndTheirHeaders)
{
    QxTest::CTempFolder folder;
    for (CSoxFormat const& format : QxTest::AiffFormats()) {
        SCOPED_TRACE(format.mName);
        std::string const path = folder.File(format.mName + ".aiff");
        // Mono at 257 frames, so the reference holds 257 samples.
        ASSERT_TRUE(QxTest::MakeSoxFile(path, format, 1, 32000, 257));
        std::vector<double> const reference = QxTest::SoxSamples(path, format);
        ASSERT_EQ(257u, reference.size());
        std::unique_ptr<CFormAiffDto> dto = ReadAiff(FileText(path), true);
        ASSERT_TRUE(dto);
        std::unique_ptr<IWave> wave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*dto, CBitDepth::None);
        ASSERT_TRUE(wave);
        EXPECT_EQ(format.mCode, wave->GetBitDepth().GetValue());
        EXPECT_EQ(format.mCode, wave->GetRecordBitDepth().GetValue());
        EXPECT_EQ(32000.0, wave->GetSampleRate());
        EXPECT_EQ(1u, wave->Channels().size());
        EXPECT_EQ(reference, WaveSamples(*wave));

        std::unique_ptr<CFormAiffDto> header = ReadAiff(FileText(path), false);
        ASSERT_TRUE(header);
        // A header-only AIFF still gets its frame range from COMM.
        std::unique_ptr<IWave> peek = CWaveMarshallerToFormAiffDtoX::Unmarshall(*header, CBitDepth::None);
        ASSERT_TRUE(peek);
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 257), peek->GetLocation());
        EXPECT_TRUE(WaveSamples(*peek).empty());
    }
}

TEST(WaveMarshallerWrite, WavIsReadBackByPythonWaveAndSoxi)
{
    QxTest::CTempFolder folder;
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave = MakeWave16(2, 1000);
    // 60.25 is written as unity note 61 with a pitch fraction of 0.75 of the 32-bit range, since
    // 61 - 0.75 = 60.25.
    wave->SetActualNote(60.25);
    wave->Loop().SetLoopMode(CLoopMode::Forward);
    wave->Loop().SetLoopFrame(100.0);
    wave->Loop().SetEndFrame(199.0);

    std::unique_ptr<CRiffWaveDto> dto = CWaveMarshallerToRiffWaveDtoX::Marshall(*wave, CBitDepth::None);
    ASSERT_TRUE(dto);
    std::string const bytes = Written(*dto);
    std::string const path = folder.File("out.wav");
    ASSERT_TRUE(QxTest::WriteFile(path, QxTest::ToBytes(bytes)));

    bool ok = false;
    // The script prints channels, byte width, rate, frame count, the sum of all samples, the first
    // two samples (frame 0 of each channel) and the last sample.
    std::string const report = QxTest::Python(
        "import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "d = w.readframes(w.getnframes())\n"
        "s = struct.unpack('<%dh' % (len(d) // 2), d)\n"
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), sum(s), s[0], s[1], s[-1])\n",
        {path}, &ok);
    ASSERT_TRUE(ok);
    std::vector<double> const written = WaveSamples(*wave);
    long long sum = 0;
    for (double v : written) {
        sum += static_cast<long long>(v);
    }
    std::ostringstream expected;
    // The expected line is built from the same wave, so only the file layout is under test.
    expected << "2 2 44100 1000 " << sum << " " << written[0] << " " << written[1] << " " << written.back() << "\n";
    EXPECT_EQ(expected.str(), report);
    EXPECT_EQ("1000", QxTest::Soxi({"-s", path}));
    QxTest::CSoxFormat const s16{"s16", "wav", {"-e", "signed-integer", "-b", "16"}, CBitDepth::eInteger16};
    EXPECT_EQ(written, QxTest::SoxSamples(path, s16));

    // The children and the sampler loop as written.
    std::unique_ptr<CRiffWaveDto> back = ReadWav(bytes, true);
    ASSERT_TRUE(back);
    // The written children are fmt, fact, data and smpl, in that order.
    ASSERT_EQ(4u, back->size());
    EXPECT_EQ("fmt ", std::string((*back)[0]->GetHeader().GetId()));
    EXPECT_EQ("fact", std::string((*back)[1]->GetHeader().GetId()));
    EXPECT_EQ("data", std::string((*back)[2]->GetHeader().GetId()));
    EXPECT_EQ("smpl", std::string((*back)[3]->GetHeader().GetId()));
    auto const* smpl = dynamic_cast<CRiffWaveFileChunks::CSamplerChunk const*>((*back)[3].get());
    ASSERT_TRUE(smpl);
    EXPECT_EQ(61u, smpl->mMidiUnityNote);
    EXPECT_EQ(static_cast<std::uint32_t>(GT::Round(0.75 * 4294967295.0)), smpl->mMidiPitchFraction);
    // 22675 is 1e9 / 44100 nanoseconds with the fraction cut off.
    EXPECT_EQ(22675u, smpl->mSamplePeriod);
    ASSERT_EQ(1u, smpl->mLoops.size());
    // Type 0 is a forward loop, and a play count of 0 loops without end.
    EXPECT_EQ(0u, static_cast<std::uint32_t>(smpl->mLoops[0].mType));
    // Loop frame 100 is written as start 101, and end frame 199 as end 199; reading back turns 101
    // into 100 again.
    EXPECT_EQ(101u, smpl->mLoops[0].mStart);
    EXPECT_EQ(199u, smpl->mLoops[0].mEnd);
    EXPECT_EQ(0u, smpl->mLoops[0].mPlayCount);
    auto const* fact = dynamic_cast<CRiffWaveFileChunks::CFactChunk const*>((*back)[1].get());
    ASSERT_TRUE(fact);
    // The fact chunk holds the 1000 frames that were written.
    EXPECT_EQ(1000u, fact->mFrameLength);

    std::unique_ptr<IWave> again = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*back, CBitDepth::None);
    ASSERT_TRUE(again);
    EXPECT_EQ(written, WaveSamples(*again));
    EXPECT_EQ(100.0, again->Loop().GetLoopFrame());
    EXPECT_EQ(199.0, again->Loop().GetEndFrame());
    EXPECT_EQ(CLoopMode::Forward, again->Loop().GetLoopMode());
    // The tolerance is one step of the 32-bit pitch fraction.
    EXPECT_NEAR(60.25, again->GetActualNote(), 1.0 / 4294967295.0);
}

TEST(WaveMarshallerWrite, AiffIsReadBackBySoxWithItsMarkers)
{
    QxTest::CTempFolder folder;
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave = MakeWave16(2, 500);
    wave->SetName("Kick 3");
    // 61.3 is split into base note 61 and a detune of 30 cents.
    wave->SetActualNote(61.3);
    wave->Loop().SetLoopMode(CLoopMode::Forward);
    wave->Loop().SetLoopFrame(100.0);
    wave->Loop().SetEndFrame(199.0);
    std::unique_ptr<CFormAiffDto> dto = CWaveMarshallerToFormAiffDtoX::Marshall(*wave, CBitDepth::None);
    ASSERT_TRUE(dto);
    std::string const bytes = Written(*dto);
    std::string const path = folder.File("out.aiff");
    ASSERT_TRUE(QxTest::WriteFile(path, QxTest::ToBytes(bytes)));
    EXPECT_EQ("500", QxTest::Soxi({"-s", path}));
    EXPECT_EQ("2", QxTest::Soxi({"-c", path}));
    EXPECT_EQ("44100", QxTest::Soxi({"-r", path}));
    QxTest::CSoxFormat const s16{"s16", "aiff", {"-e", "signed-integer", "-b", "16"}, CBitDepth::eInteger16};
    EXPECT_EQ(WaveSamples(*wave), QxTest::SoxSamples(path, s16));

    std::unique_ptr<CFormAiffDto> back = ReadAiff(bytes, true);
    ASSERT_TRUE(back);
    // There are five children; the ones checked are looked up by id, not by position.
    ASSERT_EQ(5u, back->size());
    auto const* mark = dynamic_cast<CFormAiffFileChunks::CMarkerChunk const*>(back->Find(std::string("MARK")));
    ASSERT_TRUE(mark);
    ASSERT_EQ(3u, mark->mMarkers.size());
    // The markers are play start at 0, loop start at 100 + 1 = 101 and loop end at 199 + 1 = 200.
    EXPECT_EQ(0u, mark->mMarkers[0].mPosition);
    EXPECT_EQ("play start position", mark->mMarkers[0].mName.mText);
    EXPECT_EQ(101u, mark->mMarkers[1].mPosition);
    EXPECT_EQ(200u, mark->mMarkers[2].mPosition);
    EXPECT_EQ("loop end position", mark->mMarkers[2].mName.mText);
    auto const* inst = dynamic_cast<CFormAiffFileChunks::CInstrumentChunk const*>(back->Find(std::string("INST")));
    ASSERT_TRUE(inst);
    // Base note plus detune / 100 gives back 61 + 0.30.
    EXPECT_EQ(61, inst->mFields.mBaseNote);
    EXPECT_EQ(30, inst->mFields.mDetune);
    // Sustain play mode 1 corresponds to the forward loop.
    EXPECT_EQ(1, inst->mFields.mSustainLoopPlayMode);

    std::unique_ptr<IWave> again = CWaveMarshallerToFormAiffDtoX::Unmarshall(*back, CBitDepth::None);
    ASSERT_TRUE(again);
    EXPECT_EQ("Kick 3", again->GetName());
    EXPECT_EQ(100.0, again->Loop().GetLoopFrame());
    EXPECT_EQ(199.0, again->Loop().GetEndFrame());
    EXPECT_EQ(CLoopMode::Forward, again->Loop().GetLoopMode());
    EXPECT_NEAR(61.3, again->GetActualNote(), 1e-9);
    EXPECT_EQ(WaveSamples(*wave), WaveSamples(*again));
}

TEST(WaveMarshallerWrite, EightBitSamplesTakeTheFileFormatsSignedness)
{
    QxTest::CTempFolder folder;
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave = MakeWave16(1, 64);
    // Forced to signed 8 bits, WAV writes unsigned samples that python reads.
    std::unique_ptr<CRiffWaveDto> wav = CWaveMarshallerToRiffWaveDtoX::Marshall(*wave, CBitDepth::Integer8S);
    ASSERT_TRUE(wav);
    std::string const wavPath = folder.File("u8.wav");
    ASSERT_TRUE(QxTest::WriteFile(wavPath, QxTest::ToBytes(Written(*wav))));
    bool ok = false;
    // Python sees 1 channel of 1-byte samples and 64 frames.
    EXPECT_EQ("1 1 64\n", QxTest::Python("import sys, wave\nw = wave.open(sys.argv[1], 'rb')\n"
                                         "print(w.getnchannels(), w.getsampwidth(), w.getnframes())\n",
                                         {wavPath}, &ok));
    std::unique_ptr<IWave> u8 = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*ReadWav(FileText(wavPath), true),
                                                                           CBitDepth::None);
    ASSERT_TRUE(u8);
    EXPECT_EQ(CBitDepth::eInteger8, u8->GetBitDepth().GetValue());
    QxTest::CSoxFormat const soxU8{"u8", "wav", {"-e", "unsigned-integer", "-b", "8"}, CBitDepth::eInteger8};
    EXPECT_EQ(WaveSamples(*u8), QxTest::SoxSamples(wavPath, soxU8));
    // Sample 0 is -32767, the lowest value: unsigned 1.
    EXPECT_EQ(1.0, WaveSamples(*u8)[0]);

    // Forced to unsigned 8 bits, AIFF writes signed samples.
    std::unique_ptr<CFormAiffDto> aiff = CWaveMarshallerToFormAiffDtoX::Marshall(*wave, CBitDepth::Integer8);
    ASSERT_TRUE(aiff);
    std::unique_ptr<IWave> s8 = CWaveMarshallerToFormAiffDtoX::Unmarshall(*ReadAiff(Written(*aiff), true),
                                                                           CBitDepth::None);
    ASSERT_TRUE(s8);
    EXPECT_EQ(CBitDepth::eInteger8S, s8->GetBitDepth().GetValue());
    // The first sample, -32767, becomes signed -127, which is unsigned 1 minus 128.
    EXPECT_EQ(-127.0, WaveSamples(*s8)[0]);
}

TEST(WaveMarshallerWrite, FormatsThatAFileCannotHoldAreRefused)
{
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave = MakeWave16(1, 8);
    // With a Float32 record depth and no forced target, WAV gets format tag 3 with 32 bits, while
    // the AIFF marshaller returns null.
    wave->SetRecordBitDepth(CBitDepth::Float32);
    std::unique_ptr<CRiffWaveDto> wav = CWaveMarshallerToRiffWaveDtoX::Marshall(*wave, CBitDepth::None);
    ASSERT_TRUE(wav);
    auto const* fmt = dynamic_cast<CRiffWaveFileChunks::CFormatChunk const*>(wav->Find(std::string("fmt ")));
    ASSERT_TRUE(fmt);
    EXPECT_EQ(3, fmt->mFormatTag);
    EXPECT_EQ(32, fmt->mBitsPerSample);
    EXPECT_FALSE(CWaveMarshallerToFormAiffDtoX::Marshall(*wave, CBitDepth::None));
    // Forced targets outside what the file holds.
    wave->SetRecordBitDepth(CBitDepth::Integer16);
    // Both calls fail even though this wave marshals when no target is forced.
    EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Marshall(*wave, CBitDepth::Complex32));
    EXPECT_FALSE(CWaveMarshallerToFormAiffDtoX::Marshall(*wave, CBitDepth::Float64));
    // Not sampled sound, and no channels.
    SL::CWave<CBitDepth::eInteger16> fft(SL::CWaveFormat::Fft);
    EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Marshall(fft, CBitDepth::None));
    SL::CWave<CBitDepth::eInteger16> silent(SL::CWaveFormat::Wave);
    EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Marshall(silent, CBitDepth::None));
    EXPECT_FALSE(CWaveMarshallerToFormAiffDtoX::Marshall(silent, CBitDepth::None));
}

TEST(WaveMarshallerWrite, FramesAreWrittenFromZero)
{
    // A wave that ends at or before frame 0 writes no frames.
    std::unique_ptr<SL::CWave<CBitDepth::eInteger16>> wave = MakeWave16(1, 4);
    // The range -10..-2 lies wholly before 0, so both the COMM frame count and the SSND size come
    // out 0.
    wave->SetLocation(GT::CRange<std::int32_t>(-10, -2));
    std::unique_ptr<CFormAiffDto> aiff = CWaveMarshallerToFormAiffDtoX::Marshall(*wave, CBitDepth::None);
    ASSERT_TRUE(aiff);
    auto const* comm = dynamic_cast<CFormAiffFileChunks::CCommonChunk const*>(aiff->Find(std::string("COMM")));
    auto const* ssnd = dynamic_cast<CFormAiffFileChunks::CSoundDataChunk const*>(aiff->Find(std::string("SSND")));
    ASSERT_TRUE(comm && ssnd);
    EXPECT_EQ(0u, comm->mSampleFrameCount);
    EXPECT_EQ(0u, ssnd->GetSize());

    // One that begins after frame 0 is preceded by silence.
    SL::CWave<CBitDepth::eInteger16> late(SL::CWaveFormat::Wave);
    late.Channels().Initialize(1);
    // Only frames 2 and 3 are set; frames 0 and 1 come out as zeros, four frames in all.
    late.SetLocation(GT::CRange<std::int32_t>(2, 4));
    auto& channel = static_cast<SL::CChannel<CBitDepth::eInteger16>&>(*late.Channels()[0]);
    *channel.At(2) = 7;
    *channel.At(3) = -7;
    std::unique_ptr<CRiffWaveDto> wav = CWaveMarshallerToRiffWaveDtoX::Marshall(late, CBitDepth::None);
    ASSERT_TRUE(wav);
    auto const* data = dynamic_cast<CRiffWaveFileChunks::CDataChunk const*>(wav->Find(std::string("data")));
    ASSERT_TRUE(data);
    // Decoding the data bytes as 16-bit shows the two zeros, then 7 and -7.
    EXPECT_EQ((std::vector<double>{0, 0, 7, -7}), QxTest::DecodeRaw(data->GetBytes(), CBitDepth::eInteger16));
}

TEST(WaveMarshallerRead, SamplerLoopsGiveTheirModes)
{
    struct Case {
        std::uint32_t type, start, playCount;
        int mode;
        double loopFrame;
    };
    // Type 0 with a play count becomes a one-shot, and a looping type 0 moves the loop frame back
    // by one, from 50 to 49. Type 1 is AlternatePlus unless a play count is set, type 2 maps to
    // the reverse modes, and the unknown type 7 falls back to one-shot.
    Case const cases[] = {
        {0, 50, 0, CLoopMode::eForward, 49},        {0, 50, 1, CLoopMode::eOneShot, 50},
        {1, 50, 3, CLoopMode::eOneShot, 50},        {1, 50, 0, CLoopMode::eAlternatePlus, 50},
        {2, 50, 1, CLoopMode::eOneShotReverse, 50}, {2, 50, 0, CLoopMode::eForwardReverse, 50},
        {7, 50, 0, CLoopMode::eOneShot, 50},
        // A forward loop starting at frame 0 in a foreign file loops from 0.
        {0, 0, 0, CLoopMode::eForward, 0},
    };
    for (Case const& c : cases) {
        // The trace label is type * 100 + playCount, for example 201 for type 2 played once.
        SCOPED_TRACE(c.type * 100 + c.playCount);
        CByteBuilder rest;
        // 400 bytes of 16-bit mono are 200 frames, the range checked below.
        rest.Tag("data").U32LE(400).Fill(400, 0);
        // Unity note 60 with fraction 0x40000000 (a quarter), end 90 and loop fraction 0x80000000
        // (a half).
        rest.Bytes(Smpl(60, 0x40000000, c.type, c.start, 90, 0x80000000, c.playCount).Get());
        std::unique_ptr<CRiffWaveDto> dto = ReadWav(WavBytes(1, 1, 8000, 16, rest), false);
        ASSERT_TRUE(dto);
        std::unique_ptr<IWave> wave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*dto, CBitDepth::None);
        ASSERT_TRUE(wave);
        EXPECT_EQ(c.mode, wave->Loop().GetLoopMode().GetValue());
        EXPECT_EQ(c.loopFrame, wave->Loop().GetLoopFrame());
        EXPECT_EQ(0.0, wave->Loop().GetStartFrame());
        // End 90 plus the half frame from the loop fraction gives 90.5.
        EXPECT_NEAR(90.5, wave->Loop().GetEndFrame(), 1e-9);
        // The quarter fraction lowers the unity note: 60 - 0.25 = 59.75.
        EXPECT_NEAR(60.0 - 0.25, wave->GetRecordNote(), 1e-9);
        EXPECT_EQ(wave->GetRecordNote(), wave->GetPlayNote());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 200), wave->GetLocation());
    }
}

TEST(WaveMarshallerRead, AnUnknownFormatTagIsDescribedOnlyFromTheHeader)
{
    CByteBuilder rest;
    // fact says 777 frames while data holds only 10 bytes; the header-only frame range comes from
    // fact.
    rest.Tag("fact").U32LE(4).U32LE(777);
    rest.Tag("data").U32LE(10).Fill(10, 0);
    // Format tag 2 is not one the marshaller decodes, so only a header description is possible.
    std::string const bytes = WavBytes(2, 2, 8000, 4, rest);
    std::unique_ptr<CRiffWaveDto> header = ReadWav(bytes, false);
    ASSERT_TRUE(header);
    std::unique_ptr<IWave> wave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*header, CBitDepth::None);
    ASSERT_TRUE(wave);
    // An unknown encoding reports Float64 with no record depth.
    EXPECT_EQ(CBitDepth::eFloat64, wave->GetBitDepth().GetValue());
    EXPECT_EQ(CBitDepth::None, wave->GetRecordBitDepth());
    EXPECT_EQ(GT::CRange<std::int32_t>(0, 777), wave->GetLocation());
    // With the bytes in memory there is nothing to decode them with.
    std::unique_ptr<CRiffWaveDto> loaded = ReadWav(bytes, true);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Unmarshall(*loaded, CBitDepth::None));
}

TEST(WaveMarshallerRead, MalformedHeadersGiveNoWave)
{
    CByteBuilder data;
    data.Tag("data").U32LE(8).Fill(8, 0);
    struct Case {
        char const* name;
        std::string bytes;
    };
    // Each of these parses as RIFF, and only Unmarshall rejects it: no channels, 12 or 0 bits for
    // PCM, a 48-bit float and the extensible tag 0xFFFE.
    Case const wavs[] = {
        {"zero channels", WavBytes(1, 0, 8000, 16, data)},
        {"12-bit PCM", WavBytes(1, 1, 8000, 12, data)},
        {"0-bit PCM", WavBytes(1, 1, 8000, 0, data)},
        {"48-bit float", WavBytes(3, 1, 8000, 48, data)},
        {"extensible", WavBytes(0xFFFE, 1, 8000, 16, data)},
    };
    for (Case const& c : wavs) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRiffWaveDto> loaded = ReadWav(c.bytes, true);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Unmarshall(*loaded, CBitDepth::None));
    }
    // No fmt at all.
    CByteBuilder noFmt;
    // A RIFF size of 4 + 16 covers "WAVE" plus the 16-byte data chunk.
    noFmt.Tag("RIFF").U32LE(4 + 16).Tag("WAVE").Bytes(data.Get());
    std::unique_ptr<CRiffWaveDto> bare = ReadWav(noFmt.Str(), true);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(CWaveMarshallerToRiffWaveDtoX::Unmarshall(*bare, CBitDepth::None));

    CByteBuilder ssnd;
    // An SSND size of 16 is the offset and block-size words plus 8 sample bytes.
    ssnd.Tag("SSND").U32BE(16).U32BE(0).U32BE(0).Fill(8, 0);
    Case const aiffs[] = {
        {"zero channels", AiffBytes(0, 4, 16, 8000, ssnd)},
        {"negative channels", AiffBytes(-2, 4, 16, 8000, ssnd)},
        {"12-bit", AiffBytes(1, 4, 12, 8000, ssnd)},
        {"negative size", AiffBytes(1, 4, -16, 8000, ssnd)},
    };
    for (Case const& c : aiffs) {
        SCOPED_TRACE(c.name);
        // Rejection must hold whether or not samples are loaded.
        for (bool loads : {false, true}) {
            std::unique_ptr<CFormAiffDto> dto = ReadAiff(c.bytes, loads);
            ASSERT_TRUE(dto);
            EXPECT_FALSE(CWaveMarshallerToFormAiffDtoX::Unmarshall(*dto, CBitDepth::None));
        }
    }
}

TEST(WaveMarshallerRead, SampleRatesAreReportedAsTheyAre)
{
    CByteBuilder ssnd;
    // 12 bytes are 8 for offset and block size plus 4 sample bytes, which is two 16-bit mono
    // frames.
    ssnd.Tag("SSND").U32BE(12).U32BE(0).U32BE(0).Fill(4, 0);
    // Zero, negative and infinite rates are passed through, not rejected.
    long double const rates[] = {0.0L, -44100.0L, std::numeric_limits<long double>::infinity()};
    for (long double rate : rates) {
        std::unique_ptr<CFormAiffDto> dto = ReadAiff(AiffBytes(1, 2, 16, rate, ssnd), false);
        ASSERT_TRUE(dto);
        std::unique_ptr<IWave> wave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*dto, CBitDepth::None);
        ASSERT_TRUE(wave);
        EXPECT_EQ(static_cast<double>(rate), wave->GetSampleRate());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 2), wave->GetLocation());
    }
    CByteBuilder data;
    data.Tag("data").U32LE(4).Fill(4, 0);
    // A WAV rate of 0 is accepted too.
    std::unique_ptr<CRiffWaveDto> wav = ReadWav(WavBytes(1, 1, 0, 16, data), false);
    ASSERT_TRUE(wav);
    std::unique_ptr<IWave> wave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*wav, CBitDepth::None);
    ASSERT_TRUE(wave);
    EXPECT_EQ(0.0, wave->GetSampleRate());
}

TEST(WaveMarshallerRead, AiffMarkersAndInstrumentGiveTheLoop)
{
    CByteBuilder rest;
    // 200 sample bytes of 16-bit mono are the 100 frames that COMM declares.
    rest.Tag("SSND").U32BE(8 + 200).U32BE(0).U32BE(0).Fill(200, 0);
    // Markers: id 5 at 40 (begin), id 6 at 0 (end at frame 0 from elsewhere).
    rest.Tag("MARK").U32BE(2 + 2 * 8).U16BE(2);
    // Each marker is an id, a position and a one-character Pascal string: 2 + 4 + 1 + 1 = 8 bytes,
    // so the chunk is 2 + 2 * 8.
    rest.U16BE(5).U32BE(40).U8(1).Text("a");
    rest.U16BE(6).U32BE(0).U8(1).Text("b");
    // Base note -3 and detune -25 are stored as the two's-complement bytes 0xFD and 0xE7.
    rest.Tag("INST").U32BE(20).U8(static_cast<unsigned>(-3) & 0xFF).U8(static_cast<unsigned>(-25) & 0xFF);
    // Next come low and high note and velocity, gain 0, the sustain loop with play mode 1 and
    // markers 5 and 6, and then an empty release loop.
    rest.U8(1).U8(127).U8(1).U8(127).U16BE(0).U16BE(1).U16BE(5).U16BE(6).U16BE(0).U16BE(0).U16BE(0);
    std::unique_ptr<CFormAiffDto> dto = ReadAiff(AiffBytes(1, 100, 16, 8000, rest), false);
    ASSERT_TRUE(dto);
    std::unique_ptr<IWave> wave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*dto, CBitDepth::None);
    ASSERT_TRUE(wave);
    EXPECT_EQ(CLoopMode::Forward, wave->Loop().GetLoopMode());
    // Begin marker 40 gives loop frame 39, one less, as in the WAV case.
    EXPECT_EQ(39.0, wave->Loop().GetLoopFrame());
    EXPECT_EQ(0.0, wave->Loop().GetStartFrame());
    EXPECT_EQ(0.0, wave->Loop().GetEndFrame());
    // The note is the base plus the detune in cents: -3 + (-25 / 100) = -3.25.
    EXPECT_NEAR(-3.25, wave->GetActualNote(), 1e-12);
    EXPECT_EQ(GT::CRange<std::int32_t>(0, 100), wave->GetLocation());
}

namespace {

// A file cut short: its outer size and its sample-data chunk still declare
// the missing bytes.
std::string Truncated(std::string bytes, std::uint32_t missing, bool bigEndian)
{
    // Reads the 32-bit size at offset 4, most significant byte first: bytes 4..7 for big-endian
    // AIFF, and 7 down to 4 for little-endian RIFF.
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned char const byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(bigEndian ? 4 + i : 7 - i)]);
        size = (size << 8) | byte;
    }
    // Only the outer size grows; the chunk inside already declares the full length.
    size += missing;
    // The size is written back in the same byte order it was read in.
    for (int i = 0; i < 4; ++i) {
        unsigned char const byte = static_cast<unsigned char>(size >> (8 * (3 - i)));
        bytes[static_cast<std::size_t>(bigEndian ? 4 + i : 7 - i)] = static_cast<char>(byte);
    }
    return bytes;
}

TEST(WaveMarshallerRead, TruncatedFilesPeekOnlyTheFramesThatAreThere)
{
    // The sample-data chunks promise 1000 frames; the files end after 10.
    CByteBuilder wavData;
    // 4000 declared bytes at 4 bytes per stereo 16-bit frame make 1000 frames. The 40 bytes
    // present make 10 frames, and 3960 is the difference.
    wavData.Tag("data").U32LE(4000).Fill(40, 1);
    std::unique_ptr<CRiffWaveDto> wav = ReadWav(Truncated(WavBytes(1, 2, 8000, 16, wavData), 3960, false), false);
    ASSERT_TRUE(wav);
    // Header-only peeks use Float64 as the target depth.
    std::unique_ptr<IWave> wavWave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*wav, CBitDepth::Float64);
    ASSERT_TRUE(wavWave);
    EXPECT_EQ(GT::CRange<std::int32_t>(0, 10), wavWave->GetLocation());

    CByteBuilder aiffData;
    aiffData.Tag("SSND").U32BE(8 + 4000).U32BE(0).U32BE(0).Fill(40, 1);
    std::unique_ptr<CFormAiffDto> aiff =
        ReadAiff(Truncated(AiffBytes(2, 1000, 16, 8000.0L, aiffData), 3960, true), false);
    ASSERT_TRUE(aiff);
    std::unique_ptr<IWave> aiffWave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*aiff, CBitDepth::Float64);
    ASSERT_TRUE(aiffWave);
    EXPECT_EQ(GT::CRange<std::int32_t>(0, 10), aiffWave->GetLocation());
}

TEST(WaveMarshallerRead, BodiesStoppingInsideAFrameGiveWholeFrames)
{
    // Stereo 16-bit, 42 sample bytes: ten frames and half of one more. Read
    // header-only, the body may also be cut short by the end of the file
    // (declaring 4000 bytes); the samples can be loaded only when all the
    // declared bytes are there.
    CByteBuilder wavData;
    wavData.Tag("data").U32LE(42).Fill(42, 1);
    CByteBuilder wavCut;
    wavCut.Tag("data").U32LE(4000).Fill(42, 1);
    CByteBuilder aiffData;
    aiffData.Tag("SSND").U32BE(8 + 42).U32BE(0).U32BE(0).Fill(42, 1);
    CByteBuilder aiffCut;
    aiffCut.Tag("SSND").U32BE(8 + 4000).U32BE(0).U32BE(0).Fill(42, 1);
    struct Case {
        char const* name;
        std::string wav;
        std::string aiff;
        bool loads;
    };
    // There is no case that is cut and loaded, since loading needs every declared byte.
    Case const cases[] = {
        {"whole file, header only", WavBytes(1, 2, 8000, 16, wavData), AiffBytes(2, 10, 16, 8000.0L, aiffData), false},
        {"whole file, samples loaded", WavBytes(1, 2, 8000, 16, wavData), AiffBytes(2, 10, 16, 8000.0L, aiffData),
            true},
        {"cut file, header only", Truncated(WavBytes(1, 2, 8000, 16, wavCut), 3958, false),
            Truncated(AiffBytes(2, 1000, 16, 8000.0L, aiffCut), 3958, true), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CBitDepth const depth = c.loads ? CBitDepth::None : CBitDepth::Float64;
        std::unique_ptr<CRiffWaveDto> wav = ReadWav(c.wav, c.loads);
        ASSERT_TRUE(wav);
        std::unique_ptr<IWave> wavWave = CWaveMarshallerToRiffWaveDtoX::Unmarshall(*wav, depth);
        ASSERT_TRUE(wavWave);
        // 42 bytes at 4 per frame give 10 frames; the 2 leftover bytes are ignored.
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 10), wavWave->GetLocation());
        std::unique_ptr<CFormAiffDto> aiff = ReadAiff(c.aiff, c.loads);
        ASSERT_TRUE(aiff);
        std::unique_ptr<IWave> aiffWave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*aiff, depth);
        ASSERT_TRUE(aiffWave);
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 10), aiffWave->GetLocation());
    }
}

TEST(WaveMarshallerRead, HeadersDeclaringManyChannelsKeepEveryChannel)
{
    // A WAV may declare 65535 channels; 156 sample bytes hold no whole frame.
    CByteBuilder data;
    data.Tag("data").U32LE(156).Fill(156, 1);
    // 65535 channels at 2 bytes each make a 131070-byte frame, far above 156, so the range is
    // 0..0.
    std::string const bytes = WavBytes(1, 65535, 8000, 16, data);
    for (bool loads : {false, true}) {
        SCOPED_TRACE(loads ? "samples loaded" : "header only");
        std::unique_ptr<CRiffWaveDto> dto = ReadWav(bytes, loads);
        ASSERT_TRUE(dto);
        std::unique_ptr<IWave> wave =
            CWaveMarshallerToRiffWaveDtoX::Unmarshall(*dto, loads ? CBitDepth::None : CBitDepth::Float64);
        ASSERT_TRUE(wave);
        SL::CChannelCollection& channels = wave->Channels();
        ASSERT_EQ(65535u, channels.size());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 0), wave->GetLocation());
        EXPECT_TRUE(channels.IsValid());
        // Loaded channels are non-null even with no frames, while header-only ones are null.
        EXPECT_EQ(loads, !channels[65534]->IsNull());
        // Every channel is an object of its own.
        channels[1]->SetLevel(0.25);
        // 1.0 is the level a channel keeps when it is left alone.
        EXPECT_EQ(1.0, channels[0]->GetLevel());
        EXPECT_EQ(0.25, channels[1]->GetLevel());
        EXPECT_NE(channels[2]->GetEnvelope(), channels[3]->GetEnvelope());
        // A channel kept alone outlives its wave.
        boost::shared_ptr<SL::IChannel> const kept = channels[40000];
        wave.reset();
        dto.reset();
        EXPECT_EQ(1.0, kept->GetLevel());
        EXPECT_EQ(GT::CRange<std::int32_t>(0, 0), kept->GetLocation());
    }

    CByteBuilder ssnd;
    ssnd.Tag("SSND").U32BE(8 + 40).U32BE(0).U32BE(0).Fill(40, 1);
    // An AIFF with 16709 channels and 0 frames also keeps every channel.
    std::unique_ptr<CFormAiffDto> aiff = ReadAiff(AiffBytes(16709, 0, 16, 8000.0L, ssnd), false);
    ASSERT_TRUE(aiff);
    std::unique_ptr<IWave> aiffWave = CWaveMarshallerToFormAiffDtoX::Unmarshall(*aiff, CBitDepth::Float64);
    ASSERT_TRUE(aiffWave);
    EXPECT_EQ(16709u, aiffWave->Channels().size());
}

} // namespace
