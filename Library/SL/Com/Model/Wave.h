/*
 * Defines the abstract wave interface, a value block AWave holding the wave's sound attributes
 * with its loop and envelope, and the template CWave<N> that implements the interface. CWave<N>
 * forwards to three parts held through shared pointers: an entity block, an AWave, and a typed
 * channel collection whose untyped list IWave hands out. Swap exchanges the three pointers and
 * assignment is copy-and-swap. Copy construction makes new entity and wave blocks and either
 * clones or shares the channels. Most setters store values as given; Normalize on the wave, its
 * channels and the domain's wave description brings them into range.
 */
#pragma once

// The in-memory sound: one set of sound attributes, one loop, one envelope and
// a list of channels that carry the samples. CWave<N> exists for the seven
// integer and floating-point sample formats.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/ChannelCollection.h"
#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/Envelope.h"
#include "SL/Com/Model/Loop.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

// The wave as other code sees it: entity and ILocatable2D behaviour plus the sound attributes,
// with the loop, envelope and channel list reachable both as shared pointers and as references.
class IWave : public IEntity, public ILocatable2D {
public:
    // Attribute bits of a wave node (type 0) of an entity identifier, above
    // the entity bits.
    enum EAttributes {
        eHorizontalSelection = 0x10,
        eVerticalSelection = 0x20
    };

    ~IWave() override {}
    // Covariant clone; CWave returns a new object that the caller owns.
    IWave* Clone() const override = 0;

    // The format of the stored samples, fixed by the implementation; GetRecordBitDepth is a
    // separate, settable attribute.
    virtual CBitDepth GetBitDepth() const = 0;
    // The kind of data the wave holds; the interface has no setter, so it stays as constructed.
    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetSampleRate(double sampleRate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual void SetRecordBitDepth(CBitDepth bitDepth) = 0;
    virtual CBitDepth GetRecordBitDepth() const = 0;
    virtual void SetRecordNote(double note) = 0;
    virtual void SetActualNote(double note) = 0;
    virtual void SetPlayNote(double note) = 0;
    virtual double GetRecordNote() const = 0;
    virtual double GetActualNote() const = 0;
    virtual double GetPlayNote() const = 0;
    virtual void SetRecordTempo(double tempo) = 0;
    virtual void SetActualTempo(double tempo) = 0;
    virtual void SetPlayTempo(double tempo) = 0;
    virtual double GetRecordTempo() const = 0;
    virtual double GetActualTempo() const = 0;
    virtual double GetPlayTempo() const = 0;
    virtual void SetTargetLocation(GT::CRange<std::int32_t> const& location) = 0;
    virtual GT::CRange<std::int32_t> GetTargetLocation() const = 0;
    virtual void SetFftFrameCount(std::int32_t count) = 0;
    virtual std::int32_t GetFftFrameCount() const = 0;
    // SetIdentifier splits text at newlines into Identifiers(); GetIdentifier joins them back with
    // a newline after each.
    virtual void SetIdentifier(std::string const& text) = 0;
    virtual std::string GetIdentifier() const = 0;
    virtual std::vector<std::string> const& Identifiers() const = 0;
    virtual void SetHistory(std::string const& history) = 0;
    virtual std::string const& GetHistory() const = 0;
    virtual void SetXml(std::string const& xml) = 0;
    virtual std::string const& GetXml() const = 0;
    virtual void SetHorizontalSelection(GT::CRange<double> const& selection) = 0;
    virtual GT::CRange<double> GetHorizontalSelection() const = 0;
    virtual void SetVerticalSelection(GT::CRange<double> const& selection) = 0;
    virtual GT::CRange<double> GetVerticalSelection() const = 0;
    // The Loop(), Envelope() and Channels() references dereference the held pointers, which a
    // CWave never leaves empty.
    virtual void SetLoop(boost::shared_ptr<ILoop> loop) = 0;
    virtual boost::shared_ptr<ILoop> GetLoop() const = 0;
    virtual ILoop& Loop() = 0;
    virtual ILoop const& Loop() const = 0;
    virtual void SetEnvelope(boost::shared_ptr<CEnvelope> envelope) = 0;
    virtual boost::shared_ptr<CEnvelope> GetEnvelope() const = 0;
    virtual CEnvelope& Envelope() = 0;
    virtual CEnvelope const& Envelope() const = 0;
    virtual void SetChannels(boost::shared_ptr<CChannelCollection> channels) = 0;
    virtual boost::shared_ptr<CChannelCollection> GetChannels() const = 0;
    virtual CChannelCollection& Channels() = 0;
    virtual CChannelCollection const& Channels() const = 0;

    // The entity texts followed by "(HorizontalSelection)" and
    // "(VerticalSelection)" for the wave's own bits.
    static std::string ToString(int attributes);

    // Copies from source what id selects: the sound attributes, the
    // selections, and through their own copies the channels, the envelope and
    // the loop.
    void CopyAttribute(IWave const& source, CEntityId const& id);
};

// The wave attribute block. A copy clones the loop and the envelope.
class AWave {
public:
    AWave();
    AWave(AWave const& other);
    AWave& operator=(AWave const& other);
    void Swap(AWave& other);

    bool operator==(AWave const& other) const;
    bool operator!=(AWave const& other) const { return !(*this == other); }

    // Rates, notes and tempos that are not above 0 become +0, a count not
    // above 0 becomes 0; then the loop and the envelope normalise.
    void Normalize();
    // Checks the ranges Normalize establishes, plus the loop's and envelope's own normalised
    // state.
    bool HasNormalized() const;
    // True when both the loop and the envelope exist.
    bool ClassInvariant() const;

    // One line per "\n"-terminated piece of text; a final "\n" adds no line.
    void SetIdentifier(std::string const& text);
    std::string GetIdentifier() const;

    // Set by CWave's constructor; no IWave method changes it later.
    CWaveFormat mFormat;
    double mSampleRate;
    // Starts as the sample format N in CWave, but SetRecordBitDepth may later set any value.
    CBitDepth mRecordBitDepth;
    double mRecordNote;
    double mActualNote;
    double mPlayNote;
    double mRecordTempo;
    double mActualTempo;
    double mPlayTempo;
    GT::CRange<std::int32_t> mTargetLocation;
    std::int32_t mFftFrameCount;
    // Lines without their newline, as SetIdentifier split them.
    std::vector<std::string> mIdentifiers;
    std::string mHistory;
    std::string mXml;
    GT::CRange<double> mHorizontalSelection;
    GT::CRange<double> mVerticalSelection;
    // Never empty in a valid block: the constructor creates both and copies clone them.
    boost::shared_ptr<ILoop> mLoop;
    boost::shared_ptr<CEnvelope> mEnvelope;
};

namespace WavePrivate {

template <int N>
struct CIsWaveFormat {
    // True when N is one of the integer or floating-point bit depth codes; CWave refuses any other
    // N at compile time.
    static constexpr bool value = IsIntegerBitDepth(N) || IsFloatBitDepth(N);
};

} // namespace WavePrivate

template <int N>
class CWave : public IWave {
    static_assert(WavePrivate::CIsWaveFormat<N>::value, "waves exist for the integer and floating-point formats");

public:
    // Typed view over the channel list, with samples in format N; IWave hands out the untyped list
    // under it.
    typedef CTypedChannelCollection<N> CChannels;

    // An empty wave holding the given kind of data, with samples of format N.
    explicit CWave(CWaveFormat format)
        : mEntity(boost::make_shared<AEntity>()), mWave(boost::make_shared<AWave>()),
          mChannels(boost::make_shared<CChannels>(format))
    {
        mWave->mFormat = format;
        // Record bit depth starts at N; it can diverge later through SetRecordBitDepth.
        mWave->mRecordBitDepth = CBitDepth(N);
        // Runs on an object whose three parts are already in place, so a new wave passes
        // HasNormalized, including the domain's wave description check.
        Normalize();
    }

    // A copy whose channel list holds clones of the source's channels (true)
    // or the very same channel objects (false). Loop and envelope are always
    // the copy's own. Not normalised.
    CWave(CWave const& other, bool withSamples = true)
        : IWave(), mEntity(boost::make_shared<AEntity>(*other.mEntity)),
          mWave(boost::make_shared<AWave>(*other.mWave)),
          mChannels(boost::make_shared<CChannels>(*other.mChannels, withSamples))
    {
    }

    // Always deep: the channels are cloned, and since Swap only exchanges pointers, a throw while
    // copying leaves *this unchanged.
    CWave& operator=(CWave const& other)
    {
        CWave copy(other, true);
        Swap(copy);
        return *this;
    }

    // Three pointer swaps; no attribute or sample is copied.
    void Swap(CWave& other)
    {
        mEntity.swap(other.mEntity);
        mWave.swap(other.mWave);
        mChannels.swap(other.mChannels);
    }

    bool operator==(CWave const& other) const
    {
        // Compares the three parts by content, not by pointer.
        return *mEntity == *other.mEntity && *mWave == *other.mWave && *mChannels == *other.mChannels;
    }
    bool operator!=(CWave const& other) const { return !(*this == other); }

    // A new wave with cloned channels; the caller owns it.
    CWave* Clone() const override { return new CWave(*this, true); }

    bool Equals(CObject const& other) const override
    {
        // A wave of another sample format N is a different type, so the cast fails and the result
        // is false.
        CWave const* that = dynamic_cast<CWave const*>(&other);
        return that != nullptr && *this == *that;
    }

    void SetCaption(std::string const& caption) override { mEntity->mCaption = caption; }
    std::string const& GetCaption() const override { return mEntity->mCaption; }
    void SetText(std::string const& text) override { mEntity->mText = text; }
    std::string const& GetText() const override { return mEntity->mText; }

    void Normalize() override
    {
        // Wave attributes and channels first, so the domain's wave description sees them already
        // normalised.
        mWave->Normalize();
        mChannels->Normalize();
        Domain()->WaveDescription().Normalize(*this);
    }

    bool HasNormalized() const override
    {
        return mWave->HasNormalized() && mChannels->HasNormalized() && Domain()->WaveDescription().HasNormalized(*this);
    }

    CBitDepth GetBitDepth() const override { return CBitDepth(N); }
    CWaveFormat GetFormat() const override { return mWave->mFormat; }
    void SetSampleRate(double sampleRate) override { mWave->mSampleRate = sampleRate; }
    double GetSampleRate() const override { return mWave->mSampleRate; }
    void SetRecordBitDepth(CBitDepth bitDepth) override { mWave->mRecordBitDepth = bitDepth; }
    CBitDepth GetRecordBitDepth() const override { return mWave->mRecordBitDepth; }
    void SetRecordNote(double note) override { mWave->mRecordNote = note; }
    void SetActualNote(double note) override { mWave->mActualNote = note; }
    void SetPlayNote(double note) override { mWave->mPlayNote = note; }
    double GetRecordNote() const override { return mWave->mRecordNote; }
    double GetActualNote() const override { return mWave->mActualNote; }
    double GetPlayNote() const override { return mWave->mPlayNote; }
    void SetRecordTempo(double tempo) override { mWave->mRecordTempo = tempo; }
    void SetActualTempo(double tempo) override { mWave->mActualTempo = tempo; }
    void SetPlayTempo(double tempo) override { mWave->mPlayTempo = tempo; }
    double GetRecordTempo() const override { return mWave->mRecordTempo; }
    double GetActualTempo() const override { return mWave->mActualTempo; }
    double GetPlayTempo() const override { return mWave->mPlayTempo; }
    void SetTargetLocation(GT::CRange<std::int32_t> const& location) override { mWave->mTargetLocation = location; }
    GT::CRange<std::int32_t> GetTargetLocation() const override { return mWave->mTargetLocation; }
    void SetFftFrameCount(std::int32_t count) override { mWave->mFftFrameCount = count; }
    std::int32_t GetFftFrameCount() const override { return mWave->mFftFrameCount; }
    void SetIdentifier(std::string const& text) override { mWave->SetIdentifier(text); }
    std::string GetIdentifier() const override { return mWave->GetIdentifier(); }
    std::vector<std::string> const& Identifiers() const override { return mWave->mIdentifiers; }
    void SetHistory(std::string const& history) override { mWave->mHistory = history; }
    std::string const& GetHistory() const override { return mWave->mHistory; }
    void SetXml(std::string const& xml) override { mWave->mXml = xml; }
    std::string const& GetXml() const override { return mWave->mXml; }
    void SetHorizontalSelection(GT::CRange<double> const& selection) override
    {
        mWave->mHorizontalSelection = selection;
    }
    GT::CRange<double> GetHorizontalSelection() const override { return mWave->mHorizontalSelection; }
    void SetVerticalSelection(GT::CRange<double> const& selection) override { mWave->mVerticalSelection = selection; }
    GT::CRange<double> GetVerticalSelection() const override { return mWave->mVerticalSelection; }
    // The wave always has a loop, an envelope and a channel list: an empty
    // pointer replaces nothing.
    void SetLoop(boost::shared_ptr<ILoop> loop) override
    {
        if (loop) {
            mWave->mLoop = loop;
        }
    }
    boost::shared_ptr<ILoop> GetLoop() const override { return mWave->mLoop; }
    ILoop& Loop() override { return *mWave->mLoop; }
    ILoop const& Loop() const override { return *mWave->mLoop; }
    void SetEnvelope(boost::shared_ptr<CEnvelope> envelope) override
    {
        if (envelope) {
            mWave->mEnvelope = envelope;
        }
    }
    boost::shared_ptr<CEnvelope> GetEnvelope() const override { return mWave->mEnvelope; }
    CEnvelope& Envelope() override { return *mWave->mEnvelope; }
    CEnvelope const& Envelope() const override { return *mWave->mEnvelope; }

    // The typed view stays; only the list under it is replaced.
    void SetChannels(boost::shared_ptr<CChannelCollection> channels) override
    {
        if (channels) {
            mChannels->mChannelCollection = channels;
        }
    }
    // The caller shares the list with the wave; changes made through it show in the wave.
    boost::shared_ptr<CChannelCollection> GetChannels() const override { return mChannels->mChannelCollection; }
    CChannelCollection& Channels() override { return *mChannels->mChannelCollection; }
    CChannelCollection const& Channels() const override { return *mChannels->mChannelCollection; }

    void SetActive(bool active) override { mEntity->mActive = active; }
    bool IsActive() const override { return mEntity->mActive; }
    void SetName(std::string const& name) override { mEntity->mName = name; }
    std::string const& GetName() const override { return mEntity->mName; }

    // A wave's location is its channel list's: setting it resizes every
    // channel; a wave without channels stays at [0, 0).
    void SetLocation(GT::CRange<std::int32_t> const& location) override { Channels().SetLocation(location); }
    GT::CRange<std::int32_t> GetLocation() const override { return Channels().GetLocation(); }

private:
    // Each part is held by pointer and never empty, so Swap only exchanges pointers and copies
    // build new parts.
    boost::shared_ptr<AEntity> mEntity;
    boost::shared_ptr<AWave> mWave;
    boost::shared_ptr<CChannels> mChannels;
};

} // namespace SL
