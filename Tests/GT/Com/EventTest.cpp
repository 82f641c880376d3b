/*
 * Tests CEvent, CSafeReferenceSet and CMvcObservableComponent with a recording observer that
 * appends its name to a shared log and keeps the three values of its last Update. The set does not
 * keep its observers alive. Entries are ordered by descending priority, then by insertion, and
 * entries whose object has died are skipped by iterators and erased by the next Add. The component
 * notifies through that set. Its tests release, add and remove observers from inside another
 * observer's Update and check the order of calls in the round in progress and in the next one.
 */
#include "GT/Com/Event.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {

// mLog is a reference so that several observers share one journal and the order of calls across
// them can be compared.
class CRecordingObserver : public GT::IMvcObserver {
public:
    CRecordingObserver(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Update(boost::any const& a, boost::any const& b, boost::any const& c) override
    {
        mLog.push_back(mName);
        mA = a;
        mB = b;
        mC = c;
        // mOnUpdate lets a test act from inside a notification, such as releasing, adding or
        // removing observers.
        if (mOnUpdate)
            mOnUpdate();
    }
    std::vector<std::string>& mLog;
    std::string mName;
    boost::any mA, mB, mC;
    std::function<void()> mOnUpdate;
};

typedef boost::shared_ptr<CRecordingObserver> CObserverPtr;

// Collects the raw pointers yielded by the set's iterator so that order and skipping can be
// compared with EXPECT_EQ. A dead entry the iterator has already committed to comes out as a null
// pointer.
std::vector<GT::IMvcObserver*> Walk(GT::CSafeReferenceSet<GT::IMvcObserver> const& set)
{
    std::vector<GT::IMvcObserver*> order;
    auto iterator = set.CreateIterator();
    while (iterator->HasNext())
        order.push_back(iterator->Next().get());
    return order;
}

} // namespace

TEST(Event, CarriesACopyOfItsSource)
{
    // Braces are needed here: with parentheses, empty(boost::any()) would declare a function
    // rather than an object.
    GT::CEvent const empty{boost::any()};
    EXPECT_TRUE(empty.GetSource().empty());

    int sender = 7;
    GT::CEvent const event{boost::any(&sender)};
    GT::CEvent const copy(event);
    // The copy yields the same pointer as the original, so the source value travels with the
    // event.
    EXPECT_EQ(&sender, boost::any_cast<int*>(copy.GetSource()));
    EXPECT_EQ(&sender, boost::any_cast<int*>(event.GetSource()));
}

TEST(SafeReferenceSet, OrdersByPriorityThenInsertion)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    auto c = boost::make_shared<CRecordingObserver>(log, "C");
    auto d = boost::make_shared<CRecordingObserver>(log, "D");
    GT::CSafeReferenceSet<GT::IMvcObserver> set;
    set.Add(a, 0);
    set.Add(b, 5);
    set.Add(c, 0);
    set.Add(d, -3);
    // B's priority 5 puts it first. A and C share 0 and keep their insertion order. D at -3 comes
    // last.
    std::vector<GT::IMvcObserver*> const expected{b.get(), a.get(), c.get(), d.get()};
    EXPECT_EQ(expected, Walk(set));
    EXPECT_EQ(4, set.Count());
}

TEST(SafeReferenceSet, SameObjectTwiceKeepsTheFirstEntry)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    GT::CSafeReferenceSet<GT::IMvcObserver> set;
    set.Add(a, 0);
    set.Add(b, 3);
    set.Add(a, 5);  // already held: stays at priority 0, after B
    EXPECT_EQ(2, set.Count());
    std::vector<GT::IMvcObserver*> const expected{b.get(), a.get()};
    EXPECT_EQ(expected, Walk(set));
    ASSERT_EQ(2, std::distance(set.Begin(), set.End()));
    // The second stored entry is A's, and its key is still 0, not the 5 given to the later Add.
    EXPECT_EQ(0, std::next(set.Begin())->first);
}

TEST(SafeReferenceSet, DeadEntriesAreSkippedAndErasedByTheNextAdd)
{
    std::vector<std::string> log;
    GT::CSafeReferenceSet<GT::IMvcObserver> set;
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.CreateIterator()->HasNext());

    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    set.Add(a, 0);
    EXPECT_FALSE(set.IsEmpty());
    a.reset();  // the set does not keep it alive
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.CreateIterator()->HasNext());
    EXPECT_EQ(1, std::distance(set.Begin(), set.End()));  // still stored

    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    set.Add(b, 1);
    // Adding B erased A's dead entry, so only one entry is stored again.
    EXPECT_EQ(1, std::distance(set.Begin(), set.End()));
    EXPECT_EQ(std::vector<GT::IMvcObserver*>{b.get()}, Walk(set));

    // A dead entry between live ones is skipped by the iterator.
    auto c = boost::make_shared<CRecordingObserver>(log, "C");
    auto d = boost::make_shared<CRecordingObserver>(log, "D");
    set.Add(c, 1);
    set.Add(d, 1);
    c.reset();
    std::vector<GT::IMvcObserver*> const expected{b.get(), d.get()};
    EXPECT_EQ(expected, Walk(set));
    // Count reports live entries only: three entries are stored (B, the dead C and D), yet it
    // gives 2, while Begin to End still spans the dead one.
    EXPECT_EQ(2, set.Count());
}

TEST(SafeReferenceSet, ObjectDyingAfterTheIteratorReachedItComesOutEmpty)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    GT::CSafeReferenceSet<GT::IMvcObserver> set;
    set.Add(a, 1);
    set.Add(b, 0);
    auto iterator = set.CreateIterator();
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(a.get(), iterator->Next().get());  // now standing on B
    b.reset();
    ASSERT_TRUE(iterator->HasNext());
    // HasNext had already committed to B's entry before B died, so Next yields an empty pointer
    // instead of skipping it.
    EXPECT_FALSE(iterator->Next());
    EXPECT_FALSE(iterator->HasNext());
}

TEST(SafeReferenceSet, RemoveAndClear)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    GT::CSafeReferenceSet<GT::IMvcObserver> set;
    set.Add(a, 0);
    set.Add(b, 0);
    set.Remove(a);
    EXPECT_EQ(std::vector<GT::IMvcObserver*>{b.get()}, Walk(set));
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(0, set.Count());
}

TEST(MvcObservableComponent, NotifiesInOrderWithTheThreeValues)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    auto c = boost::make_shared<CRecordingObserver>(log, "C");
    GT::CMvcObservableComponent observers;
    observers.AddObserver(a, 0);
    observers.AddObserver(b, 5);
    observers.AddObserver(c, 0);
    EXPECT_EQ(3, observers.CountObservers());
    // The call order B, A, C follows priority. The third, empty any reaches each observer as
    // empty.
    observers.NotifyObservers(boost::any(1), boost::any(std::string("two")), boost::any());
    EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), log);
    EXPECT_EQ(1, boost::any_cast<int>(c->mA));
    EXPECT_EQ("two", boost::any_cast<std::string>(c->mB));
    EXPECT_TRUE(c->mC.empty());

    // RemoveObserver takes B out, and RemoveObservers then drops A and C, leaving none.
    observers.RemoveObserver(b);
    observers.RemoveObservers();
    EXPECT_EQ(0, observers.CountObservers());
    EXPECT_TRUE(observers.Observers().IsEmpty());
}

TEST(MvcObservableComponent, ObserverReleasingTheNextOneDuringUpdate)
{
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    auto c = boost::make_shared<CRecordingObserver>(log, "C");
    GT::CMvcObservableComponent observers;
    observers.AddObserver(a, 0);
    observers.AddObserver(b, 0);
    observers.AddObserver(c, 0);
    // A releases B before B's turn, and the log shows that B is then skipped.
    a->mOnUpdate = [&b] { b.reset(); };
    observers.NotifyObservers(boost::any(), boost::any(), boost::any());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), log);
}

TEST(MvcObservableComponent, ObserverChangingTheSetDuringUpdate)
{
    // Adding erases dead entries; doing so from inside an Update must not
    // disturb the notification in progress.
    std::vector<std::string> log;
    auto a = boost::make_shared<CRecordingObserver>(log, "A");
    auto b = boost::make_shared<CRecordingObserver>(log, "B");
    auto c = boost::make_shared<CRecordingObserver>(log, "C");
    auto late = boost::make_shared<CRecordingObserver>(log, "L");
    GT::CMvcObservableComponent observers;
    observers.AddObserver(a, 1);
    observers.AddObserver(b, 0);
    observers.AddObserver(c, 0);
    // During A's Update, B dies, L is added (which erases dead entries) and C is removed. The
    // round in progress still calls C and does not call L, while B, being dead, is skipped.
    a->mOnUpdate = [&] {
        b.reset();
        observers.AddObserver(late, 0);
        observers.RemoveObserver(c);
    };
    observers.NotifyObservers(boost::any(), boost::any(), boost::any());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), log);
    log.clear();
    a->mOnUpdate = nullptr;
    observers.NotifyObservers(boost::any(), boost::any(), boost::any());
    // The next round sees the changes: C is gone and L is called at priority 0.
    EXPECT_EQ((std::vector<std::string>{"A", "L"}), log);
}
