#pragma once

// ActionTreeController: the rows of an action list over the top-level chain of an action tree:
// one row per action in running order, all at depth 0, with the text of the action's kind. The
// list's selection lives here, so that the window only draws and forwards clicks; as the tree
// control's controller it answers with the same members. Rows are never reordered by dragging: a
// drop changes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/core/TreeViewController.h"
#include "engine/document/navigation/PDFActionTree.h"

namespace Zelk::App {

class TreeViewCore;

class ActionTreeController final : public TreeViewController
{
public:
    using Node = PDFActionTree::Node;

    // Colour of a row's text (ARGB), and of the selected row's text.
    static constexpr uint32_t kTextColor = 0xFF000000;
    static constexpr uint32_t kSelectedTextColor = 0xFF15428B;
    // The picture of every row.
    static constexpr uint16_t kRowIcon = 7261;

    explicit ActionTreeController(std::shared_ptr<PDFActionTree> tree);

    const std::shared_ptr<PDFActionTree>& GetTree() const { return m_tree; }

    bool IsEmpty() const;
    Node* GetParent(const Node*) const { return nullptr; }
    Node* GetFirstNode() const;
    Node* GetPrevVisible(const Node* node) const { return GetPrevSibling(node); }
    Node* GetNextVisible(const Node* node) const { return GetNextSibling(node); }
    // Rows from the node on, following next siblings (0 for none).
    int32_t GetVisibleCount(const Node* first) const;
    Node* GetPrevSibling(const Node* node) const { return node ? node->Prev() : nullptr; }
    Node* GetNextSibling(const Node* node) const { return node ? node->Next() : nullptr; }
    // Whether the node has children (never shown).
    bool HasChildren(const Node* node) const { return node && node->FirstChild(); }
    int32_t GetDepth(const Node* node) const { return node ? 0 : -1; }
    // The UI text id of the action's kind: go to a page, open a file, open a web page, script;
    // 0 for any other kind.
    uint32_t GetTextId(const Node* node) const;
    // The UI text of GetTextId in the current language; empty for 0.
    std::u16string GetText(const Node* node) const;
    // The rows in order.
    std::vector<Node*> GetRows() const;

    Node* GetSelected() const { return m_selected; }
    void Select(Node* node) { m_selected = node; }
    bool IsSelected(const Node* node) const { return node && node == m_selected; }
    // The first row shown at the top of the list.
    Node* GetTop() const { return m_top; }
    void SetTop(Node* node) { m_top = node; }

    bool MayDropOn(const Node* dragged, const Node* target) const { return dragged != target; }
    bool MayDrag(const Node*) const { return true; }
    void Drop(Node*, Node*) {}

    // The script of the row's action when it is a script action; nothing for other rows.
    bool GetScript(const Node* node, std::string& script) const;
    // Gives the row a new script action with the text (the action is shared with its previous
    // owners, so it is replaced rather than edited).
    void ReplaceScript(Node* node, const std::string& script);

    // The tree control showing the rows: its selection becomes the list's. Borrowed.
    void SetView(TreeViewCore* view) { m_view = view; }
    // Told after the tree moved the selection, and of a double click on a row's item.
    void SetSelectionListener(std::function<void()> listener) { m_onSelection = std::move(listener); }
    void SetDoubleClickListener(std::function<void(Node*)> listener)
    {
        m_onDoubleClick = std::move(listener);
    }

    static Node* ToNode(TreeNode node) { return FromTreeNode<Node>(node); }

    // ---- As the tree control's controller.
    bool IsEmpty() override { return std::as_const(*this).IsEmpty(); }
    TreeNode GetParent(TreeNode) override { return nullptr; }
    TreeNode GetFirst() override { return ToTreeNode(GetFirstNode()); }
    TreeNode GetPrevVisible(TreeNode node) override { return ToTreeNode(GetPrevSibling(ToNode(node))); }
    TreeNode GetNextVisible(TreeNode node) override { return ToTreeNode(GetNextSibling(ToNode(node))); }
    int32_t CountVisible() override { return GetVisibleCount(GetFirstNode()); }
    TreeNode GetPrevSibling(TreeNode node) override { return GetPrevVisible(node); }
    TreeNode GetNextSibling(TreeNode node) override { return GetNextVisible(node); }
    bool HasChildren(TreeNode) override { return false; }
    int32_t GetDepth(TreeNode node) override { return GetDepth(ToNode(node)); }
    TreeIcon GetIcon(TreeNode) override { return {"PNG", kRowIcon}; }
    std::u16string GetText(TreeNode node) override { return GetText(ToNode(node)); }
    TreeRowFont GetFont(TreeNode) override { return {}; }
    // The selected row's text is dark blue.
    uint32_t GetTextColour(TreeNode node) override;
    bool IsSelected(TreeNode node) override { return IsSelected(ToNode(node)); }
    bool IsExpanded(TreeNode) override { return false; }
    void Expand(TreeNode) override {}
    void Collapse(TreeNode) override {}
    void Toggle(TreeNode) override {}
    void OnSelectionChanged(TreeNode previous) override;
    void OnClick(TreeNode) override {}
    void OnDoubleClick(const TreeHit& hit) override;
    void OnContextMenu(TreePoint) override {}
    void OnRename(TreeNode, const std::u16string&) override {}
    bool CanDropOnto(TreeNode target, TreeNode dragged) override
    {
        return MayDropOn(ToNode(dragged), ToNode(target));
    }
    bool CanMove(TreeNode, TreeNode, TreeDropPosition) override { return false; }
    void DropOnto(TreeNode target, TreeNode dragged) override { Drop(ToNode(dragged), ToNode(target)); }
    void Move(TreeNode, TreeNode, TreeDropPosition) override {}

private:
    std::shared_ptr<PDFActionTree> m_tree;
    Node* m_selected = nullptr;
    Node* m_top = nullptr;
    TreeViewCore* m_view = nullptr;
    std::function<void()> m_onSelection;
    std::function<void(Node*)> m_onDoubleClick;
};

// A new tree over the same actions, in the same order, bound to the same catalog: the editor's
// working copy, which leaves the original untouched until it is taken over.
std::shared_ptr<PDFActionTree> CopyActionTree(const PDFActionTree& tree);

} // namespace Zelk::App
