/*
 * Supplies the name tables that let the four sound-model enumerations turn codes into text and
 * back, defines their named constants, and implements the sample description's constructors and
 * its byte and frame arithmetic. Each sNames specialization builds its table once, in a
 * function-local static, from a fixed entry array through MakeTable. ToByteCount and ToFrameCount
 * both take the per-sample byte width from the bit depth's code and combine it with the channel
 * count, one by multiplying and the other by dividing.
 */
#include "SL/Com/Model/SampleAttribute.h"

#include <string>

namespace {

typedef GT::CStringTable::Entry CEntry;

// The entry count is taken from the array's type, so adding an entry to a table needs no other
// edit; the table is also given an entry with code -1 and an empty name.
template <std::size_t Count>
GT::CStringTable MakeTable(CEntry const (&entries)[Count])
{
    return GT::CStringTable(entries, static_cast<int>(Count), CEntry(-1, std::string()));
}

} // namespace

template <>
GT::CStringTable const& GT::CEnumeration<SL::CWaveFileFormat>::sNames()
{
    // The array and the table are function-local statics, built on the first call to sNames and
    // reused on every later call; the table is made only after its array exists.
    static CEntry const sEntries[] = {
        CEntry(SL::CWaveFileFormat::eInvalid, "INVALID"),
        CEntry(SL::CWaveFileFormat::eFormAiff, "AIFF"),
        CEntry(SL::CWaveFileFormat::eRiffWave, "WINWAVE"),
    };
    static GT::CStringTable const sTable(MakeTable(sEntries));
    return sTable;
}

template <>
GT::CStringTable const& GT::CEnumeration<SL::CWaveFormat>::sNames()
{
    static CEntry const sEntries[] = {
        CEntry(SL::CWaveFormat::eNone, "NONE"),
        CEntry(SL::CWaveFormat::eWave, "WAVE"),
        CEntry(SL::CWaveFormat::eFft, "FFT"),
        CEntry(SL::CWaveFormat::ePitch, "PITCH"),
        CEntry(SL::CWaveFormat::eGeneral, "GENERAL"),
        CEntry(SL::CWaveFormat::eAmplitudeEnvelope, "AMPLITUDE_ENVELOPE"),
        CEntry(SL::CWaveFormat::ePitchEnvelope, "PITCH_ENVELOPE"),
        CEntry(SL::CWaveFormat::eFilterEnvelope, "FILTER_ENVELOPE"),
        CEntry(SL::CWaveFormat::ePhaseEnvelope, "PHASE_ENVELOPE"),
    };
    static GT::CStringTable const sTable(MakeTable(sEntries));
    return sTable;
}

template <>
GT::CStringTable const& GT::CEnumeration<SL::CLoopMode>::sNames()
{
    static CEntry const sEntries[] = {
        CEntry(SL::CLoopMode::eOneShot, "1SHOT"),
        CEntry(SL::CLoopMode::eForward, "FWD"),
        CEntry(SL::CLoopMode::eAlternatePlus, "ALT++"),
        CEntry(SL::CLoopMode::eAlternateMinus, "ALT+-"),
        CEntry(SL::CLoopMode::eOneShotReverse, "1SHOTR"),
        CEntry(SL::CLoopMode::eForwardReverse, "FWDR"),
        CEntry(SL::CLoopMode::eAlternatePlusReverse, "ALT++R"),
        CEntry(SL::CLoopMode::eAlternateMinusReverse, "ALT+-R"),
    };
    static GT::CStringTable const sTable(MakeTable(sEntries));
    return sTable;
}

template <>
GT::CStringTable const& GT::CEnumeration<SL::CEnvelopeCurveType>::sNames()
{
    static CEntry const sEntries[] = {
        CEntry(SL::CEnvelopeCurveType::eLinear, "LIN"),
        CEntry(SL::CEnvelopeCurveType::eLog, "LOG"),
        CEntry(SL::CEnvelopeCurveType::eSpline, "SPL"),
    };
    static GT::CStringTable const sTable(MakeTable(sEntries));
    return sTable;
}

namespace SL {

// Each constant holds the code of the same name, and the tables above give its text: for example,
// CWaveFileFormat::RiffWave and "WINWAVE".
CWaveFileFormat const CWaveFileFormat::Invalid(CWaveFileFormat::eInvalid);
CWaveFileFormat const CWaveFileFormat::FormAiff(CWaveFileFormat::eFormAiff);
CWaveFileFormat const CWaveFileFormat::RiffWave(CWaveFileFormat::eRiffWave);

CWaveFormat const CWaveFormat::None(CWaveFormat::eNone);
CWaveFormat const CWaveFormat::Wave(CWaveFormat::eWave);
CWaveFormat const CWaveFormat::Fft(CWaveFormat::eFft);
CWaveFormat const CWaveFormat::Pitch(CWaveFormat::ePitch);
CWaveFormat const CWaveFormat::General(CWaveFormat::eGeneral);
CWaveFormat const CWaveFormat::AmplitudeEnvelope(CWaveFormat::eAmplitudeEnvelope);
CWaveFormat const CWaveFormat::PitchEnvelope(CWaveFormat::ePitchEnvelope);
CWaveFormat const CWaveFormat::FilterEnvelope(CWaveFormat::eFilterEnvelope);
CWaveFormat const CWaveFormat::PhaseEnvelope(CWaveFormat::ePhaseEnvelope);

CLoopMode const CLoopMode::OneShot(CLoopMode::eOneShot);
CLoopMode const CLoopMode::Forward(CLoopMode::eForward);
CLoopMode const CLoopMode::AlternatePlus(CLoopMode::eAlternatePlus);
CLoopMode const CLoopMode::AlternateMinus(CLoopMode::eAlternateMinus);
CLoopMode const CLoopMode::OneShotReverse(CLoopMode::eOneShotReverse);
CLoopMode const CLoopMode::ForwardReverse(CLoopMode::eForwardReverse);
CLoopMode const CLoopMode::AlternatePlusReverse(CLoopMode::eAlternatePlusReverse);
CLoopMode const CLoopMode::AlternateMinusReverse(CLoopMode::eAlternateMinusReverse);

CEnvelopeCurveType const CEnvelopeCurveType::Linear(CEnvelopeCurveType::eLinear);
CEnvelopeCurveType const CEnvelopeCurveType::Log(CEnvelopeCurveType::eLog);
CEnvelopeCurveType const CEnvelopeCurveType::Spline(CEnvelopeCurveType::eSpline);

// The bit depth is value-initialized. With zero channels, ToFrameCount on this object returns 0.
CSampleAttribute::CSampleAttribute()
    : GT::CEndianed(GT::CEndianness::sPlatform), mBitDepth(), mSampleRate(0.0), mChannelCount(0), mFrameCount(0)
{
}

CSampleAttribute::CSampleAttribute(CBitDepth const& bitDepth, double sampleRate, int channelCount,
    GT::CEndianness::EEndian endian)
    : GT::CEndianed(endian), mBitDepth(bitDepth), mSampleRate(sampleRate), mChannelCount(channelCount), mFrameCount(0)
{
}

CSampleAttribute::CSampleAttribute(CBitDepth const& bitDepth, double sampleRate, int channelCount,
    std::int32_t frameCount, GT::CEndianness::EEndian endian)
    : GT::CEndianed(endian), mBitDepth(bitDepth), mSampleRate(sampleRate), mChannelCount(channelCount),
      mFrameCount(frameCount)
{
}

CSampleAttribute::CSampleAttribute(CSampleAttribute const& other)
    : GT::CEndianed(other), mBitDepth(other.mBitDepth), mSampleRate(other.mSampleRate),
      mChannelCount(other.mChannelCount), mFrameCount(other.mFrameCount)
{
}

// Copies the base's byte order first and then each field in turn. A member added to the class must
// also be added here and in the copy constructor, or it will keep its old value after assignment.
CSampleAttribute& CSampleAttribute::operator=(CSampleAttribute const& other)
{
    GT::CEndianed::operator=(other);
    mBitDepth = other.mBitDepth;
    mSampleRate = other.mSampleRate;
    mChannelCount = other.mChannelCount;
    mFrameCount = other.mFrameCount;
    return *this;
}

// Each product is checked with the GCC/Clang overflow builtin, which stores the wrapped result and
// returns true on overflow, so neither step can silently wrap. Example: 1000 frames with 2
// channels and a width of 2 bytes give 2000 samples and then 4000 bytes.
std::int64_t CSampleAttribute::ToByteCount(std::int64_t frames) const
{
    std::int64_t const width = CBitDepth::ToByteWidth(mBitDepth.GetValue());
    std::int64_t samples = 0;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(frames, static_cast<std::int64_t>(mChannelCount), &samples)
        || __builtin_mul_overflow(samples, width, &bytes)) {
        return -1;
    }
    return bytes;
}

// The guard keeps both divisions away from a zero divisor. Example: 4001 bytes with 2 channels and
// width 2 give 4001 / 2 = 2000, then 2000 / 2 = 1000 frames, and the trailing byte is dropped.
std::int64_t CSampleAttribute::ToFrameCount(std::int64_t bytes) const
{
    std::int64_t const width = CBitDepth::ToByteWidth(mBitDepth.GetValue());
    if (mChannelCount <= 0 || width == 0) {
        return 0;
    }
    return bytes / mChannelCount / width;
}

} // namespace SL
