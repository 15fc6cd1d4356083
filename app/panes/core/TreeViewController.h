#pragma once

// TreeViewController: what the tree control asks of the data it shows. The control keeps no data:
// every question about a row (which node follows, its text, icon, font, colour, state) goes to
// the controller, and every gesture that changes data (click, rename, drag and drop, context
// menu) is handed to it. Nodes are opaque handles that the controller hands out and takes back;
// the control keeps them only as long as the controller keeps them valid.
#include <cstdint>
#include <string>
#include <type_traits>

namespace Zelk::App {

// A node as the control sees it: a typed pointer it never looks into; null means "none".
struct TreeNodeOpaque;
using TreeNode = TreeNodeOpaque*;

template <class T> TreeNode ToTreeNode(T* node)
{
    return reinterpret_cast<TreeNode>(const_cast<std::remove_const_t<T>*>(node));
}

template <class T> T* FromTreeNode(TreeNode node)
{
    return reinterpret_cast<T*>(node);
}

struct TreePoint
{
    int x = 0;
    int y = 0;
    bool operator==(const TreePoint&) const = default;
};

// A client rectangle: left and top inclusive, right and bottom exclusive.
struct TreeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TreeRect&) const = default;
};

// The picture drawn left of a row's text: a picture of the resource table (type and id); an id of
// 0 draws nothing.
struct TreeIcon
{
    std::string type;
    uint16_t id = 0;
    bool IsEmpty() const { return id == 0; }
    bool operator==(const TreeIcon&) const = default;
};

// How a row's font differs from the control's base font: weight 400 or 700, and italic.
struct TreeRowFont
{
    int weight = 400;
    bool italic = false;
    bool operator==(const TreeRowFont&) const = default;
};

// Where a point falls (HitTest): the flags below, the node of the row, and the drawn item's
// rectangle (client coordinates).
enum TreeHitFlags : uint32_t
{
    kTreeHitAbove = 0x001,
    kTreeHitBelow = 0x002,
    kTreeHitRight = 0x004,
    kTreeHitLeft = 0x008,
    kTreeHitNowhere = 0x010,
    kTreeHitIndent = 0x020,
    kTreeHitButton = 0x040,
    kTreeHitIcon = 0x080,
    kTreeHitText = 0x100,
    kTreeHitRightOfText = 0x200,
    // On the item: its icon or its text.
    kTreeHitItem = kTreeHitIcon | kTreeHitText,
    // Where a drag counts the pointer on the item.
    kTreeHitDragItem = kTreeHitItem | kTreeHitRightOfText,
};

struct TreeHit
{
    TreeNode node = nullptr;
    uint32_t flags = 0;
    TreeRect rect;
};

// Where a moved node goes relative to the target (drag mode 2).
enum class TreeDropPosition
{
    Before = 0,
    After = 1,
    Into = 2,
};

class TreeViewController
{
public:
    virtual ~TreeViewController() = default;

    virtual bool IsEmpty() = 0;
    // Null for top-level nodes.
    virtual TreeNode GetParent(TreeNode node) = 0;
    virtual TreeNode GetFirst() = 0;
    // The node of the row above; never asked for the first node.
    virtual TreeNode GetPrevVisible(TreeNode node) = 0;
    // The node of the row below; null at the end.
    virtual TreeNode GetNextVisible(TreeNode node) = 0;
    // The number of rows: the first node and each row below it.
    virtual int32_t CountVisible()
    {
        int32_t count = 0;
        for (TreeNode node = GetFirst(); node; node = GetNextVisible(node))
            ++count;
        return count;
    }
    virtual TreeNode GetPrevSibling(TreeNode node) = 0;
    virtual TreeNode GetNextSibling(TreeNode node) = 0;
    virtual bool HasChildren(TreeNode node) = 0;
    // 0 for top-level nodes.
    virtual int32_t GetDepth(TreeNode node) = 0;
    virtual TreeIcon GetIcon(TreeNode node) = 0;
    virtual std::u16string GetText(TreeNode node) = 0;
    virtual TreeRowFont GetFont(TreeNode node) = 0;
    // ARGB.
    virtual uint32_t GetTextColour(TreeNode node) = 0;
    virtual bool IsSelected(TreeNode node) = 0;
    virtual bool IsExpanded(TreeNode node) = 0;
    virtual void Expand(TreeNode node) = 0;
    virtual void Collapse(TreeNode node) = 0;
    virtual void Toggle(TreeNode node) = 0;
    // The selection moved away from the previous node (null when there was none).
    virtual void OnSelectionChanged(TreeNode previous) = 0;
    // The left button was released on the selected node without a drag.
    virtual void OnClick(TreeNode node) = 0;
    virtual void OnDoubleClick(const TreeHit& hit) = 0;
    // The right button was released at the client point.
    virtual void OnContextMenu(TreePoint point) = 0;
    // The in-place edit ended with a changed text.
    virtual void OnRename(TreeNode node, const std::u16string& text) = 0;
    virtual bool CanDropOnto(TreeNode target, TreeNode dragged) = 0;
    virtual bool CanMove(TreeNode target, TreeNode dragged, TreeDropPosition position) = 0;
    virtual void DropOnto(TreeNode target, TreeNode dragged) = 0;
    virtual void Move(TreeNode target, TreeNode dragged, TreeDropPosition position) = 0;
};

} // namespace Zelk::App
