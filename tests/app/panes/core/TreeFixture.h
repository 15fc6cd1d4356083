/*
 * Lets tests run the tree control's logic and read its effects from plain fields. The control asks
 * the controller for nodes and texts and the fake window for sizes and text widths, then reports
 * back to both, which store what they were told. TreeFixture ties these parts together over one
 * small tree and finds nodes by their text. Changes made straight to the tree data bypass the
 * control, so the fixture's helpers invalidate it afterwards.
 */
#pragma once

// A tree control without a window for the tests: a fake window whose text is 7 pixels a character
// (8 in bold, an "i" 3 and 4), icons 16 pixels wide, scroll bars 16 pixels thick taken from a
// client area of the size given; and a controller over a tree of three levels that records what
// the control tells it.
#include <map>
#include <string>
#include <vector>

#include "app/panes/core/DefaultTreeController.h"
#include "app/panes/core/TreeViewCore.h"

namespace ZelkTest {

using namespace Zelk::App;

class FakeTreeWindow final : public TreeViewHost
{
public:
    // Showing a bar feeds back into the layout: with both bars the default 200 by 100 leaves 184
    // by 84.
    TreeSize GetClientArea() override
    {
        return {size.width - (vertical ? 16 : 0), size.height - (horizontal ? 16 : 0)};
    }
    void ShowScrollBar(TreeScrollBar bar, bool show) override
    {
        (bar == TreeScrollBar::Vertical ? vertical : horizontal) = show;
    }
    // Ranges and positions are dropped; tests read them from the control's own scroll state.
    void SetScrollBar(TreeScrollBar, int, int, int) override {}
    void Repaint() override { ++repaints; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void SetCursor(TreeCursor shown) override { cursor = shown; }
    // Taking the focus ends an open edit and keeps its text, as when an edit field loses the
    // focus. The checks avoid a second focus report and an edit finished twice.
    void TakeFocus() override
    {
        if (core && !core->HasFocus())
            core->OnSetFocus();
        if (core && core->IsEditing())
            core->FinishEdit(true);
    }
    // In normal weight "Alpha" is 5 × 7 = 35 wide; in bold "ix" is 4 + 8 = 12. The counter lets a
    // test see how often the control measures.
    int MeasureText(std::u16string_view text, TreeRowFont font) override
    {
        ++measures;
        int width = 0;
        for (char16_t c : text)
            width += (c == u'i' ? 3 : 7) + (font.weight >= 700 ? 1 : 0);
        return width;
    }
    int GetIconWidth(const TreeIcon&) override { return 16; }
    int GetMaxCharWidth(TreeRowFont font) override { return font.weight >= 700 ? 8 : 7; }
    // Only the opening rectangle is kept here. The fitted one arrives through MoveEdit, so tests
    // can tell the two apart.
    void OpenEdit(const TreeRect& rect, const std::u16string& text, TreeRowFont) override
    {
        openedAt = rect;
        editText = text;
        editOpen = true;
    }
    void MoveEdit(const TreeRect& rect) override { editRect = rect; }
    // A test types by assigning editText, then tells the control through OnEditChanged or ends the
    // edit.
    std::u16string GetEditText() override { return editText; }
    void CloseEdit() override { editOpen = false; }
    void ShowTip(const std::u16string& text, TreePoint point) override
    {
        tip = text;
        tipAt = point;
        tipShown = true;
    }
    // The last text and position stay, so tipShown has to be checked before them.
    void HideTip() override { tipShown = false; }

    TreeViewCore* core = nullptr;
    TreeSize size{200, 100};
    bool vertical = false;
    bool horizontal = false;
    int repaints = 0;
    int measures = 0;
    bool captured = false;
    TreeCursor cursor = TreeCursor::Arrow;
    TreeRect openedAt;
    TreeRect editRect;
    std::u16string editText;
    bool editOpen = false;
    std::u16string tip;
    TreePoint tipAt;
    bool tipShown = false;
};

class TextNode final : public TreeNodeData
{
public:
    explicit TextNode(std::u16string text, uint16_t icon = 1) : m_text(std::move(text)), m_icon(icon) {}
    TreeIcon GetIcon() override { return {"PNG", m_icon}; }
    std::u16string GetText() override { return m_text; }
    // Tells nobody; a caller must invalidate the control, as TreeFixture::SetText does.
    void SetText(std::u16string text) { m_text = std::move(text); }

private:
    std::u16string m_text;
    uint16_t m_icon;
};

// Records the calls the control makes; moves and drops are allowed but for a node onto itself
// or into its own subtree.
class RecordingController final : public DefaultTreeController
{
public:
    void OnSelectionChanged(TreeNode previous) override { selectionChanges.push_back(previous); }
    void OnClick(TreeNode node) override { clicks.push_back(node); }
    // The rename is only recorded and the node keeps its old text, so a later edit starts from
    // that text again.
    void OnRename(TreeNode node, const std::u16string& text) override { renames.push_back({node, text}); }
    void OnContextMenu(TreePoint point) override { menus.push_back(point); }
    bool CanDropOnto(TreeNode target, TreeNode dragged) override { return target != dragged; }
    bool CanMove(TreeNode target, TreeNode dragged, TreeDropPosition) override
    {
        // Asks whether the target lies inside the dragged node: moving Alpha to Leaf a is refused,
        // moving Leaf a to Alpha is allowed.
        return !TreeDataTree::IsWithin(ToNode(target), ToNode(dragged));
    }
    void DropOnto(TreeNode target, TreeNode dragged) override { drops.push_back({target, dragged}); }
    void Move(TreeNode target, TreeNode dragged, TreeDropPosition position) override
    {
        // The tree itself is left as it was, so rows keep their order after a recorded move.
        moves.push_back({target, dragged, position});
    }

    struct Moved
    {
        TreeNode target;
        TreeNode dragged;
        TreeDropPosition position;
    };
    std::vector<TreeNode> selectionChanges;
    std::vector<TreeNode> clicks;
    std::vector<std::pair<TreeNode, std::u16string>> renames;
    std::vector<TreePoint> menus;
    std::vector<std::pair<TreeNode, TreeNode>> drops;
    std::vector<Moved> moves;
};

// Alpha { Alpha one { Leaf a, Leaf b }, Alpha two }, Beta, Gamma { Gamma one }: all collapsed.
struct TreeFixture
{
    TreeFixture()
    {
        // Set before Init, which makes the control work with its window.
        window.core = &core;
        auto add = [&](const std::u16string& text, TreeDataTree::Node* parent) {
            TreeDataTree::Node* node = TreeDataTree::AppendChild(std::make_shared<TextNode>(text), parent);
            // The text is the key, so each text in the starting tree has to be different.
            nodes[text] = ToTreeNode(node);
            return node;
        };
        auto* alpha = add(u"Alpha", tree.Root());
        auto* alphaOne = add(u"Alpha one", alpha);
        add(u"Leaf a", alphaOne);
        add(u"Leaf b", alphaOne);
        add(u"Alpha two", alpha);
        add(u"Beta", tree.Root());
        auto* gamma = add(u"Gamma", tree.Root());
        add(u"Gamma one", gamma);
        // Comes after the nodes are added, because Init makes the first node, Alpha, the top row
        // and the selection.
        controller.Init(&tree, &core);
    }

    // An unknown text throws instead of adding a null node to the map.
    TreeNode operator[](const std::u16string& text) const { return nodes.at(text); }
    std::u16string TextOf(TreeNode node) { return node ? controller.GetText(node) : u"(none)"; }
    void Expand(const std::u16string& text) { controller.Expand(nodes.at(text)); }
    void SetText(const std::u16string& key, std::u16string text)
    {
        // The key stays the original text: after Beta is changed to "i", it is still found as
        // Beta. The cast to a reference throws if the node holds another type.
        dynamic_cast<TextNode&>(*DefaultTreeController::ToNode(nodes.at(key))->Value())
            .SetText(std::move(text));
        core.Invalidate();
    }
    // Adds top-level leaves (their texts "Row N", or the text given).
    void AddRows(int count, const std::u16string& text = {})
    {
        for (int i = 0; i < count; ++i) {
            std::u16string name = text.empty() ? u"Row " + std::u16string(1, u'0' + i % 10) : text;
            // The letter keeps keys apart when texts repeat: the first row is "Row 0" under "Row
            // 0a", the eleventh again "Row 0" but under "Row 0k". A second call with the same text
            // takes over the keys of the first.
            nodes[name + std::u16string(1, u'a' + i)] =
                ToTreeNode(TreeDataTree::AppendChild(std::make_shared<TextNode>(name), tree.Root()));
        }
        core.Invalidate();
    }
    // The display row at the index.
    TreeNode Row(int index)
    {
        // Counts visible rows only, so children of collapsed nodes are skipped; an index past the
        // end gives null.
        TreeNode node = controller.GetFirst();
        for (int i = 0; i < index && node; ++i)
            node = controller.GetNextVisible(node);
        return node;
    }
    // The middle of an 18-pixel row: row 1 gives y = 27. The row counts from the top of the client
    // area, not from the first node.
    static TreePoint RowPoint(int row, int x = 50) { return {x, row * 18 + 9}; }

    // The order matters: the control is built on the window, and the controller, which was given
    // the tree and the control, is destroyed before them.
    FakeTreeWindow window;
    TreeViewCore core{window, TreeViewMetrics{}};
    TreeDataTree tree;
    RecordingController controller;
    std::map<std::u16string, TreeNode> nodes;
};

} // namespace ZelkTest
