#pragma once

// One track of a sampled sound. Every channel carries the entity attributes and
// the channel attributes (data kind, level, pan, peak level, envelope); the
// typed channel CChannel<N> adds the samples of one sample format on an
// absolute frame range, and CNullChannel keeps a frame range without samples.

#include <algorithm>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "GT/Com/Progress.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/Envelope.h"
#include "SL/Com/Model/LocatableBuffer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

// The channel attribute block. Each channel owns its own; a copy clones the
// envelope so that two blocks never share one.
class AChannel {
public:
    AChannel();
    AChannel(AChannel const& other);
    AChannel& operator=(AChannel const& other);
    void Swap(AChannel& other);

    bool operator==(AChannel const& other) const;
    bool operator!=(AChannel const& other) const { return !(*this == other); }

    // Clips the pan into [-1, 1], then normalises the envelope.
    void Normalize();
    bool HasNormalized() const;
    bool ClassInvariant() const;

    // The envelope, made (empty) on first use: a channel always has one, but
    // most never touch it, and a file header may declare thousands of
    // channels.
    boost::shared_ptr<CEnvelope> const& GetEnvelope() const;
    CEnvelope& Envelope() const { return *GetEnvelope(); }

    CWaveFormat mFormat;
    double mLevel;
    double mPan;
    double mPeakLevel;
    // Empty until GetEnvelope; an empty envelope stands for it until then.
    mutable boost::shared_ptr<CEnvelope> mEnvelope;
};

// A channel's entity attributes (active flag, name, caption, text), made on
// the first change: until then they are the defaults, and a channel without
// them is much smaller (a file header may declare 65535 channels).
class CChannelEntity {
public:
    CChannelEntity() = default;
    CChannelEntity(CChannelEntity const& other) : mEntity(other.mEntity ? new AEntity(*other.mEntity) : nullptr) {}
    CChannelEntity& operator=(CChannelEntity const& other)
    {
        CChannelEntity copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(CChannelEntity& other) { mEntity.swap(other.mEntity); }
    bool operator==(CChannelEntity const& other) const { return Get() == other.Get(); }

    AEntity const& Get() const { return mEntity ? *mEntity : Defaults(); }
    AEntity& Change()
    {
        if (!mEntity) {
            mEntity.reset(new AEntity());
        }
        return *mEntity;
    }

private:
    static AEntity const& Defaults();

    std::unique_ptr<AEntity> mEntity;
};

class IChannel : public IEntity, public virtual ILocatable2D, public GT::INullable {
public:
    // Attribute bits of a channel node (type 1) of an entity identifier, above
    // the entity bits.
    enum EAttributes {
        eSample = 0x10,
        eLocation = 0x20,
        eLevel = 0x40,
        ePan = 0x80,
        ePeakLevel = 0x100
    };

    ~IChannel() override {}
    IChannel* Clone() const override = 0;

    // Copies from source what id selects: the entity attributes with level,
    // pan and peak level, the location, and the envelope. The typed channel
    // adds the samples.
    virtual void CopyAttribute(IChannel const& source, CEntityId const& id);
    using IEntity::CopyAttribute;

    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetLevel(double level) = 0;
    virtual double GetLevel() const = 0;
    virtual void SetPan(double pan) = 0;
    virtual double GetPan() const = 0;
    virtual void SetPeakLevel(double peakLevel) = 0;
    virtual double GetPeakLevel() const = 0;
    virtual void SetEnvelope(boost::shared_ptr<CEnvelope> envelope) = 0;
    virtual boost::shared_ptr<CEnvelope> GetEnvelope() const = 0;
    virtual CEnvelope& Envelope() = 0;
    virtual CEnvelope const& Envelope() const = 0;

    static std::string ToString(int attributes);

protected:
    // The identifier of every channel with the given attribute mask.
    static CEntityId MakeChannelId(int attributes);
};

// The channel with samples of sample format N.
template <int N>
class CChannel : public CLocatableBuffer<typename CSampleType<N>::Type>, public IChannel {
public:
    typedef typename CSampleType<N>::Type CSample;
    typedef CLocatableBuffer<CSample> CBuffer;

    explicit CChannel(CWaveFormat format)
        : CBuffer(), mEntity(), mChannel()
    {
        mChannel.mFormat = format;
        Normalize();
    }

    // A copy with or without the samples; without, the copy is empty at the
    // source's start frame. The copy is not normalised.
    CChannel(CChannel const& other, bool withSamples = true)
        : CBuffer(withSamples ? static_cast<CBuffer const&>(other)
                              : CBuffer(GT::CRange<std::int32_t>(other.GetLocation().mBegin,
                                  other.GetLocation().mBegin))),
          IChannel(),
          mEntity(other.mEntity),
          mChannel(other.mChannel)
    {
    }

    CChannel& operator=(CChannel const& other)
    {
        CChannel copy(other);
        Swap(copy);
        return *this;
    }

    void Swap(CChannel& other)
    {
        CBuffer::Swap(other);
        mEntity.Swap(other.mEntity);
        mChannel.Swap(other.mChannel);
    }

    bool operator==(CChannel const& other) const
    {
        if (!(mEntity == other.mEntity) || !(mChannel == other.mChannel)) {
            return false;
        }
        return this->GetLocation().mBegin == other.GetLocation().mBegin && this->size() == other.size()
            && std::equal(this->CBuffer::begin(), this->CBuffer::end(), other.CBuffer::begin());
    }
    bool operator!=(CChannel const& other) const { return !(*this == other); }

    void CopyAttribute(IChannel const& source, CEntityId const& id) override
    {
        IChannel::CopyAttribute(source, id);
        CChannel const* typed = dynamic_cast<CChannel const*>(&source);
        if (typed == nullptr) {
            return;
        }
        if (!(id == IEntity::sCopyAll) && !id.Intersects(MakeChannelId(eSample), false)) {
            return;
        }
        GT::CRange<std::int32_t> const range
            = GT::CRange<std::int32_t>::Intersection(this->GetLocation(), typed->GetLocation());
        if (!(range.mBegin < range.mEnd)) {
            return;
        }
        std::copy(typed->At(range.mBegin), typed->At(range.mEnd), this->At(range.mBegin));
    }

    CChannel* Clone() const override { return new CChannel(*this, true); }

    bool Equals(CObject const& other) const override
    {
        CChannel const* that = dynamic_cast<CChannel const*>(&other);
        return that != nullptr && *this == *that;
    }

    void SetActive(bool active) override { mEntity.Change().mActive = active; }
    bool IsActive() const override { return mEntity.Get().mActive; }
    void SetName(std::string const& name) override { mEntity.Change().mName = name; }
    std::string const& GetName() const override { return mEntity.Get().mName; }
    void SetCaption(std::string const& caption) override { mEntity.Change().mCaption = caption; }
    std::string const& GetCaption() const override { return mEntity.Get().mCaption; }
    void SetText(std::string const& text) override { mEntity.Change().mText = text; }
    std::string const& GetText() const override { return mEntity.Get().mText; }

    void Normalize() override
    {
        mChannel.Normalize();
        Domain()->ChannelDescription().Normalize(*this);
    }

    bool HasNormalized() const override
    {
        return mChannel.HasNormalized() && Domain()->ChannelDescription().HasNormalized(*this);
    }

    bool IsNull() const override { return false; }
    CWaveFormat GetFormat() const override { return mChannel.mFormat; }
    void SetLevel(double level) override { mChannel.mLevel = level; }
    double GetLevel() const override { return mChannel.mLevel; }
    void SetPan(double pan) override { mChannel.mPan = pan; }
    double GetPan() const override { return mChannel.mPan; }
    void SetPeakLevel(double peakLevel) override { mChannel.mPeakLevel = peakLevel; }
    double GetPeakLevel() const override { return mChannel.mPeakLevel; }
    // A channel always has an envelope: an empty pointer replaces nothing.
    void SetEnvelope(boost::shared_ptr<CEnvelope> envelope) override
    {
        if (envelope) {
            mChannel.mEnvelope = envelope;
        }
    }
    boost::shared_ptr<CEnvelope> GetEnvelope() const override { return mChannel.GetEnvelope(); }
    CEnvelope& Envelope() override { return mChannel.Envelope(); }
    CEnvelope const& Envelope() const override { return mChannel.Envelope(); }

private:
    CChannelEntity mEntity;
    AChannel mChannel;
};

// The channel without samples: it keeps a frame range and stores nothing.
class CNullChannel : public IChannel {
public:
    explicit CNullChannel(CWaveFormat format);
    CNullChannel(CNullChannel const& other);
    CNullChannel& operator=(CNullChannel const& other);
    void Swap(CNullChannel& other);

    bool operator==(CNullChannel const& other) const;
    bool operator!=(CNullChannel const& other) const { return !(*this == other); }

    CNullChannel* Clone() const override;
    bool Equals(CObject const& other) const override;
    void SetCaption(std::string const& caption) override;
    std::string const& GetCaption() const override;
    void SetText(std::string const& text) override;
    std::string const& GetText() const override;
    void Normalize() override;
    bool HasNormalized() const override;
    CWaveFormat GetFormat() const override;
    void SetLevel(double level) override;
    double GetLevel() const override;
    void SetPan(double pan) override;
    double GetPan() const override;
    void SetPeakLevel(double peakLevel) override;
    double GetPeakLevel() const override;
    void SetEnvelope(boost::shared_ptr<CEnvelope> envelope) override;
    boost::shared_ptr<CEnvelope> GetEnvelope() const override;
    CEnvelope& Envelope() override;
    CEnvelope const& Envelope() const override;

    void SetActive(bool active) override;
    bool IsActive() const override;
    void SetName(std::string const& name) override;
    std::string const& GetName() const override;
    void SetLocation(GT::CRange<std::int32_t> const& location) override;
    GT::CRange<std::int32_t> GetLocation() const override;
    bool IsNull() const override;

private:
    CChannelEntity mEntity;
    AChannel mChannel;
    GT::CRange<std::int32_t> mLocation;
};

} // namespace SL
