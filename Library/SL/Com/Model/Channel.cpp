/*
 * Implements the channel attribute block, the channel identifier helpers and the channel without
 * samples. AChannel holds format, level, pan, peak level and an envelope made only when first
 * asked for. CNullChannel combines one AChannel, a CChannelEntity and a frame range, and passes
 * every channel getter and setter on to them. Copies use copy-and-swap, so an assignment that
 * throws while cloning leaves the target as it was. IChannel::CopyAttribute reads an entity
 * identifier, works out which channel parts it selects and copies only those through the virtual
 * setters, so every channel kind can use it.
 */
#include "SL/Com/Model/Channel.h"

namespace SL {

// ---------------------------------------------------------------------------
// AChannel

AChannel::AChannel()
    : mFormat(CWaveFormat::None), mLevel(1.0), mPan(0.0), mPeakLevel(1.0), mEnvelope()
{
}

// The envelope is cloned, not shared, so changing a copy's envelope never changes the source's; a
// source that has no envelope yet gives a copy that has none.
AChannel::AChannel(AChannel const& other)
    : mFormat(other.mFormat), mLevel(other.mLevel), mPan(other.mPan), mPeakLevel(other.mPeakLevel),
      mEnvelope(other.mEnvelope ? other.mEnvelope->Clone() : nullptr)
{
}

// This method is const, yet the first call makes the envelope through the mutable member, so
// callers always get a non-empty pointer.
boost::shared_ptr<CEnvelope> const& AChannel::GetEnvelope() const
{
    if (!mEnvelope) {
        mEnvelope = boost::make_shared<CEnvelope>(CWaveFormat(CWaveFormat::None));
    }
    return mEnvelope;
}

AChannel& AChannel::operator=(AChannel const& other)
{
    // The copy is made first; if cloning the envelope throws, this object is untouched, and only
    // then does the swap change it.
    AChannel copy(other);
    Swap(copy);
    return *this;
}

void AChannel::Swap(AChannel& other)
{
    CWaveFormat const format(mFormat);
    mFormat = other.mFormat;
    other.mFormat = format;
    std::swap(mLevel, other.mLevel);
    std::swap(mPan, other.mPan);
    std::swap(mPeakLevel, other.mPeakLevel);
    mEnvelope.swap(other.mEnvelope);
}

bool AChannel::operator==(AChannel const& other) const
{
    if (this != &other && mFormat.GetValue() != other.mFormat.GetValue()) {
        return false;
    }
    // Doubles are compared exactly. When only one side has an envelope, the envelope comparison
    // below makes the missing one through Envelope(), so comparing can allocate.
    if (!(mLevel == other.mLevel && mPan == other.mPan && mPeakLevel == other.mPeakLevel)) {
        return false;
    }
    // Two channels that never made their envelopes have equal (empty) ones.
    return (!mEnvelope && !other.mEnvelope) || Envelope() == other.Envelope();
}

void AChannel::Normalize()
{
    // The pan is clipped, e.g. 1.5 becomes 1.0 and -3 becomes -1.0; level and peak level are left
    // unchanged.
    mPan = GT::Clip(mPan, -1.0, 1.0);
    // An envelope not yet made is the empty one, normalised when it is made.
    if (mEnvelope) {
        mEnvelope->Normalize();
    }
}

bool AChannel::HasNormalized() const
{
    // This matches Normalize: an absent envelope counts as normalised, so this check never makes
    // one.
    return -1.0 <= mPan && mPan <= 1.0 && (!mEnvelope || mEnvelope->HasNormalized());
}

bool AChannel::ClassInvariant() const
{
    // The envelope is there or is made on first use.
    return true;
}

// ---------------------------------------------------------------------------
// CChannelEntity

AEntity const& CChannelEntity::Defaults()
{
    // One default is shared by all channels whose entity block was never changed; as a
    // function-local static it is built on the first call.
    static AEntity const defaults;
    return defaults;
}

// ---------------------------------------------------------------------------
// IChannel

CEntityId IChannel::MakeChannelId(int attributes)
{
    CEntityId id;
    id.Set<1>(-1).Attribute(attributes);
    return id;
}

void IChannel::CopyAttribute(IChannel const& source, CEntityId const& id)
{
    CEntityId channels;
    channels.Set<1>(-1);

    // Copy-all becomes the whole channel node, and any other id is cut down to its channel part.
    // An id that selects nothing of a channel copies nothing.
    CEntityId const selection = (id == IEntity::sCopyAll) ? channels : id.Extract(channels);
    if (selection.IsEmpty()) {
        return;
    }

    // The entity attributes are copied together with level, pan and peak level under one mask; the
    // location has its own bit.
    if (selection.Intersects(MakeChannelId(static_cast<int>(0xFFFFFFCFu)), false)) {
        IEntity::CopyAttribute(source);
        SetLevel(source.GetLevel());
        SetPan(source.GetPan());
        SetPeakLevel(source.GetPeakLevel());
    }

    if (selection.Intersects(MakeChannelId(eLocation), false)) {
        SetLocation(source.GetLocation());
    }

    // The envelope node lies below the channel node. When the selection reaches it but no deeper
    // part is extracted, an id for the whole envelope node is passed on; otherwise the extracted
    // part is shrunk before the envelope reads it.
    CEntityId envelope;
    envelope.Set<1>(-1).Set<2>(0);
    if (selection.Intersects(envelope, false)) {
        CEntityId part = selection.Extract(envelope);
        if (part.IsEmpty()) {
            CEntityId all;
            all.Set<2>(0);
            Envelope().CopyAttribute(source.Envelope(), all);
        } else {
            part.Shrink(2);
            Envelope().CopyAttribute(source.Envelope(), part);
        }
    }
}

std::string IChannel::ToString(int attributes)
{
    // The tags follow the entity text in a fixed order; e.g. eLevel | ePan gives the entity text
    // followed by (Level)(Pan).
    std::string text = IEntity::ToString(attributes);
    if ((attributes & eSample) != 0) {
        text += "(Sample)";
    }
    if ((attributes & eLocation) != 0) {
        text += "(Location)";
    }
    if ((attributes & eLevel) != 0) {
        text += "(Level)";
    }
    if ((attributes & ePan) != 0) {
        text += "(Pan)";
    }
    if ((attributes & ePeakLevel) != 0) {
        text += "(PeakLevel)";
    }
    return text;
}

// ---------------------------------------------------------------------------
// CNullChannel

CNullChannel::CNullChannel(CWaveFormat format)
    : mEntity(), mChannel(), mLocation(0, 0)
{
    // The format is set before Normalize, so the channel description normalises a channel of the
    // right format; the frame range starts empty at frame 0.
    mChannel.mFormat = format;
    Normalize();
}

CNullChannel::CNullChannel(CNullChannel const& other)
    : IChannel(), mEntity(other.mEntity),
      mChannel(other.mChannel), mLocation(other.mLocation)
{
}

CNullChannel& CNullChannel::operator=(CNullChannel const& other)
{
    CNullChannel copy(other);
    Swap(copy);
    return *this;
}

void CNullChannel::Swap(CNullChannel& other)
{
    mEntity.Swap(other.mEntity);
    mChannel.Swap(other.mChannel);
    mLocation.Swap(other.mLocation);
}

bool CNullChannel::operator==(CNullChannel const& other) const
{
    if (!(mEntity == other.mEntity) || !(mChannel == other.mChannel)) {
        return false;
    }
    // Equality needs entity, channel attributes and frame range to match, e.g. ranges (0,100) and
    // (0,99) differ.
    return this == &other || (mLocation.mBegin == other.mLocation.mBegin && mLocation.mEnd == other.mLocation.mEnd);
}

CNullChannel* CNullChannel::Clone() const
{
    return new CNullChannel(*this);
}

bool CNullChannel::Equals(CObject const& other) const
{
    // Only another CNullChannel can be equal; a typed channel with the same attributes is not.
    CNullChannel const* that = dynamic_cast<CNullChannel const*>(&other);
    return that != nullptr && *this == *that;
}

void CNullChannel::SetCaption(std::string const& caption)
{
    // Change makes the entity block on the first write; until then the getters read the shared
    // defaults.
    mEntity.Change().mCaption = caption;
}

std::string const& CNullChannel::GetCaption() const
{
    return mEntity.Get().mCaption;
}

void CNullChannel::SetText(std::string const& text)
{
    mEntity.Change().mText = text;
}

std::string const& CNullChannel::GetText() const
{
    return mEntity.Get().mText;
}

void CNullChannel::Normalize()
{
    mChannel.Normalize();
    // The channel attributes are normalised first, then the domain's channel description
    // normalises this channel as a whole; HasNormalized checks the same two steps.
    Domain()->ChannelDescription().Normalize(*this);
}

bool CNullChannel::HasNormalized() const
{
    return mChannel.HasNormalized() && Domain()->ChannelDescription().HasNormalized(*this);
}

CWaveFormat CNullChannel::GetFormat() const
{
    return mChannel.mFormat;
}

void CNullChannel::SetLevel(double level)
{
    mChannel.mLevel = level;
}

double CNullChannel::GetLevel() const
{
    return mChannel.mLevel;
}

void CNullChannel::SetPan(double pan)
{
    mChannel.mPan = pan;
}

double CNullChannel::GetPan() const
{
    return mChannel.mPan;
}

void CNullChannel::SetPeakLevel(double peakLevel)
{
    mChannel.mPeakLevel = peakLevel;
}

double CNullChannel::GetPeakLevel() const
{
    return mChannel.mPeakLevel;
}

void CNullChannel::SetEnvelope(boost::shared_ptr<CEnvelope> envelope)
{
    // A null pointer is ignored, so the channel keeps an envelope; a non-null one is shared with
    // the caller, not cloned.
    if (envelope) {
        mChannel.mEnvelope = envelope;
    }
}

boost::shared_ptr<CEnvelope> CNullChannel::GetEnvelope() const
{
    return mChannel.GetEnvelope();
}

CEnvelope& CNullChannel::Envelope()
{
    return mChannel.Envelope();
}

CEnvelope const& CNullChannel::Envelope() const
{
    return mChannel.Envelope();
}

void CNullChannel::SetActive(bool active)
{
    mEntity.Change().mActive = active;
}

bool CNullChannel::IsActive() const
{
    return mEntity.Get().mActive;
}

void CNullChannel::SetName(std::string const& name)
{
    mEntity.Change().mName = name;
}

std::string const& CNullChannel::GetName() const
{
    return mEntity.Get().mName;
}

void CNullChannel::SetLocation(GT::CRange<std::int32_t> const& location)
{
    // Only the range is stored; this channel holds no samples, so nothing else has to move or
    // resize.
    mLocation = location;
}

GT::CRange<std::int32_t> CNullChannel::GetLocation() const
{
    return mLocation;
}

bool CNullChannel::IsNull() const
{
    return true;
}

} // namespace SL
