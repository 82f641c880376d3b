/*
 * Implements the wave attribute block and the selective copy between waves. AWave copies clone
 * their loop and envelope, assignment is copy-and-swap, and Normalize clamps the numeric
 * attributes that HasNormalized then checks. IWave::CopyAttribute reads an entity identifier. Bits
 * on the wave node choose which groups of wave attributes to copy, and child nodes for the
 * channels, envelope and loop are handed on, lifted to the child's own level, to that child's
 * CopyAttribute.
 */
#include "SL/Com/Model/Wave.h"

#include <utility>

namespace SL {

namespace {

// A value above 0 stays; zero, negative zero, negatives and NaN become +0.
double ToPositiveOrZero(double value)
{
    return value > 0.0 ? value : 0.0;
}

// An identifier of every wave with one child node of the given type and index.
template <int Type>
CEntityId MakeWaveChildId(int index)
{
    CEntityId id;
    id.Set<0>(-1).Set<Type>(index);
    return id;
}

// Every wave (node 0, index -1) with the given attribute bits; CopyAttribute intersects the
// selection with this to test single bits.
CEntityId MakeWaveId(int attributes)
{
    CEntityId id;
    id.Set<0>(-1).Attribute(attributes);
    return id;
}

// A child node alone, with no wave node above it: the level a child's own CopyAttribute reads.
template <int Type>
CEntityId MakeChildId(int index)
{
    CEntityId id;
    id.Set<Type>(index);
    return id;
}

// The part of selection that lies under the wave's child of the given type,
// lifted to that type's level; a fresh selector of the child when the
// selection names the child as a whole.
template <int Type>
CEntityId ToChildSelection(CEntityId const& selection, CEntityId const& child, int index)
{
    CEntityId part = selection.Extract(child);
    if (part.IsEmpty()) {
        return MakeChildId<Type>(index);
    }
    part.Shrink(Type);
    return part;
}

} // namespace

// ---------------------------------------------------------------------------
// AWave

AWave::AWave()
    : mFormat(CWaveFormat::None), mSampleRate(32000.0), mRecordBitDepth(CBitDepth::None), mRecordNote(60.0),
      mActualNote(60.0), mPlayNote(60.0), mRecordTempo(120.0), mActualTempo(120.0), mPlayTempo(120.0),
      mTargetLocation(0, 0), mFftFrameCount(0), mHorizontalSelection(0.0, 0.0), mVerticalSelection(0.0, 0.0),
      mLoop(new CLoop()), mEnvelope(boost::make_shared<CEnvelope>(CWaveFormat(CWaveFormat::None)))
{
}

// Clones the loop and envelope so edits to the copy never reach the source; every other member is
// copied by value.
AWave::AWave(AWave const& other)
    : mFormat(other.mFormat), mSampleRate(other.mSampleRate), mRecordBitDepth(other.mRecordBitDepth),
      mRecordNote(other.mRecordNote), mActualNote(other.mActualNote), mPlayNote(other.mPlayNote),
      mRecordTempo(other.mRecordTempo), mActualTempo(other.mActualTempo), mPlayTempo(other.mPlayTempo),
      mTargetLocation(other.mTargetLocation), mFftFrameCount(other.mFftFrameCount),
      mIdentifiers(other.mIdentifiers), mHistory(other.mHistory), mXml(other.mXml),
      mHorizontalSelection(other.mHorizontalSelection), mVerticalSelection(other.mVerticalSelection),
      mLoop(other.mLoop->Clone()), mEnvelope(other.mEnvelope->Clone())
{
}

// Copy-and-swap: if a clone throws, *this is left as it was, and self-assignment needs no test.
AWave& AWave::operator=(AWave const& other)
{
    AWave copy(other);
    Swap(copy);
    return *this;
}

// Exchanges every member; the loop and envelope pointers change owners without cloning.
void AWave::Swap(AWave& other)
{
    CWaveFormat const format(mFormat);
    mFormat = other.mFormat;
    other.mFormat = format;
    std::swap(mSampleRate, other.mSampleRate);
    CBitDepth const bitDepth(mRecordBitDepth);
    mRecordBitDepth = other.mRecordBitDepth;
    other.mRecordBitDepth = bitDepth;
    std::swap(mRecordNote, other.mRecordNote);
    std::swap(mActualNote, other.mActualNote);
    std::swap(mPlayNote, other.mPlayNote);
    std::swap(mRecordTempo, other.mRecordTempo);
    std::swap(mActualTempo, other.mActualTempo);
    std::swap(mPlayTempo, other.mPlayTempo);
    mTargetLocation.Swap(other.mTargetLocation);
    std::swap(mFftFrameCount, other.mFftFrameCount);
    mIdentifiers.swap(other.mIdentifiers);
    mHistory.swap(other.mHistory);
    mXml.swap(other.mXml);
    mHorizontalSelection.Swap(other.mHorizontalSelection);
    mVerticalSelection.Swap(other.mVerticalSelection);
    mLoop.swap(other.mLoop);
    mEnvelope.swap(other.mEnvelope);
}

bool AWave::operator==(AWave const& other) const
{
    // Doubles compare with ==, so a NaN rate, note or tempo leaves a wave unequal even to its own
    // copy until Normalize turns it to +0. The envelope is compared by value and the loop through
    // Equals, not by pointer.
    return mFormat.GetValue() == other.mFormat.GetValue() && mSampleRate == other.mSampleRate
        && mRecordBitDepth.GetValue() == other.mRecordBitDepth.GetValue() && mRecordNote == other.mRecordNote
        && mActualNote == other.mActualNote && mPlayNote == other.mPlayNote && mRecordTempo == other.mRecordTempo
        && mActualTempo == other.mActualTempo && mPlayTempo == other.mPlayTempo
        && mTargetLocation.mBegin == other.mTargetLocation.mBegin
        && mTargetLocation.mEnd == other.mTargetLocation.mEnd && mFftFrameCount == other.mFftFrameCount
        && mIdentifiers == other.mIdentifiers && mHistory == other.mHistory && mXml == other.mXml
        && mHorizontalSelection.mBegin == other.mHorizontalSelection.mBegin
        && mHorizontalSelection.mEnd == other.mHorizontalSelection.mEnd
        && mVerticalSelection.mBegin == other.mVerticalSelection.mBegin
        && mVerticalSelection.mEnd == other.mVerticalSelection.mEnd && *mEnvelope == *other.mEnvelope
        && mLoop->Equals(*other.mLoop);
}

void AWave::Normalize()
{
    mSampleRate = ToPositiveOrZero(mSampleRate);
    mRecordNote = ToPositiveOrZero(mRecordNote);
    mActualNote = ToPositiveOrZero(mActualNote);
    mPlayNote = ToPositiveOrZero(mPlayNote);
    mRecordTempo = ToPositiveOrZero(mRecordTempo);
    mActualTempo = ToPositiveOrZero(mActualTempo);
    mPlayTempo = ToPositiveOrZero(mPlayTempo);
    if (!(mFftFrameCount > 0)) {
        mFftFrameCount = 0;
    }
    mLoop->Normalize();
    mEnvelope->Normalize();
}

bool AWave::HasNormalized() const
{
    // The >= test accepts -0.0 as well as the +0 that Normalize writes, and rejects NaN, so a wave
    // holding a NaN value reports unnormalised.
    return mSampleRate >= 0.0 && mRecordNote >= 0.0 && mActualNote >= 0.0 && mPlayNote >= 0.0
        && mRecordTempo >= 0.0 && mActualTempo >= 0.0 && mPlayTempo >= 0.0 && mFftFrameCount >= 0
        && mLoop->HasNormalized() && mEnvelope->HasNormalized();
}

bool AWave::ClassInvariant() const
{
    // CWave's setters ignore empty pointers, which keeps this true after construction.
    return mLoop.get() != nullptr && mEnvelope.get() != nullptr;
}

void AWave::SetIdentifier(std::string const& text)
{
    mIdentifiers.clear();
    std::string::size_type start = 0;
    // Worked cases: "a\nb" and "a\nb\n" both give [a, b]; "a\n\nb" keeps the empty middle line as
    // [a, , b]; "\n" gives one empty line; "" leaves no lines.
    while (start < text.size()) {
        std::string::size_type const end = text.find('\n', start);
        if (end == std::string::npos) {
            mIdentifiers.push_back(text.substr(start));
            break;
        }
        mIdentifiers.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string AWave::GetIdentifier() const
{
    std::string text;
    // Every line, the last included, gets a trailing newline: [a, b] gives "a\nb\n" and no lines
    // give "", so SetIdentifier of the result restores the same lines when none holds a newline.
    for (std::string const& line : mIdentifiers) {
        text += line;
        text += '\n';
    }
    return text;
}

// ---------------------------------------------------------------------------
// IWave

std::string IWave::ToString(int attributes)
{
    std::string text = IEntity::ToString(attributes);
    if ((attributes & eHorizontalSelection) != 0) {
        text += "(HorizontalSelection)";
    }
    if ((attributes & eVerticalSelection) != 0) {
        text += "(VerticalSelection)";
    }
    return text;
}

void IWave::CopyAttribute(IWave const& source, CEntityId const& id)
{
    CEntityId waves;
    // Node 0 at index -1: every wave, with no attribute bits narrowing it.
    waves.Set<0>(-1);

    // Copy-all maps to the whole-wave selector; otherwise only the part of id under the wave level
    // counts, and an id naming nothing there copies nothing.
    CEntityId const selection = (id == IEntity::sCopyAll) ? waves : id.Extract(waves);
    if (selection.IsEmpty()) {
        return;
    }

    // Any wave bit other than the two selection bits copies the entity attributes and the whole
    // group of sound attributes together; the format is not among them, so this copy never changes
    // the target's format.
    if (selection.Intersects(MakeWaveId(~(eHorizontalSelection | eVerticalSelection)), false)) {
        IEntity::CopyAttribute(source);
        SetSampleRate(source.GetSampleRate());
        SetRecordBitDepth(source.GetRecordBitDepth());
        SetRecordNote(source.GetRecordNote());
        SetActualNote(source.GetActualNote());
        SetPlayNote(source.GetPlayNote());
        SetRecordTempo(source.GetRecordTempo());
        SetActualTempo(source.GetActualTempo());
        SetPlayTempo(source.GetPlayTempo());
        SetTargetLocation(source.GetTargetLocation());
        SetFftFrameCount(source.GetFftFrameCount());
        SetIdentifier(source.GetIdentifier());
        SetHistory(source.GetHistory());
        SetXml(source.GetXml());
    }
    // Each selection is copied only for its own bit, so a selection can move between waves without
    // touching the other attributes.
    if (selection.Intersects(MakeWaveId(eHorizontalSelection), false)) {
        SetHorizontalSelection(source.GetHorizontalSelection());
    }
    if (selection.Intersects(MakeWaveId(eVerticalSelection), false)) {
        SetVerticalSelection(source.GetVerticalSelection());
    }

    // Channels are selected as type 1 at index -1, all of them; the envelope and loop are single
    // children at index 0. Each child receives only its slice of the selection, at its own level,
    // so it can pick its own attributes.
    CEntityId const channels = MakeWaveChildId<1>(-1);
    if (selection.Intersects(channels, false)) {
        Channels().CopyAttribute(source.Channels(), ToChildSelection<1>(selection, channels, -1));
    }

    CEntityId const envelope = MakeWaveChildId<2>(0);
    if (selection.Intersects(envelope, false)) {
        Envelope().CopyAttribute(source.Envelope(), ToChildSelection<2>(selection, envelope, 0));
    }

    CEntityId const loop = MakeWaveChildId<3>(0);
    if (selection.Intersects(loop, false)) {
        Loop().CopyAttribute(source.Loop(), ToChildSelection<3>(selection, loop, 0));
    }
}

} // namespace SL
