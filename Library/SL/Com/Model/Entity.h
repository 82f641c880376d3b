#pragma once

// The roots of the in-memory sound model: cloneable and comparable objects,
// the entity interface every model object implements (active flag, name,
// caption, text, normalisation), the entity block each of them holds, the
// location facet, and the replaceable domain whose descriptions hold the
// application's own rules for each kind of entity.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"

namespace SL {

class CEntityId;
class IWave;
class IChannel;
class IEnvelope;
class ILoop;

class ICloneable {
public:
    virtual ~ICloneable() {}
    // A new object owned by the caller.
    virtual ICloneable* Clone() const = 0;
};

// Root class of everything in the sound library that can be cloned or
// compared polymorphically.
class CObject : public ICloneable {
public:
    virtual ~CObject() {}
    // A plain object has nothing to copy: no object.
    virtual CObject* Clone() const { return nullptr; }
    // Identity unless a derived class compares its fields.
    virtual bool Equals(CObject const& other) const { return this == &other; }
};

class IActivatable {
public:
    virtual ~IActivatable() {}
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
};

class INamable {
public:
    virtual ~INamable() {}
    virtual void SetName(std::string const& name) = 0;
    virtual std::string const& GetName() const = 0;
};

// Anything placed on a half-open range [begin, end) of absolute frames.
class ILocatable2D {
public:
    virtual ~ILocatable2D() {}
    virtual void SetLocation(GT::CRange<std::int32_t> const& location) = 0;
    virtual GT::CRange<std::int32_t> GetLocation() const = 0;
};

class IEntity : public CObject, public IActivatable, public INamable {
public:
    // Attribute bits shared by every kind; the kinds add their own above.
    enum EAttributes {
        eActivity = 0x1,
        eName = 0x2,
        eCaption = 0x4,
        eText = 0x8,
    };

    virtual ~IEntity() {}
    virtual IEntity* Clone() const = 0;
    virtual void SetCaption(std::string const& caption) = 0;
    virtual std::string const& GetCaption() const = 0;
    virtual void SetText(std::string const& text) = 0;
    virtual std::string const& GetText() const = 0;
    virtual void Normalize() = 0;
    virtual bool HasNormalized() const = 0;

    // Copies the active flag, name, caption and text, in that order, through
    // the virtual setters.
    void CopyAttribute(IEntity const& source);

    // "(Activity)", "(Name)", "(Caption)", "(Text)" for the set bits, in that
    // order, joined without separator; other bits print nothing.
    static std::string ToString(int attributes);

    // The identifier with no node below its root: copy everything.
    static CEntityId const sCopyAll;
};

// The entity block every model object holds.
class AEntity {
public:
    AEntity() : mActive(false) {}
    AEntity(AEntity const& other)
        : mActive(other.mActive), mName(other.mName), mCaption(other.mCaption), mText(other.mText)
    {
    }
    AEntity& operator=(AEntity const& other)
    {
        AEntity copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(AEntity& other)
    {
        std::swap(mActive, other.mActive);
        mName.swap(other.mName);
        mCaption.swap(other.mCaption);
        mText.swap(other.mText);
    }
    bool operator==(AEntity const& other) const
    {
        return mActive == other.mActive && mName == other.mName && mCaption == other.mCaption
            && mText == other.mText;
    }
    bool operator!=(AEntity const& other) const { return !(*this == other); }

    bool mActive;
    std::string mName;
    std::string mCaption;
    std::string mText;
};

// The place where an application puts its own rules for one kind of entity.
template <typename T>
class IEntityDescription {
public:
    virtual ~IEntityDescription() {}
    virtual void Normalize(T& entity) = 0;
    virtual bool HasNormalized(T const& entity) const = 0;
};

class IDomain {
public:
    virtual ~IDomain() {}
    virtual IEntityDescription<IWave>& WaveDescription() = 0;
    virtual IEntityDescription<IChannel>& ChannelDescription() = 0;
    virtual IEntityDescription<IEnvelope>& EnvelopeDescription() = 0;
    virtual IEntityDescription<ILoop>& LoopDescription() = 0;
};

// The domain that accepts everything as it is.
class CDefaultDomain : public IDomain {
public:
    template <typename T>
    class CDefaultDescription : public IEntityDescription<T> {
    public:
        virtual void Normalize(T&) {}
        virtual bool HasNormalized(T const&) const { return true; }
    };

    virtual IEntityDescription<IWave>& WaveDescription();
    virtual IEntityDescription<IChannel>& ChannelDescription();
    virtual IEntityDescription<IEnvelope>& EnvelopeDescription();
    virtual IEntityDescription<ILoop>& LoopDescription();
};

// The current domain; creates the default domain on first use. The first call
// and every SetDomain must happen before model objects are used from more than
// one thread (nothing is locked).
boost::shared_ptr<IDomain> Domain();

// Makes a new default domain the current one.
void ConstructDomain();

// Replaces the current domain; the previous one goes when its last holder
// lets go.
void SetDomain(boost::shared_ptr<IDomain> domain);

} // namespace SL
