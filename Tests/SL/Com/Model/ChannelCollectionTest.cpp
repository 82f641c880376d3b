/*
 * Exercises CChannelCollection, a list of shared IChannel pointers that carries a wave format and
 * a frame location. It also exercises CTypedChannelCollection, a view that holds such a list
 * through mChannelCollection and hands out its entries as CChannel references of one bit depth.
 * Views, shallow copies and the list itself can share one list or the same channel objects, so a
 * change made through one shows through the others. Deep copies, Clone and assignment own separate
 * channels. The tests cover validity, stereo detection, equality across kinds, attribute copying,
 * normalization, the vector-style facade and the iterator wrappers whose Implementer exposes the
 * underlying random-access iterator.
 */
#include "SL/Com/Model/ChannelCollection.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using SL::CBitDepth;

typedef SL::CTypedChannelCollection<CBitDepth::eInteger16> CInt16Collection;
typedef SL::CChannel<CBitDepth::eInteger16> CInt16Channel;
typedef GT::CRange<std::int32_t> CFrames;

// A fresh INTEGER16 channel in the wave format, used wherever a test inserts or shares a channel
// of its own.
boost::shared_ptr<CInt16Channel> NewChannel()
{
    return boost::make_shared<CInt16Channel>(SL::CWaveFormat::Wave);
}

TEST(ChannelCollectionTest, NewTypedCollectionIsEmptyValidAndMono)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    EXPECT_EQ(0u, collection.size());
    // An empty collection's location is the empty range at 0.
    EXPECT_EQ(CFrames(0, 0), collection.GetLocation());
    EXPECT_TRUE(collection.IsValid());
    EXPECT_TRUE(collection.HasNormalized());
    EXPECT_FALSE(collection.IsStereo());
    EXPECT_EQ(SL::CWaveFormat::Wave.GetValue(), collection.GetFormat().GetValue());
}

TEST(ChannelCollectionTest, InitializeMakesDistinctChannelsOfTheFormat)
{
    CInt16Collection collection(SL::CWaveFormat::Pitch);
    collection.Initialize(2);
    ASSERT_EQ(2u, collection.size());
    // A reference to the underlying list, read again after each Initialize below. The test relies
    // on Initialize refilling this same list object.
    SL::CChannelCollection const& list = *collection.mChannelCollection;
    EXPECT_NE(list[0].get(), list[1].get());
    for (auto const& channel : list) {
        EXPECT_NE(nullptr, dynamic_cast<CInt16Channel*>(channel.get()));
        EXPECT_EQ(SL::CWaveFormat::Pitch.GetValue(), channel->GetFormat().GetValue());
    }

    // Zero and negative counts both leave the collection empty rather than failing.
    collection.Initialize(0);
    EXPECT_TRUE(collection.empty());
    collection.Initialize(-1);
    EXPECT_TRUE(collection.empty());

    collection.Initialize(5);
    boost::shared_ptr<SL::IChannel> const old = list[0];
    // Re-initializing drops every earlier channel, so none of the three new entries is the old
    // first channel.
    collection.Initialize(3);
    ASSERT_EQ(3u, collection.size());
    for (auto const& channel : list) {
        EXPECT_NE(old.get(), channel.get());
    }
}

TEST(ChannelCollectionTest, UntypedListMakesNullChannels)
{
    SL::CChannelCollection list(SL::CWaveFormat::Wave);
    list.Initialize(2);
    ASSERT_EQ(2u, list.size());
    // With no depth to build, the untyped list's Initialize fills it with null channels. These
    // still take a location and count as valid.
    EXPECT_TRUE(list[0]->IsNull());
    EXPECT_NE(nullptr, dynamic_cast<SL::CNullChannel*>(list[1].get()));
    list.SetLocation(CFrames(0, 1000));
    EXPECT_EQ(CFrames(0, 1000), list.GetLocation());
    EXPECT_TRUE(list.IsValid());
}

TEST(ChannelCollectionTest, SetLocationSizesEveryChannel)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    collection.Initialize(2);
    collection.SetLocation(CFrames(10, 20));
    for (std::uint32_t i = 0; i < collection.size(); ++i) {
        // Each channel's sample count is the range's length, 20 - 10 = 10.
        EXPECT_EQ(10u, collection[i].GetSize());
        EXPECT_EQ(CFrames(10, 20), collection[i].GetLocation());
    }
    EXPECT_EQ(CFrames(10, 20), collection.GetLocation());
}

TEST(ChannelCollectionTest, ValidityRules)
{
    SL::CChannelCollection list(SL::CWaveFormat::Wave);
    list.Initialize(2);
    list.SetLocation(CFrames(0, 1000));
    ASSERT_TRUE(list.IsValid());

    // Validity requires every channel to share one location, so moving either end of a single
    // channel breaks it.
    list[1]->SetLocation(CFrames(0, 999));
    EXPECT_FALSE(list.IsValid());
    list[1]->SetLocation(CFrames(1, 1000));
    EXPECT_FALSE(list.IsValid());
    list[1]->SetLocation(CFrames(0, 1000));

    // A channel of another wave format fails even with a matching location, and an empty pointer
    // fails as well.
    list[1] = boost::make_shared<SL::CNullChannel>(SL::CWaveFormat::Fft);
    list[1]->SetLocation(CFrames(0, 1000));
    EXPECT_FALSE(list.IsValid());

    list[1].reset();
    EXPECT_FALSE(list.IsValid());
}

TEST(ChannelCollectionTest, TypedValidityAcceptsNullChannelsButNoOtherFormat)
{
    boost::shared_ptr<SL::CChannelCollection> list = boost::make_shared<SL::CChannelCollection>(SL::CWaveFormat::Wave);
    list->Initialize(1);
    // The view shares the list, so the changes made through list below are seen by view.
    CInt16Collection view(list);
    EXPECT_TRUE(view.IsValid());

    // The untyped list checks formats and locations but not depth, so a FLOAT32 channel keeps it
    // valid while the INTEGER16 view rejects it. Null channels pass both checks.
    list->push_back(boost::make_shared<SL::CChannel<CBitDepth::eFloat32>>(SL::CWaveFormat::Wave));
    EXPECT_TRUE(list->IsValid());
    EXPECT_FALSE(view.IsValid());

    list->back() = NewChannel();
    EXPECT_TRUE(view.IsValid());
    // get returns an empty pointer for the null channel, since it is no INTEGER16 channel.
    EXPECT_EQ(nullptr, view.get(0).get());
    EXPECT_NE(nullptr, view.get(1).get());
}

TEST(ChannelCollectionTest, StereoRecognition)
{
    struct Case {
        int count;
        double left;
        double right;
        bool stereo;
    } const cases[] = {
        {2, -1.0, 1.0, true},
        {2, 1.0, -1.0, false},
        {2, -0.999, 1.0, false},
        {2, -1.0, std::numeric_limits<double>::quiet_NaN(), false},
        {3, -1.0, 1.0, false},
        {1, -1.0, 1.0, false},
    };
    // Stereo needs exactly two channels, panned exactly hard left then exactly hard right. A pan
    // of -0.999, a NaN pan, swapped sides or any other count all fail.
    for (Case const& c : cases) {
        CInt16Collection collection(SL::CWaveFormat::Wave);
        collection.Initialize(c.count);
        collection[0].SetPan(c.left);
        if (c.count > 1) {
            collection[1].SetPan(c.right);
        }
        EXPECT_EQ(c.stereo, collection.IsStereo()) << c.count << " " << c.left << " " << c.right;
    }

    SL::CChannelCollection list(SL::CWaveFormat::Wave);
    list.Initialize(2);
    list[0]->SetPan(-1.0);
    list[1].reset();
    // An empty second entry is not stereo either.
    EXPECT_FALSE(list.IsStereo());
}

TEST(ChannelCollectionTest, ShallowCopySharesChannelsDeepCopiesDoNot)
{
    CInt16Collection source(SL::CWaveFormat::Wave);
    source.Initialize(2);
    source.SetLocation(CFrames(0, 4));
    source[0].Begin()[2] = 1234;

    // Passing false asks for a shallow copy: a new list object holding the same channel objects,
    // so a level set through the copy reaches source.
    CInt16Collection shallow(source, false);
    EXPECT_NE(source.mChannelCollection.get(), shallow.mChannelCollection.get());
    EXPECT_EQ(&source[0], &shallow[0]);
    shallow[1].SetLevel(0.25);
    EXPECT_EQ(0.25, source[1].GetLevel());

    CInt16Collection deep(source, true);
    std::unique_ptr<CInt16Collection> clone(source.Clone());
    CInt16Collection assigned(SL::CWaveFormat::Fft);
    // Assignment takes over source's format too: assigned started as FFT and afterwards compares
    // equal to source.
    assigned = source;
    for (CInt16Collection* copy : {&deep, clone.get(), &assigned}) {
        EXPECT_TRUE(*copy == source);
        EXPECT_TRUE(copy->Equals(source));
        EXPECT_NE(&source[0], &(*copy)[0]);
        EXPECT_EQ(1234, (*copy)[0].Begin()[2]);
        (*copy)[1].SetLevel(0.5);
        (*copy)[0].Begin()[2] = 7;
        EXPECT_EQ(0.25, source[1].GetLevel());
        EXPECT_EQ(1234, source[0].Begin()[2]);
        // Equality compares samples and attributes, so once the copy's level and sample change it
        // no longer equals source.
        EXPECT_FALSE(*copy == source);
    }

    // The copied list still makes channels of the typed format.
    deep.Initialize(1);
    // A deep copy keeps its depth, so Initialize still makes INTEGER16 channels.
    EXPECT_NE(nullptr, deep.get(0).get());
}

TEST(ChannelCollectionTest, UntypedCopiesAndSwap)
{
    SL::CChannelCollection source(SL::CWaveFormat::Wave);
    source.Initialize(2);
    SL::CChannelCollection shallow(source, false);
    EXPECT_EQ(source[0].get(), shallow[0].get());
    // The untyped copy constructor copies deeply by default, giving new channel objects that still
    // compare equal.
    SL::CChannelCollection deep(source);
    EXPECT_NE(source[0].get(), deep[0].get());
    EXPECT_TRUE(deep == source);

    SL::CChannelCollection other(SL::CWaveFormat::Fft);
    // Swap exchanges the formats as well as the channels.
    other.Swap(deep);
    EXPECT_EQ(2u, other.size());
    EXPECT_EQ(SL::CWaveFormat::Wave.GetValue(), other.GetFormat().GetValue());
    EXPECT_TRUE(deep.empty());
    EXPECT_EQ(SL::CWaveFormat::Fft.GetValue(), deep.GetFormat().GetValue());
}

TEST(ChannelCollectionTest, Equality)
{
    CInt16Collection a(SL::CWaveFormat::Wave);
    CInt16Collection b(SL::CWaveFormat::Wave);
    a.Initialize(2);
    b.Initialize(2);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.Equals(b));

    CInt16Collection otherFormat(SL::CWaveFormat::Fft);
    otherFormat.Initialize(2);
    // Equality also compares the format and the channel count, not only the channels themselves.
    EXPECT_FALSE(a == otherFormat);

    CInt16Collection otherCount(SL::CWaveFormat::Wave);
    otherCount.Initialize(3);
    EXPECT_FALSE(a == otherCount);

    // Neither the untyped list nor a view of another format over the same
    // list is equal to a typed collection.
    SL::CTypedChannelCollection<CBitDepth::eFloat32> float32View(a.mChannelCollection);
    // Equals is false across kinds: untyped list against typed view, views of different depths
    // over one list, and the reverse direction. Two untyped lists with equal channels are equal.
    EXPECT_FALSE(a.Equals(*a.mChannelCollection));
    EXPECT_FALSE(a.Equals(float32View));
    EXPECT_FALSE(a.mChannelCollection->Equals(a));
    EXPECT_TRUE(a.mChannelCollection->Equals(*b.mChannelCollection));

    SL::CChannelCollection withEmpty(SL::CWaveFormat::Wave);
    // The entry resize adds is not equal to the null channel that Initialize makes: a shallow copy
    // matches it until Initialize refills the copy.
    withEmpty.resize(1);
    SL::CChannelCollection alsoEmpty(withEmpty, false);
    EXPECT_TRUE(withEmpty == alsoEmpty);
    alsoEmpty.Initialize(1);
    EXPECT_FALSE(withEmpty == alsoEmpty);
}

TEST(ChannelCollectionTest, CopyAttributeTouchesCommonPositionsOnly)
{
    CInt16Collection source(SL::CWaveFormat::Wave);
    source.Initialize(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        source[i].SetLevel(0.1 * (i + 1));
    }
    CInt16Collection target(SL::CWaveFormat::Wave);
    target.Initialize(2);
    // Attributes are copied position by position over the shorter list. The target keeps its two
    // channels and takes levels 0.1 and 0.2, while source keeps three.
    target.mChannelCollection->CopyAttribute(*source.mChannelCollection, SL::IEntity::sCopyAll);
    ASSERT_EQ(2u, target.size());
    EXPECT_EQ(0.1, target[0].GetLevel());
    EXPECT_EQ(0.2, target[1].GetLevel());
    EXPECT_EQ(3u, source.size());

    source.mChannelCollection->CopyAttribute(*target.mChannelCollection, SL::IEntity::sCopyAll);
    // Copying back from two channels leaves source's third level alone. In double, 0.1 * 3 is
    // 0.30000000000000004, hence the near comparison, while 0.1 * 1 and 0.1 * 2 match their
    // literals exactly.
    EXPECT_DOUBLE_EQ(0.3, source[2].GetLevel());
}

TEST(ChannelCollectionTest, NormalizeReachesEveryChannel)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    collection.Initialize(2);
    // A pan outside [-1, 1] counts as not normalized, and Normalize clamps 4.0 to 1.0.
    collection[1].SetPan(4.0);
    EXPECT_FALSE(collection.HasNormalized());
    collection.Normalize();
    EXPECT_TRUE(collection.HasNormalized());
    EXPECT_EQ(1.0, collection[1].GetPan());

    // Normalize and SetLocation run with the entry resize added, and the collection still reports
    // normalized afterwards.
    collection.mChannelCollection->resize(3);
    collection.Normalize();
    collection.SetLocation(CFrames(0, 2));
    EXPECT_TRUE(collection.HasNormalized());
}

// ---------------------------------------------------------------------------
// The vector facade

TEST(SharedPtrVectorTest, SizesAndResize)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    // The reported maximum is the same before and after reserve, so it does not depend on
    // contents.
    EXPECT_EQ(536870911u, collection.max_size());
    collection.resize(3);
    EXPECT_EQ(3u, collection.size());
    // Entries added by resize without a value are not INTEGER16 channels, so the collection stops
    // being valid.
    EXPECT_FALSE(collection.IsValid());
    boost::shared_ptr<CInt16Channel> p = NewChannel();
    collection.resize(1, p);
    EXPECT_EQ(1u, collection.size());
    collection.resize(2, p);
    // Growing with a value stores that very channel object in the new slot, not a copy of it.
    EXPECT_EQ(p.get(), &collection[1]);
    collection.reserve(10);
    EXPECT_GE(collection.capacity(), 10u);
    EXPECT_EQ(536870911u, collection.max_size());
}

TEST(SharedPtrVectorTest, AssignSharesTheValue)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    boost::shared_ptr<CInt16Channel> p = NewChannel();
    // assign stores one shared channel in both slots, so a level set through one slot is read back
    // through the other.
    collection.assign(2, p);
    ASSERT_EQ(2u, collection.size());
    collection[0].SetLevel(0.75);
    EXPECT_EQ(0.75, collection[1].GetLevel());
    EXPECT_EQ(&collection.front(), &collection.back());
}

TEST(SharedPtrVectorTest, PushBackGetSetAndAt)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    boost::shared_ptr<CInt16Channel> p = NewChannel();
    long const before = p.use_count();
    collection.push_back(p);
    EXPECT_EQ(p.get(), &collection.back());
    // push_back takes a share of the pointer rather than copying the channel.
    EXPECT_EQ(before + 1, p.use_count());
    EXPECT_EQ(p, collection.get(0));
    EXPECT_EQ(p.get(), &collection.at(0));
    // Both get and at check the index and throw std::out_of_range past the end.
    EXPECT_THROW(collection.get(1), std::out_of_range);
    EXPECT_THROW(collection.at(1), std::out_of_range);

    CInt16Collection const& constant = collection;
    EXPECT_EQ(p.get(), &constant[0]);
    EXPECT_EQ(p.get(), &constant.front());
    EXPECT_THROW(constant.at(1), std::out_of_range);

    collection.mChannelCollection->push_back(boost::make_shared<SL::CNullChannel>(SL::CWaveFormat::Wave));
    // A null channel in the list reads as an empty pointer through the INTEGER16 view.
    EXPECT_EQ(nullptr, collection.get(1).get());

    // set replaces the channel for every holder of the shared list.
    boost::shared_ptr<CInt16Channel> q = NewChannel();
    collection.set(1, q);
    // set writes into the shared list, so every holder of that list sees q.
    EXPECT_EQ(q.get(), (*collection.mChannelCollection)[1].get());

    collection.pop_back();
    EXPECT_EQ(1u, collection.size());
    // pop_back releases the list's share, leaving only the local q holding it.
    EXPECT_EQ(1, q.use_count());
    collection.clear();
    EXPECT_TRUE(collection.empty());
}

TEST(SharedPtrVectorTest, InsertAndErase)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    // Erasing on an empty collection returns begin, whether for one position or for the whole
    // range.
    EXPECT_TRUE(collection.erase(collection.begin()).Implementer().Equals(collection.begin().Implementer()));
    EXPECT_TRUE(collection.erase(collection.begin(), collection.end()).Implementer().Equals(collection.begin().Implementer()));
    EXPECT_TRUE(collection.empty());

    boost::shared_ptr<CInt16Channel> p = NewChannel();
    CInt16Collection::iterator at = collection.insert(collection.begin(), p);
    EXPECT_EQ(1u, collection.size());
    EXPECT_EQ(p.get(), &*at.Implementer());

    boost::shared_ptr<CInt16Channel> q = NewChannel();
    // insert with a count puts that many shares of q before the position, which moves p to the
    // end.
    collection.insert(collection.begin(), 2, q);
    ASSERT_EQ(3u, collection.size());
    EXPECT_EQ(q.get(), &collection[0]);
    EXPECT_EQ(q.get(), &collection[1]);
    EXPECT_EQ(p.get(), &collection[2]);

    // erase returns the position of the element that followed the erased one.
    CInt16Collection::iterator next = collection.erase(collection.begin());
    EXPECT_EQ(2u, collection.size());
    EXPECT_TRUE(next.Implementer().Equals(collection.begin().Implementer()));

    collection.insert(collection.end(), q);
    EXPECT_EQ(3u, collection.size());
    CInt16Collection::iterator last = collection.erase(collection.begin(), collection.end());
    EXPECT_TRUE(collection.empty());
    // Erasing everything returns end.
    EXPECT_TRUE(last.Implementer().Equals(collection.end().Implementer()));

    // Unbound positions change nothing.
    collection.insert(CInt16Collection::iterator(), p);
    collection.insert(CInt16Collection::iterator(), 2, p);
    EXPECT_TRUE(collection.empty());
    // rbegin can be taken on an empty collection.
    CInt16Collection::reverse_iterator unbound = collection.rbegin();
    (void)unbound;
}

// ---------------------------------------------------------------------------
// The iterators

TEST(ChannelCollectionIteratorTest, EmptyCollection)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    CInt16Collection::iterator b = collection.begin();
    CInt16Collection::iterator e = collection.end();
    // On an empty collection begin and end are equal and 0 apart, and neither orders before the
    // other.
    EXPECT_TRUE(b.Implementer().Equals(e.Implementer()));
    EXPECT_EQ(0, e.Implementer() - b.Implementer());
    EXPECT_FALSE(b < e);
    EXPECT_FALSE(e < b);
}

TEST(ChannelCollectionIteratorTest, WalkOverChannels)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    collection.Initialize(4);
    int const n = 4;
    CInt16Collection::iterator b = collection.begin();
    CInt16Collection::iterator e = collection.end();
    // end minus begin is the channel count, and the difference the other way round is its
    // negation.
    EXPECT_EQ(n, e.Implementer() - b.Implementer());
    EXPECT_EQ(-n, b.Implementer() - e.Implementer());
    EXPECT_TRUE(b < e);
    EXPECT_FALSE(e < b);

    for (int k = 0; k < n; ++k) {
        CInt16Collection::iterator moved(b);
        moved.Implementer() += k;
        // Indexing from begin and moving a copy forward by k both reach channel k, and operator->
        // agrees.
        EXPECT_EQ(&collection[k], &b.Implementer()[k]);
        EXPECT_EQ(&collection[k], &*moved.Implementer());
        EXPECT_EQ(&collection[k], moved.Implementer().operator->());
    }

    CInt16Collection::iterator moved(b);
    moved.Implementer() += n;
    // Moving forward by n reaches end, and moving back by n returns to begin.
    EXPECT_TRUE(moved.Implementer().Equals(e.Implementer()));
    moved.Implementer() -= n;
    EXPECT_TRUE(moved.Implementer().Equals(b.Implementer()));
    EXPECT_FALSE(b.Implementer().Equals(e.Implementer()));

    CInt16Collection::iterator stepped(b);
    ++stepped.Implementer();
    --stepped.Implementer();
    EXPECT_TRUE(stepped.Implementer().Equals(b.Implementer()));

    // Dereferencing leaves the channel's reference count alone.
    boost::shared_ptr<CInt16Channel> second = collection.get(1);
    long const count = second.use_count();
    CInt16Channel& channel = b.Implementer()[1];
    EXPECT_EQ(second.get(), &channel);
    EXPECT_EQ(count, second.use_count());
}

TEST(ChannelCollectionIteratorTest, ClonesAndKinds)
{
    CInt16Collection collection(SL::CWaveFormat::Wave);
    collection.Initialize(2);
    CInt16Collection::iterator b = collection.begin();
    CInt16Collection const& constant = collection;
    CInt16Collection::const_iterator cb = constant.begin();
    // A mutable and a const iterator never compare equal, in either direction, even at the same
    // position and though both reach the same channel.
    EXPECT_FALSE(b.Implementer().Equals(cb.Implementer()));
    EXPECT_FALSE(cb.Implementer().Equals(b.Implementer()));
    EXPECT_EQ(&collection[0], &*cb.Implementer());

    // Iterators of another format over the same list are of another kind.
    SL::CTypedChannelCollection<CBitDepth::eFloat32> other(collection.mChannelCollection);
    SL::CTypedChannelCollection<CBitDepth::eFloat32>::iterator ob = other.begin();
    EXPECT_FALSE(b.Implementer().Equals(ob.Implementer()));

    // Equals against a channel or against the collection itself returns false.
    EXPECT_FALSE(b.Implementer().Equals(collection[0]));
    EXPECT_FALSE(b.Implementer().Equals(collection));

    // Clone gives an independent iterator: stepping the clone leaves b at begin.
    std::unique_ptr<SL::IRandomAccessIterator<false, CInt16Channel>> clone(b.Implementer().Clone());
    EXPECT_TRUE(clone->Equals(b.Implementer()));
    ++*clone;
    EXPECT_FALSE(clone->Equals(b.Implementer()));
    EXPECT_TRUE(b.Implementer().Equals(collection.begin().Implementer()));

    // Copies of the wrapper step independently too, and assignment makes them equal again.
    CInt16Collection::iterator copy(b);
    ++copy.Implementer();
    EXPECT_TRUE(b.Implementer().Equals(collection.begin().Implementer()));
    copy = b;
    EXPECT_TRUE(copy.Implementer().Equals(b.Implementer()));

    // Default-built iterators can be copied and assigned with no collection behind them.
    CInt16Collection::iterator empty;
    CInt16Collection::iterator emptyCopy(empty);
    emptyCopy = empty;
}

} // namespace
