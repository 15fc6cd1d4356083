#include "engine/editing/undo/TreeNodeAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Zelk {
namespace {

using IntTree = Tree<int>;
using Node = IntTree::Node;

// The tree as text: each node's value followed by its children in brackets, siblings by blanks.
// The walk checks every link both ways, so a half-relinked node shows as "!".
std::string Shape(const Node* node)
{
    std::string text;
    const Node* previous = nullptr;
    for (const Node* child = node->FirstChild(); child; child = child->Next()) {
        if (!text.empty())
            text += " ";
        if (child->Parent() != node || child->Prev() != previous)
            text += "!";
        text += std::to_string(child->Value());
        if (child->FirstChild())
            text += "(" + Shape(child) + ")";
        previous = child;
    }
    if (node->LastChild() != previous)
        text += "!last";
    return text;
}

// 1(2 3(4)) 5
struct SmallTree
{
    SmallTree()
    {
        one = IntTree::AppendChild(1, tree.Root());
        two = IntTree::AppendChild(2, one);
        three = IntTree::AppendChild(3, one);
        four = IntTree::AppendChild(4, three);
        five = IntTree::AppendChild(5, tree.Root());
    }
    std::string Shape() const { return Zelk::Shape(tree.Root()); }

    IntTree tree;
    Node* one;
    Node* two;
    Node* three;
    Node* four;
    Node* five;
};

TEST(TreeNodeAction, InsertionAndRemovalSwitchBothWaysAndPutNodesBackInPlace)
{
    SmallTree t;
    ASSERT_EQ(t.Shape(), "1(2 3(4)) 5");

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<RollableAction>(SmallTree&)> make;
        const char* after;
    } cases[] = {
        {"insert first",
         [](SmallTree& s) {
             return std::make_unique<TreeNodeAction<int>>(s.one, nullptr, IntTree::MakeNode(9));
         },
         "1(9 2 3(4)) 5"},
        {"insert in the middle",
         [](SmallTree& s) {
             return std::make_unique<TreeNodeAction<int>>(s.one, s.two, IntTree::MakeNode(9));
         },
         "1(2 9 3(4)) 5"},
        {"insert last under a leaf",
         [](SmallTree& s) {
             return std::make_unique<TreeNodeAction<int>>(s.five, nullptr, IntTree::MakeNode(9));
         },
         "1(2 3(4)) 5(9)"},
        {"remove a subtree", [](SmallTree& s) { return std::make_unique<TreeNodeAction<int>>(s.three); },
         "1(2) 5"},
        {"remove a first child", [](SmallTree& s) { return std::make_unique<TreeNodeAction<int>>(s.one); },
         "5"},
        {"remove an only child", [](SmallTree& s) { return std::make_unique<TreeNodeAction<int>>(s.four); },
         "1(2 3) 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallTree s;
        auto action = c.make(s);
        action->Do(nullptr);
        EXPECT_EQ(s.Shape(), c.after);
        action->Undo(nullptr);
        EXPECT_EQ(s.Shape(), "1(2 3(4)) 5");
        action->Do(nullptr);
        EXPECT_EQ(s.Shape(), c.after);
        // Destroying the action leaves the tree as it stands, whichever side holds the node.
    }
}

TEST(TreeNodeAction, ARemovedNodeIsFreedWithTheActionAndAnUndoneInsertionWithIt)
{
    SmallTree s;
    {
        auto removal = std::make_unique<TreeNodeAction<int>>(s.three);
        removal->Do(nullptr);
    } // under the sanitizers, a leak or a double free of 3(4) shows here
    EXPECT_EQ(s.Shape(), "1(2) 5");
    {
        TreeNodeAction<int> insertion(s.tree.Root(), nullptr, IntTree::MakeNode(7));
        insertion.Do(nullptr);
        insertion.Undo(nullptr);
    }
    EXPECT_EQ(s.Shape(), "1(2) 5");
}

TEST(MoveTreeNodeAction, EachCallTakesBackTheOneBefore)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<RollableAction>(SmallTree&)> make;
        const char* after;
    } cases[] = {
        {"down one place",
         [](SmallTree& s) { return std::make_unique<MoveTreeNodeAction<int>>(s.one, s.three, s.two); },
         "1(3(4) 2) 5"},
        {"to the front",
         [](SmallTree& s) {
             return std::make_unique<MoveTreeNodeAction<int>>(s.tree.Root(), nullptr, s.five);
         },
         "5 1(2 3(4))"},
        {"into another branch",
         [](SmallTree& s) { return std::make_unique<MoveTreeNodeAction<int>>(s.five, nullptr, s.three); },
         "1(2) 5(3(4))"},
        {"out to the top",
         [](SmallTree& s) {
             return std::make_unique<MoveTreeNodeAction<int>>(s.tree.Root(), s.five, s.four);
         },
         "1(2 3) 5 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallTree s;
        auto action = c.make(s);
        for (int round = 0; round < 2; ++round) {
            action->Do(nullptr);
            EXPECT_EQ(s.Shape(), c.after);
            action->Undo(nullptr);
            EXPECT_EQ(s.Shape(), "1(2 3(4)) 5");
        }
    }
}

} // namespace
} // namespace Zelk
