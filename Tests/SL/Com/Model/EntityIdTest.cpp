/*
 * Tests CEntityId, a tree of typed, indexed nodes whose root-to-leaf paths each carry an attribute
 * mask. Chained Set<N>(index) calls append a node under every current node, and
 * InitializeCurrentNode sends the next Set back to the root so that a new path starts beside the
 * old ones. Paths flattens an identifier into one string per leaf path, so each expectation can
 * compare a whole tree at once. The tests cover copying, inclusion and intersection with the
 * wildcard index -1 and the all-attributes mask 0, normalization and merging, shrinking,
 * extraction by a filter, the nesting invariant and the constraint printers.
 */
#include "SL/Com/Model/EntityId.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SL/Com/Model/Entity.h"

namespace {

using SL::CEntityId;

// Leaf paths written as "Type(index)/...:attributes", in iteration order.
std::vector<std::string> Paths(CEntityId const& id)
{
    // Each iterated element is itself a single-path identifier, so following FirstChild from the
    // root's first child walks that one path down to its leaf.
    std::vector<std::string> paths;
    for (CEntityId::CIterator it = id.Begin(); it != id.End(); ++it) {
        CEntityId const path = *it;
        std::string text;
        for (CEntityId::CPosition const* node = path.GetTree()->Root()->FirstChild(); node != nullptr;
             node = node->FirstChild()) {
            if (!text.empty()) {
                text += "/";
            }
            // Type 3 prints as Loop, 0 as Wave, 1 as Channel and 2 as Envelope, as the
            // expectations below show.
            text += SL::CEntityIdConstraint::TypeToString(node->mData.mType) + "(" + std::to_string(node->mData.mIndex)
                + ")";
        }
        // The mask comes from the path's leaf, for example 0x2 gives ":2".
        paths.push_back(text + ":" + std::to_string(path.GetAttributes()));
    }
    return paths;
}

// A one-node Loop(index) identifier with the given mask, the usual operand of the inclusion and
// intersection checks.
CEntityId Loop(int index, int attributes)
{
    CEntityId id;
    id.Set<3>(index).Attribute(attributes);
    return id;
}

TEST(EntityId, NewIdentifierIsEmptyAndChainsBuildPaths)
{
    CEntityId id;
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_TRUE(id.Begin() == id.End());
    EXPECT_TRUE(id.IsAttributeNull());
    EXPECT_EQ(id.GetAttributes(), 0);
    id.SetAttributes(7); // nothing below the root: nothing to write
    EXPECT_EQ(id.GetAttributes(), 0);
    // An empty identifier equals IEntity::sCopyAll, and any node at all makes them differ.
    EXPECT_TRUE(id == SL::IEntity::sCopyAll);

    CEntityId loop;
    loop.Set<3>(0);
    EXPECT_FALSE(loop.IsEmpty());
    EXPECT_FALSE(loop == SL::IEntity::sCopyAll);

    CEntityId channel;
    // Attribute sets the mask on the leaf that the chain has just added, here giving
    // "Wave(-1)/Channel(2):2".
    channel.Set<0>(-1).Set<1>(2).Attribute(0x2);
    EXPECT_EQ(Paths(channel), std::vector<std::string>({"Wave(-1)/Channel(2):2"}));
    EXPECT_EQ(channel.GetAttributes(), 2);
    channel.SetAttributes(0x8);
    EXPECT_EQ(Paths(channel), std::vector<std::string>({"Wave(-1)/Channel(2):8"}));
    EXPECT_TRUE(SL::CEntityIdConstraint::ClassInvariant(channel));
}

// A copy shares the tree but not the insertion point, so Set on it changes nothing until
// InitializeCurrentNode is called.
TEST(EntityId, CopyStartsWithoutCurrentNodes)
{
    CEntityId original;
    original.Set<0>(0);
    CEntityId copy(original);
    EXPECT_TRUE(copy == original);
    copy.Set<1>(1).Attribute(0x4);
    EXPECT_TRUE(copy == original);
    copy.InitializeCurrentNode();
    copy.Set<3>(0);
    EXPECT_FALSE(copy == original);
    // The new Loop(0) is a second root child after Wave(0), and the original keeps its single
    // path.
    EXPECT_EQ(Paths(copy), std::vector<std::string>({"Wave(0):0", "Loop(0):0"}));
    EXPECT_EQ(Paths(original), std::vector<std::string>({"Wave(0):0"}));

    CEntityId assigned;
    // Assignment behaves like copy construction: Set<1>(9) finds no current node and adds nothing.
    assigned = original;
    assigned.Set<1>(9);
    EXPECT_TRUE(assigned == original);
}

TEST(EntityId, SetAppendsUnderEveryCurrentNode)
{
    CEntityId id;
    id.Set<0>(0);
    id.InitializeCurrentNode();
    id.Set<0>(1);
    // Only Wave(1) is current now; a channel goes under it alone.
    id.Set<1>(3);
    EXPECT_EQ(Paths(id), std::vector<std::string>({"Wave(0):0", "Wave(1)/Channel(3):0"}));
}

TEST(EntityId, Inclusion)
{
    // Masks compare by containment: 0x30 covers 0x10 because 0x30 & 0x10 == 0x10, while 0x10 does
    // not cover 0x30. Mask 0 stands for every attribute, so it covers 0x10, but 0x10 does not
    // cover 0.
    EXPECT_TRUE(Loop(0, 0).Includes(Loop(0, 0x10), false));
    EXPECT_FALSE(Loop(0, 0x10).Includes(Loop(0, 0x30), false));
    EXPECT_TRUE(Loop(0, 0x30).Includes(Loop(0, 0x10), false));
    EXPECT_FALSE(Loop(0, 0x10).Includes(Loop(0, 0), false)); // 0 means every attribute
    // Index -1 on either side matches any index, while 4 and 5 do not match.
    EXPECT_TRUE(Loop(-1, 0).Includes(Loop(5, 0x40), false));
    EXPECT_TRUE(Loop(5, 0).Includes(Loop(-1, 0x40), false));
    EXPECT_FALSE(Loop(4, 0).Includes(Loop(5, 0), false));
    EXPECT_TRUE(Loop(0, 0x10).Includes(CEntityId(), true)); // nothing to cover

    CEntityId wave;
    wave.Set<0>(0);
    CEntityId waveChannel;
    waveChannel.Set<0>(0).Set<1>(1).Attribute(0x2);
    // A whole-entity leaf covers deeper paths unless strict.
    EXPECT_TRUE(wave.Includes(waveChannel, false));
    EXPECT_FALSE(wave.Includes(waveChannel, true));
    EXPECT_FALSE(waveChannel.Includes(wave, false));
    CEntityId allChannels;
    allChannels.Set<0>(-1).Set<1>(-1);
    // With strict set, the depths must agree, and the -1 wildcards at both levels still cover
    // Wave(0)/Channel(1).
    EXPECT_TRUE(allChannels.Includes(waveChannel, true));
}

TEST(EntityId, Intersection)
{
    // Two masks intersect when they share a bit, as 0x10 and 0x30 do, while 0x10 and 0x20 do not.
    // Mask 0 intersects any mask, and an empty identifier intersects nothing.
    EXPECT_TRUE(Loop(0, 0x10).Intersects(Loop(0, 0x30), true));
    EXPECT_FALSE(Loop(0, 0x10).Intersects(Loop(0, 0x20), false));
    EXPECT_TRUE(Loop(0, 0).Intersects(Loop(0, 0x20), true));
    EXPECT_TRUE(Loop(-1, 0x20).Intersects(Loop(3, 0x20), true));
    EXPECT_FALSE(Loop(0, 0x10).Intersects(CEntityId(), false));
    EXPECT_FALSE(CEntityId().Intersects(Loop(0, 0), false));

    CEntityId wave;
    wave.Set<0>(0);
    CEntityId waveChannel;
    waveChannel.Set<0>(0).Set<1>(1).Attribute(0x2);
    EXPECT_TRUE(wave.Intersects(waveChannel, false));
    EXPECT_TRUE(waveChannel.Intersects(wave, false));
    EXPECT_FALSE(wave.Intersects(waveChannel, true));
    CEntityId otherChannel;
    otherChannel.Set<0>(0).Set<1>(2);
    // Same wave but Channel(1) against Channel(2), so the paths never meet.
    EXPECT_FALSE(waveChannel.Intersects(otherChannel, false));
}

// a and b hold the same four paths added in different orders. After Normalize both are sorted by
// type, then by index, and the two Wave(1) inner nodes become one, so the trees compare equal.
TEST(EntityId, NormalizeMergesDuplicatesAndSorts)
{
    CEntityId a;
    a.Set<3>(0);
    a.InitializeCurrentNode();
    a.Set<0>(1).Set<1>(2);
    a.InitializeCurrentNode();
    a.Set<0>(1).Set<1>(0);
    a.InitializeCurrentNode();
    a.Set<0>(0);

    CEntityId b;
    b.Set<0>(0);
    b.InitializeCurrentNode();
    b.Set<0>(1).Set<1>(0);
    b.InitializeCurrentNode();
    b.Set<3>(0);
    b.InitializeCurrentNode();
    b.Set<0>(1).Set<1>(2);

    EXPECT_FALSE(a == b);
    a.Normalize();
    b.Normalize();
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Paths(a), std::vector<std::string>({"Wave(0):0", "Wave(1)/Channel(0):0", "Wave(1)/Channel(2):0", "Loop(0):0"}));

    CEntityId leaves = Loop(0, 0x10);
    // Two leaves on the same path fold into one, OR-ing their masks: 0x10 | 0x20 = 0x30 = 48.
    leaves.Merge(Loop(0, 0x20));
    EXPECT_EQ(Paths(leaves), std::vector<std::string>({"Loop(0):48"}));

    CEntityId kept = Loop(0, 0);
    kept.Merge(Loop(0, 0x10));
    // A mask-0 leaf does not fold with a 0x10 leaf, so both stay, ordered by mask.
    EXPECT_EQ(Paths(kept), std::vector<std::string>({"Loop(0):0", "Loop(0):16"}));

    // A leaf and an inner node of the same kind and index stay apart.
    CEntityId mixed;
    mixed.Set<0>(0);
    CEntityId inner;
    inner.Set<0>(0).Set<3>(0);
    mixed.Merge(inner);
    EXPECT_EQ(Paths(mixed), std::vector<std::string>({"Wave(0):0", "Wave(0)/Loop(0):0"}));

    // Merging into itself doubles nothing.
    CEntityId self = Loop(1, 0x40);
    self.Merge(self);
    EXPECT_EQ(Paths(self), std::vector<std::string>({"Loop(1):64"}));
}

// A current node that Normalize folds away is dropped from the current set, while one that is
// moved keeps its place in it.
TEST(EntityId, NormalizeForgetsFoldedCurrentNodes)
{
    CEntityId id;
    id.Set<3>(0).Attribute(0x10);
    id.InitializeCurrentNode();
    id.Set<3>(0).Attribute(0x20);
    id.Normalize(); // the second leaf is folded into the first
    id.Set<2>(0);   // its current node went with it: nothing is added
    EXPECT_EQ(Paths(id), std::vector<std::string>({"Loop(0):48"}));

    CEntityId moved;
    moved.Set<0>(0).Set<1>(0);
    moved.InitializeCurrentNode();
    moved.Set<0>(0).Set<1>(1);
    moved.Normalize(); // Channel(1) moves under the first Wave(0) and stays current
    moved.Set<2>(0);
    EXPECT_EQ(Paths(moved), std::vector<std::string>({"Wave(0)/Channel(0):0", "Wave(0)/Channel(1)/Envelope(0):0"}));
}

// Shrink(type) lifts each subtree rooted at a node of that type up to the root and drops that
// node's ancestors. Paths that have no such node, like Wave(0)/Loop(0), stay as they are.
TEST(EntityId, Shrink)
{
    CEntityId channel;
    channel.Set<0>(0).Set<1>(1);
    channel.Shrink(1);
    EXPECT_EQ(Paths(channel), std::vector<std::string>({"Channel(1):0"}));

    CEntityId loop;
    loop.Set<0>(0).Set<3>(0);
    loop.Shrink(1);
    EXPECT_EQ(Paths(loop), std::vector<std::string>({"Wave(0)/Loop(0):0"}));

    CEntityId mixed;
    mixed.Set<0>(0).Set<1>(1).Set<2>(0).Attribute(0x10);
    mixed.InitializeCurrentNode();
    mixed.Set<0>(1).Set<1>(1).Attribute(0x2);
    mixed.InitializeCurrentNode();
    mixed.Set<0>(1).Set<3>(0);
    mixed.Shrink(1);
    // Both Channel(1) subtrees are lifted (an inner node and a leaf, which do
    // not fold, sorted by their attributes); the loop path stays.
    EXPECT_EQ(Paths(mixed),
        std::vector<std::string>({"Wave(1)/Loop(0):0", "Channel(1)/Envelope(0):16", "Channel(1):2"}));

    CEntityId root;
    root.Shrink(-1); // the root itself is never lifted
    EXPECT_TRUE(root.IsEmpty());
}

// Extract returns the paths that the filter includes, normalized. The two Loop(0) leaves merge as
// 0x10 | 0x40 = 0x50 = 80, and the Envelope path is left out.
TEST(EntityId, ExtractKeepsThePathsTheFilterCovers)
{
    CEntityId id;
    id.Set<3>(0).Attribute(0x10);
    id.InitializeCurrentNode();
    id.Set<3>(1).Attribute(0x20);
    id.InitializeCurrentNode();
    id.Set<2>(0).Attribute(0x10);
    id.InitializeCurrentNode();
    id.Set<3>(0).Attribute(0x40);

    CEntityId loop0;
    loop0.Set<3>(0);
    EXPECT_EQ(Paths(id.Extract(loop0)), std::vector<std::string>({"Loop(0):80"}));

    CEntityId everyLoop;
    everyLoop.Set<3>(-1);
    EXPECT_EQ(Paths(id.Extract(everyLoop)), std::vector<std::string>({"Loop(0):80", "Loop(1):32"}));

    // An empty filter, or an empty source such as sCopyAll, yields an empty result.
    EXPECT_TRUE(id.Extract(CEntityId()).IsEmpty());
    EXPECT_TRUE(SL::IEntity::sCopyAll.Extract(loop0).IsEmpty());

    CEntityId deep;
    deep.Set<0>(0).Set<3>(0);
    EXPECT_TRUE(deep.Extract(loop0).IsEmpty()); // a loop under a wave is another path
}

// The invariant accepts the Wave, Channel, Envelope and Wave, Loop nestings and the empty tree. It
// rejects a Wave or a Loop under a Channel, and any type number without a name.
TEST(EntityId, ClassInvariant)
{
    CEntityId good;
    good.Set<0>(0).Set<1>(0).Set<2>(0);
    good.InitializeCurrentNode();
    good.Set<0>(0).Set<3>(0);
    EXPECT_TRUE(SL::CEntityIdConstraint::ClassInvariant(good));
    EXPECT_TRUE(SL::CEntityIdConstraint::ClassInvariant(CEntityId()));

    CEntityId waveUnderChannel;
    waveUnderChannel.Set<1>(0).Set<0>(0);
    EXPECT_FALSE(SL::CEntityIdConstraint::ClassInvariant(waveUnderChannel));
    CEntityId loopUnderChannel;
    loopUnderChannel.Set<1>(0).Set<3>(0);
    EXPECT_FALSE(SL::CEntityIdConstraint::ClassInvariant(loopUnderChannel));
    CEntityId unknownType;
    unknownType.Set<4>(0);
    EXPECT_FALSE(SL::CEntityIdConstraint::ClassInvariant(unknownType));
}

TEST(EntityIdPrinting, TypeNamesNodesAndAttributeTexts)
{
    EXPECT_EQ(SL::CEntityIdConstraint::TypeToString(2), "Envelope");
    EXPECT_EQ(SL::CEntityIdConstraint::TypeToString(-1), "Invalid");
    // An out-of-range type gives an empty name, while -1 gives "Invalid".
    EXPECT_EQ(SL::CEntityIdConstraint::TypeToString(7), "");

    std::ostringstream root;
    // CNode takes type, index and mask. Streaming one writes the three values separated by commas,
    // with a newline; the root is type -1 with index -2.
    root << SL::CEntityIdConstraint::CNode(-1, -2, 0);
    EXPECT_EQ(root.str(), "Invalid, -2, 0\n");

    std::ostringstream loop;
    // PrintElement writes a comma and then the mask's names as that node's type knows them. Mask
    // -1 writes nothing, and an invalid node writes "Invalid" instead of names.
    SL::CEntityIdConstraint::PrintElement(SL::CEntityIdConstraint::CNode(3, 0, 0x40), 0x40, loop);
    EXPECT_EQ(loop.str(), ", (LoopFrame)");
    std::ostringstream none;
    SL::CEntityIdConstraint::PrintElement(SL::CEntityIdConstraint::CNode(3, 0, 0x40), -1, none);
    EXPECT_EQ(none.str(), "");
    std::ostringstream envelope;
    SL::CEntityIdConstraint::PrintElement(SL::CEntityIdConstraint::CNode(2, 0, 0), 0x31, envelope);
    EXPECT_EQ(envelope.str(), ", (Activity)(Point)(Selection)");
    std::ostringstream invalid;
    SL::CEntityIdConstraint::PrintElement(SL::CEntityIdConstraint::CNode(-1, -2, 0), 0, invalid);
    EXPECT_EQ(invalid.str(), ", Invalid");
}

} // namespace
