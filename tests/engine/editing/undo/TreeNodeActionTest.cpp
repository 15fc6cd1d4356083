/*
 * Checks the actions that insert, remove and move nodes of a tree, by writing trees as short texts
 * and comparing the text after each step. A table row names its nodes by letter, and a maker
 * function turns those names into an action once the row's tree has been built. Writing a tree out
 * also verifies its links, so a wrong pointer shows as a wrong text. Weak references to the node
 * values tell which nodes an action freed when it ended, since nothing else in the fixture keeps a
 * value alive.
 */
#include "engine/editing/undo/TreeNodeAction.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/editing/undo/MultipleAction.h"
#include "tests/support/UndoRoundTrip.h"

namespace Zelk {
namespace {

// A tree of shared names, as the outline's tree holds shared references.
using NameTree = Tree<std::shared_ptr<std::string>>;
using Node = NameTree::Node;

// A tree written as "r(a b(c))": a node's name, then its children in brackets, siblings apart by
// blanks. The root is the first name.
struct TextTree
{
    // The tree already has a root, so its value is set in place, while the other nodes are
    // appended. Names must be unique within a tree, because both maps are keyed by them.
    explicit TextTree(const std::string& text)
    {
        size_t at = 0;
        Node* root = tree.Root();
        root->Value() = Read(text, at);
        names[*root->Value()] = root;
        Children(text, at, root);
    }

    // The name at the text's position, as a new shared value whose life the tree keeps a watch on.
    std::shared_ptr<std::string> Read(const std::string& text, size_t& at)
    {
        std::string name;
        while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
            name += text[at++];
        auto value = std::make_shared<std::string>(name);
        // Only a weak reference is kept: a shared one would hold the value after its node was
        // deleted, and Alive would never turn false.
        values[name] = value;
        return value;
    }

    // Reads the bracketed children at the position, if there are any, and leaves the position
    // after the closing bracket. In "r(a b(c))" the call for r starts at 1, reads a and b, and the
    // nested call for b takes 5 to 7, so the outer loop meets its own bracket at 8. Names may hold
    // only letters and digits: at other characters Read takes nothing and the position stays where
    // it is.
    void Children(const std::string& text, size_t& at, Node* parent)
    {
        if (at >= text.size() || text[at] != '(')
            return;
        ++at;
        while (at < text.size() && text[at] != ')') {
            if (text[at] == ' ') {
                ++at;
                continue;
            }
            Node* child = NameTree::AppendChild(Read(text, at), parent);
            names[*child->Value()] = child;
            Children(text, at, child);
        }
        ++at;
    }

    // The tree written back the same way. Every link is checked both ways: a node whose parent or
    // previous sibling link is wrong shows as "!name", a parent whose last child is wrong as "!".
    static std::string Text(const Node* node)
    {
        std::string text = *node->Value();
        // A node without a first child must have no last child either; a stale one is written as
        // "(!)".
        if (!node->FirstChild())
            return node->LastChild() ? text + "(!)" : text;
        text += "(";
        const Node* previous = nullptr;
        for (const Node* child = node->FirstChild(); child; child = child->Next()) {
            if (previous)
                text += " ";
            if (child->Parent() != node || child->Prev() != previous)
                text += "!";
            text += Text(child);
            previous = child;
        }
        // After the loop this is the child reached last through the next links, which the parent's
        // last child link has to match.
        if (node->LastChild() != previous)
            text += "!";
        return text + ")";
    }
    std::string Text() const { return Text(tree.Root()); }

    // An empty name gives null, which is how the makers below say "no sibling"; an unknown name
    // throws.
    Node* operator[](const std::string& name) const { return name.empty() ? nullptr : names.at(name); }
    bool Alive(const std::string& name) const { return !values.at(name).expired(); }

    NameTree tree;
    std::map<std::string, Node*> names;
    std::map<std::string, std::weak_ptr<std::string>> values;
};

using MakeAction = std::function<std::unique_ptr<RollableAction>(TextTree&)>;

// Inserts a new node named "name" before the sibling (under its parent), or last under the parent
// when the sibling is "".
MakeAction Insert(std::string name, std::string parent, std::string sibling)
{
    // Names are captured by value and looked up only when the maker is called, so a table can be
    // written before its trees exist.
    return [=](TextTree& t) {
        auto value = std::make_shared<std::string>(name);
        t.values[name] = value;
        auto action =
            std::make_unique<TreeNodeAction<std::shared_ptr<std::string>>>(t[parent], t[sibling], value);
        // The node exists as soon as the action is built, before Do links it in. Entering it here
        // lets a later action of the same edit name it, as the history test does with "x".
        t.names[name] = action->GetNode();
        return action;
    };
}
MakeAction Remove(std::string name)
{
    return
        [=](TextTree& t) { return std::make_unique<TreeNodeAction<std::shared_ptr<std::string>>>(t[name]); };
}
MakeAction Move(std::string name, std::string parent, std::string sibling)
{
    return [=](TextTree& t) {
        return std::make_unique<MoveTreeNodeAction<std::shared_ptr<std::string>>>(t[parent], t[sibling],
                                                                                  t[name]);
    };
}

TEST(TreeNodeAction, DoUndoAndDoAgainGiveTheTreesOfTheTable)
{
    struct Case
    {
        const char* name;
        const char* tree;
        MakeAction action;
        const char* afterDo;
    } cases[] = {
        {"insert before a first child: the new first child", "r(a b(c))", Insert("x", "r", "a"),
         "r(x a b(c))"},
        {"insert before a middle child", "r(a b c)", Insert("x", "r", "b"), "r(a x b c)"},
        {"insert before a last child", "r(a b(c))", Insert("x", "b", "c"), "r(a b(x c))"},
        {"insert without a sibling: the last child", "r(a b(c))", Insert("x", "r", ""), "r(a b(c) x)"},
        {"insert into a parent without children", "r(a b)", Insert("x", "a", ""), "r(a(x) b)"},
        {"insert with a sibling under another parent: the sibling's", "r(a b(c))", Insert("x", "a", "c"),
         "r(a b(x c))"},
        {"remove the only child", "r(a(c) b)", Remove("c"), "r(a b)"},
        {"remove a first child", "r(a b c)", Remove("a"), "r(b c)"},
        {"remove a last child", "r(a b c)", Remove("c"), "r(a b)"},
        {"remove a subtree", "r(a b(c(d) e) f)", Remove("b"), "r(a f)"},
        {"move down one place", "r(a b c)", Move("a", "r", "c"), "r(b a c)"},
        {"move to the end", "r(a b c)", Move("a", "r", ""), "r(b c a)"},
        {"move to the front", "r(a b c)", Move("c", "r", "a"), "r(c a b)"},
        {"move under a former sibling", "r(a b(c))", Move("a", "b", ""), "r(b(c a))"},
        {"move under a former sibling, first", "r(a b(c))", Move("b", "a", ""), "r(a(b(c)))"},
        {"move an only child out", "r(a(c) b)", Move("c", "r", "b"), "r(a c b)"},
        {"move a subtree deeper", "r(a(b) c(d(e)))", Move("c", "b", ""), "r(a(b(c(d(e)))))"},
        {"move up out of a subtree", "r(a(b(c d)))", Move("c", "r", "a"), "r(c a(b(d)))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextTree t(c.tree);
        // Reading and writing must agree first, so that a later difference comes from the action.
        ASSERT_EQ(t.Text(), c.tree);
        const std::unique_ptr<RollableAction> action = c.action(t);
        action->Do(nullptr);
        EXPECT_EQ(t.Text(), c.afterDo);
        // The second round shows that a redone action still finds the way back to the same place.
        for (int round = 0; round < 2; ++round) {
            action->Undo(nullptr);
            EXPECT_EQ(t.Text(), c.tree);
            action->Do(nullptr);
            EXPECT_EQ(t.Text(), c.afterDo);
        }
        for (const ActionLocation& location :
             {action->GetLocationAfterUndo(), action->GetLocationAfterRedo()}) {
            EXPECT_EQ(location.page, -1);
            EXPECT_FALSE(location.HasPoint());
        }
    }
}

TEST(TreeNodeAction, AnActionFreesTheSubtreeItOwnsAndNothingElse)
{
    // Each row starts from "r(a b(c d))". A performed removal of b ends owning b, c and d and
    // frees all three, while an undone insertion frees only its own x.
    struct Case
    {
        const char* name;
        MakeAction action;
        bool undoFirst;
        const char* left;
        std::vector<std::string> freed, kept;
    } cases[] = {
        {"a performed removal", Remove("b"), false, "r(a)", {"b", "c", "d"}, {"r", "a"}},
        {"an undone removal", Remove("b"), true, "r(a b(c d))", {}, {"a", "b", "c", "d"}},
        {"an undone insertion", Insert("x", "b", "d"), true, "r(a b(c d))", {"x"}, {"a", "b", "c", "d"}},
        {"a performed insertion", Insert("x", "b", "d"), false, "r(a b(c x d))", {}, {"x", "b", "d"}},
        {"a move either way", Move("b", "a", ""), true, "r(a b(c d))", {}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextTree t("r(a b(c d))");
        {
            const std::unique_ptr<RollableAction> action = c.action(t);
            action->Do(nullptr);
            if (c.undoFirst)
                action->Undo(nullptr);
        } // the sanitizers report a node freed twice, or one never freed, here
        // The action has ended and the tree lives on, so a value still alive here is held by a
        // node of the tree.
        EXPECT_EQ(t.Text(), c.left);
        for (const std::string& name : c.freed)
            EXPECT_FALSE(t.Alive(name)) << name;
        for (const std::string& name : c.kept)
            EXPECT_TRUE(t.Alive(name)) << name;
    }
}

TEST(TreeNodeAction, ARemovedNodeHasNoLinksAndARepeatedStepChangesNothing)
{
    TextTree t("r(a b c)");
    TreeNodeAction<std::shared_ptr<std::string>> removal(t["b"]);
    // Building a removal leaves the node in the tree; ownership passes to the action only with Do.
    EXPECT_FALSE(removal.OwnsNode());
    removal.Do(nullptr);
    ASSERT_TRUE(removal.OwnsNode());
    const Node* out = removal.GetNode();
    EXPECT_EQ(out->Parent(), nullptr);
    EXPECT_EQ(out->Prev(), nullptr);
    EXPECT_EQ(out->Next(), nullptr);
    // A second Do finds it out already: the place to put it back stays the one it came from.
    removal.Do(nullptr);
    // The node's own links are null while it is out, so a second Do that recorded them again would
    // lose the place between a and c.
    removal.Undo(nullptr);
    EXPECT_EQ(t.Text(), "r(a b c)");
    EXPECT_FALSE(removal.OwnsNode());
}

TEST(TreeNodeAction, ActionsOfOneEditTakeEachOtherBackInTheHistory)
{
    // An outline-like edit: a node inserted, another moved before it, a third removed; one
    // composite, undone and redone through the history.
    TextTree t("r(a b(c) d)");
    const std::string before = t.Text();
    ZelkTest::ExpectUndoRoundTrips(nullptr,
                                   [&] {
                                       auto edit = std::make_unique<MultipleAction>();
                                       // All three actions are built on the unedited tree and
                                       // performed later in this order: x goes before c, giving
                                       // "r(a b(x c) d)", d goes before x, giving "r(a b(d x c))",
                                       // and then a is removed. The move relies on x already being
                                       // in place.
                                       edit->Add(Insert("x", "b", "c")(t));
                                       edit->Add(Move("d", "b", "x")(t));
                                       edit->Add(Remove("a")(t));
                                       edit->Do(nullptr);
                                       return edit;
                                   },
                                   {{"tree", [&] { return t.Text(); }}});
    EXPECT_EQ(t.Text(), "r(b(d x c))");
}

} // namespace
} // namespace Zelk
