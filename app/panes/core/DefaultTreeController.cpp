/*
 * Presents an in-memory tree to a tree control as a run of visible rows. The tree's root is a
 * container and not a row: its children are the top level, at depth 0. Stepping to the next or
 * previous row reads the expanded state held in each node's data, and changing that state also
 * invalidates the control. Init supplies the tree and the control that the other methods work on.
 */
#include "app/panes/core/DefaultTreeController.h"

#include "app/panes/core/TreeViewCore.h"

namespace Zelk::App {

namespace {

using Node = DefaultTreeController::Node;

TreeNodeData* DataOf(TreeNode node)
{
    Node* treeNode = DefaultTreeController::ToNode(node);
    // Null both for a null node and for a node whose data pointer is empty; callers then use a
    // default.
    return treeNode ? treeNode->Value().get() : nullptr;
}

} // namespace

void DefaultTreeController::Init(TreeDataTree* tree, TreeViewCore* view)
{
    m_tree = tree;
    m_view = view;
    if (view)
        view->SetController(this);
}

bool DefaultTreeController::IsEmpty()
{
    return !m_tree || !m_tree->Root()->FirstChild();
}

TreeNode DefaultTreeController::GetParent(TreeNode node)
{
    Node* parent = node ? ToNode(node)->Parent() : nullptr;
    // A top-level node reports no parent, because the root has no row of its own.
    return parent && parent != m_tree->Root() ? ToTreeNode(parent) : nullptr;
}

TreeNode DefaultTreeController::GetFirst()
{
    return m_tree ? ToTreeNode(m_tree->Root()->FirstChild()) : nullptr;
}

TreeNode DefaultTreeController::GetPrevVisible(TreeNode node)
{
    Node* current = ToNode(node);
    if (!current)
        return nullptr;
    if (!current->Prev())
        return GetParent(node);
    current = current->Prev();
    // The row above is the deepest last descendant of the previous sibling, through expanded nodes
    // only. With A expanded over B and C, the row before A's sibling D is C.
    while (current->FirstChild() && current->Value() && current->Value()->IsExpanded())
        current = current->LastChild();
    return ToTreeNode(current);
}

TreeNode DefaultTreeController::GetNextVisible(TreeNode node)
{
    Node* current = ToNode(node);
    if (!current)
        return nullptr;
    if (current->FirstChild() && current->Value() && current->Value()->IsExpanded())
        return ToTreeNode(current->FirstChild());
    // After the last child the walk climbs until an ancestor has a next sibling: from C, last
    // under A, it reaches D. Stopping at the root ends the rows.
    for (; current && current != m_tree->Root(); current = current->Parent()) {
        if (current->Next())
            return ToTreeNode(current->Next());
    }
    return nullptr;
}

TreeNode DefaultTreeController::GetPrevSibling(TreeNode node)
{
    return node ? ToTreeNode(ToNode(node)->Prev()) : nullptr;
}

TreeNode DefaultTreeController::GetNextSibling(TreeNode node)
{
    return node ? ToTreeNode(ToNode(node)->Next()) : nullptr;
}

bool DefaultTreeController::HasChildren(TreeNode node)
{
    return node && ToNode(node)->FirstChild();
}

int32_t DefaultTreeController::GetDepth(TreeNode node)
{
    // Starting at -1 makes a top-level node 0 and its child 1; a null node stays at -1.
    int32_t depth = -1;
    for (Node* current = ToNode(node); current && current != m_tree->Root(); current = current->Parent())
        ++depth;
    return depth;
}

TreeIcon DefaultTreeController::GetIcon(TreeNode node)
{
    TreeNodeData* data = DataOf(node);
    return data ? data->GetIcon() : TreeIcon();
}

std::u16string DefaultTreeController::GetText(TreeNode node)
{
    TreeNodeData* data = DataOf(node);
    return data ? data->GetText() : std::u16string();
}

TreeRowFont DefaultTreeController::GetFont(TreeNode)
{
    return TreeRowFont();
}

uint32_t DefaultTreeController::GetTextColour(TreeNode)
{
    return m_view ? m_view->GetTextColour() : 0xFF000000;
}

bool DefaultTreeController::IsSelected(TreeNode node)
{
    return m_view && node && node == m_view->GetSelected();
}

bool DefaultTreeController::IsExpanded(TreeNode node)
{
    TreeNodeData* data = DataOf(node);
    return data && data->IsExpanded();
}

void DefaultTreeController::Expand(TreeNode node)
{
    if (TreeNodeData* data = DataOf(node))
        data->Expand();
    if (m_view)
        m_view->Invalidate();
}

void DefaultTreeController::Collapse(TreeNode node)
{
    if (TreeNodeData* data = DataOf(node))
        data->Collapse();
    if (m_view)
        m_view->Invalidate();
}

void DefaultTreeController::Toggle(TreeNode node)
{
    if (IsExpanded(node))
        Collapse(node);
    else
        Expand(node);
}

void DefaultTreeController::OnDoubleClick(const TreeHit& hit)
{
    if ((hit.flags & kTreeHitItem) && HasChildren(hit.node))
        Toggle(hit.node);
}

} // namespace Zelk::App
