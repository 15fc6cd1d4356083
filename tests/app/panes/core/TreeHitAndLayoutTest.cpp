// The tree control's geometry without a window: where a point falls, which scroll bars the content
// needs, and how the top row follows the scroll range.
#include <gtest/gtest.h>

#include "tests/app/panes/core/TreeFixture.h"

using namespace ZelkTest;

// Checks the tree control's hit test, scroll layout, display order and double clicks against pixel
// numbers worked out by hand. A test builds a TreeFixture, shapes its tree by expanding nodes or
// adding leaves, and reads the answers from the core or the controller behind it. The fake window
// supplies the client size and records the scroll bars and the text measurements. The layout tests
// read their results after Paint, so they paint again once the tree, the size or the font has
// changed.
TEST(TreeHitTest, EachZoneOfARowGivesItsFlagsNodeAndTheDrawnRectangle)
{
    TreeFixture f;
    f.Expand(u"Alpha");
    // Rows: Alpha (depth 0, item at 3 + 22, icon 16, text 35 from 41 to 75), Alpha one (depth 1,
    // item at 47, collapsed), Alpha two, Beta, Gamma; a client of 200 by 100.
    const TreeNode alpha = f[u"Alpha"];
    const TreeNode alphaOne = f[u"Alpha one"];
    const TreeNode beta = f[u"Beta"];
    struct Case
    {
        const char* where;
        TreePoint point;
        uint32_t flags;
        TreeNode node;
    };
    // Row n covers y from 18n to 18n + 17. The client's right and bottom edges are exclusive, so x
    // = 200 and y = 100 already lie outside. On row 0 the expander cell covers x = 3 to 24; on a
    // child's row these pixels are indentation and the cell starts at 25. A leaf's cell still
    // answers as a button: the flag names the zone, not whether there is something to expand.
    const Case cases[] = {
        {"above the client", {30, -1}, kTreeHitAbove, nullptr},
        {"below the client", {30, 100}, kTreeHitBelow, nullptr},
        {"right of the client", {200, 9}, kTreeHitRight, nullptr},
        {"in the left margin", {2, 9}, kTreeHitLeft, nullptr},
        {"on the indentation", {20, 27}, kTreeHitIndent, alphaOne},
        {"on the expander of a node with children", {10, 9}, kTreeHitButton, alpha},
        {"on the expander of a top-level leaf", {10, 3 * 18 + 9}, kTreeHitButton, beta},
        {"on the expander of a child", {25, 27}, kTreeHitButton, alphaOne},
        {"on the icon's first pixel", {25, 9}, kTreeHitIcon, alpha},
        {"on the icon's last pixel", {40, 9}, kTreeHitIcon, alpha},
        {"on the text's first pixel", {41, 9}, kTreeHitText, alpha},
        {"on the text's last pixel", {75, 9}, kTreeHitText, alpha},
        {"right of the text", {76, 9}, kTreeHitRightOfText, alpha},
        {"on the row below the last node", {30, 5 * 18 + 2}, kTreeHitNowhere, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const TreeHit hit = f.core.HitTest(c.point);
        EXPECT_EQ(hit.flags, c.flags);
        EXPECT_EQ(f.TextOf(hit.node), f.TextOf(c.node));
    }
    // The rectangle is the drawn item: the icon and the text, 3 pixels right of the indentation.
    EXPECT_EQ(f.core.HitTest({41, 9}).rect, (TreeRect{25, 0, 76, 18}));
    // x = 60 is on the icon of Alpha one, yet the rectangle spans icon and text: 47 + 16 + 9
    // characters of 7 pixels = 126, an exclusive edge.
    EXPECT_EQ(f.core.HitTest({60, 27}).rect, (TreeRect{47, 18, 47 + 16 + 63, 36}));
}

TEST(TreeHitTest, WithoutControllerOrRowsNothingIsHit)
{
    FakeTreeWindow window;
    TreeViewCore core(window, TreeViewMetrics{});
    EXPECT_EQ(core.HitTest({30, 9}).node, nullptr);
    TreeDataTree empty;
    DefaultTreeController controller;
    controller.Init(&empty, &core);
    // A controller is attached now, but its tree has no rows for the point to fall on.
    const TreeHit hit = core.HitTest({30, 9});
    EXPECT_EQ(hit.node, nullptr);
    EXPECT_EQ(hit.flags, kTreeHitNowhere);
    EXPECT_TRUE(core.Paint().rows.empty());
}

TEST(TreeLayout, TheContentDecidesTheScrollBarsTheirRangesAndPages)
{
    // Rows of leaves with a text of the given length: content = 22 + 16 + 7 × length.
    struct Case
    {
        const char* name;
        int rows;
        int length;
        bool horizontal;
        bool vertical;
        int hMaximum, hPage, vMaximum, vPage;
    };
    // A vertical bar takes 16 pixels from the page width, and a horizontal one leaves 4 whole rows
    // of 5. One bar can force the other: 185 pixels fit into 194, but 10 rows need the vertical
    // bar, 185 exceeds the remaining 178, and the horizontal bar then costs a row. The vertical
    // maximum is the last row's index, while the horizontal one is the content width.
    const Case cases[] = {
        {"everything fits", 3, 5, false, false, 73, 194, 2, 5},
        {"too many rows", 10, 5, false, true, 73, 178, 9, 5},
        {"too wide", 3, 30, true, false, 248, 194, 2, 4},
        {"too wide, then too high for the lower client", 5, 30, true, true, 248, 178, 4, 4},
        {"the vertical bar makes the rows too wide", 10, 21, true, true, 185, 178, 9, 4},
        {"as wide as the client without the bar", 3, 22, false, false, 192, 194, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        // A fresh tree of leaves only.
        f.tree.Root()->DeleteChildren();
        f.AddRows(c.rows, std::u16string(static_cast<size_t>(c.length), u'w'));
        f.core.Paint();
        EXPECT_EQ(f.window.horizontal, c.horizontal);
        EXPECT_EQ(f.window.vertical, c.vertical);
        const TreeScrollState& h = f.core.GetScrollState(TreeScrollBar::Horizontal);
        const TreeScrollState& v = f.core.GetScrollState(TreeScrollBar::Vertical);
        EXPECT_EQ(h.maximum, c.hMaximum);
        EXPECT_EQ(h.page, c.hPage);
        EXPECT_EQ(v.maximum, c.vMaximum);
        EXPECT_EQ(v.page, c.vPage);
        EXPECT_EQ(f.core.GetContentWidth(), c.hMaximum);
    }
}

TEST(TreeLayout, TheTopRowMovesUpByTheExcessAndEveryRowFittingShowsFromTheFirst)
{
    TreeFixture f;
    f.tree.Root()->DeleteChildren();
    f.AddRows(10);
    f.core.Paint();
    // 5 whole rows of 10: the largest position is 5.
    f.core.SetFirstVisible(f.Row(8));
    f.core.Paint();
    // Row 8 at the top would leave empty space below row 9, so the top goes back to 10 - 5 = 5.
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(5));
    EXPECT_EQ(f.core.GetScrollState(TreeScrollBar::Vertical).position, 5);
    f.core.SetFirstVisible(f.Row(2));
    f.core.Paint();
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(2));
    EXPECT_EQ(f.core.GetFirstVisibleIndex(), 2);

    // A taller window holds every row: the first comes back to the top.
    f.window.size = {200, 400};
    // 400 / 18 gives 22 whole rows for 10 nodes. The top has to return from row 2 to row 0, or two
    // rows would stay hidden with no bar to reach them.
    f.core.OnSize();
    f.core.Paint();
    EXPECT_FALSE(f.window.vertical);
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(0));
}

TEST(TreeLayout, AWidthIsMeasuredOncePerTextAndFontUntilTheBaseFontChanges)
{
    TreeFixture f;
    f.AddRows(50, u"Same text");
    f.core.Paint();
    const int first = f.window.measures;
    // The three top-level texts of the fixture and the shared one.
    EXPECT_EQ(first, 3 + 1);
    f.Expand(u"Alpha");
    f.core.Paint();
    EXPECT_EQ(f.window.measures, first + 2);
    f.core.OnBaseFontChanged();
    f.core.Paint();
    // A new base font makes the stored widths stale: the six distinct texts are measured again,
    // and the count goes from 6 to 12.
    EXPECT_EQ(f.window.measures, first + 2 + 3 + 1 + 2);
}

TEST(TreeDisplayOrder, NextAndPreviousFollowTheExpandedNodes)
{
    TreeFixture f;
    f.Expand(u"Alpha");
    f.Expand(u"Alpha one");
    const std::vector<std::u16string> order = {u"Alpha",     u"Alpha one", u"Leaf a", u"Leaf b",
                                               u"Alpha two", u"Beta",      u"Gamma"};
    std::vector<std::u16string> forward;
    for (TreeNode node = f.controller.GetFirst(); node; node = f.controller.GetNextVisible(node))
        forward.push_back(f.TextOf(node));
    EXPECT_EQ(forward, order);
    std::vector<std::u16string> backward;
    // Walks up from the last row and inserts at the front, so both lists read from top to bottom.
    for (TreeNode node = f[u"Gamma"]; node; node = f.controller.GetPrevVisible(node))
        backward.insert(backward.begin(), f.TextOf(node));
    EXPECT_EQ(backward, order);
    EXPECT_EQ(f.controller.CountVisible(), 7);
    EXPECT_EQ(f.controller.GetDepth(f[u"Leaf b"]), 2);
    // The root holds the top-level nodes but is not a row, so a walk up through the parents ends
    // on null here.
    EXPECT_EQ(f.controller.GetParent(f[u"Alpha"]), nullptr);
}

TEST(TreeDisplayOrder, ADoubleClickTogglesANodeWithChildrenOnlyOnItsItem)
{
    TreeFixture f;
    f.core.Paint();
    f.core.OnDoubleClick({10, 9}); // the expander cell
    EXPECT_FALSE(f.controller.IsExpanded(f[u"Alpha"]));
    f.core.OnDoubleClick({50, 9});
    EXPECT_TRUE(f.controller.IsExpanded(f[u"Alpha"]));
    // With Alpha open, y = 45 is row 2 and x = 50 is on the icon of Alpha two, whose item starts
    // at 47.
    f.core.OnDoubleClick({50, 2 * 18 + 9}); // Alpha two, a leaf
    EXPECT_FALSE(f.controller.IsExpanded(f[u"Alpha two"]));
    f.core.OnDoubleClick({50, 9});
    EXPECT_FALSE(f.controller.IsExpanded(f[u"Alpha"]));
}
