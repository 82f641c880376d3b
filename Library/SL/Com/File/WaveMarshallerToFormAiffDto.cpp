/*
 * Converts between a wave and an AIFF file object. Unmarshall takes channel count, sample size and
 * rate from "COMM" and makes the wave through CWaveFactory. It fills the channels from loaded
 * "SSND" bytes through the big-endian interleaver, or, for a header-only peek, sizes empty
 * channels from the body length. It then applies the name, the notes from "INST" and the sustain
 * loop through the "MARK" markers that "INST" names. Marshall does the reverse, writing three
 * markers and an instrument chunk that points at two of them. The one-frame marker offsets used on
 * both sides make a loop survive a round trip.
 */
#include "SL/Com/File/WaveMarshaller.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <boost/make_shared.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/File/FormAiffFileChunks.h"
#include "SL/Com/File/WaveMarshallerSupport.h"
#include "SL/Com/Interleave/ChannelInterleaver.h"

namespace SL {
namespace Private {

namespace {

typedef CFormAiffFileChunks A;

using MarshallerDetail::CWaveFactory;
using MarshallerDetail::FindChunk;
using MarshallerDetail::kMaxFrames;

// A frame position as an unsigned 32-bit marker position, clamped.
std::uint32_t ToMarkerPosition(std::int64_t frame)
{
    // Negative frames become 0; frames above the 32-bit unsigned maximum become that maximum.
    return GT::Clip<std::uint32_t>(frame, 0u, std::numeric_limits<std::uint32_t>::max());
}

char ToSignedByte(double value)
{
    // Rounds and clips to the signed byte range, -128 to 127.
    return static_cast<char>(GT::RoundClipPrivate<signed char>(value, GT::Int2Type<1>()));
}

A::CMarkerChunk::CMarker MakeMarker(std::int16_t id, std::int64_t position, std::string const& name)
{
    A::CMarkerChunk::CMarker marker;
    marker.mId = id;
    marker.mPosition = ToMarkerPosition(position);
    marker.mName.mText = name;
    // Only the length byte is capped at 255; the text itself is not shortened here.
    marker.mName.mLength = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    return marker;
}

} // namespace

std::unique_ptr<IWave> CWaveMarshallerToFormAiffDtoX::Unmarshall(CFormAiffDto const& dto, CBitDepth const& depth)
{
    A::CCommonChunk const* const common = FindChunk<A::CCommonChunk>(dto, A::CCommonChunk::sId);
    A::CSoundDataChunk const* const sound = FindChunk<A::CSoundDataChunk>(dto, A::CSoundDataChunk::sId);
    A::CMarkerChunk const* const markers = FindChunk<A::CMarkerChunk>(dto, A::CMarkerChunk::sId);
    A::CInstrumentChunk const* const instrument = FindChunk<A::CInstrumentChunk>(dto, A::CInstrumentChunk::sId);
    A::CTextChunk const* const name = FindChunk<A::CTextChunk>(dto, A::CTextChunk::sNameId);
    if (common == nullptr) {
        return std::unique_ptr<IWave>();
    }
    int const channelCount = common->mChannelCount;
    if (channelCount <= 0) {
        // Nothing can be laid out over no channels, and the frame count
        // would divide by zero.
        return std::unique_ptr<IWave>();
    }

    CBitDepth recordBitDepth;
    try {
        // AIFF sample sizes are always taken as integer widths. A width that CBitDepth rejects
        // throws, and the wave is refused.
        recordBitDepth = CBitDepth(static_cast<int>(common->mSampleSize) | CBitDepth::eKindInteger);
    } catch (GT::IRangedNumber<int>::CError const&) {
        return std::unique_ptr<IWave>();
    }

    // With CBitDepth::None, the wave keeps samples in the file's own format.
    CBitDepth const waveDepth = depth == CBitDepth::None ? recordBitDepth : depth;
    std::unique_ptr<IWave> wave = CWaveFactory::Create(CWaveFormat::Wave, waveDepth);
    // The file's format is kept as the record bit depth even when a different wave depth is
    // forced.
    wave->SetRecordBitDepth(recordBitDepth);

    if (sound != nullptr && sound->IsLoaded()) {
        // Converts the big-endian interleaved bytes into one channel per header channel; an empty
        // result refuses the whole wave.
        boost::shared_ptr<CChannelCollection> channels = CChannelInterleaver::Convert(CWaveFormat::Wave,
            sound->GetBytes(), wave->GetBitDepth(), recordBitDepth, GT::CEndianness::EndianBig, channelCount);
        if (!channels) {
            return std::unique_ptr<IWave>();
        }
        wave->SetChannels(channels);
    } else {
        // The sound data excludes the offset and block-size words; the
        // offset is not applied.
        std::int64_t frames = 0;
        if (sound != nullptr) {
            // Example: 4800 bytes of 16-bit stereo give 4800 / 2 / 2 = 1200 frames. A trailing
            // partial frame is dropped by the integer division.
            frames = static_cast<std::int64_t>(sound->GetSize()) / recordBitDepth.GetByteWidth() / channelCount;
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
    CChannelCollection& channels = wave->Channels();
    // Stereo files get a hard left and a hard right pan.
    if (channels.size() == 2 && channels[0] && channels[1]) {
        channels[0]->SetPan(-1.0);
        channels[1]->SetPan(1.0);
    }

    if (name != nullptr) {
        wave->SetName(name->mText);
    }
    wave->SetSampleRate(static_cast<double>(common->mSampleRate));

    if (instrument != nullptr) {
        // Base note and detune are read as signed bytes, the detune in cents. Example: base 60
        // with detune -25 gives note 59.75.
        double const note = static_cast<double>(static_cast<signed char>(instrument->mFields.mBaseNote)) +
            static_cast<double>(static_cast<signed char>(instrument->mFields.mDetune)) / 100.0;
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
    loop.SetLoopTune(0.0);

    if (instrument != nullptr) {
        A::CInstrumentChunk::CFields const& fields = instrument->mFields;
        std::int16_t const playMode = fields.mSustainLoopPlayMode;
        // Only the sustain loop is read; its play mode 1 is forward and 2 is alternating, and the
        // release loop is ignored.
        if (playMode == 1) {
            loop.SetLoopMode(CLoopMode::Forward);
        } else if (playMode == 2) {
            loop.SetLoopMode(CLoopMode::AlternatePlus);
        } else {
            loop.SetLoopMode(CLoopMode::OneShot);
        }
        if (markers != nullptr) {
            // Markers are matched by id, so among several with the same id the last one wins.
            for (A::CMarkerChunk::CMarker const& marker : markers->mMarkers) {
                double const position = static_cast<double>(marker.mPosition);
                if (marker.mId == fields.mSustainLoopBeginMarkerId) {
                    // A forward loop's begin marker stands one frame after
                    // the loop frame; one at frame 0 in a foreign file loops
                    // from 0.
                    double const loopFrame = playMode == 1 ? std::max(position - 1.0, 0.0) : position;
                    loop.SetLoopFrame(loopFrame);
                    // The loop frame is never negative here, so the start frame becomes 0.
                    loop.SetStartFrame(std::min(loopFrame, 0.0));
                }
                if (marker.mId == fields.mSustainLoopEndMarkerId) {
                    // The end marker stands one frame after the inclusive
                    // end frame; one at frame 0 ends the loop at frame 0.
                    loop.SetEndFrame(std::max(position - 1.0, 0.0));
                }
            }
        }
    }
    return wave;
}

std::unique_ptr<CFormAiffDto> CWaveMarshallerToFormAiffDtoX::Marshall(IWave const& wave, CBitDepth const& depth)
{
    // Returned empty on each refusal below.
    std::unique_ptr<CFormAiffDto> none;
    // AIFF holds integer samples only.
    if (!(wave.GetFormat() == CWaveFormat::Wave) || !IsIntegerBitDepth(wave.GetRecordBitDepth().GetValue())) {
        return none;
    }
    CBitDepth target = depth == CBitDepth::None ? wave.GetRecordBitDepth() : depth;
    if (!IsIntegerBitDepth(target.GetValue())) {
        return none;
    }
    // Any other integer target passes through unchanged.
    if (target == CBitDepth::Integer8) {
        // AIFF stores 8-bit samples signed; the interleaver converts them.
        target = CBitDepth::Integer8S;
    }
    std::int64_t const channelCount = static_cast<std::int64_t>(wave.Channels().size());
    // The channel count must fit the 16-bit signed field of "COMM".
    if (channelCount <= 0 || channelCount > std::numeric_limits<std::int16_t>::max()) {
        return none;
    }

    // A negative end is treated as 0, so the block covers frames [0, end).
    std::int32_t const end = std::max<std::int32_t>(wave.GetLocation().mEnd, 0);
    GT::CRange<std::int32_t> const frames(0, end);
    CChannelInterleaver::CBlockPtr block = CChannelInterleaver::Convert(
        wave.Channels(), wave.GetBitDepth(), frames, target, GT::CEndianness::EndianBig);
    if (!block) {
        return none;
    }

    std::unique_ptr<CFormAiffDto> dto(new CFormAiffDto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new A::CFormAiffChunk::CDefaultChunkFactory(true))));

    boost::shared_ptr<A::CCommonChunk> common(new A::CCommonChunk());
    common->mChannelCount = static_cast<std::int16_t>(channelCount);
    // The frame count matches the frames interleaved above.
    common->mSampleFrameCount = static_cast<std::uint32_t>(end);
    // The sample size is only the width bits of the target depth.
    common->mSampleSize = static_cast<std::int16_t>(target.GetValue() & CBitDepth::eWidthMask);
    common->mSampleRate = static_cast<long double>(wave.GetSampleRate());

    boost::shared_ptr<A::CSoundDataChunk> sound(new A::CSoundDataChunk(true));
    sound->mOffset = 0;
    sound->mBlockSize = 0;
    // The swap moves the interleaved bytes into the chunk, leaving the block empty.
    sound->GetBytes().swap(*block);

    ILoop const& loop = wave.Loop();
    bool const forward = loop.GetLoopMode() == CLoopMode::Forward;
    boost::shared_ptr<A::CMarkerChunk> markers(new A::CMarkerChunk());
    // Example: a forward loop at frame 500 ending at 999 gives markers at 501 and 1000, which
    // Unmarshall reads back as 500 and 999.
    markers->mMarkers.push_back(MakeMarker(1, loop.GetStartFrameInteger(), "play start position"));
    markers->mMarkers.push_back(
        MakeMarker(2, static_cast<std::int64_t>(loop.GetLoopFrameInteger()) + (forward ? 1 : 0), "loop start position"));
    markers->mMarkers.push_back(
        MakeMarker(3, static_cast<std::int64_t>(loop.GetEndFrameInteger()) + 1, "loop end position"));
    markers->mMarkerCount = 3;

    boost::shared_ptr<A::CInstrumentChunk> instrument(new A::CInstrumentChunk());
    A::CInstrumentChunk::CFields& fields = instrument->mFields;
    double const note = wave.GetActualNote();
    double const baseNote = GT::Round(note);
    // The base note and the detune round the same note. Example: 60.7 gives base 61 and a detune
    // of -30 cents.
    fields.mBaseNote = ToSignedByte(note);
    fields.mDetune = ToSignedByte((note - baseNote) * 100.0);
    // The instrument covers keys and velocities 1 to 127, with no gain.
    fields.mLowNote = 1;
    fields.mHighNote = 127;
    fields.mLowVelocity = 1;
    fields.mHighVelocity = 127;
    fields.mGain = 0;
    int const mode = loop.GetLoopMode().GetValue();
    // Loop modes other than forward and alternating are stored as 0 and read back as one-shot.
    fields.mSustainLoopPlayMode = mode == CLoopMode::eForward ? 1 : (mode == CLoopMode::eAlternatePlus ? 2 : 0);
    // The sustain loop points at the loop-start and loop-end markers; the release loop is left
    // unused.
    fields.mSustainLoopBeginMarkerId = 2;
    fields.mSustainLoopEndMarkerId = 3;
    fields.mReleaseLoopPlayMode = 0;
    fields.mReleaseLoopBeginMarkerId = 0;
    fields.mReleaseLoopEndMarkerId = 0;

    boost::shared_ptr<A::CTextChunk> name(new A::CTextChunk(A::CTextChunk::sNameId));
    name->mText = wave.GetName();

    // The chunks are added as "COMM", "SSND", "MARK", "INST", "NAME".
    dto->push_back(common);
    dto->push_back(sound);
    dto->push_back(markers);
    dto->push_back(instrument);
    dto->push_back(name);
    return dto;
}

} // namespace Private
} // namespace SL
