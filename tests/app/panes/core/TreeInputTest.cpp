// The tree control's keys, scrolling, clicks and drags without a window.
#include <gtest/gtest.h>

#include "tests/app/panes/core/TreeFixture.h"

using namespace ZelkTest;

// Drives the tree control as a window would, with keys, wheel steps, scroll codes and mouse
// events, and checks the selection, the top row and the calls that reach the controller. The
// fixture's controller records selection changes, clicks, drops, moves and menus in lists, and its
// window records the capture and the cursor. A mouse action runs as press, moves, release; the
// drag mode set beforehand decides whether it ends as a click, a drop onto a node or a move beside
// or into one. The key and drag tables build a fresh fixture for each case, because expansion and
// selection carry over between events.
TEST(TreeKeys, ArrowsMoveTheSelectionAndExpandOrCollapseButNeverClick)
{
    struct Case
    {
        const char* name;
        std::vector<std::u16string> expanded;
        std::u16string selected;
        TreeKey key;
        std::u16string selectedAfter;
        std::u16string toggled; // the node whose state the key changed, if any
        bool expandedAfter;
    };
    const Case cases[] = {
        {"Right expands a collapsed parent", {}, u"Alpha", TreeKey::Right, u"Alpha", u"Alpha", true},
        {"Right on an expanded parent selects its first child",
         {u"Alpha"},
         u"Alpha",
         TreeKey::Right,
         u"Alpha one",
         u"",
         false},
        {"Right on a leaf changes nothing", {}, u"Beta", TreeKey::Right, u"Beta", u"", false},
        {"Left collapses an expanded parent", {u"Alpha"}, u"Alpha", TreeKey::Left, u"Alpha", u"Alpha", false},
        {"Left on a child selects its parent", {u"Alpha"}, u"Alpha two", TreeKey::Left, u"Alpha", u"", false},
        {"Left on a collapsed top-level node changes nothing",
         {},
         u"Gamma",
         TreeKey::Left,
         u"Gamma",
         u"",
         false},
        {"Up on the first row changes nothing", {}, u"Alpha", TreeKey::Up, u"Alpha", u"", false},
        {"Up goes into the expanded subtree above",
         {u"Alpha", u"Alpha one"},
         u"Alpha two",
         TreeKey::Up,
         u"Leaf b",
         u"",
         false},
        {"Up from a first child selects the parent",
         {u"Alpha"},
         u"Alpha one",
         TreeKey::Up,
         u"Alpha",
         u"",
         false},
        {"Down leaves a subtree to the next row",
         {u"Alpha", u"Alpha one"},
         u"Leaf b",
         TreeKey::Down,
         u"Alpha two",
         u"",
         false},
        {"Down on the last row changes nothing", {}, u"Gamma", TreeKey::Down, u"Gamma", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        for (const auto& text : c.expanded)
            f.Expand(text);
        f.core.Paint();
        f.core.Select(f[c.selected]);
        // Taken after Select, so that the comparison below counts just the key's own change: one
        // more when the selection moves, none when it stays.
        const size_t changes = f.controller.selectionChanges.size();
        f.core.OnKey(c.key);
        EXPECT_EQ(f.TextOf(f.core.GetSelected()), c.selectedAfter);
        if (!c.toggled.empty()) {
            EXPECT_EQ(f.controller.IsExpanded(f[c.toggled]), c.expandedAfter);
        }
        EXPECT_EQ(f.controller.selectionChanges.size(), changes + (c.selected == c.selectedAfter ? 0 : 1));
        EXPECT_TRUE(f.controller.clicks.empty());
    }
}

// Without a controller there is no row to start from, so the arrow must not invent a selection and
// F2 must not open an edit box.
TEST(TreeKeys, KeysActOnlyWithATopRow)
{
    FakeTreeWindow window;
    TreeViewCore core(window, TreeViewMetrics{});
    core.OnKey(TreeKey::Down);
    core.OnF2();
    EXPECT_EQ(core.GetSelected(), nullptr);
    EXPECT_FALSE(window.editOpen);
}

TEST(TreeScrolling, WheelLinesPagesAndScrollCodesMoveTheTopRowWithinTheRange)
{
    TreeFixture f;
    f.tree.Root()->DeleteChildren();
    f.AddRows(20);
    f.core.Paint();
    // A client of 100 pixels: pages of 5 rows, positions 0 to 15 (20 rows).
    auto position = [&] { return f.core.GetScrollState(TreeScrollBar::Vertical).position; };
    // The position, the top node and its index describe one state. They are read straight after
    // the event with no Paint between, so an event that updated just one of them fails here.
    auto expectTop = [&](int index) {
        EXPECT_EQ(position(), index);
        EXPECT_EQ(f.core.GetFirstVisible(), f.Row(index));
        EXPECT_EQ(f.core.GetFirstVisibleIndex(), index);
    };
    f.core.OnWheel(-120, 3);
    expectTop(3);
    // 240 is two notches of 3 lines, which would go 6 rows up from row 3; the top stops at 0.
    f.core.OnWheel(240, 3);
    expectTop(0);
    f.core.OnWheel(-360, 3);
    expectTop(9);
    // Two halves of a notch make one notch.
    f.core.OnWheel(60, 3);
    // Half a notch moves nothing but is remembered. If it were dropped, a wheel that reports small
    // steps would never scroll.
    expectTop(9);
    f.core.OnWheel(60, 3);
    expectTop(6);
    // Lines of -1 scroll a page.
    f.core.OnWheel(-120, -1);
    expectTop(11);

    struct Step
    {
        TreeScrollCode code;
        int thumb;
        int expected;
    };
    // The steps share one core and each starts where the one before it ended, so their order
    // matters: PageDown goes from 1 to 6, PageUp from 15 to 10. A thumb of 99 is held to 15, the
    // last position that still shows a full page, and EndScroll leaves the top alone.
    const Step steps[] = {
        {TreeScrollCode::Top, 0, 0},       {TreeScrollCode::LineUp, 0, 0},
        {TreeScrollCode::LineDown, 0, 1},  {TreeScrollCode::PageDown, 0, 6},
        {TreeScrollCode::Bottom, 0, 15},   {TreeScrollCode::LineDown, 0, 15},
        {TreeScrollCode::PageUp, 0, 10},   {TreeScrollCode::ThumbTrack, 7, 7},
        {TreeScrollCode::EndScroll, 0, 7}, {TreeScrollCode::ThumbPosition, 99, 15},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.code));
        f.core.OnScroll(TreeScrollBar::Vertical, step.code, step.thumb);
        expectTop(step.expected);
    }
}

TEST(TreeScrolling, EnsureVisibleScrollsOnlyForRowsOutsideTheWholeRows)
{
    TreeFixture f;
    f.tree.Root()->DeleteChildren();
    f.AddRows(20);
    f.core.Paint();
    f.core.SetFirstVisible(f.Row(10));
    f.core.EnsureVisible(f.Row(3)); // above: it becomes the top row
    f.core.Paint();
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(3));
    f.core.EnsureVisible(f.Row(7)); // the last whole row: nothing moves
    f.core.Paint();
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(3));
    // Row 12 is the fifth whole row when the top is 12 - 5 + 1 = 8. With a top of 7 it would lie
    // at y = 90 to 107, cut off by the client's edge at 100.
    f.core.EnsureVisible(f.Row(12)); // below: it becomes the last whole row
    f.core.Paint();
    EXPECT_EQ(f.core.GetFirstVisible(), f.Row(8));
    EXPECT_EQ(f.core.GetScrollState(TreeScrollBar::Vertical).position, 8);
}

TEST(TreeScrolling, EnsureVisibleOpensTheAncestorsOfAHiddenNode)
{
    TreeFixture f;
    f.core.Paint();
    // Leaf b lies two levels down, in Alpha one inside Alpha, and a node has a row only while its
    // ancestors are expanded.
    f.core.EnsureVisible(f[u"Leaf b"]);
    EXPECT_TRUE(f.controller.IsExpanded(f[u"Alpha"]));
    EXPECT_TRUE(f.controller.IsExpanded(f[u"Alpha one"]));
    EXPECT_FALSE(f.controller.IsExpanded(f[u"Gamma"]));
}

TEST(TreeMouse, APressOnTheExpanderTogglesAndKeepsTheSelectionAndAClickSelects)
{
    TreeFixture f;
    f.core.Paint();
    f.core.Select(f[u"Beta"]);
    f.core.OnLeftDown({10, 9});
    f.core.OnLeftUp({10, 9});
    EXPECT_TRUE(f.controller.IsExpanded(f[u"Alpha"]));
    // The toggle must not pass as a click on Alpha: the selection stays on Beta, though the
    // control takes the focus.
    EXPECT_EQ(f.core.GetSelected(), f[u"Beta"]);
    EXPECT_TRUE(f.controller.clicks.empty());
    EXPECT_TRUE(f.core.HasFocus());

    // Indentation and the space right of a text do nothing.
    f.core.OnLeftDown({20, 27});
    f.core.OnLeftUp({20, 27});
    f.core.OnLeftDown({150, 27});
    f.core.OnLeftUp({150, 27});
    EXPECT_EQ(f.core.GetSelected(), f[u"Beta"]);
    EXPECT_TRUE(f.controller.clicks.empty());

    // x = 60 is on the icon, which belongs to the item just as the text does. The capture lasts
    // from press to release, so that a release outside the window still reaches the control.
    f.core.OnLeftDown({60, 27});
    EXPECT_TRUE(f.window.captured);
    f.core.OnLeftUp({60, 27});
    EXPECT_FALSE(f.window.captured);
    EXPECT_EQ(f.core.GetSelected(), f[u"Alpha one"]);
    ASSERT_EQ(f.controller.clicks.size(), 1u);
    EXPECT_EQ(f.controller.clicks[0], f[u"Alpha one"]);

    f.core.OnRightUp({70, 40});
    ASSERT_EQ(f.controller.menus.size(), 1u);
    EXPECT_EQ(f.controller.menus[0], (TreePoint{70, 40}));
}

TEST(TreeDrag, ModeTwoPlacesBeforeAfterOrIntoByZoneAndHalfRow)
{
    // Rows: Alpha (expanded), Alpha one, Alpha two, Beta, Gamma; Gamma is dragged.
    struct Case
    {
        const char* name;
        TreePoint point;
        std::u16string target;
        TreeDropPosition position;
        TreeCursor cursor;
    };
    // The icon and text of a collapsed node or a leaf, and the space to their right, take the drop
    // into the node in either half. On the expander or the indentation, and on the text of an
    // expanded parent, the half decides: y = 3 is in the upper 9 pixels of row 0 and means before,
    // y = 14 is in the lower 9 and means after.
    const Case cases[] = {
        {"the icon of a collapsed node",
         {50, 18 + 3},
         u"Alpha one",
         TreeDropPosition::Into,
         TreeCursor::Arrow},
        {"the text of a leaf, lower half",
         {60, 3 * 18 + 15},
         u"Beta",
         TreeDropPosition::Into,
         TreeCursor::Arrow},
        {"right of a leaf's text", {150, 3 * 18 + 3}, u"Beta", TreeDropPosition::Into, TreeCursor::Arrow},
        {"an expanded parent's text, upper half",
         {50, 3},
         u"Alpha",
         TreeDropPosition::Before,
         TreeCursor::Arrow},
        {"an expanded parent's text, lower half",
         {50, 14},
         u"Alpha",
         TreeDropPosition::After,
         TreeCursor::Arrow},
        {"a leaf's expander, lower half",
         {10, 3 * 18 + 14},
         u"Beta",
         TreeDropPosition::After,
         TreeCursor::Arrow},
        {"a leaf's indentation, upper half",
         {10, 2 * 18 + 2},
         u"Alpha two",
         TreeDropPosition::Before,
         TreeCursor::Arrow},
        {"no node", {50, 5 * 18 + 2}, u"(none)", TreeDropPosition::Before, TreeCursor::NoEntry},
        {"the dragged node itself", {80, 4 * 18 + 9}, u"(none)", TreeDropPosition::Into, TreeCursor::NoEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        f.Expand(u"Alpha");
        f.core.SetDragMode(2);
        f.core.Paint();
        const TreePoint press = TreeFixture::RowPoint(4);
        f.core.OnLeftDown(press);
        // Without this slack, a click with an unsteady hand would move nodes.
        f.core.OnMouseMove({press.x + 3, press.y + 2}); // within the drag threshold
        EXPECT_FALSE(f.core.IsDragging());
        f.core.OnMouseMove(c.point);
        EXPECT_TRUE(f.core.IsDragging());
        // A null target reads as "(none)". The drop position has a value even then, such as Into
        // over the dragged node itself, so it means something only together with a target.
        EXPECT_EQ(f.TextOf(f.core.GetMoveTarget()), c.target);
        EXPECT_EQ(f.core.GetDropPosition(), c.position);
        EXPECT_EQ(f.window.cursor, c.cursor);
        EXPECT_EQ(f.core.Paint().dragNode, f[u"Gamma"]);
        f.core.OnLeftUp(c.point);
        EXPECT_FALSE(f.core.IsDragging());
        EXPECT_FALSE(f.window.captured);
        if (c.target == u"(none)") {
            EXPECT_TRUE(f.controller.moves.empty());
        } else {
            ASSERT_EQ(f.controller.moves.size(), 1u);
            EXPECT_EQ(f.controller.moves[0].target, f[c.target]);
            EXPECT_EQ(f.controller.moves[0].dragged, f[u"Gamma"]);
            EXPECT_EQ(f.controller.moves[0].position, c.position);
        }
        // The release that ends a drag is no click, not even where the drop was refused.
        EXPECT_TRUE(f.controller.clicks.empty());
        EXPECT_EQ(f.window.cursor, TreeCursor::Arrow);
    }
}

TEST(TreeDrag, ModeZeroNeverDragsAndClicksModeOneDropsOnto)
{
    TreeFixture f;
    f.core.Paint();
    f.core.OnLeftDown(TreeFixture::RowPoint(2));
    f.core.OnMouseMove(TreeFixture::RowPoint(0));
    EXPECT_FALSE(f.core.IsDragging());
    f.core.OnLeftUp(TreeFixture::RowPoint(0));
    // The click belongs to Gamma, where the button went down, and not to Alpha, where it came up.
    ASSERT_EQ(f.controller.clicks.size(), 1u);
    EXPECT_EQ(f.controller.clicks[0], f[u"Gamma"]);

    f.core.SetDragMode(1);
    f.core.OnLeftDown(TreeFixture::RowPoint(2));
    f.core.OnMouseMove(TreeFixture::RowPoint(2, 80));
    EXPECT_EQ(f.core.GetDropTarget(), nullptr); // onto itself
    EXPECT_EQ(f.window.cursor, TreeCursor::NoEntry);
    f.core.OnMouseMove(TreeFixture::RowPoint(1, 150));
    EXPECT_EQ(f.core.GetDropTarget(), f[u"Beta"]);
    EXPECT_EQ(f.window.cursor, TreeCursor::Arrow);
    f.core.OnLeftUp(TreeFixture::RowPoint(1, 150));
    ASSERT_EQ(f.controller.drops.size(), 1u);
    // The pair holds the target first and the dragged node second.
    EXPECT_EQ(f.controller.drops[0], std::make_pair(f[u"Beta"], f[u"Gamma"]));
    EXPECT_EQ(f.controller.clicks.size(), 1u);

    // Escape and a lost capture end a drag without dropping.
    f.core.OnLeftDown(TreeFixture::RowPoint(2));
    f.core.OnMouseMove(TreeFixture::RowPoint(1));
    f.core.OnEscape();
    EXPECT_FALSE(f.core.IsDragging());
    EXPECT_FALSE(f.window.captured);
    // The button is still down when Escape ends the drag, so its release arrives later and must
    // count neither as a drop nor as a click.
    f.core.OnLeftUp(TreeFixture::RowPoint(1));
    EXPECT_EQ(f.controller.drops.size(), 1u);
    EXPECT_EQ(f.controller.clicks.size(), 1u);
}

TEST(TreeDrag, TheDropMarkerSitsOnTheTargetsRowOrOnTheRowAfterIt)
{
    // Rows: Alpha, Alpha one, Alpha two (depth 1, last child), Beta, Gamma (last row).
    struct Case
    {
        const char* name;
        std::u16string dragged;
        TreePoint point;
        TreeDropPosition position;
        int markerRow;
        TreeDropMarker marker;
    };
    const int beta = 16 + 28;  // icon and text of "Beta"
    const int gamma = 16 + 35; // of "Gamma"
    // A marker is x, y and width. x follows the level where the node would land, 25 at the top
    // level and 47 one level in, while the width is the icon and text of the row that draws it.
    // After Alpha two, a child, the line starts at 47 but has the 44 pixels of Beta, whose row
    // carries it. With no row below, the last row draws the line at its own bottom edge, 5 * 18 =
    // 90.
    const Case cases[] = {
        {"before, on the target's row",
         u"Gamma",
         {10, 3 * 18 + 2},
         TreeDropPosition::Before,
         3,
         {25, 3 * 18, beta}},
        {"into, on the next sibling's row",
         u"Alpha two",
         {50, 3 * 18 + 5},
         TreeDropPosition::Into,
         4,
         {25 + 22, 4 * 18, gamma}},
        {"after the last child, on the next row one level out",
         u"Gamma",
         {10 + 22, 2 * 18 + 15},
         TreeDropPosition::After,
         3,
         {25 + 22, 3 * 18, beta}},
        {"after the last row, at its bottom edge",
         u"Beta",
         {10, 4 * 18 + 15},
         TreeDropPosition::After,
         4,
         {25, 5 * 18, gamma}},
        {"into the last row, at its bottom edge one level in",
         u"Beta",
         {50, 4 * 18 + 5},
         TreeDropPosition::Into,
         4,
         {25 + 22, 5 * 18, gamma}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        f.Expand(u"Alpha");
        f.core.SetDragMode(2);
        f.core.Paint();
        int row = 0;
        // Finds the row index to press on. The dragged node has to be on display, since the loop
        // stops only on reaching it.
        for (TreeNode node = f.core.GetFirstVisible(); node != f[c.dragged];
             node = f.controller.GetNextVisible(node))
            ++row;
        f.core.OnLeftDown(TreeFixture::RowPoint(row));
        f.core.OnMouseMove(c.point);
        ASSERT_TRUE(f.core.IsDragging());
        ASSERT_EQ(f.core.GetDropPosition(), c.position);
        const TreePaintList list = f.core.Paint();
        // -1 means no marker so far. Two rows share the edge where the line lies, but just one may
        // draw it.
        int withMarker = -1;
        for (size_t i = 0; i < list.rows.size(); ++i) {
            if (list.rows[i].marker) {
                EXPECT_EQ(withMarker, -1) << "a second marker";
                withMarker = static_cast<int>(i);
                EXPECT_EQ(*list.rows[i].marker, c.marker);
            }
        }
        EXPECT_EQ(withMarker, c.markerRow);
        f.core.EndDrag();
    }
}
