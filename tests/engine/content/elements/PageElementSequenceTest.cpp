/*
 * Tests the order, the ownership, the bounds and the hit tests of nested element sequences. Trees
 * are built from short texts such as "a[bc]d" and turned back into text after an operation, so a
 * case is one string before and one after. Tree keeps a plain pointer to each leaf by its letter,
 * and the tests pass these to the sequence to say which element they mean. The hit tests read
 * stamps from a counter shared by the whole process, so they compare differences and not fixed
 * values.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"

using namespace Zelk;

namespace {

// A leaf with a name and bounds; it is hit inside its bounds and counts its hit test as the
// painted elements do.
class Leaf : public PageElement
{
public:
    // The default rectangle is empty, so a leaf made from a name alone is never hit.
    Leaf(std::string name, Rectangle bounds = Rectangle())
        : PageElement(kElementVectorImage), name(std::move(name)), bounds(bounds)
    {
    }
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override
    {
        // Counted before the bounds are looked at, so a miss uses up a number too; the stamps
        // expected in the hit test rely on this.
        const int32_t count = PageElementHitCounter::Next();
        if (bounds.IsEmpty() || !bounds.ContainsPoint(point))
            return false;
        // The hit and the stamp are written on a hit alone; a miss leaves the caller's values as
        // they were.
        hit = this;
        stamp = count;
        return true;
    }
    void Draw(const DrawContext&) override {}
    void WriteContent(OperatorList&, PageRepository&, GraphicsStateStack&, CPDF_File&) override {}
    void DrawHighlight(const DrawContext&) override {}
    Rectangle GetBoundingRect() const override { return bounds; }

    std::string name;
    Rectangle bounds;
};

// A tree from text: letters are leaves, "[...]" a BMC block, e.g. "a[bc]d".
struct Tree
{
    // The brackets must balance, since a surplus ] would pop the root. The letters should differ:
    // a repeated one leaves the map pointing at its last leaf.
    explicit Tree(const std::string& text)
    {
        std::vector<PageElementSequence*> open{&root};
        for (char c : text) {
            if (c == '[') {
                auto block = std::make_unique<BMCElement>(CAString("Tag"));
                PageElementSequence* inner = block.get();
                open.back()->Add(std::move(block));
                open.push_back(inner);
            } else if (c == ']') {
                open.pop_back();
            } else {
                auto leaf = std::make_unique<Leaf>(std::string(1, c));
                // The pointer is taken before the leaf is moved into the sequence, which then owns
                // it. It is good for as long as that leaf lives, wherever it is moved in the tree.
                leaves[c] = leaf.get();
                open.back()->Add(std::move(leaf));
            }
        }
    }
    // Whatever is not a block is cast to Leaf unchecked, so a tree with point elements must not be
    // passed here.
    static std::string Text(const PageElementSequence& sequence)
    {
        std::string text;
        for (const auto& element : sequence.GetElements())
            if (element->IsMarkedBlock())
                text += "[" + Text(static_cast<const PageElementSequence&>(*element)) + "]";
            else
                text += static_cast<const Leaf&>(*element).name;
        return text;
    }
    std::string Text() const { return Text(root); }

    PageElementSequence root;
    std::map<char, Leaf*> leaves;
};

struct MoveCase
{
    const char* tree;
    char element;
    bool backward;
    // False does not mean that the tree is unchanged: c moved forward in "a[bc]" has no leaf left
    // to pass, yet it leaves its block and gives "a[b]c". The text is therefore compared in both
    // cases.
    bool moved;
    const char* after;
};

TEST(PageElementSequence, MovesStepThroughPaintingOrderAndBlocks)
{
    const MoveCase cases[] = {
        // Into a block from behind, before its last leaf; a swap inside; out past the element after.
        {"a[bc]d", 'd', true, true, "a[bdc]"},
        {"a[bdc]", 'd', false, true, "a[bcd]"},
        {"a[bcd]e", 'd', false, true, "a[bc]ed"},
        {"a[bc]de", 'd', false, true, "a[bc]ed"},
        // From in front into a block, after its first leaf.
        {"a[bc]d", 'a', false, true, "[bac]d"},
        // The first leaf of the tree: out of every block it opened, then false.
        {"[[a]b]c", 'a', true, false, "a[[]b]c"},
        {"a[bc]", 'a', true, false, "a[bc]"},
        {"a[bc]", 'c', false, false, "a[b]c"},
        // Empty blocks are passed like leaves.
        {"a[]b", 'b', true, true, "ab[]"},
        {"ab", 'b', true, true, "ba"},
        // Through nested blocks.
        {"a[b[c]]d", 'd', true, true, "a[b[dc]]"},
        {"[a[b]]c", 'b', true, true, "[ba[]]c"},
    };
    for (const MoveCase& c : cases) {
        Tree tree(c.tree);
        const PageElement* element = tree.leaves.at(c.element);
        const bool moved = c.backward ? tree.root.MoveBackward(element) : tree.root.MoveForward(element);
        EXPECT_EQ(moved, c.moved) << c.tree << " " << c.element;
        EXPECT_EQ(tree.Text(), c.after) << c.tree << " " << c.element << (c.backward ? " back" : " forward");
        EXPECT_TRUE(tree.root.Contains(element));
    }
}

TEST(PageElementSequence, SendingToTheBackLeavesTheFirstLeafOutsideEveryBlock)
{
    Tree tree("[a[b]]c[d[e]]f");
    const PageElement* e = tree.leaves.at('e');
    int steps = 0;
    while (tree.root.MoveBackward(e))
        ++steps;
    // One step for each of the four leaves in front of e. It passes d on leaving its inner block,
    // then c, then enters the first block in front of b, then passes a. The fifth call takes it
    // out of that block to the front of the root and returns false, so it is not counted.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(tree.root.At(0), e);
    EXPECT_EQ(tree.Text(), "e[a[b]]c[d[]]f");
    while (tree.root.MoveForward(e)) {
    }
    // The last call of the loop returns false, but e has by then passed f and stands at the end of
    // the root, outside the blocks.
    EXPECT_EQ(tree.root.At(tree.root.Count() - 1), e);
}

TEST(PageElementSequence, MovesOnAnEmptySequenceRaise)
{
    PageElementSequence empty;
    Leaf outside("x");
    EXPECT_THROW(empty.MoveBackward(&outside), PageElementSequence::ZelkListException);
    EXPECT_THROW(empty.MoveForward(&outside), PageElementSequence::ZelkListException);
}

TEST(PageElementSequence, FindsRemovesAndInsertsThroughBlocks)
{
    Tree tree("a[b[c]]d");
    PageElement* c = tree.leaves.at('c');
    // The innermost sequence is returned: for c the inner block, where it stands at index 0, and
    // for a the root itself.
    PageElementSequence* container = tree.root.FindContainer(c);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->At(0), c);
    EXPECT_EQ(container->GetKind(), kElementMarkedBlock);
    EXPECT_EQ(tree.root.FindContainer(tree.leaves.at('a')), &tree.root);

    // Remove hands the ownership back, so c stays valid and can be searched for again, and a
    // second Remove finds nothing. The block that held c stays in the tree, now empty.
    std::unique_ptr<PageElement> removed = tree.root.Remove(c);
    ASSERT_EQ(removed.get(), c);
    EXPECT_FALSE(tree.root.Contains(c));
    EXPECT_EQ(tree.root.Remove(c), nullptr);
    EXPECT_EQ(tree.Text(), "a[b[]]d");

    // An index at or past the count appends.
    tree.root.Insert(std::move(removed), 3);
    EXPECT_EQ(tree.Text(), "a[b[]]dc");
    // The index counts the elements of the root alone, with a block as one: before this the root
    // holds a, the block, d and c, so 99 is far past its end.
    tree.root.Insert(std::make_unique<Leaf>("x"), 99);
    tree.root.Insert(std::make_unique<Leaf>("y"), 0);
    EXPECT_EQ(tree.Text(), "ya[b[]]dcx");
}

TEST(PageElementSequence, BoundsStartFromTheEmptyRectangle)
{
    PageElementSequence empty;
    const Rectangle none = empty.GetBoundingRect();
    EXPECT_TRUE(none.IsEmpty());

    PageElementSequence sequence;
    sequence.Add(std::make_unique<Leaf>("a", Rectangle::ConstructFromValues(10, 40, 30, 20)));
    sequence.Add(std::make_unique<MPElement>(CAString("Point")));
    auto block = std::make_unique<BMCElement>(CAString("Tag"));
    block->Add(std::make_unique<Leaf>("b", Rectangle::ConstructFromValues(50, 80, 60, 70)));
    sequence.Add(std::move(block));
    // The leaf spans x 10 to 30 and y 20 to 40, the one in the block x 50 to 60 and y 70 to 80;
    // together they give 10, 20, 60, 80. Had a rectangle at the origin been joined in, x1 and y1
    // would be 0.
    const Rectangle bounds = sequence.GetBoundingRect();
    EXPECT_EQ(bounds.x1, 10);
    EXPECT_EQ(bounds.y1, 20);
    EXPECT_EQ(bounds.x2, 60);
    EXPECT_EQ(bounds.y2, 80);
}

TEST(PageElementSequence, HitStampsGrowInTraversalOrder)
{
    // Two overlapping leaves in two trees: the stamp of the tree tested later is larger, and a
    // sequence counts once besides its elements.
    Tree first("ab");
    first.leaves['b']->bounds = Rectangle::ConstructFromValues(0, 10, 10, 0);
    Tree second("[c]d");
    second.leaves['c']->bounds = Rectangle::ConstructFromValues(0, 10, 10, 0);

    PageElement* hit = nullptr;
    int32_t firstStamp = 0, secondStamp = 0;
    // The counter runs on from earlier hit tests, so the stamps below are measured from its
    // present value.
    const int32_t before = PageElementHitCounter::Current();
    ASSERT_TRUE(first.root.HitTest({5, 5}, hit, firstStamp));
    EXPECT_EQ(hit, first.leaves['b']);
    EXPECT_EQ(firstStamp, before + 3); // the sequence, a, b
    ASSERT_TRUE(second.root.HitTest({5, 5}, hit, secondStamp));
    EXPECT_EQ(hit, second.leaves['c']);
    // Numbers go to a sequence before its elements: the root takes the first, the block the second
    // and c the third. The leaf d comes after c and does not change its stamp.
    EXPECT_EQ(secondStamp, firstStamp + 3); // the sequence, the block, c
    EXPECT_FALSE(second.root.HitTest({50, 50}, hit, secondStamp));
}

} // namespace
