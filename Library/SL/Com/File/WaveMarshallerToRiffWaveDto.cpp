/*
 * Converts between a wave and a WAV file object. Unmarshall derives the record bit depth from the
 * format tag and width of "fmt ", and makes the wave through CWaveFactory. It fills the channels
 * from loaded "data" bytes through the little-endian interleaver, or, for a header-only peek,
 * sizes empty channels from "data" or "fact". It then takes notes and the first loop from "smpl".
 * Marshall interleaves the samples and builds "fmt ", "fact", "data" and "smpl". Its loop and
 * pitch encodings are the inverse of what Unmarshall decodes.
 */
#include "SL/Com/File/WaveMarshaller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/make_shared.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/File/RiffWaveFileChunks.h"
#include "SL/Com/File/WaveMarshallerSupport.h"
#include "SL/Com/Interleave/ChannelInterleaver.h"

namespace SL {
namespace Private {

namespace {

typedef CRiffWaveFileChunks W;

// Maps a fraction in [0, 1] onto the full unsigned 32-bit range, for both the pitch fraction and
// the loop-end fraction.
const double kFractionScale = 4294967295.0;
using MarshallerDetail::CWaveFactory;
using MarshallerDetail::FindChunk;
using MarshallerDetail::kMaxFrames;

std::uint32_t ClipUnsigned(double value)
{
    // Clamps to the range 0 to the 32-bit unsigned maximum.
    return GT::Clip<std::uint32_t>(value, 0u, std::numeric_limits<std::uint32_t>::max());
}

std::uint32_t RoundClipUnsigned(double value)
{
    return GT::RoundClipA<std::uint32_t>(value);
}

bool IsStoredFormat(int code)
{
    // Only the integer and float depths can be stored in WAV.
    return IsIntegerBitDepth(code) || IsFloatBitDepth(code);
}

void SetStereoPans(CChannelCollection& channels)
{
    if (channels.size() == 2 && channels[0] && channels[1]) {
        channels[0]->SetPan(-1.0);
        channels[1]->SetPan(1.0);
    }
}

} // namespace

std::unique_ptr<IWave> CWaveMarshallerToRiffWaveDtoX::Unmarshall(CRiffWaveDto const& dto, CBitDepth const& depth)
{
    W::CFormatChunk const* const format = FindChunk<W::CFormatChunk>(dto, W::CFormatChunk::sId);
    W::CFactChunk const* const fact = FindChunk<W::CFactChunk>(dto, W::CFactChunk::sId);
    W::CSamplerChunk const* const sampler = FindChunk<W::CSamplerChunk>(dto, W::CSamplerChunk::sId);
    W::CDataChunk const* const data = FindChunk<W::CDataChunk>(dto, W::CDataChunk::sId);
    if (format == nullptr) {
        return std::unique_ptr<IWave>();
    }
    int const channelCount = format->mChannelCount;
    if (channelCount <= 0) {
        // Nothing can be laid out over no channels, and the frame count
        // would divide by zero.
        return std::unique_ptr<IWave>();
    }
    // Whether the bytes are in memory decides which format tags are accepted.
    bool const bytesInMemory = data != nullptr && data->IsLoaded();

    CBitDepth recordBitDepth;
    int const bits = format->mBitsPerSample;
    try {
        // Tag 1 is integer PCM, and its 8-bit samples are unsigned. Tag 3 is float. Any other tag
        // is accepted only when the bytes stay in the file, and then recordBitDepth keeps its
        // constructed value.
        if (format->mFormatTag == 1) {
            int code = bits | CBitDepth::eKindInteger;
            if (bits == 8) {
                code = CBitDepth::eInteger8;
            }
            recordBitDepth = CBitDepth(code);
        } else if (format->mFormatTag == 3) {
            recordBitDepth = CBitDepth(bits | CBitDepth::eKindFloat);
        } else if (bytesInMemory) {
            return std::unique_ptr<IWave>();
        }
    } catch (GT::IRangedNumber<int>::CError const&) {
        // A width that CBitDepth rejects refuses the wave.
        return std::unique_ptr<IWave>();
    }

    // A depth outside the seven stored formats gives a FLOAT64 wave, since CWaveFactory maps every
    // other depth there.
    CBitDepth const waveDepth = depth == CBitDepth::None ? recordBitDepth : depth;
    std::unique_ptr<IWave> wave = CWaveFactory::Create(CWaveFormat::Wave, waveDepth);
    wave->SetRecordBitDepth(recordBitDepth);

    if (bytesInMemory) {
        boost::shared_ptr<CChannelCollection> channels = CChannelInterleaver::Convert(CWaveFormat::Wave,
            data->GetBytes(), wave->GetBitDepth(), recordBitDepth, GT::CEndianness::EndianLittle, channelCount);
        if (!channels) {
            return std::unique_ptr<IWave>();
        }
        wave->SetChannels(channels);
    } else {
        std::int64_t frames = 0;
        if (recordBitDepth == CBitDepth::None) {
            // Without a sample width, "fact" gives the length; it is 0 when "fact" is absent.
            frames = fact != nullptr ? static_cast<std::int64_t>(fact->mFrameLength) : 0;
        } else if (data != nullptr) {
            // Example: 8820 bytes of 16-bit stereo give 8820 / 2 / 2 = 2205 frames, with any
            // partial frame dropped.
            frames = static_cast<std::int64_t>(data->GetSize()) / recordBitDepth.GetByteWidth() / channelCount;
        }
        boost::shared_ptr<CChannelCollection> channels = boost::make_shared<CChannelCollection>(CWaveFormat::Wave);
        channels->Initialize(channelCount);
        // New channels lie at [0, 0) already; a header may declare thousands.
        if (frames > 0) {
            // Clamped to kMaxFrames, the largest 32-bit signed frame count.
            channels->SetLocation(GT::CRange<std::int32_t>(0, static_cast<std::int32_t>(std::min(frames, kMaxFrames))));
        }
        wave->SetChannels(channels);
    }
    SetStereoPans(wave->Channels());

    wave->SetSampleRate(static_cast<double>(format->mSampleRate));

    if (sampler != nullptr) {
        // The pitch fraction counts down from the unity note.
        double const note = static_cast<double>(sampler->mMidiUnityNote) -
            static_cast<double>(sampler->mMidiPitchFraction) / kFractionScale;
        wave->SetRecordNote(note);
        wave->SetActualNote(note);
        wave->SetPlayNote(note);
    }

    ILoop& loop = wave->Loop();
    loop.SetStartFrame(0.0);
    loop.SetLoopFrame(0.0);
    // Defaults to a one-shot over the whole wave with an inclusive end; an empty wave ends at -1.
    loop.SetEndFrame(static_cast<double>(wave->GetLocation().mEnd) - 1.0);
    loop.SetLoopMode(CLoopMode::OneShot);

    // Only the first loop is used; any later loops are ignored.
    if (sampler != nullptr && !sampler->mLoops.empty()) {
        W::CSamplerChunk::CSampleLoop const& first = sampler->mLoops.front();
        std::uint32_t const type = static_cast<std::uint32_t>(first.mType);
        double loopFrame = static_cast<double>(first.mStart);
        // Type 0 with a play count of 1 falls through to one-shot. Example: a stored start of 501
        // gives loop frame 500.
        if (type == 0 && first.mPlayCount != 1) {
            // A forward loop is stored one frame after the wave's loop frame;
            // one that starts at frame 0 in a foreign file loops from 0.
            loopFrame = std::max(loopFrame - 1.0, 0.0);
            loop.SetLoopMode(CLoopMode::Forward);
        } else if (type == 1 && first.mPlayCount == 0) {
            loop.SetLoopMode(CLoopMode::AlternatePlus);
        } else if (type == 2 && first.mPlayCount == 1) {
            loop.SetLoopMode(CLoopMode::OneShotReverse);
        } else if (type == 2 && first.mPlayCount == 0) {
            loop.SetLoopMode(CLoopMode::ForwardReverse);
        } else {
            loop.SetLoopMode(CLoopMode::OneShot);
        }
        loop.SetLoopFrame(loopFrame);
        // The loop frame is never negative here, so the start frame becomes 0.
        loop.SetStartFrame(std::min(loopFrame, 0.0));
        // The end carries the stored fraction: end 999 with a fraction of half the scale gives
        // about 999.5.
        loop.SetEndFrame(static_cast<double>(first.mEnd) + static_cast<double>(first.mFraction) / kFractionScale);
        loop.SetLoopTune(0.0);
    }
    return wave;
}

std::unique_ptr<CRiffWaveDto> CWaveMarshallerToRiffWaveDtoX::Marshall(IWave const& wave, CBitDepth const& depth)
{
    std::unique_ptr<CRiffWaveDto> none;
    // Returned empty on each refusal.
    if (!(wave.GetFormat() == CWaveFormat::Wave) || !IsStoredFormat(wave.GetRecordBitDepth().GetValue())) {
        return none;
    }
    CBitDepth target = depth == CBitDepth::None ? wave.GetRecordBitDepth() : depth;
    if (!IsStoredFormat(target.GetValue())) {
        return none;
    }
    // Any other target passes through unchanged.
    if (target == CBitDepth::Integer8S) {
        // WAV stores 8-bit samples unsigned; the interleaver converts them.
        target = CBitDepth::Integer8;
    }
    bool const isInteger = IsIntegerBitDepth(target.GetValue());
    std::int64_t const bytesPerSample = target.GetByteWidth();

    std::int64_t const channelCount = static_cast<std::int64_t>(wave.Channels().size());
    // The fields hold 16 bits: channels and the bytes of one frame.
    if (channelCount <= 0 || channelCount > 0xFFFF || channelCount * bytesPerSample > 0xFFFF) {
        return none;
    }

    std::int32_t const end = std::max<std::int32_t>(wave.GetLocation().mEnd, 0);
    GT::CRange<std::int32_t> const frames(0, end);
    // Interleaves frames [0, end) little-endian in the target format; an empty result refuses the
    // file.
    CChannelInterleaver::CBlockPtr block = CChannelInterleaver::Convert(
        wave.Channels(), wave.GetBitDepth(), frames, target, GT::CEndianness::EndianLittle);
    if (!block) {
        return none;
    }

    std::unique_ptr<CRiffWaveDto> dto(new CRiffWaveDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new W::CRiffWaveChunk::CDefaultChunkFactory(true))));

    boost::shared_ptr<W::CFormatChunk> format(new W::CFormatChunk());
    double const rate = wave.GetSampleRate();
    // The rate is rounded and clamped. Example: 44100 Hz with 4-byte frames gives 176400 average
    // bytes per second.
    std::uint32_t const storedRate = RoundClipUnsigned(rate);
    format->mFormatTag = isInteger ? 1 : 3;
    format->mChannelCount = static_cast<std::uint16_t>(channelCount);
    format->mSampleRate = storedRate;
    format->mAverageBytesPerSecond =
        ClipUnsigned(static_cast<double>(storedRate) * static_cast<double>(channelCount * bytesPerSample));
    format->mBlockAlign = static_cast<std::uint16_t>(channelCount * bytesPerSample);
    // The bits field is only the width bits of the target depth.
    format->mBitsPerSample = static_cast<std::uint16_t>(target.GetValue() & CBitDepth::eWidthMask);
    format->mExtensionSize = 0;

    boost::shared_ptr<W::CDataChunk> data(new W::CDataChunk(true));
    data->GetBytes().swap(*block);

    boost::shared_ptr<W::CSamplerChunk> sampler(new W::CSamplerChunk());
    double const note = wave.GetActualNote();
    // The sample period in nanoseconds, clamped to 32 bits.
    sampler->mSamplePeriod = ClipUnsigned(1000000000.0 / rate);
    // The unity note is the ceiling and the fraction counts down from it. Example: 60.25 gives
    // unity 61 and a fraction of 0.75 of the scale, which Unmarshall reads back as 60.25.
    sampler->mMidiUnityNote = ClipUnsigned(std::ceil(note));
    sampler->mMidiPitchFraction =
        RoundClipUnsigned((static_cast<double>(sampler->mMidiUnityNote) - note) * kFractionScale);

    ILoop const& loop = wave.Loop();
    W::CSamplerChunk::CSampleLoop sampleLoop;
    sampleLoop.mCuePointId = 0;
    double const loopFrame = GT::Round(loop.GetLoopFrame());
    int const mode = loop.GetLoopMode().GetValue();
    if (mode == CLoopMode::eForward) {
        // Tune in semitones scales the length: a tune of 12 halves it. Example: loop frame 500,
        // length 499.5, tune 0 give start 501, end 999 and a fraction of half the scale.
        double const length = loop.GetLoopLength() / std::pow(2.0, loop.GetLoopTune() / 12.0);
        double const whole = std::trunc(length);
        sampleLoop.mType = W::CSamplerChunk::CSampleLoop::eForward;
        sampleLoop.mPlayCount = 0;
        sampleLoop.mStart = ClipUnsigned(loopFrame + 1.0);
        sampleLoop.mEnd = ClipUnsigned(loopFrame + whole);
        sampleLoop.mFraction = RoundClipUnsigned((length - whole) * kFractionScale);
    } else {
        // Any mode not matched below keeps type 0 with a play count of 1, which Unmarshall reads
        // back as one-shot.
        std::uint32_t type = 0;
        std::uint32_t playCount = 1;
        if (mode == CLoopMode::eAlternatePlus) {
            type = 1;
            playCount = 0;
        } else if (mode == CLoopMode::eOneShotReverse) {
            type = 2;
            playCount = 1;
        } else if (mode == CLoopMode::eForwardReverse) {
            type = 2;
            playCount = 0;
        }
        sampleLoop.mType = static_cast<W::CSamplerChunk::CSampleLoop::EType>(type);
        sampleLoop.mPlayCount = playCount;
        // Non-forward loops store the rounded frames without any offset or fraction.
        sampleLoop.mStart = RoundClipUnsigned(loop.GetLoopFrame());
        sampleLoop.mEnd = RoundClipUnsigned(loop.GetEndFrame());
        sampleLoop.mFraction = 0;
    }
    sampler->mLoops.push_back(sampleLoop);
    // Exactly one loop is written, with cue point 0.
    sampler->mLoopCount = 1;

    boost::shared_ptr<W::CFactChunk> fact(new W::CFactChunk());
    // The frame length matches the frames interleaved into "data".
    fact->mFrameLength = static_cast<std::uint32_t>(end);

    // The chunks are added as "fmt ", "fact", "data", "smpl".
    dto->push_back(format);
    dto->push_back(fact);
    dto->push_back(data);
    dto->push_back(sampler);
    return dto;
}

} // namespace Private
} // namespace SL
