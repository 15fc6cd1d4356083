#pragma once

// TreeNodeData and DefaultTreeController: a tree control over an in-memory tree of nodes that
// know their icon, text and expanded state. The controller borrows the tree and the control
// (Init); the tree owns the node data through shared pointers. Panes with simple lists derive
// from both.
#include <memory>

#include "app/panes/core/TreeViewController.h"
#include "engine/objects/base/Tree.h"

namespace Zelk::App {

class TreeViewCore;

class TreeNodeData
{
public:
    virtual ~TreeNodeData() = default;
    virtual TreeIcon GetIcon() = 0;
    virtual std::u16string GetText() = 0;
    virtual bool IsExpanded() { return m_expanded; }
    virtual void Expand() { m_expanded = true; }
    virtual void Collapse() { m_expanded = false; }

private:
    bool m_expanded = false;
};

using TreeDataTree = Zelk::Tree<std::shared_ptr<TreeNodeData>>;

class DefaultTreeController : public TreeViewController
{
public:
    using Node = TreeDataTree::Node;

    // Stores both and becomes the control's controller.
    void Init(TreeDataTree* tree, TreeViewCore* view);
    TreeDataTree* GetTree() const { return m_tree; }
    TreeViewCore* GetView() const { return m_view; }

    static Node* ToNode(TreeNode node) { return FromTreeNode<Node>(node); }

    bool IsEmpty() override;
    TreeNode GetParent(TreeNode node) override;
    TreeNode GetFirst() override;
    TreeNode GetPrevVisible(TreeNode node) override;
    TreeNode GetNextVisible(TreeNode node) override;
    TreeNode GetPrevSibling(TreeNode node) override;
    TreeNode GetNextSibling(TreeNode node) override;
    bool HasChildren(TreeNode node) override;
    int32_t GetDepth(TreeNode node) override;
    TreeIcon GetIcon(TreeNode node) override;
    std::u16string GetText(TreeNode node) override;
    TreeRowFont GetFont(TreeNode node) override;
    uint32_t GetTextColour(TreeNode node) override;
    bool IsSelected(TreeNode node) override;
    bool IsExpanded(TreeNode node) override;
    void Expand(TreeNode node) override;
    void Collapse(TreeNode node) override;
    void Toggle(TreeNode node) override;
    void OnSelectionChanged(TreeNode) override {}
    void OnClick(TreeNode) override {}
    // Toggles a node with children when the icon or the text was hit.
    void OnDoubleClick(const TreeHit& hit) override;
    void OnContextMenu(TreePoint) override {}
    void OnRename(TreeNode, const std::u16string&) override {}
    bool CanDropOnto(TreeNode, TreeNode) override { return false; }
    bool CanMove(TreeNode, TreeNode, TreeDropPosition) override { return false; }
    void DropOnto(TreeNode, TreeNode) override {}
    void Move(TreeNode, TreeNode, TreeDropPosition) override {}

private:
    TreeDataTree* m_tree = nullptr;
    TreeViewCore* m_view = nullptr;
};

} // namespace Zelk::App
