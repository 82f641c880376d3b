#pragma once

// Polymorphic random-access positions over a vector of shared pointers to
// channels, handing out each element as the typed channel of one sample format.
// The typed channel collections return them from begin() and end() and take
// them back in insert() and erase().
//
// Four layers: the interfaces (ITrivialIterator .. IRandomAccessIterator), the
// implementation that holds one position of the vector
// (CTrivialIteratorImplement .. CRandomAccessIteratorImplement), the policy
// that turns a position into a reference or pointer of the element type, and
// the value handles (CTrivialIterator .. CRandomAccessIterator) that own one
// implementation each.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

#include "SL/Com/Model/Entity.h"

namespace SL {

// The standard iterator type names for an element type and a const flag.
template <bool IsConst, class T>
class CIteratorTraits {
public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef T value_type;
    typedef std::ptrdiff_t difference_type;
    typedef typename std::conditional<IsConst, T const*, T*>::type pointer;
    typedef typename std::conditional<IsConst, T const&, T&>::type reference;
};

// ---------------------------------------------------------------------------
// Interfaces

template <bool IsConst, class T>
class ITrivialIterator : public CObject, public CIteratorTraits<IsConst, T> {
public:
    typedef typename CIteratorTraits<IsConst, T>::pointer pointer;
    typedef typename CIteratorTraits<IsConst, T>::reference reference;

    ~ITrivialIterator() override {}
    ITrivialIterator* Clone() const override = 0;
    virtual reference operator*() const = 0;
    virtual pointer operator->() const = 0;
};

template <bool IsConst, class T>
class IForwardIterator : public ITrivialIterator<IsConst, T> {
public:
    IForwardIterator* Clone() const override = 0;
    virtual IForwardIterator& operator++() = 0;
};

template <bool IsConst, class T>
class IBidirectionalIterator : public IForwardIterator<IsConst, T> {
public:
    IBidirectionalIterator* Clone() const override = 0;
    virtual IBidirectionalIterator& operator--() = 0;
};

template <bool IsConst, class T>
class IRandomAccessIterator : public IBidirectionalIterator<IsConst, T> {
public:
    typedef typename ITrivialIterator<IsConst, T>::reference reference;

    IRandomAccessIterator* Clone() const override = 0;
    virtual IRandomAccessIterator& operator+=(int n) = 0;
    virtual IRandomAccessIterator& operator-=(int n) = 0;
    // Distance in elements; 0 against an iterator of another kind.
    virtual int operator-(IRandomAccessIterator const& other) const = 0;
    virtual reference operator[](int n) const = 0;
    // Whether this position lies before the other; false against an iterator
    // of another kind.
    virtual bool operator<(IRandomAccessIterator const& other) const = 0;
};

// ---------------------------------------------------------------------------
// Container policy

template <class Container>
class CSharedPtrContainerIteratorPolicyTyper {
public:
    template <bool IsConst, class T>
    class CPolicy {
    public:
        typedef typename std::conditional<IsConst, typename Container::const_iterator,
            typename Container::iterator>::type CPosition;
        typedef typename CIteratorTraits<IsConst, T>::pointer pointer;
        typedef typename CIteratorTraits<IsConst, T>::reference reference;

        // The element's stored pointer converted without a run-time test: the
        // caller dereferences only elements that are non-empty pointers to T.
        static reference ToReference(CPosition position) { return *ToPointer(position); }
        static reference ToReference(CPosition position, int n) { return *ToPointer(position + n); }
        static pointer ToPointer(CPosition position) { return static_cast<pointer>(position->get()); }
    };
};

namespace Private {

template <class X>
class CCloner {
public:
    static X* Clone(X const& x) { return new X(x); }
};

} // namespace Private

// ---------------------------------------------------------------------------
// Implementation. The whole random-access interface is served by the one
// position held at the bottom level; the upper levels add the operations of
// their category. Only CRandomAccessIteratorImplement is concrete.

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CTrivialIteratorImplement : public Interface<IsConst, T> {
public:
    typedef typename PolicyTyper::template CPolicy<IsConst, T> CPolicy;
    typedef typename CPolicy::CPosition CPosition;
    typedef typename CPolicy::pointer pointer;
    typedef typename CPolicy::reference reference;

    explicit CTrivialIteratorImplement(CPosition position) : mPosition(position) {}

    // Every implementation object is the random-access level of the same
    // parameters, so the test against this level's class decides the same.
    bool Equals(CObject const& other) const override
    {
        CTrivialIteratorImplement const* that = dynamic_cast<CTrivialIteratorImplement const*>(&other);
        return that != nullptr && that->mPosition == mPosition;
    }

    reference operator*() const override { return CPolicy::ToReference(mPosition); }
    pointer operator->() const override { return CPolicy::ToPointer(mPosition); }

    // Read directly by the owning container when a handle comes back to it.
    CPosition mPosition;
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CForwardIteratorImplement : public CTrivialIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    typedef CTrivialIteratorImplement<IsConst, T, PolicyTyper, Interface> CBase;

public:
    explicit CForwardIteratorImplement(typename CBase::CPosition position) : CBase(position) {}

    CForwardIteratorImplement& operator++() override
    {
        ++this->mPosition;
        return *this;
    }
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CBidirectionalIteratorImplement : public CForwardIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    typedef CForwardIteratorImplement<IsConst, T, PolicyTyper, Interface> CBase;

public:
    explicit CBidirectionalIteratorImplement(typename CBase::CPosition position) : CBase(position) {}

    CBidirectionalIteratorImplement& operator--() override
    {
        --this->mPosition;
        return *this;
    }
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CRandomAccessIteratorImplement
    : public CBidirectionalIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    typedef CBidirectionalIteratorImplement<IsConst, T, PolicyTyper, Interface> CBase;

public:
    typedef typename CBase::CPosition CPosition;
    typedef typename CBase::CPolicy CPolicy;
    typedef typename CBase::reference reference;
    typedef IRandomAccessIterator<IsConst, T> CInterface;

    explicit CRandomAccessIteratorImplement(CPosition position) : CBase(position) {}
    CRandomAccessIteratorImplement(CRandomAccessIteratorImplement const& other) : CBase(other.mPosition) {}

    CRandomAccessIteratorImplement* Clone() const override
    {
        return Private::CCloner<CRandomAccessIteratorImplement>::Clone(*this);
    }

    CRandomAccessIteratorImplement& operator+=(int n) override
    {
        this->mPosition += n;
        return *this;
    }

    CRandomAccessIteratorImplement& operator-=(int n) override
    {
        this->mPosition -= n;
        return *this;
    }

    int operator-(CInterface const& other) const override
    {
        CRandomAccessIteratorImplement const* that = dynamic_cast<CRandomAccessIteratorImplement const*>(&other);
        if (that == nullptr) {
            return 0;
        }
        return static_cast<int>(this->mPosition - that->mPosition);
    }

    reference operator[](int n) const override { return CPolicy::ToReference(this->mPosition, n); }

    bool operator<(CInterface const& other) const override
    {
        CRandomAccessIteratorImplement const* that = dynamic_cast<CRandomAccessIteratorImplement const*>(&other);
        return that != nullptr && this->mPosition < that->mPosition;
    }
};

// ---------------------------------------------------------------------------
// Handles. A handle owns one implementation exclusively: construction from an
// interface object and copying both clone. An empty (default) handle may only
// be destroyed, copied or assigned.

template <bool IsConst, class T>
class CTrivialIterator : public CIteratorTraits<IsConst, T> {
public:
    CTrivialIterator() : mImplementer(nullptr) {}
    explicit CTrivialIterator(ITrivialIterator<IsConst, T> const& implementer) : mImplementer(implementer.Clone()) {}
    CTrivialIterator(CTrivialIterator const& other)
        : CIteratorTraits<IsConst, T>(), mImplementer(other.mImplementer != nullptr ? other.mImplementer->Clone() : nullptr)
    {
    }
    CTrivialIterator& operator=(CTrivialIterator const& other)
    {
        CTrivialIterator copy(other);
        std::swap(mImplementer, copy.mImplementer);
        return *this;
    }
    ~CTrivialIterator() noexcept { delete mImplementer; }

    virtual ITrivialIterator<IsConst, T>& Implementer() { return *mImplementer; }
    virtual ITrivialIterator<IsConst, T> const& Implementer() const { return *mImplementer; }

    // The owned implementation; read directly by the container that made it.
    ITrivialIterator<IsConst, T>* mImplementer;
};

template <bool IsConst, class T>
class CForwardIterator : public CTrivialIterator<IsConst, T> {
public:
    CForwardIterator() {}
    explicit CForwardIterator(IForwardIterator<IsConst, T> const& implementer)
        : CTrivialIterator<IsConst, T>(implementer)
    {
    }

    IForwardIterator<IsConst, T>& Implementer() override
    {
        return static_cast<IForwardIterator<IsConst, T>&>(*this->mImplementer);
    }
    IForwardIterator<IsConst, T> const& Implementer() const override
    {
        return static_cast<IForwardIterator<IsConst, T> const&>(*this->mImplementer);
    }
};

template <bool IsConst, class T>
class CBidirectionalIterator : public CForwardIterator<IsConst, T> {
public:
    CBidirectionalIterator() {}
    explicit CBidirectionalIterator(IBidirectionalIterator<IsConst, T> const& implementer)
        : CForwardIterator<IsConst, T>(implementer)
    {
    }

    IBidirectionalIterator<IsConst, T>& Implementer() override
    {
        return static_cast<IBidirectionalIterator<IsConst, T>&>(*this->mImplementer);
    }
    IBidirectionalIterator<IsConst, T> const& Implementer() const override
    {
        return static_cast<IBidirectionalIterator<IsConst, T> const&>(*this->mImplementer);
    }
};

template <bool IsConst, class T>
class CRandomAccessIterator : public CBidirectionalIterator<IsConst, T> {
public:
    CRandomAccessIterator() {}
    explicit CRandomAccessIterator(IRandomAccessIterator<IsConst, T> const& implementer)
        : CBidirectionalIterator<IsConst, T>(implementer)
    {
    }

    IRandomAccessIterator<IsConst, T>& Implementer() override
    {
        return static_cast<IRandomAccessIterator<IsConst, T>&>(*this->mImplementer);
    }
    IRandomAccessIterator<IsConst, T> const& Implementer() const override
    {
        return static_cast<IRandomAccessIterator<IsConst, T> const&>(*this->mImplementer);
    }

    virtual bool operator<(CRandomAccessIterator const& other) const { return Implementer() < other.Implementer(); }
};

} // namespace SL
