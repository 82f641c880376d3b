#pragma once

// Entity identifiers: a tree of {type, index, attributes} nodes that names
// parts of a sound model (waves, channels, envelopes, loops; an index of -1
// meaning every one) and attribute bits of those parts (0 meaning every
// attribute). The attribute-copy operations take one and copy only what it
// names; an identifier with nothing below its root means "everything".
//
//     SL::CEntityId id;
//     id.Set<0>(-1).Set<1>(2).Attribute(0x2);   // the name of channel 2 of every wave

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include <boost/iterator/iterator_facade.hpp>
#include <boost/shared_ptr.hpp>

#include "SL/Com/Model/OrderedTree.h"

namespace SL {

class CEntityId;

// A collection of entity paths stored as a tree whose root is {-1, -2, 0}.
template <typename E, typename TConstraint>
class CEntityCollection {
public:
    class CNode {
    public:
        CNode() : mType(-1), mIndex(-2), mAttributes(0) {}
        CNode(E type, E index, E attributes) : mType(type), mIndex(index), mAttributes(attributes) {}

        // By type, then index, then attributes.
        bool operator<(CNode const& other) const
        {
            if (mType != other.mType) {
                return mType < other.mType;
            }
            if (mIndex != other.mIndex) {
                return mIndex < other.mIndex;
            }
            return mAttributes < other.mAttributes;
        }
        bool operator==(CNode const& other) const
        {
            return mType == other.mType && mIndex == other.mIndex && mAttributes == other.mAttributes;
        }
        bool operator!=(CNode const& other) const { return !(*this == other); }

        // 0 Wave, 1 Channel, 2 Envelope, 3 Loop; -1 for the root.
        E mType;
        // Which one within the parent; -1 every index; -2 on the root.
        E mIndex;
        // Attribute bits; 0 every attribute.
        E mAttributes;
    };

    typedef COrderedTree<CNode> CTree;
    typedef typename CTree::CNode CPosition;

    // The root alone, which is also the one current node.
    CEntityCollection();
    // A deep copy of the tree that starts with no current node.
    CEntityCollection(CEntityCollection const& other);
    CEntityCollection& operator=(CEntityCollection const& other);
    virtual ~CEntityCollection() {}

    // Appends node as the last child of every current node; the new children
    // become the current nodes.
    void AddNode(CNode const& node);
    // Sets the attributes of every current node.
    void SetCurrentAttributes(E attributes);
    // Makes the root the one current node again.
    void InitializeCurrentNode();
    // True when the tree holds the root alone.
    bool IsEmpty() const;

    // The attributes of the first leaf (following first children from the
    // root); with nothing below the root: 0, and writing does nothing.
    E GetElement() const;
    void SetElement(E attributes);
    CPosition* GetFirstEntityLeafNode() const;

    // Same shape and equal nodes in pre-order.
    bool operator==(CEntityCollection const& other) const;
    bool operator!=(CEntityCollection const& other) const { return !(*this == other); }

    // Appends copies of the other's top-level subtrees, then Normalize().
    void Merge(CEntityCollection const& other);
    // Folds duplicate siblings (inner nodes of the same type and index are
    // joined, leaves with non-zero masks are or-ed) and sorts every sibling
    // range by the node order.
    void Normalize();

    // Whether every path of other is covered by a path of this.
    bool Includes(CEntityCollection const& other, bool strict) const;
    // Whether some path of this meets some path of other.
    bool Intersects(CEntityCollection const& other, bool strict) const;

    // Lifts every subtree that starts at a node of the given type to the top
    // level; paths without such a node stay; then Normalize(). Leaves no
    // current node.
    void Shrink(E type);

    boost::shared_ptr<CTree> const& GetTree() const { return mTree; }

protected:
    boost::shared_ptr<CTree> mTree;
    std::vector<CPosition*> mCurrentNodes;

private:
    static bool Match(CNode const& a, CNode const& b);
    static bool IncludesRange(CPosition const* mine, CPosition const* theirs, bool strict);
    static bool IntersectsRange(CPosition const* mine, CPosition const* theirs, bool strict);
    void NormalizeBelow(CPosition* parent);
    void DropLostCurrentNodes();
};

// Forward iterator over the leaves of an identifier's tree in pre-order;
// dereferencing gives a new identifier holding the path to the leaf.
template <typename TId>
class CEntityCollectionIterator
    : public boost::iterator_facade<CEntityCollectionIterator<TId>, TId, boost::forward_traversal_tag, TId> {
public:
    typedef typename TId::CTree CTree;
    typedef typename TId::CPosition CPosition;

    CEntityCollectionIterator() : mNode(nullptr), mClimbing(false), mTypeFilter(-1) {}
    // Starts at the first matching leaf at or after node (none: the end).
    CEntityCollectionIterator(boost::shared_ptr<CTree> const& tree, CPosition* node, int typeFilter = -1);

private:
    friend class boost::iterator_core_access;

    TId dereference() const;
    void increment();
    bool equal(CEntityCollectionIterator const& other) const { return mNode == other.mNode; }
    void SkipToLeaf();

    boost::shared_ptr<CTree> mTree;
    CPosition* mNode;
    bool mClimbing;
    int mTypeFilter;
};

// The chained building operations and the leaf view, working on the
// collection that the identifier itself is.
template <typename TId, typename TCollection>
class CEntityCollectionAdapter {
public:
    typedef CEntityCollectionIterator<TId> CIterator;

    explicit CEntityCollectionAdapter(TCollection* collection) : mCollection(collection) {}
    virtual ~CEntityCollectionAdapter() {}

    // Appends {N, index, 0} under every current node.
    template <int N>
    TId& Set(int index)
    {
        mCollection->AddNode(typename TCollection::CNode(N, index, 0));
        return static_cast<TId&>(*this);
    }

    // Sets the attributes of every current node.
    TId& Attribute(int mask)
    {
        mCollection->SetCurrentAttributes(mask);
        return static_cast<TId&>(*this);
    }

    void SetAttributes(int mask) { mCollection->SetElement(mask); }
    int GetAttributes() const { return mCollection->GetElement(); }
    bool IsAttributeNull() const { return mCollection->GetElement() == 0; }

    CIterator Begin() const;
    CIterator End() const;

    // The leaf paths of this identifier that some leaf path of the filter
    // includes (not strict), merged into a new identifier.
    TId Extract(TId const& filter) const;

protected:
    TCollection* mCollection;
};

// The shape rules and the text forms of the identifier tree.
class CEntityIdConstraint {
public:
    typedef CEntityCollection<int, CEntityIdConstraint>::CNode CNode;

    // Root type only at the top; Wave under the root; Channel and Loop under
    // the root or a Wave; Envelope under the root, a Wave or a Channel.
    static bool ClassInvariant(CEntityId const& id);

    // "Wave", "Channel", "Envelope", "Loop", "Invalid" for -1, else empty.
    static std::string TypeToString(int type);

    // ", " and the attribute text of the node's kind for the mask; nothing
    // for a mask of -1.
    static std::ostream& PrintElement(CNode const& node, int attributes, std::ostream& stream);
};

class CEntityId : public CEntityCollection<int, CEntityIdConstraint>,
                  public CEntityCollectionAdapter<CEntityId, CEntityCollection<int, CEntityIdConstraint>> {
public:
    typedef CEntityCollection<int, CEntityIdConstraint> CCollection;
    typedef CEntityCollectionAdapter<CEntityId, CCollection> CAdapter;

    CEntityId() : CCollection(), CAdapter(this) {}
    CEntityId(CEntityId const& other) : CCollection(other), CAdapter(this) {}
    CEntityId& operator=(CEntityId const& other)
    {
        CCollection::operator=(other);
        return *this;
    }
    virtual ~CEntityId() {}

    using CCollection::operator==;
    using CCollection::operator!=;
};

// "<type>, <index>, <attributes>" and an end of line.
std::ostream& operator<<(std::ostream& stream, CEntityCollection<int, CEntityIdConstraint>::CNode const& node);

extern template class CEntityCollection<int, CEntityIdConstraint>;
extern template class CEntityCollectionIterator<CEntityId>;
extern template class CEntityCollectionAdapter<CEntityId, CEntityCollection<int, CEntityIdConstraint>>;

} // namespace SL
