#pragma once

// A vector of shared pointers to an element class C, offered over a vector
// that stores shared pointers to an interface I of C. The typed channel
// collection uses it to present its untyped channel list as a vector of the
// sampled channels of its own format without a second container.

#include <cstdint>
#include <vector>

#include <boost/iterator/reverse_iterator.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include "SL/Com/Model/ChannelCollectionIterator.h"

namespace SL {

// Abstract vector of C held through shared pointers; counts and indices are 32-bit, and front,
// back, operator[] and at yield the element itself rather than its pointer.
template <class C>
class IStlSharedPtrVector {
public:
    typedef CRandomAccessIterator<false, C> iterator;
    typedef CRandomAccessIterator<true, C> const_iterator;
    typedef boost::reverse_iterator<iterator> reverse_iterator;
    typedef boost::reverse_iterator<const_iterator> const_reverse_iterator;
    typedef boost::shared_ptr<C> value_type;

    virtual ~IStlSharedPtrVector() {}

    virtual void assign(std::uint32_t count, boost::shared_ptr<C> const& value) = 0;
    virtual std::uint32_t size() const = 0;
    virtual std::uint32_t max_size() const = 0;
    virtual bool empty() const = 0;
    virtual std::uint32_t capacity() const = 0;
    virtual void resize(std::uint32_t count) = 0;
    virtual void resize(std::uint32_t count, boost::shared_ptr<C> const& value) = 0;
    virtual void reserve(std::uint32_t count) = 0;
    virtual iterator begin() = 0;
    virtual const_iterator begin() const = 0;
    virtual iterator end() = 0;
    virtual const_iterator end() const = 0;
    virtual reverse_iterator rbegin() = 0;
    virtual const_reverse_iterator rbegin() const = 0;
    virtual reverse_iterator rend() = 0;
    virtual const_reverse_iterator rend() const = 0;
    virtual C& front() = 0;
    virtual C const& front() const = 0;
    virtual C& back() = 0;
    virtual C const& back() const = 0;
    virtual C& operator[](std::uint32_t index) = 0;
    virtual C const& operator[](std::uint32_t index) const = 0;
    virtual C& at(std::uint32_t index) = 0;
    virtual C const& at(std::uint32_t index) const = 0;
    virtual void set(std::uint32_t index, boost::shared_ptr<C> const& value) = 0;
    virtual boost::shared_ptr<C> get(std::uint32_t index) const = 0;
    virtual void clear() = 0;
    virtual void push_back(boost::shared_ptr<C> const& value) = 0;
    virtual void pop_back() = 0;
    virtual iterator insert(iterator const& position, boost::shared_ptr<C> const& value) = 0;
    virtual void insert(iterator const& position, std::uint32_t count, boost::shared_ptr<C> const& value) = 0;
    virtual iterator erase(iterator const& position) = 0;
    virtual iterator erase(iterator const& first, iterator const& last) = 0;
};

// Implements the vector interface on the vector of pointers to I that the
// derived class hands out through Implementer(). Holds no data: elements go
// in as pointers to I and come out as C.
template <class I, class C>
class CStlSharedPtrVectorMixin : public IStlSharedPtrVector<C> {
public:
    // The storage the derived class owns; its elements are pointers to I, so some may point at
    // objects that are not C, which get() can detect and the reference accessors cannot.
    typedef std::vector<boost::shared_ptr<I>> CContainer;
    typedef typename IStlSharedPtrVector<C>::iterator iterator;
    typedef typename IStlSharedPtrVector<C>::const_iterator const_iterator;
    typedef typename IStlSharedPtrVector<C>::reverse_iterator reverse_iterator;
    typedef typename IStlSharedPtrVector<C>::const_reverse_iterator const_reverse_iterator;

    // The largest element count of a vector of shared pointers in a 32-bit
    // address space; reported whatever the host could hold.
    static std::uint32_t const sMaxSize = 536870911u;

    void assign(std::uint32_t count, boost::shared_ptr<C> const& value) override
    {
        Implementer().assign(count, ToElement(value));
    }

    // The vector's size_t count is narrowed to 32 bits here and in capacity().
    std::uint32_t size() const override { return static_cast<std::uint32_t>(Implementer().size()); }
    std::uint32_t max_size() const override { return sMaxSize; }
    bool empty() const override { return Implementer().empty(); }
    std::uint32_t capacity() const override { return static_cast<std::uint32_t>(Implementer().capacity()); }
    // New slots get empty pointers; they must be set before front, back, operator[] or at reads
    // them, since those dereference the element.
    void resize(std::uint32_t count) override { Implementer().resize(count); }
    void resize(std::uint32_t count, boost::shared_ptr<C> const& value) override
    {
        Implementer().resize(count, ToElement(value));
    }
    void reserve(std::uint32_t count) override { Implementer().reserve(count); }

    iterator begin() override { return MakePosition(Implementer().begin()); }
    const_iterator begin() const override { return MakePosition(Implementer().begin()); }
    iterator end() override { return MakePosition(Implementer().end()); }
    const_iterator end() const override { return MakePosition(Implementer().end()); }

    // No reverse walk is made of a collection; these give unbound positions
    // that may only be destroyed.
    reverse_iterator rbegin() override { return reverse_iterator(); }
    const_reverse_iterator rbegin() const override { return const_reverse_iterator(); }
    reverse_iterator rend() override { return reverse_iterator(); }
    const_reverse_iterator rend() const override { return const_reverse_iterator(); }

    C& front() override { return ToReference(Implementer().front()); }
    C const& front() const override { return ToReference(Implementer().front()); }
    C& back() override { return ToReference(Implementer().back()); }
    C const& back() const override { return ToReference(Implementer().back()); }
    C& operator[](std::uint32_t index) override { return ToReference(Implementer()[index]); }
    C const& operator[](std::uint32_t index) const override { return ToReference(Implementer()[index]); }
    // An index at or past size() throws std::out_of_range from the vector's at(); operator[] above
    // does no bounds check.
    C& at(std::uint32_t index) override { return ToReference(Implementer().at(index)); }
    C const& at(std::uint32_t index) const override { return ToReference(Implementer().at(index)); }

    // Unchecked like operator[]: index must be below size().
    void set(std::uint32_t index, boost::shared_ptr<C> const& value) override { Implementer()[index] = ToElement(value); }

    boost::shared_ptr<C> get(std::uint32_t index) const override
    {
        return boost::dynamic_pointer_cast<C>(Implementer().at(index));
    }

    void clear() override { Implementer().clear(); }
    void push_back(boost::shared_ptr<C> const& value) override { Implementer().push_back(ToElement(value)); }
    void pop_back() override { Implementer().pop_back(); }

    iterator insert(iterator const& position, boost::shared_ptr<C> const& value) override
    {
        CContainer& container = Implementer();
        // A position with no implementation inserts nothing and yields end().
        if (position.mImplementer == nullptr) {
            return end();
        }
        return MakePosition(container.insert(ToPosition(position), ToElement(value)));
    }

    void insert(iterator const& position, std::uint32_t count, boost::shared_ptr<C> const& value) override
    {
        // Same rule without a result: an unbound position inserts nothing.
        if (position.mImplementer == nullptr) {
            return;
        }
        Implementer().insert(ToPosition(position), count, ToElement(value));
    }

    iterator erase(iterator const& position) override
    {
        // Erasing from an empty vector or at an unbound position removes nothing and yields
        // begin(), which on an empty vector is also end().
        if (empty() || position.mImplementer == nullptr) {
            return begin();
        }
        return MakePosition(Implementer().erase(ToPosition(position)));
    }

    iterator erase(iterator const& first, iterator const& last) override
    {
        // Either end unbound, or nothing to erase, removes nothing and yields begin().
        if (empty() || first.mImplementer == nullptr || last.mImplementer == nullptr) {
            return begin();
        }
        return MakePosition(Implementer().erase(ToPosition(first), ToPosition(last)));
    }

    // Every forwarding member acts on this vector directly; the mixin keeps no copy, so the
    // derived class decides its lifetime.
    virtual CContainer& Implementer() = 0;
    virtual CContainer const& Implementer() const = 0;

    // Upcast from C to I; an empty value stores an empty element.
    boost::shared_ptr<I> ToElement(boost::shared_ptr<C> const& value) const { return boost::shared_ptr<I>(value); }

private:
    // Iterator implementations over the vector's own iterators; the non-const one is what
    // ToPosition expects to find inside a position.
    typedef CSharedPtrContainerIteratorPolicyTyper<CContainer> CPolicyTyper;
    typedef CRandomAccessIteratorImplement<false, C, CPolicyTyper, IRandomAccessIterator> CImplement;
    typedef CRandomAccessIteratorImplement<true, C, CPolicyTyper, IRandomAccessIterator> CConstImplement;

    // Wraps a vector iterator so the caller sees a C-typed random-access iterator.
    static iterator MakePosition(typename CContainer::iterator position) { return iterator(CImplement(position)); }
    static const_iterator MakePosition(typename CContainer::const_iterator position)
    {
        return const_iterator(CConstImplement(position));
    }

    // A handle that comes back was made by this facade over the same vector.
    static typename CContainer::iterator ToPosition(iterator const& position)
    {
        return static_cast<CImplement const*>(position.mImplementer)->mPosition;
    }

    // Precondition: element is non-empty and points at a C; the static cast does no check, unlike
    // get().
    static C& ToReference(boost::shared_ptr<I> const& element) { return *static_cast<C*>(element.get()); }
};

// Out-of-class definition gives the in-class constant storage for when it is bound to a reference
// or its address is taken.
template <class I, class C>
std::uint32_t const CStlSharedPtrVectorMixin<I, C>::sMaxSize;

} // namespace SL
