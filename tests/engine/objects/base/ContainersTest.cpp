/*
 * Exercises an index-checked list and a tree of linked nodes, mostly through small containers
 * whose whole state can be asserted. Ownership is measured with shared_ptr use counts: a stored
 * copy adds one, so a count that falls back shows that the element was really destroyed. Tree
 * nodes are handled as raw pointers that the tree owns; they are made and linked by static
 * functions of the tree type and are dangling once they or an ancestor have been destroyed. The
 * later tests destroy whole subtrees and check both that the values go and in which order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/base/Tree.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/base/ZelkListException.h"

using namespace Zelk;

TEST(ZelkList, CheckedAccess)
{
    using List = ZelkList<int>;
    List empty;
    EXPECT_THROW(empty.At(0), List::ZelkListException);
    List list;
    for (int v : {10, 20, 30})
        list.Add(v);
    EXPECT_THROW(list.At(-1), List::ZelkListException);
    EXPECT_THROW(list.At(3), List::ZelkListException);
    // Index 3 equals the count: one past the end is refused for reading and removing, though
    // InsertAt takes it as an append.
    EXPECT_THROW(list.RemoveAt(3), List::ZelkListException);
    EXPECT_EQ(list.At(2), 30);
    try {
        list.At(5);
    } catch (const List::ZelkListException& e) {
        // The value carried is 0 although index 5 was asked for, so a handler can't learn the bad
        // index from it.
        EXPECT_EQ(e.value, 0);
    }
}

// A bad index is one of the engine's exceptions, a std::exception too: every site that catches
// those (a page's drawing, the tools) catches it, and every list raises the same type.
TEST(ZelkList, BadIndexIsAnEngineException)
{
    ZelkList<int> list;
    list.Add(1);
    EXPECT_THROW(list.InsertAt(5, 40), CZelk_Exception);
    EXPECT_THROW(list.At(1), std::exception);
    EXPECT_THROW(list.RemoveAt(-1), ZelkList<std::string>::ZelkListException);
    try {
        list.At(-2);
        // Without this line an At that returned normally would skip the handler and its checks,
        // and the test would pass.
        ADD_FAILURE() << "no exception";
    } catch (const CZelk_Exception& e) {
        EXPECT_EQ(e.GetCode(), ZelkListException::kCode);
        EXPECT_NE(std::string(e.what()).find("Index outside the list"), std::string::npos);
    }
}

TEST(ZelkList, RemoveAndInsert)
{
    ZelkList<std::string> list;
    for (const char* v : {"a", "b", "c"})
        list.Add(v);
    EXPECT_EQ(list.RemoveAt(1), "b");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "a");
    EXPECT_EQ(list[1], "c");
    // Index 2 equals the count, so this appends, giving a c d. The insertion at 0 then moves
    // everything up to z a c d, which puts "d" at 3; with four elements, 5 is the first index past
    // the append position.
    list.InsertAt(2, "d");
    list.InsertAt(0, "z");
    EXPECT_EQ(list[0], "z");
    EXPECT_EQ(list[3], "d");
    EXPECT_THROW(list.InsertAt(5, "x"), ZelkList<std::string>::ZelkListException);
}

TEST(ZelkList, OwningListDestroysItsElements)
{
    auto probe = std::make_shared<int>(1);
    {
        // Each element is a heap-allocated shared_ptr, so the probe's count drops only if the list
        // deletes the object and not merely its slot.
        ZelkList<std::unique_ptr<std::shared_ptr<int>>> owned;
        owned.Add(std::make_unique<std::shared_ptr<int>>(probe));
        // A null element is legal and counts as an element; Clear has to cope with it.
        owned.Add(nullptr);
        EXPECT_EQ(probe.use_count(), 2);
        owned.Clear();
        EXPECT_EQ(probe.use_count(), 1);
        EXPECT_EQ(owned.Count(), 0);
        // Filled again so that the list's destructor, not Clear, has to release this one.
        owned.Add(std::make_unique<std::shared_ptr<int>>(probe));
    }
    EXPECT_EQ(probe.use_count(), 1);
}

namespace {
using IntTree = Tree<std::shared_ptr<int>>;
using Node = IntTree::Node;
}

TEST(Tree, AppendKeepsOrderAndLinks)
{
    IntTree tree;
    Node* root = tree.Root();
    Node* a = IntTree::AppendChild(std::make_shared<int>(1), root);
    Node* b = IntTree::AppendChild(std::make_shared<int>(2), root);
    Node* c = IntTree::AppendChild(std::make_shared<int>(3), root);
    EXPECT_EQ(root->FirstChild(), a);
    EXPECT_EQ(root->LastChild(), c);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Next(), c);
    EXPECT_EQ(c->Next(), nullptr);
    EXPECT_EQ(c->Prev(), b);
    EXPECT_EQ(b->Prev(), a);
    EXPECT_EQ(a->Prev(), nullptr);
    EXPECT_EQ(b->Parent(), root);

    // Removing the middle node must join its neighbours and leave both ends of the root alone.
    IntTree::Destroy(b);
    EXPECT_EQ(a->Next(), c);
    EXPECT_EQ(c->Prev(), a);
    EXPECT_EQ(root->FirstChild(), a);
    EXPECT_EQ(root->LastChild(), c);

    IntTree::Destroy(a);
    IntTree::Destroy(c);
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(root->LastChild(), nullptr);
}

TEST(Tree, InsertFirstChildAndInsertBeforeKeepEveryLink)
{
    IntTree tree;
    Node* root = tree.Root();
    Node* c = IntTree::InsertFirstChild(root, std::make_shared<int>(3)); // into no children
    EXPECT_EQ(root->FirstChild(), c);
    EXPECT_EQ(root->LastChild(), c);
    Node* a = IntTree::InsertFirstChild(root, std::make_shared<int>(1));
    // With a null parent, the new node takes its parent from the sibling it goes before.
    Node* b = IntTree::InsertBefore(IntTree::MakeNode(std::make_shared<int>(2)), nullptr, c);
    // With a null sibling, the node goes last under the given parent.
    Node* d = IntTree::InsertBefore(IntTree::MakeNode(std::make_shared<int>(4)), root, nullptr);
    std::string order, backwards;
    for (Node* n = root->FirstChild(); n; n = n->Next()) {
        order += std::to_string(*n->Value());
        EXPECT_EQ(n->Parent(), root);
    }
    // Walked backwards as well, because a wrong Prev link would not show in the forward walk.
    for (Node* n = root->LastChild(); n; n = n->Prev())
        backwards += std::to_string(*n->Value());
    EXPECT_EQ(order, "1234");
    EXPECT_EQ(backwards, "4321");
    EXPECT_EQ(root->FirstChild(), a);
    EXPECT_EQ(b->Parent(), root); // the sibling's parent
    EXPECT_EQ(root->LastChild(), d);
}

TEST(Tree, DestroyingASubtreeReleasesEveryValueOnce)
{
    auto value = std::make_shared<int>(7);
    IntTree tree;
    Node* keep = IntTree::AppendChild(value, tree.Root());
    Node* doomed = IntTree::AppendChild(value, tree.Root());
    for (int i = 0; i < 3; ++i) {
        Node* child = IntTree::AppendChild(value, doomed);
        for (int j = 0; j < 2; ++j)
            IntTree::AppendChild(value, child);
    }
    // The local pointer, the two nodes under the root, three children and two grandchildren for
    // each child: 12.
    EXPECT_EQ(value.use_count(), 1 + 2 + 3 + 6);
    IntTree::Destroy(doomed);
    // The doomed subtree held 1 + 3 + 6 = 10 of the 12 references.
    EXPECT_EQ(value.use_count(), 2);
    EXPECT_EQ(tree.Root()->FirstChild(), keep);
    EXPECT_EQ(tree.Root()->LastChild(), keep);

    IntTree::AppendChild(value, keep);
    keep->DeleteChildren();
    EXPECT_EQ(keep->FirstChild(), nullptr);
    EXPECT_EQ(value.use_count(), 2);
}

TEST(Tree, DestructionFreesEverything)
{
    auto value = std::make_shared<int>(1);
    {
        IntTree tree;
        Node* n = tree.Root();
        for (int depth = 0; depth < 100; ++depth)
            n = IntTree::AppendChild(value, n);
        for (int i = 0; i < 1000; ++i)
            IntTree::AppendChild(value, tree.Root());
    }
    EXPECT_EQ(value.use_count(), 1);
}

// A chain as deep as a file can make it (an action's Next chain) is destroyed without using the
// call stack per level, by its tree and by Destroy; subtrees still go first child first, each
// node after its children.
TEST(Tree, DeepChainsAreDestroyedWithoutRecursion)
{
    constexpr int kDepth = 100000;
    auto value = std::make_shared<int>(1);
    {
        IntTree tree;
        Node* n = tree.Root();
        for (int depth = 0; depth < kDepth; ++depth)
            n = IntTree::AppendChild(value, n);
        // The walk starts at depth 1 and takes 50000 steps, so middle is at depth 50001.
        // Destroying it frees 50000 nodes and leaves 50000 above it, plus the local pointer.
        Node* middle = tree.Root()->FirstChild();
        for (int depth = 0; depth < kDepth / 2; ++depth)
            middle = middle->FirstChild();
        // Fetched before Destroy, since middle can't be read afterwards.
        Node* above = middle->Parent();
        IntTree::Destroy(middle);
        EXPECT_EQ(above->FirstChild(), nullptr);
        EXPECT_EQ(value.use_count(), 1 + kDepth / 2);
    }
    EXPECT_EQ(value.use_count(), 1);

    // Values that note when they go.
    struct Tracked
    {
        int id;
        // Points at a vector declared before the tree's block, so it is still alive when the
        // tree's destructor releases the values.
        std::vector<int>* released;
        ~Tracked() { released->push_back(id); }
    };
    using TrackedTree = Tree<std::shared_ptr<Tracked>>;
    std::vector<int> released;
    // Built in place by make_shared; a temporary would add its own id to the record when it died.
    auto tracked = [&released](int id) { return std::make_shared<Tracked>(id, &released); };
    {
        TrackedTree tree;
        auto* a = TrackedTree::AppendChild(tracked(1), tree.Root());
        auto* b = TrackedTree::AppendChild(tracked(2), a);
        TrackedTree::AppendChild(tracked(3), b);
        TrackedTree::AppendChild(tracked(4), a);
        TrackedTree::AppendChild(tracked(5), tree.Root());
    }
    // Node 1 has children 2 and 4, and 3 hangs under 2: so 3 goes before 2, then 4, then 1, and
    // last the root's second child, 5.
    EXPECT_EQ(released, (std::vector<int>{3, 2, 4, 1, 5}));
}
