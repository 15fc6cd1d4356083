// The tree control's in-place edit, row markup, tip and paint list without a window.
#include <gtest/gtest.h>

#include "tests/app/panes/core/TreeFixture.h"

using namespace ZelkTest;

TEST(TreeEdit, TheEditCoversTheTextAndScrollsItIntoTheClient)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        int scrolled;
        TreeRect opened;
        int position;
        int fittedRight;
    };
    const Case cases[] = {
        // "Alpha": text from 41, 35 wide; fitted to 35 + 3 × 7.
        {"inside the client", u"Alpha", 0, {41, -1, 76, 18}, 0, 41 + 56},
        // 30 characters (210) end past 200: scrolled right by 51, then back by the 10 the left
        // edge went below 0.
        {"past the right edge", std::u16string(30, u'w'), 0, {0, -1, 210, 18}, 41, 200},
        // Scrolled 50 to the right, the text starts at -9: scrolled back by 9.
        {"left of the client", u"Alpha", 50, {0, -1, 35, 18}, 41, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        // A long row keeps the horizontal range wide enough for the scrolling.
        f.AddRows(1, std::u16string(30, u'w'));
        f.SetText(u"Alpha", c.text);
        f.core.Paint();
        f.core.OnScroll(TreeScrollBar::Horizontal, TreeScrollCode::ThumbTrack, c.scrolled);
        f.core.BeginEdit(f[u"Alpha"]);
        ASSERT_TRUE(f.window.editOpen);
        EXPECT_EQ(f.window.openedAt, c.opened);
        EXPECT_EQ(f.window.editText, c.text);
        EXPECT_EQ(f.core.GetScrollState(TreeScrollBar::Horizontal).position, c.position);
        EXPECT_EQ(f.window.editRect, (TreeRect{c.opened.left, -1, c.fittedRight, 18}));
        // The edited row draws no text under the edit.
        EXPECT_TRUE(f.core.Paint().rows.front().runs.empty());
    }
}

TEST(TreeEdit, TheEditFitsItsTextAndRenamesOnlyAChangedTextKept)
{
    TreeFixture f;
    f.core.Paint();
    f.core.OnSetFocus();
    f.core.Select(f[u"Beta"]);
    f.core.OnF2();
    ASSERT_TRUE(f.window.editOpen);
    EXPECT_EQ(f.window.editRect, (TreeRect{41, 18 - 1, 41 + 28 + 21, 36}));
    f.window.editText.clear();
    f.core.OnEditChanged();
    EXPECT_EQ(f.window.editRect.right, 41 + 21); // three widest characters
    f.window.editText = u"Beta renamed";
    // Escape: no rename.
    f.core.FinishEdit(false);
    EXPECT_FALSE(f.window.editOpen);
    EXPECT_TRUE(f.controller.renames.empty());

    // Return or a lost focus with the same text: no rename either.
    f.core.OnF2();
    f.core.FinishEdit(true);
    EXPECT_TRUE(f.controller.renames.empty());

    // A changed text renames once; a scroll ends the edit the same way.
    f.core.OnF2();
    f.window.editText = u"Beta renamed";
    f.core.OnScroll(TreeScrollBar::Vertical, TreeScrollCode::LineDown);
    EXPECT_FALSE(f.core.IsEditing());
    f.core.FinishEdit(true);
    ASSERT_EQ(f.controller.renames.size(), 1u);
    EXPECT_EQ(f.controller.renames[0], std::make_pair(f[u"Beta"], std::u16string(u"Beta renamed")));
}

TEST(TreeMarkup, ControlWordsSwitchTheWeightOrDropAndWidthsIgnoreThem)
{
    struct Case
    {
        std::u16string text;
        std::vector<TreeTextRun> runs;
    };
    const Case cases[] = {
        {u"a\\\\b", {{u"a\\b", false}}},
        {u"x \\b y\\b0 z", {{u"x ", false}, {u"y", true}, {u"z", false}}},
        {u"\\i q", {{u"q", false}}},
        {u"end\\", {{u"end", false}}},
        {u"\\b", {}},
        {u"\\b0\\b two  spaces", {{u"two  spaces", true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTreeMarkup(c.text), c.runs);
    }

    TreeFixture f;
    f.SetText(u"Beta", u"x \\b y\\b0 z");
    f.core.SetMarkup(true);
    const TreePaintList list = f.core.Paint();
    const TreePaintRow& beta = list.rows.at(1);
    EXPECT_EQ(beta.runs, (std::vector<TreeTextRun>{{u"x ", false}, {u"y", true}, {u"z", false}}));
    EXPECT_EQ(beta.textWidth, 4 * 7); // "x yz"
    // Without the markup the text is drawn and measured as it is.
    f.core.SetMarkup(false);
    EXPECT_EQ(f.core.Paint().rows.at(1).textWidth, 11 * 7);
}

TEST(TreeTip, ACutRowShowsItsWholeTextWithoutMarkupAtTheText)
{
    TreeFixture f;
    f.SetText(u"Beta", u"A rather long \\b title\\b0  of a bookmark row");
    f.core.SetMarkup(true);
    f.core.Paint();
    f.core.OnMouseMove({60, 9}); // Alpha fits
    EXPECT_FALSE(f.window.tipShown);
    f.core.OnMouseMove({60, 27});
    ASSERT_TRUE(f.window.tipShown);
    EXPECT_EQ(f.window.tip, u"A rather long title of a bookmark row");
    EXPECT_EQ(f.window.tipAt, (TreePoint{25 + 16 + 2, 18 + 1}));
    // Off the item the tip goes; a release hides it too.
    f.core.OnMouseMove({10, 27});
    EXPECT_FALSE(f.window.tipShown);
    f.core.OnMouseMove({60, 27});
    EXPECT_TRUE(f.window.tipShown);
    f.core.OnMouseLeave();
    EXPECT_FALSE(f.window.tipShown);
    EXPECT_TRUE(f.core.GetTipText().empty());
}

TEST(TreePaint, RowsFromTheTopRowWithSelectionAndFocusFrameOnlyWhileFocused)
{
    TreeFixture f;
    f.AddRows(10);
    f.core.SetFirstVisible(f[u"Beta"]);
    TreePaintList list = f.core.Paint();
    // 100 pixels of 18-pixel rows: 6 rows, the last cut.
    ASSERT_EQ(list.rows.size(), 6u);
    EXPECT_EQ(list.rows[0].node, f[u"Beta"]);
    EXPECT_EQ(list.rows[5].top, 5 * 18);
    // The first node was made the selection by SetController, but nothing shows it unfocused.
    EXPECT_EQ(f.core.GetSelected(), f[u"Alpha"]);
    f.core.Select(f[u"Beta"]);
    list = f.core.Paint();
    EXPECT_FALSE(list.rows[0].selected);
    EXPECT_FALSE(list.rows[0].current);
    f.core.OnSetFocus();
    list = f.core.Paint();
    EXPECT_TRUE(list.rows[0].selected);
    EXPECT_TRUE(list.rows[0].current);
    EXPECT_FALSE(list.rows[1].selected);
    f.core.OnKillFocus();
    EXPECT_FALSE(f.core.Paint().rows[0].selected);
}

TEST(TreePaint, ExpanderCellsLinesAndTheNarrowestTextCell)
{
    TreeFixture f;
    f.Expand(u"Alpha");
    f.Expand(u"Alpha one");
    f.SetText(u"Beta", u"i");
    const TreePaintList list = f.core.Paint();
    // Alpha, Alpha one, Leaf a, Leaf b, Alpha two, Beta.
    ASSERT_EQ(list.rows.size(), 6u);
    const TreePaintRow& alpha = list.rows[0];
    EXPECT_TRUE(alpha.expanderShown);
    EXPECT_EQ(alpha.expanderX, 3);
    EXPECT_EQ(alpha.lineTop, 9); // the very first row's line starts at its middle
    EXPECT_EQ(alpha.lineBottom, 18);
    EXPECT_TRUE(alpha.button);
    EXPECT_TRUE(alpha.expanded);
    const TreePaintRow& leafB = list.rows[3];
    EXPECT_EQ(leafB.itemX, 3 + 3 * 22);
    EXPECT_EQ(leafB.lineTop, 0);
    EXPECT_EQ(leafB.lineBottom, 9); // no next sibling
    EXPECT_FALSE(leafB.button);
    // Alpha one has a next sibling, Alpha has one too: both columns carry a line.
    EXPECT_EQ(leafB.lineColumns, (std::vector<int>{25, 3}));
    const TreePaintRow& alphaTwo = list.rows[4];
    EXPECT_EQ(alphaTwo.lineColumns, (std::vector<int>{3}));
    EXPECT_EQ(list.rows[5].textWidth, 5); // "i" measures 3
    EXPECT_EQ(list.rows[5].runs, (std::vector<TreeTextRun>{{u"i", false}}));
}

TEST(TreePaint, ANewControllerMakesItsFirstNodeTopRowAndSelectionAndHearsOfNoOldOne)
{
    TreeFixture f;
    ASSERT_EQ(f.controller.selectionChanges, std::vector<TreeNode>{nullptr});
    EXPECT_EQ(f.core.GetFirstVisible(), f[u"Alpha"]);
    EXPECT_EQ(f.core.GetSelected(), f[u"Alpha"]);

    TreeDataTree other;
    TreeDataTree::AppendChild(std::make_shared<TextNode>(u"Other"), other.Root());
    RecordingController second;
    f.core.Select(f[u"Beta"]);
    second.Init(&other, &f.core);
    EXPECT_EQ(second.selectionChanges, std::vector<TreeNode>{nullptr});
    EXPECT_EQ(f.core.GetSelected(), ToTreeNode(other.Root()->FirstChild()));
    EXPECT_EQ(f.core.Paint().rows.size(), 1u);

    f.core.SetController(nullptr);
    EXPECT_TRUE(f.core.Paint().rows.empty());
    EXPECT_EQ(f.core.GetSelected(), nullptr);
}
