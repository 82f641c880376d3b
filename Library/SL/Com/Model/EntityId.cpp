/*
 * Builds, folds, compares and walks entity identifier trees. Set<N> and Attribute work on
 * mCurrentNodes, the positions the next node is appended under. Copies, Shrink and folding clear
 * or prune that list, so chained building continues only on the object being built. Merge and
 * Shrink end in Normalize, and Extract builds its result through Merge, so equal sets of paths end
 * up with the same tree shape for operator== to compare. Index -1 and attribute mask 0 act as
 * wildcards in Match, Includes and Intersects. The iterator turns each leaf into a fresh
 * identifier holding its path, and ClassInvariant checks which type may sit under which.
 */
#include "SL/Com/Model/EntityId.h"

#include <ostream>
#include <string>

namespace SL {

// ---------------------------------------------------------------------------
// CEntityCollection

template <typename E, typename C>
CEntityCollection<E, C>::CEntityCollection() : mTree(new CTree(CNode(-1, -2, 0)))
{
    // The root starts as the one current node, so the first Set<N> appends a top-level node.
    mCurrentNodes.push_back(mTree->Root());
}

template <typename E, typename C>
CEntityCollection<E, C>::CEntityCollection(CEntityCollection const& other) : mTree(new CTree(*other.mTree))
{
}

template <typename E, typename C>
CEntityCollection<E, C>& CEntityCollection<E, C>::operator=(CEntityCollection const& other)
{
    if (this != &other) {
        mTree.reset(new CTree(*other.mTree));
        // The result has no current node, like a copy-constructed one, so AddNode and
        // SetCurrentAttributes do nothing on it until InitializeCurrentNode runs.
        mCurrentNodes.clear();
    }
    return *this;
}

template <typename E, typename C>
void CEntityCollection<E, C>::AddNode(CNode const& node)
{
    std::vector<CPosition*> added;
    added.reserve(mCurrentNodes.size());
    // Each current node gets its own copy of node, and every new child becomes current; two
    // current nodes therefore give two new current nodes.
    for (CPosition* current : mCurrentNodes) {
        added.push_back(mTree->AppendChild(current, node));
    }
    mCurrentNodes.swap(added);
}

template <typename E, typename C>
void CEntityCollection<E, C>::SetCurrentAttributes(E attributes)
{
    for (CPosition* current : mCurrentNodes) {
        // Only the current nodes change. After Set<0>(-1).Set<1>(2).Attribute(0x2), the channel
        // leaf holds 0x2 and the wave node keeps 0.
        current->mData.mAttributes = attributes;
    }
}

template <typename E, typename C>
void CEntityCollection<E, C>::InitializeCurrentNode()
{
    mCurrentNodes.assign(1, mTree->Root());
}

template <typename E, typename C>
bool CEntityCollection<E, C>::IsEmpty() const
{
    return mTree->Root()->IsLeaf();
}

template <typename E, typename C>
typename CEntityCollection<E, C>::CPosition* CEntityCollection<E, C>::GetFirstEntityLeafNode() const
{
    CPosition* node = mTree->Root();
    // With nothing below the root there is no entity leaf; otherwise first children are followed
    // down to a leaf.
    if (node->IsLeaf()) {
        return nullptr;
    }
    while (!node->IsLeaf()) {
        node = node->FirstChild();
    }
    return node;
}

template <typename E, typename C>
E CEntityCollection<E, C>::GetElement() const
{
    CPosition const* const leaf = GetFirstEntityLeafNode();
    // 0 also means "every attribute", so an empty identifier reads the same as a leaf with the
    // full mask.
    return leaf == nullptr ? E(0) : leaf->mData.mAttributes;
}

template <typename E, typename C>
void CEntityCollection<E, C>::SetElement(E attributes)
{
    CPosition* const leaf = GetFirstEntityLeafNode();
    if (leaf != nullptr) {
        leaf->mData.mAttributes = attributes;
    }
}

template <typename E, typename C>
bool CEntityCollection<E, C>::operator==(CEntityCollection const& other) const
{
    // Differing sizes reject cheaply before the node-by-node comparison.
    return mTree->Size() == other.mTree->Size() && *mTree == *other.mTree;
}

template <typename E, typename C>
void CEntityCollection<E, C>::Merge(CEntityCollection const& other)
{
    // A copy first, so that merging a collection into itself is well defined.
    CTree const source(*other.mTree);
    for (CPosition const* child = source.Root()->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // Each top-level subtree of the copy goes under this root whole, duplicates included; the
        // Normalize below folds them.
        mTree->AppendCopy(mTree->Root(), *child);
    }
    Normalize();
}

template <typename E, typename C>
void CEntityCollection<E, C>::NormalizeBelow(CPosition* parent)
{
    // The child count is read again on each pass because Erase shrinks the range. After an erase j
    // stays put, since the next sibling has moved into slot j.
    for (std::size_t i = 0; i < parent->GetChildCount(); ++i) {
        CPosition* const n = parent->GetChild(i);
        std::size_t j = i + 1;
        while (j < parent->GetChildCount()) {
            CPosition* const m = parent->GetChild(j);
            // Leaves {1,2,0x2} and {1,2,0x4} fold into {1,2,0x6}. A leaf with mask 0 and a leaf
            // with a mask stay apart, as do a leaf and an inner node of the same type and index.
            if (m->mData.mType != n->mData.mType || m->mData.mIndex != n->mData.mIndex) {
                ++j;
            } else if (!n->IsLeaf() && !m->IsLeaf()) {
                // The children of m move under n before m is erased; the recursion below then
                // folds those children among n's own.
                mTree->MoveChildren(m, n);
                mTree->Erase(m);
            } else if (n->IsLeaf() && m->IsLeaf() && n->mData.mAttributes != 0 && m->mData.mAttributes != 0) {
                n->mData.mAttributes = n->mData.mAttributes | m->mData.mAttributes;
                mTree->Erase(m);
            } else {
                ++j;
            }
        }
        // Recursion comes after this level is folded, so children moved in from erased siblings
        // are folded too.
        NormalizeBelow(n);
    }
}

template <typename E, typename C>
void CEntityCollection<E, C>::Normalize()
{
    NormalizeBelow(mTree->Root());
    // Siblings are sorted only after folding, by type, then index, then attributes, so index -1
    // sorts before 0.
    mTree->SortAll([](CNode const& a, CNode const& b) { return a < b; });
    // Folding may have erased nodes that were current.
    DropLostCurrentNodes();
}

template <typename E, typename C>
void CEntityCollection<E, C>::DropLostCurrentNodes()
{
    // Folding erases nodes; a current node that went with them is forgotten
    // rather than left dangling.
    std::vector<CPosition*> kept;
    for (CPosition* current : mCurrentNodes) {
        if (mTree->Contains(current)) {
            kept.push_back(current);
        }
    }
    mCurrentNodes.swap(kept);
}

template <typename E, typename C>
bool CEntityCollection<E, C>::Match(CNode const& a, CNode const& b)
{
    // -1 on either side matches any index, so {1,-1} matches {1,2} both ways.
    return a.mType == b.mType && (a.mIndex == b.mIndex || a.mIndex == -1 || b.mIndex == -1);
}

template <typename E, typename C>
bool CEntityCollection<E, C>::IncludesRange(CPosition const* mine, CPosition const* theirs, bool strict)
{
    // Every sibling in the other range must be covered by some sibling in this range.
    for (CPosition const* o = theirs; o != nullptr; o = o->NextSibling()) {
        bool found = false;
        for (CPosition const* t = mine; t != nullptr && !found; t = t->NextSibling()) {
            // The wildcard runs both ways, so a specific mine {1,2} also covers theirs {1,-1}.
            if (!Match(t->mData, o->mData)) {
                continue;
            }
            E const ta = t->mData.mAttributes;
            E const oa = o->mData.mAttributes;
            if (t->IsLeaf() && o->IsLeaf()) {
                // My mask 0 covers any leaf. Otherwise their mask must be non-zero and within
                // mine: 0x2 is covered by 0x6, but their 0 (all) is not.
                found = ta == 0 || (oa != 0 && (oa & ~ta) == 0);
            } else if (!t->IsLeaf() && !o->IsLeaf()) {
                found = IncludesRange(t->FirstChild(), o->FirstChild(), strict);
            } else if (!strict && t->IsLeaf() && !o->IsLeaf()) {
                // Only when not strict: my leaf with mask 0 covers their deeper path, e.g. mine
                // {0,-1,0} covers theirs {0,1}->{1,2}. My inner node never covers their leaf.
                found = ta == 0;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

template <typename E, typename C>
bool CEntityCollection<E, C>::Includes(CEntityCollection const& other, bool strict) const
{
    // An empty other gives a null range and true; an empty this includes only an empty other.
    return IncludesRange(mTree->Root()->FirstChild(), other.mTree->Root()->FirstChild(), strict);
}

template <typename E, typename C>
bool CEntityCollection<E, C>::IntersectsRange(CPosition const* mine, CPosition const* theirs, bool strict)
{
    for (CPosition const* n = mine; n != nullptr; n = n->NextSibling()) {
        for (CPosition const* m = theirs; m != nullptr; m = m->NextSibling()) {
            if (!Match(n->mData, m->mData)) {
                continue;
            }
            E const na = n->mData.mAttributes;
            E const ma = m->mData.mAttributes;
            if (n->IsLeaf() && m->IsLeaf()) {
                // Two leaves meet when either covers all attributes or the masks share a bit.
                if (na == 0 || ma == 0 || (na & ma) != 0) {
                    return true;
                }
            } else if (!n->IsLeaf() && !m->IsLeaf()) {
                if (IntersectsRange(n->FirstChild(), m->FirstChild(), strict)) {
                    return true;
                }
            } else if (!strict) {
                // Only when not strict: a leaf with mask 0 meets an inner node on the other side.
                E const leafAttributes = n->IsLeaf() ? na : ma;
                if (leafAttributes == 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

template <typename E, typename C>
bool CEntityCollection<E, C>::Intersects(CEntityCollection const& other, bool strict) const
{
    // If either side is empty there are no pairs to test, so the result is false.
    return IntersectsRange(mTree->Root()->FirstChild(), other.mTree->Root()->FirstChild(), strict);
}

template <typename E, typename C>
void CEntityCollection<E, C>::Shrink(E type)
{
    boost::shared_ptr<CTree> const shrunk(new CTree(CNode(-1, -2, 0)));
    CPosition* const oldRoot = mTree->Root();

    // Paths without a node of the type stay as they were.
    for (CPosition* node = oldRoot->FirstChild(); node != nullptr; node = CTree::NextPreOrder(node)) {
        if (!node->IsLeaf()) {
            continue;
        }
        std::vector<CPosition const*> path;
        bool holdsType = false;
        for (CPosition const* p = node; p != oldRoot; p = p->GetParent()) {
            path.push_back(p);
            holdsType = holdsType || p->mData.mType == type;
        }
        if (holdsType) {
            continue;
        }
        CPosition* parent = shrunk->Root();
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            parent = shrunk->AppendChild(parent, (*it)->mData);
        }
    }

    // Every subtree that starts at a node of the type goes to the top level.
    for (;;) {
        // The scan restarts after each erase. Its first pre-order hit is the topmost node of the
        // type on its branch, so nested nodes of the type travel inside that subtree. For example,
        // Wave 0 -> Channel 2 -> Envelope 1 shrunk by type 1 becomes top-level Channel 2 ->
        // Envelope 1.
        CPosition* found = nullptr;
        for (CPosition* node = oldRoot->FirstChild(); node != nullptr; node = CTree::NextPreOrder(node)) {
            if (node->mData.mType == type) {
                found = node;
                break;
            }
        }
        if (found == nullptr) {
            break;
        }
        shrunk->AppendCopy(shrunk->Root(), *found);
        mTree->Erase(found);
    }

    // Iterators made earlier hold the old tree through their shared pointer and keep it alive.
    mTree = shrunk;
    // The current nodes pointed into the old tree.
    mCurrentNodes.clear();
    Normalize();
}

template class CEntityCollection<int, CEntityIdConstraint>;

// ---------------------------------------------------------------------------
// CEntityCollectionIterator

template <typename TId>
CEntityCollectionIterator<TId>::CEntityCollectionIterator(
    boost::shared_ptr<CTree> const& tree, CPosition* node, int typeFilter)
    : mTree(tree), mNode(node), mClimbing(false), mTypeFilter(typeFilter)
{
    // Positions on the first matching leaf at once, so Begin equals End when there is none.
    SkipToLeaf();
}

template <typename TId>
void CEntityCollectionIterator<TId>::SkipToLeaf()
{
    // Inner nodes are always skipped. A filter of -1 accepts a leaf of any type.
    while (mNode != nullptr && !(mNode->IsLeaf() && (mTypeFilter == -1 || mNode->mData.mType == mTypeFilter))) {
        mNode = CTree::NextPreOrder(mNode);
    }
    mClimbing = false;
}

template <typename TId>
void CEntityCollectionIterator<TId>::increment()
{
    // Incrementing the end stays at the end.
    if (mNode == nullptr) {
        return;
    }
    mClimbing = true;
    mNode = CTree::NextPreOrder(mNode);
    SkipToLeaf();
}

template <typename TId>
TId CEntityCollectionIterator<TId>::dereference() const
{
    // The end yields an empty identifier, which means "everything" to the copy operations.
    TId id;
    if (mNode == nullptr || mTree == nullptr) {
        return id;
    }
    std::vector<CPosition const*> path;
    // The walk stops below the root, so the fresh identifier's own root is not added twice.
    for (CPosition const* p = mNode; p != nullptr && p->GetParent() != nullptr; p = p->GetParent()) {
        path.push_back(p);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        id.AddNode(typename TId::CNode((*it)->mData.mType, (*it)->mData.mIndex, 0));
    }
    // Only the leaf gets its mask; inner nodes are added with 0. A leaf {2,1,0x2} under {1,2}
    // under {0,-1} gives {0,-1,0}->{1,2,0}->{2,1,0x2}.
    id.SetCurrentAttributes(mNode->mData.mAttributes);
    return id;
}

template class CEntityCollectionIterator<CEntityId>;

// ---------------------------------------------------------------------------
// CEntityCollectionAdapter

template <typename TId, typename TCollection>
typename CEntityCollectionAdapter<TId, TCollection>::CIterator CEntityCollectionAdapter<TId, TCollection>::Begin() const
{
    // An empty tree has a null first child, so Begin equals End; iterators compare by node pointer
    // only.
    return CIterator(mCollection->GetTree(), mCollection->GetTree()->Root()->FirstChild());
}

template <typename TId, typename TCollection>
typename CEntityCollectionAdapter<TId, TCollection>::CIterator CEntityCollectionAdapter<TId, TCollection>::End() const
{
    return CIterator(mCollection->GetTree(), nullptr);
}

template <typename TId, typename TCollection>
TId CEntityCollectionAdapter<TId, TCollection>::Extract(TId const& filter) const
{
    TId result;
    CIterator const end = End();
    CIterator const filterEnd = filter.End();
    for (CIterator a = Begin(); a != end; ++a) {
        TId const path = *a;
        for (CIterator b = filter.Begin(); b != filterEnd; ++b) {
            // A leaf path is kept once any filter path includes it, not strictly. Filter {2,0,0}
            // keeps {2,0,0x2}, but not {0,1}->{2,0}, whose top type differs.
            if ((*b).Includes(path, false)) {
                result.Merge(path);
                break;
            }
        }
    }
    return result;
}

template class CEntityCollectionAdapter<CEntityId, CEntityCollection<int, CEntityIdConstraint>>;

// ---------------------------------------------------------------------------
// CEntityIdConstraint

bool CEntityIdConstraint::ClassInvariant(CEntityId const& id)
{
    typedef CEntityId::CTree CTree;
    for (CEntityId::CPosition const* node = id.GetTree()->Root(); node != nullptr; node = CTree::NextPreOrder(node)) {
        CEntityId::CPosition const* const parent = node->GetParent();
        // -2 stands for "no parent"; no node type equals it, so a root other than -1 fails.
        int const parentType = parent == nullptr ? -2 : parent->mData.mType;
        bool valid = false;
        // Wave -> Channel -> Envelope passes; Channel -> Wave or Loop -> Envelope fails, as does
        // any type outside -1 to 3.
        switch (node->mData.mType) {
        case -1:
            valid = parent == nullptr;
            break;
        case 0:
            valid = parentType == -1;
            break;
        case 1:
        case 3:
            valid = parentType == -1 || parentType == 0;
            break;
        case 2:
            valid = parentType == -1 || parentType == 0 || parentType == 1;
            break;
        default:
            valid = false;
            break;
        }
        if (!valid) {
            return false;
        }
    }
    return true;
}

std::string CEntityIdConstraint::TypeToString(int type)
{
    switch (type) {
    case 0:
        return "Wave";
    case 1:
        return "Channel";
    case 2:
        return "Envelope";
    case 3:
        return "Loop";
    case -1:
        return "Invalid";
    default:
        // Unknown types give an empty text rather than an error.
        return std::string();
    }
}

std::ostream& operator<<(std::ostream& stream, CEntityCollection<int, CEntityIdConstraint>::CNode const& node)
{
    // Digits written without the stream's locale.
    stream << CEntityIdConstraint::TypeToString(node.mType) << ", " << std::to_string(node.mIndex) << ", "
           << std::to_string(node.mAttributes) << std::endl;
    return stream;
}

} // namespace SL
