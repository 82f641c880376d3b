#pragma once

// Events, observers and weak reference sets. Listeners and observers never
// keep their subjects alive and are never kept alive by them: a subject holds
// them weakly, ordered by priority, and skips those that have died.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "GT/Com/Iterator.h"

namespace GT {

// Base of every event: carries a copy of its sender.
class CEvent {
public:
    explicit CEvent(boost::any const& source) : mSource(source) {}
    virtual ~CEvent() = default;

    boost::any const& GetSource() const { return mSource; }

private:
    boost::any mSource;
};

// Marker interface of event listeners.
class IEventListener {
public:
    virtual ~IEventListener() = default;
};

// Marker interface of observable objects.
class IObservable {
public:
    virtual ~IObservable() = default;
};

// An observer; the meaning of the three values is the notifier's.
class IMvcObserver {
public:
    virtual ~IMvcObserver() = default;
    virtual void Update(boost::any const& a, boost::any const& b, boost::any const& c) = 0;
};

// Weak references to objects of interface T under an integer priority: higher
// priorities first, equal priorities in insertion order. Not locked: a set
// must not be used by two threads at once.
template <class T>
class CSafeReferenceSet {
public:
    typedef std::multimap<int, boost::weak_ptr<T>, std::greater<int>> CElements;
    typedef typename CElements::const_iterator const_iterator;

    // Yields the live entries in set order; an entry whose object dies after
    // the iterator reached it comes out as an empty pointer.
    class CIterator : public IIterator<boost::shared_ptr<T>> {
    public:
        CIterator(const_iterator begin, const_iterator end) : mCurrent(begin), mEnd(end) { SkipDead(); }

        bool HasNext() override { return mCurrent != mEnd; }

        boost::shared_ptr<T> Next() override
        {
            if (mCurrent == mEnd)
                return boost::shared_ptr<T>();
            const_iterator const taken = mCurrent;
            ++mCurrent;
            SkipDead();
            return taken->second.lock();
        }

    private:
        void SkipDead()
        {
            while (mCurrent != mEnd && mCurrent->second.expired())
                ++mCurrent;
        }

        const_iterator mCurrent;
        const_iterator mEnd;
    };

    CSafeReferenceSet() = default;

    // Adds the object unless it is already held (the earlier entry keeps its
    // priority and place). Expired entries met on the way are erased.
    void Add(boost::weak_ptr<T> reference, int priority)
    {
        T const* const address = Address(reference);
        for (auto it = mElements.begin(); it != mElements.end();) {
            boost::shared_ptr<T> const held = it->second.lock();
            if (!held) {
                it = mElements.erase(it);
                continue;
            }
            if (held.get() == address)
                return;
            ++it;
        }
        if (address == nullptr)
            return;  // an object that has already died is not worth an entry
        // A multimap inserts after all entries of an equal key.
        mElements.insert(typename CElements::value_type(priority, reference));
    }

    // Removes the object's entries, and any expired entries.
    void Remove(boost::weak_ptr<T> reference)
    {
        T const* const address = Address(reference);
        for (auto it = mElements.begin(); it != mElements.end();) {
            boost::shared_ptr<T> const held = it->second.lock();
            if (!held || held.get() == address)
                it = mElements.erase(it);
            else
                ++it;
        }
    }

    void Clear() { mElements.clear(); }

    // The number of live entries.
    int Count() const
    {
        int count = 0;
        for (auto const& element : mElements)
            if (!element.second.expired())
                ++count;
        return count;
    }

    bool IsEmpty() const
    {
        for (auto const& element : mElements)
            if (!element.second.expired())
                return false;
        return true;
    }

    std::unique_ptr<IIterator<boost::shared_ptr<T>>> CreateIterator() const
    {
        return std::unique_ptr<IIterator<boost::shared_ptr<T>>>(new CIterator(mElements.begin(), mElements.end()));
    }

    const_iterator Begin() const { return mElements.begin(); }
    const_iterator End() const { return mElements.end(); }

private:
    static T const* Address(boost::weak_ptr<T> const& reference)
    {
        boost::shared_ptr<T> const locked = reference.lock();
        return locked.get();
    }

    CElements mElements;
};

// The observer list of a subject, held by value inside it.
class CMvcObservableComponent {
public:
    typedef CSafeReferenceSet<IMvcObserver> CObservers;

    void AddObserver(boost::weak_ptr<IMvcObserver> observer, int priority) { mObservers.Add(observer, priority); }
    void RemoveObserver(boost::weak_ptr<IMvcObserver> observer) { mObservers.Remove(observer); }
    void RemoveObservers() { mObservers.Clear(); }
    int CountObservers() const { return mObservers.Count(); }
    CObservers const& Observers() const { return mObservers; }

    // Calls Update on every live observer, highest priority first and in
    // insertion order within one priority. An observer that dies during the
    // notification is not called afterwards. The order is taken before the
    // first call, so an observer may add or remove observers from its Update.
    void NotifyObservers(boost::any const& a, boost::any const& b, boost::any const& c)
    {
        std::vector<boost::weak_ptr<IMvcObserver>> order;
        for (auto it = mObservers.Begin(); it != mObservers.End(); ++it)
            if (!it->second.expired())
                order.push_back(it->second);
        for (auto const& weak : order) {
            boost::shared_ptr<IMvcObserver> const observer = weak.lock();
            if (observer)
                observer->Update(a, b, c);
        }
    }

private:
    CObservers mObservers;
};

} // namespace GT
