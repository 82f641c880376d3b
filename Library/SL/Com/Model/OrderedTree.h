#pragma once

// A small ordered n-ary tree: every node owns its children in order and knows
// its parent. It offers what the entity identifiers need: pre-order and
// sibling traversal, appending, moving children to another node, erasing a
// subtree, sorting the siblings of every level and structural equality.
// Node handles stay valid until their node is erased or the tree destroyed.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace SL {

template <typename T>
class COrderedTree {
public:
    class CNode {
    public:
        explicit CNode(T const& data) : mData(data), mParent(nullptr) {}

        T mData;

        CNode* GetParent() const { return mParent; }
        std::size_t GetChildCount() const { return mChildren.size(); }
        bool IsLeaf() const { return mChildren.empty(); }
        CNode* GetChild(std::size_t index) const { return mChildren[index].get(); }
        CNode* FirstChild() const { return mChildren.empty() ? nullptr : mChildren.front().get(); }

        // The next sibling, or none for the last child (and for the root).
        CNode* NextSibling() const
        {
            if (mParent == nullptr) {
                return nullptr;
            }
            std::size_t const index = mParent->IndexOf(this);
            return index + 1 < mParent->mChildren.size() ? mParent->mChildren[index + 1].get() : nullptr;
        }

    private:
        friend class COrderedTree;

        std::size_t IndexOf(CNode const* child) const
        {
            for (std::size_t i = 0; i < mChildren.size(); ++i) {
                if (mChildren[i].get() == child) {
                    return i;
                }
            }
            return mChildren.size();
        }

        CNode* mParent;
        std::vector<std::unique_ptr<CNode>> mChildren;
    };

    explicit COrderedTree(T const& rootData) : mRoot(new CNode(rootData)) {}

    COrderedTree(COrderedTree const& other) : mRoot(CopySubtree(*other.mRoot)) {}

    COrderedTree& operator=(COrderedTree const& other)
    {
        if (this != &other) {
            mRoot = CopySubtree(*other.mRoot);
        }
        return *this;
    }

    CNode* Root() const { return mRoot.get(); }

    // Appends a new node as the last child of parent.
    CNode* AppendChild(CNode* parent, T const& data)
    {
        std::unique_ptr<CNode> node(new CNode(data));
        return Adopt(parent, std::move(node));
    }

    // Appends a deep copy of a subtree (of this or any other tree) as the last
    // child of parent.
    CNode* AppendCopy(CNode* parent, CNode const& subtree) { return Adopt(parent, CopySubtree(subtree)); }

    // Moves every child of from, in order, to the end of to's children.
    // `to` must not lie inside from's subtree.
    void MoveChildren(CNode* from, CNode* to)
    {
        for (std::unique_ptr<CNode>& child : from->mChildren) {
            child->mParent = to;
            to->mChildren.push_back(std::move(child));
        }
        from->mChildren.clear();
    }

    // Removes a node and its subtree; the root cannot be erased.
    void Erase(CNode* node)
    {
        CNode* const parent = node->mParent;
        if (parent == nullptr) {
            return;
        }
        parent->mChildren.erase(parent->mChildren.begin() + static_cast<std::ptrdiff_t>(parent->IndexOf(node)));
    }

    // Sorts the children of every node of the tree (stable).
    template <typename Less>
    void SortAll(Less less)
    {
        SortBelow(mRoot.get(), less);
    }

    // The node after node in pre-order, or none.
    static CNode* NextPreOrder(CNode const* node)
    {
        if (!node->mChildren.empty()) {
            return node->mChildren.front().get();
        }
        while (node != nullptr) {
            CNode* const sibling = node->NextSibling();
            if (sibling != nullptr) {
                return sibling;
            }
            node = node->mParent;
        }
        return nullptr;
    }

    // The node after the subtree of node in pre-order, or none.
    static CNode* NextAfterSubtree(CNode const* node)
    {
        while (node != nullptr) {
            CNode* const sibling = node->NextSibling();
            if (sibling != nullptr) {
                return sibling;
            }
            node = node->mParent;
        }
        return nullptr;
    }

    std::size_t Size() const { return CountBelow(*mRoot); }

    // Whether node lies in this tree.
    bool Contains(CNode const* node) const
    {
        for (CNode const* n = mRoot.get(); n != nullptr; n = NextPreOrder(n)) {
            if (n == node) {
                return true;
            }
        }
        return false;
    }

    // Same shape and equal data, node by node.
    bool operator==(COrderedTree const& other) const { return Equal(*mRoot, *other.mRoot); }
    bool operator!=(COrderedTree const& other) const { return !(*this == other); }

private:
    static CNode* Adopt(CNode* parent, std::unique_ptr<CNode> node)
    {
        node->mParent = parent;
        parent->mChildren.push_back(std::move(node));
        return parent->mChildren.back().get();
    }

    static std::unique_ptr<CNode> CopySubtree(CNode const& source)
    {
        std::unique_ptr<CNode> copy(new CNode(source.mData));
        for (std::unique_ptr<CNode> const& child : source.mChildren) {
            Adopt(copy.get(), CopySubtree(*child));
        }
        return copy;
    }

    template <typename Less>
    static void SortBelow(CNode* node, Less less)
    {
        std::stable_sort(node->mChildren.begin(), node->mChildren.end(),
            [&less](std::unique_ptr<CNode> const& a, std::unique_ptr<CNode> const& b) { return less(a->mData, b->mData); });
        for (std::unique_ptr<CNode>& child : node->mChildren) {
            SortBelow(child.get(), less);
        }
    }

    static std::size_t CountBelow(CNode const& node)
    {
        std::size_t count = 1;
        for (std::unique_ptr<CNode> const& child : node.mChildren) {
            count += CountBelow(*child);
        }
        return count;
    }

    static bool Equal(CNode const& a, CNode const& b)
    {
        if (!(a.mData == b.mData) || a.mChildren.size() != b.mChildren.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.mChildren.size(); ++i) {
            if (!Equal(*a.mChildren[i], *b.mChildren[i])) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<CNode> mRoot;
};

} // namespace SL
