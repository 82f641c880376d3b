#pragma once

// The channel list of a wave: channels of one data kind that, when the list is
// valid, share one frame range. The untyped list makes sample-less null
// channels; the typed collection of a sample format is a view over a shared
// untyped list that makes and presents sampled channels of that format.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/Channel.h"
#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/SampleAttribute.h"
#include "SL/Com/Model/SharedPtrVector.h"

namespace SL {

class IChannelCollection : public CObject, public ILocatable2D {
public:
    ~IChannelCollection() override {}
    // Replaces every channel by count new channels made by the list's factory.
    virtual void Initialize(int count) = 0;
    virtual void Normalize() = 0;
    virtual bool HasNormalized() const = 0;
    virtual bool IsValid() const = 0;
    // Two channels, the first panned hard left (-1) and the second hard right
    // (+1), both exactly.
    virtual bool IsStereo() const = 0;
    virtual CWaveFormat GetFormat() const = 0;
};

// Turns a shallow copy of a list into a deep one: each element of destination
// at an index of source becomes a clone of the source's element there.
template <class C>
void CloneSharedPointerCollection(C const& source, C& destination)
{
    if (destination.size() < source.size()) {
        destination.resize(source.size());
    }
    for (typename C::size_type i = 0; i < source.size(); ++i) {
        if (source[i]) {
            destination[i] = typename C::value_type(source[i]->Clone());
        } else {
            destination[i].reset();
        }
    }
}

class CChannelCollection : public std::vector<boost::shared_ptr<IChannel>>, public IChannelCollection {
public:
    typedef std::vector<boost::shared_ptr<IChannel>> CContainer;
    typedef boost::function<boost::shared_ptr<IChannel>(CWaveFormat)> CFactory;

    explicit CChannelCollection(CWaveFormat format);
    // With deep false the copy holds the very channel objects of the source;
    // with true it holds clones of them.
    CChannelCollection(CChannelCollection const& other, bool deep = true);
    CChannelCollection& operator=(CChannelCollection const& other);
    ~CChannelCollection() override;
    void Swap(CChannelCollection& other);

    // A new null channel of the given data kind.
    static boost::shared_ptr<IChannel> CreateChannel(CWaveFormat format);

    // Replaces the list with count new channels of class T, made from the
    // data kind: what Initialize does with a factory of T, with the channels
    // made in one allocation (a header may declare 65535 channels). Each
    // element shares the ownership of the block, which lives while any of
    // them does.
    template <class T>
    void InitializeBlock(int count)
    {
        clear();
        if (count <= 0) {
            return;
        }
        boost::shared_ptr<std::vector<T>> const block = boost::make_shared<std::vector<T>>();
        block->reserve(static_cast<std::size_t>(count));
        reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            block->emplace_back(mFormat);
            push_back(boost::shared_ptr<IChannel>(block, &block->back()));
        }
    }

    // Channel by channel over the positions both lists have, the channel's own
    // attribute copy with the same identifier.
    void CopyAttribute(CChannelCollection const& source, CEntityId const& id);

    bool operator==(CChannelCollection const& other) const;
    bool operator!=(CChannelCollection const& other) const { return !(*this == other); }

    CChannelCollection* Clone() const override;
    bool Equals(CObject const& other) const override;
    void Initialize(int count) override;
    void Normalize() override;
    bool HasNormalized() const override;
    bool IsValid() const override;
    bool IsStereo() const override;
    CWaveFormat GetFormat() const override;
    void SetLocation(GT::CRange<std::int32_t> const& location) override;
    GT::CRange<std::int32_t> GetLocation() const override;

    // The factory travels with the list; the typed collections set their own.
    CWaveFormat mFormat;
    CFactory mFactory;
};

// The typed view of sample format N over a shared untyped list.
template <int N>
class CTypedChannelCollection : public CStlSharedPtrVectorMixin<IChannel, CChannel<N>>, public IChannelCollection {
public:
    typedef CStlSharedPtrVectorMixin<IChannel, CChannel<N>> CVector;
    typedef typename CVector::CContainer CContainer;

    // A view over a new, empty list of that data kind whose factory makes
    // channels of format N.
    explicit CTypedChannelCollection(CWaveFormat format)
        : mChannelCollection(boost::make_shared<CChannelCollection>(format))
    {
        mChannelCollection->mFactory = &CTypedChannelCollection::CreateChannel;
    }

    // A view over that very list; nothing is copied or tested.
    explicit CTypedChannelCollection(boost::shared_ptr<CChannelCollection> const& collection)
        : mChannelCollection(collection)
    {
    }

    // A view over a new list copied from the source's list, sharing its
    // channel objects (deep false) or holding clones of them (deep true).
    CTypedChannelCollection(CTypedChannelCollection const& other, bool deep = true)
        : CVector(), IChannelCollection(),
          mChannelCollection(boost::make_shared<CChannelCollection>(*other.mChannelCollection, deep))
    {
    }

    CTypedChannelCollection& operator=(CTypedChannelCollection const& other)
    {
        CTypedChannelCollection copy(other, true);
        mChannelCollection.swap(copy.mChannelCollection);
        return *this;
    }

    // A new sampled channel of format N and the given data kind.
    static boost::shared_ptr<IChannel> CreateChannel(CWaveFormat format)
    {
        return boost::shared_ptr<IChannel>(new CChannel<N>(format));
    }

    CContainer& Implementer() override { return *mChannelCollection; }
    CContainer const& Implementer() const override { return *mChannelCollection; }

    bool operator==(CTypedChannelCollection const& other) const
    {
        return *mChannelCollection == *other.mChannelCollection;
    }
    bool operator!=(CTypedChannelCollection const& other) const { return !(*this == other); }

    CTypedChannelCollection* Clone() const override { return new CTypedChannelCollection(*this, true); }

    bool Equals(CObject const& other) const override
    {
        CTypedChannelCollection const* that = dynamic_cast<CTypedChannelCollection const*>(&other);
        return that != nullptr && *this == *that;
    }

    // Channels of format N, made in one allocation.
    void Initialize(int count) override { mChannelCollection->template InitializeBlock<CChannel<N>>(count); }
    void Normalize() override { mChannelCollection->Normalize(); }
    bool HasNormalized() const override { return mChannelCollection->HasNormalized(); }

    // The list's rules, and every element a channel of format N or a null
    // channel.
    bool IsValid() const override
    {
        if (!mChannelCollection->IsValid()) {
            return false;
        }
        for (boost::shared_ptr<IChannel> const& channel : *mChannelCollection) {
            if (!channel) {
                return false;
            }
            if (dynamic_cast<CChannel<N> const*>(channel.get()) == nullptr
                && dynamic_cast<CNullChannel const*>(channel.get()) == nullptr) {
                return false;
            }
        }
        return true;
    }

    bool IsStereo() const override { return mChannelCollection->IsStereo(); }
    CWaveFormat GetFormat() const override { return mChannelCollection->GetFormat(); }
    void SetLocation(GT::CRange<std::int32_t> const& location) override { mChannelCollection->SetLocation(location); }
    GT::CRange<std::int32_t> GetLocation() const override { return mChannelCollection->GetLocation(); }

    // The list this view presents. The wave that holds the view replaces it,
    // and the channel interleaver hands it out as its result.
    boost::shared_ptr<CChannelCollection> mChannelCollection;
};

} // namespace SL
