/*
 * Keeps an ordered list of shared channel pointers of one wave format and works on them together.
 * New channels come from a factory, CNullChannel by default, and Initialize fills the list with a
 * given count of them. Attribute copies, normalisation and location changes are passed on to each
 * non-null channel. IsValid checks that every slot holds a channel of the list's format and that
 * all channels cover the same frame range.
 */
#include "SL/Com/Model/ChannelCollection.h"

namespace SL {

CChannelCollection::CChannelCollection(CWaveFormat format)
    : CContainer(), IChannelCollection(), mFormat(format), mFactory(&CChannelCollection::CreateChannel)
{
}

// A shallow copy holds the same channel objects as other. With deep set, the list is also passed
// to CloneSharedPointerCollection after the pointers are copied.
CChannelCollection::CChannelCollection(CChannelCollection const& other, bool deep)
    : CContainer(other), IChannelCollection(), mFormat(other.mFormat), mFactory(other.mFactory)
{
    if (deep) {
        CloneSharedPointerCollection<CChannelCollection>(other, *this);
    }
}

CChannelCollection& CChannelCollection::operator=(CChannelCollection const& other)
{
    // Assignment always takes the deep copy and then swaps, so this list stays unchanged if
    // copying throws.
    CChannelCollection copy(other, true);
    Swap(copy);
    return *this;
}

CChannelCollection::~CChannelCollection() {}

void CChannelCollection::Swap(CChannelCollection& other)
{
    CContainer::swap(other);
    CWaveFormat const format(mFormat);
    mFormat = other.mFormat;
    other.mFormat = format;
    mFactory.swap(other.mFactory);
}

boost::shared_ptr<IChannel> CChannelCollection::CreateChannel(CWaveFormat format)
{
    return boost::shared_ptr<IChannel>(new CNullChannel(format));
}

void CChannelCollection::CopyAttribute(CChannelCollection const& source, CEntityId const& id)
{
    // Only paired indices are copied: a list of 2 copying from a list of 5 updates indices 0 and
    // 1. An empty slot on either side is skipped.
    size_type const count = size() < source.size() ? size() : source.size();
    for (size_type i = 0; i < count; ++i) {
        if ((*this)[i] && source[i]) {
            (*this)[i]->CopyAttribute(*source[i], id);
        }
    }
}

// Lists are equal when they hold the same data kind and equal channels at
// every index; an empty element equals only an empty element.
bool CChannelCollection::operator==(CChannelCollection const& other) const
{
    if (mFormat.GetValue() != other.mFormat.GetValue() || size() != other.size()) {
        return false;
    }
    for (size_type i = 0; i < size(); ++i) {
        IChannel const* mine = (*this)[i].get();
        IChannel const* theirs = other[i].get();
        if (mine == nullptr || theirs == nullptr) {
            if (mine != theirs) {
                return false;
            }
            continue;
        }
        if (!mine->Equals(*theirs)) {
            return false;
        }
    }
    return true;
}

CChannelCollection* CChannelCollection::Clone() const
{
    return new CChannelCollection(*this, true);
}

bool CChannelCollection::Equals(CObject const& other) const
{
    CChannelCollection const* that = dynamic_cast<CChannelCollection const*>(&other);
    return that != nullptr && *this == *that;
}

void CChannelCollection::Initialize(int count)
{
    // Null channels (the list's own factory) are made in one allocation.
    auto const* const own = mFactory.target<boost::shared_ptr<IChannel> (*)(CWaveFormat)>();
    // When the factory is still the plain CreateChannel function, InitializeBlock builds the
    // channels instead; any other factory is called once per channel.
    if (own != nullptr && *own == &CChannelCollection::CreateChannel) {
        InitializeBlock<CNullChannel>(count);
        return;
    }
    // The old channels are dropped first; a count of zero or less leaves the list empty.
    clear();
    for (int i = 0; i < count; ++i) {
        push_back(mFactory(mFormat));
    }
}

void CChannelCollection::Normalize()
{
    for (boost::shared_ptr<IChannel> const& channel : *this) {
        if (channel) {
            channel->Normalize();
        }
    }
}

bool CChannelCollection::HasNormalized() const
{
    for (boost::shared_ptr<IChannel> const& channel : *this) {
        // Empty slots are skipped here, as in Normalize; IsValid is the check that rejects them.
        if (channel && !channel->HasNormalized()) {
            return false;
        }
    }
    return true;
}

bool CChannelCollection::IsValid() const
{
    // An empty list is valid. Each channel is compared with the range of the first, e.g. (0,100)
    // followed by (0,80) fails.
    GT::CRange<std::int32_t> first;
    for (size_type i = 0; i < size(); ++i) {
        IChannel const* channel = (*this)[i].get();
        if (channel == nullptr) {
            return false;
        }
        if (channel->GetFormat().GetValue() != mFormat.GetValue()) {
            return false;
        }
        GT::CRange<std::int32_t> const location = channel->GetLocation();
        if (i == 0) {
            first = location;
        } else if (location.mBegin != first.mBegin || location.mEnd != first.mEnd) {
            return false;
        }
    }
    return true;
}

bool CChannelCollection::IsStereo() const
{
    // The pans must be exactly -1 and then 1 in that order; pans 1 then -1, or a list of three
    // channels, are not stereo.
    return size() == 2 && (*this)[0] && (*this)[1] && (*this)[0]->GetPan() == -1.0 && (*this)[1]->GetPan() == 1.0;
}

CWaveFormat CChannelCollection::GetFormat() const
{
    return mFormat;
}

void CChannelCollection::SetLocation(GT::CRange<std::int32_t> const& location)
{
    // The same range is set on each non-null channel, which IsValid requires; GetLocation then
    // reads it back from the first.
    for (boost::shared_ptr<IChannel> const& channel : *this) {
        if (channel) {
            channel->SetLocation(location);
        }
    }
}

GT::CRange<std::int32_t> CChannelCollection::GetLocation() const
{
    // An empty list or an empty first slot reports the range (0, 0).
    if (empty() || !front()) {
        return GT::CRange<std::int32_t>(0, 0);
    }
    return front()->GetLocation();
}

} // namespace SL
