/*
 * Shows a controller's nodes as a scrolled column of rows of equal height and turns mouse, key,
 * wheel and scroll bar input into changes of selection, scroll position or data. Apart from a
 * cache of text widths it keeps no row data: it finds rows by walking the controller from the
 * first row or from m_first, the topmost row shown. Most changes just mark the layout dirty or
 * m_first as moved and ask for a repaint; UpdateLayout catches up when Paint, HitTest, scrolling
 * or an edit needs the geometry. The window work goes through the host, and Paint returns a list
 * of rows instead of drawing.
 */
#include "app/panes/core/TreeViewCore.h"

#include <algorithm>
#include <functional>

namespace Zelk::App {

// The caption height is rounded down to an even number, at least 2, and then raised if the font
// needs more. A caption of 19 with a font of 13 gives an indent of 22 and rows of 18; a font of 17
// raises the rows to 19.
TreeViewMetrics TreeViewMetrics::FromCaptionHeight(int captionHeight, int fontHeight)
{
    TreeViewMetrics metrics;
    metrics.indent = captionHeight + 3;
    metrics.rowHeight = captionHeight <= 1 ? 2 : (captionHeight & ~1);
    metrics.rowHeight = std::max(metrics.rowHeight, fontHeight + 2);
    return metrics;
}

size_t TreeViewCore::MeasureKeyHash::operator()(const MeasureKey& key) const
{
    // Doubling the weight leaves the lowest bit for italic, so the four fonts of one text add 800,
    // 801, 1400 or 1401.
    return std::hash<std::u16string>()(key.text) * 31 + static_cast<size_t>(key.font.weight) * 2 +
           (key.font.italic ? 1 : 0);
}

TreeViewCore::TreeViewCore(TreeViewHost& host, TreeViewMetrics metrics) : m_host(host), m_metrics(metrics) {}

// ---- Operations

void TreeViewCore::SetController(TreeViewController* controller)
{
    // The edit and the drag belong to a node of the old controller, so both end before the pointer
    // is replaced. The edited text is dropped, not renamed.
    if (m_editing)
        FinishEdit(false);
    if (m_pressed || m_dragging)
        EndDrag();
    const bool changed = controller != m_controller;
    m_controller = controller;
    m_first = controller && !controller->IsEmpty() ? controller->GetFirst() : nullptr;
    m_firstIndex = 0;
    m_dropTarget = m_moveTarget = nullptr;
    // Setting the same controller again also moves the selection to the first node, but the
    // controller is told only if that differs from the selected one.
    if (m_first != m_selected || changed) {
        // The previous selection is a node of the previous controller: a new controller hears of
        // none, as it never handed one out.
        const TreeNode previous = changed ? nullptr : m_selected;
        m_selected = m_first;
        if (m_controller)
            m_controller->OnSelectionChanged(previous);
    }
    m_tip.clear();
    Invalidate();
}

void TreeViewCore::SetColours(uint32_t background, uint32_t text, uint32_t selectedText,
                              uint32_t selectionBackground)
{
    m_backgroundColour = background;
    m_textColour = text;
    m_selectedTextColour = selectedText;
    m_selectionColour = selectionBackground;
}

// The new node is stored before the controller is told, so a question asked from
// OnSelectionChanged already sees it. Nothing scrolls here; callers that want the row in view call
// EnsureVisible as well.
void TreeViewCore::Select(TreeNode node)
{
    if (node == m_selected)
        return;
    const TreeNode previous = m_selected;
    m_selected = node;
    if (m_controller)
        m_controller->OnSelectionChanged(previous);
    m_host.Repaint();
}

void TreeViewCore::SetFirstVisible(TreeNode node)
{
    // The node is taken unchecked. The next Resync finds its index, falls back to the first row if
    // it is null or not among the rows, and moves it up if it lies too far down.
    m_first = node;
    m_resync = true;
    m_host.Repaint();
}

void TreeViewCore::Invalidate()
{
    // Needed after any change to the rows or their texts, icons or fonts, since the row count,
    // content width and scroll bars are worked out again only when this flag is set.
    m_layoutDirty = true;
    m_host.Repaint();
}

void TreeViewCore::SetMarkup(bool markup)
{
    if (markup == m_markup)
        return;
    m_markup = markup;
    // The measured text is the stripped one with markup on and the raw one with it off, so the
    // widths change with the switch.
    Invalidate();
}

void TreeViewCore::OnBaseFontChanged()
{
    // The cache key holds the text, weight and italic but not the base font, so widths measured
    // with the old font would still be found.
    m_widths.clear();
    Invalidate();
}

void TreeViewCore::SetMetrics(TreeViewMetrics metrics)
{
    m_metrics = metrics;
    Invalidate();
}

bool TreeViewCore::HasRows()
{
    return m_controller && !m_controller->IsEmpty();
}

// ---- Geometry

int TreeViewCore::Measure(const std::u16string& text, TreeRowFont font)
{
    // Rows with the same text and font share one measurement, which matters because each layout
    // asks for the width of every row, not just of those shown.
    MeasureKey key{text, font};
    if (auto found = m_widths.find(key); found != m_widths.end())
        return found->second;
    const int width = m_host.MeasureText(text, font);
    m_widths.emplace(std::move(key), width);
    return width;
}

std::u16string TreeViewCore::GetPlainText(TreeNode node)
{
    std::u16string text = m_controller->GetText(node);
    return m_markup ? StripTreeMarkup(text) : text;
}

int TreeViewCore::GetTextWidth(TreeNode node)
{
    // The minimum applies to the width used for layout, hit testing and drop markers alike, so a
    // row with an empty text still has an area to click.
    return std::max(kMinimumTextWidth, Measure(GetPlainText(node), m_controller->GetFont(node)));
}

int TreeViewCore::GetIconWidth(TreeNode node)
{
    const TreeIcon icon = m_controller->GetIcon(node);
    return icon.IsEmpty() ? 0 : m_host.GetIconWidth(icon);
}

int TreeViewCore::LevelCount(TreeNode node)
{
    // Top-level rows get a column of their own for their expander.
    return m_controller->GetDepth(node) + 1;
}

int TreeViewCore::GetItemX(TreeNode node)
{
    // The item, icon first, starts after one indent column per level, the last of which holds the
    // expander. At depth 2 with an indent of 20 it starts 60 pixels after the margin, less the
    // horizontal scroll.
    return kMargin + LevelCount(node) * m_metrics.indent - m_horizontal.position;
}

int TreeViewCore::RowsFitting() const
{
    const int height = std::max(0, const_cast<TreeViewCore*>(this)->ClientSize().height);
    // Rounds up so that a row cut at the bottom is counted and painted: a height of 100 with rows
    // of 18 gives 6, where WholeRows gives 5.
    return (height + m_metrics.rowHeight - 1) / m_metrics.rowHeight;
}

int TreeViewCore::WholeRows() const
{
    return std::max(0, const_cast<TreeViewCore*>(this)->ClientSize().height) / m_metrics.rowHeight;
}

int TreeViewCore::IndexOf(TreeNode node)
{
    // Walks from the top, so the cost grows with the index. A node hidden below a collapsed parent
    // is not met and gives -1, as does a null node.
    int index = 0;
    for (TreeNode row = m_controller->GetFirst(); row; row = m_controller->GetNextVisible(row), ++index) {
        if (row == node)
            return index;
    }
    return -1;
}

// Negative counts go up, positive ones down. The walk stops at the first or last row instead of
// running off the end, so a node that is not null gives a node.
TreeNode TreeViewCore::MoveBy(TreeNode node, int rows)
{
    const TreeNode first = m_controller->GetFirst();
    for (; rows < 0 && node && node != first; ++rows)
        node = m_controller->GetPrevVisible(node);
    for (; rows > 0 && node; --rows) {
        const TreeNode next = m_controller->GetNextVisible(node);
        if (!next)
            break;
        node = next;
    }
    return node;
}

void TreeViewCore::UpdateLayout()
{
    // Layout ends with a Resync of its own, so one of the two is enough.
    if (m_layoutDirty)
        Layout();
    else if (m_resync)
        Resync();
}

void TreeViewCore::Layout()
{
    m_count = 0;
    m_contentWidth = 0;
    if (HasRows()) {
        for (TreeNode node = m_controller->GetFirst(); node; node = m_controller->GetNextVisible(node)) {
            ++m_count;
            // Neither the margin nor the scroll position is part of this width, so scrolling
            // sideways leaves the content width as it is.
            const int right = LevelCount(node) * m_metrics.indent + GetIconWidth(node) + GetTextWidth(node);
            m_contentWidth = std::max(m_contentWidth, right);
        }
    }
    // Which bars the content needs, from the area the control would have without either.
    TreeSize client = ClientSize();
    // The space of bars now shown is added back, so the decision does not depend on the previous
    // one and the bars do not flip between two layouts.
    const int width = client.width - 2 * kMargin + (m_vertical.shown ? m_metrics.vScrollWidth : 0);
    int height = client.height + (m_horizontal.shown ? m_metrics.hScrollHeight : 0);
    bool horizontal = width < m_contentWidth;
    if (horizontal)
        height -= m_metrics.hScrollHeight;
    // Each bar takes room from the other direction, so the horizontal one is decided again once
    // the vertical one is needed. With a width of 200, content of 190, a height of 100 and six
    // rows of 20, the vertical bar is needed; at 17 pixels wide it leaves 183, and the horizontal
    // bar is needed too.
    const bool vertical = height < m_count * m_metrics.rowHeight;
    if (vertical)
        horizontal = width - m_metrics.vScrollWidth < m_contentWidth;
    if (horizontal != m_horizontal.shown) {
        m_horizontal.shown = horizontal;
        m_host.ShowScrollBar(TreeScrollBar::Horizontal, horizontal);
    }
    if (vertical != m_vertical.shown) {
        m_vertical.shown = vertical;
        m_host.ShowScrollBar(TreeScrollBar::Vertical, vertical);
    }
    // Showing or hiding a bar changes the client area, so it is read again before the pages are
    // worked out.
    client = ClientSize();
    m_horizontal.maximum = m_contentWidth;
    m_horizontal.page = std::max(0, client.width - 2 * kMargin);
    // The maximum is the last row's index, inclusive, which makes the largest position maximum -
    // page + 1: 20 rows with a page of 5 give 15, showing rows 15 to 19.
    m_vertical.maximum = std::max(0, m_count - 1);
    m_vertical.page = std::max(0, client.height) / m_metrics.rowHeight;
    // The content or the window may have shrunk, so the old position is clamped to the new range
    // and the host gets the new values.
    SetHorizontalPosition(m_horizontal.position);
    m_layoutDirty = false;
    Resync();
}

void TreeViewCore::Resync()
{
    // Brings m_first, its index and the vertical bar back into step. It relies on the row count,
    // maximum and page of the last Layout, so a change in the rows needs Invalidate, not just this
    // flag.
    m_resync = false;
    if (!HasRows()) {
        m_first = nullptr;
        m_firstIndex = 0;
    } else if (m_count < RowsFitting()) {
        m_first = m_controller->GetFirst();
        m_firstIndex = 0;
    } else if (m_first) {
        int index = IndexOf(m_first);
        // The first row is gone from the rows, for example because its parent was collapsed, so
        // the view starts again at the top.
        if (index < 0) {
            m_first = m_controller->GetFirst();
            index = 0;
        }
        const int largest = std::max(0, m_vertical.maximum - m_vertical.page + 1);
        // Keeps the last page full: with 20 rows and a page of 5, a first row at 18 is moved up by
        // 3 to 15.
        if (index > largest) {
            m_first = MoveBy(m_first, largest - index);
            index = largest;
        }
        m_firstIndex = index;
    } else {
        m_first = m_controller->GetFirst();
        m_firstIndex = 0;
    }
    m_vertical.position = m_firstIndex;
    m_host.SetScrollBar(TreeScrollBar::Vertical, m_vertical.maximum, m_vertical.page, m_vertical.position);
}

void TreeViewCore::SetHorizontalPosition(int position)
{
    const int largest = std::max(0, m_horizontal.maximum - m_horizontal.page + 1);
    // The horizontal range is in pixels, the vertical one in rows. No repaint is asked for here;
    // that is left to the caller.
    m_horizontal.position = std::clamp(position, 0, largest);
    m_host.SetScrollBar(TreeScrollBar::Horizontal, m_horizontal.maximum, m_horizontal.page,
                        m_horizontal.position);
}

// ---- Hit testing

TreeHit TreeViewCore::HitTest(TreePoint point)
{
    TreeHit hit;
    if (!m_controller)
        return hit;
    // A click can come before the repaint that a change asked for, so the geometry is brought up
    // to date before it is used.
    UpdateLayout();
    const TreeSize client = ClientSize();
    if (point.y < 0) {
        hit.flags = kTreeHitAbove;
        return hit;
    }
    if (point.y >= client.height) {
        hit.flags = kTreeHitBelow;
        return hit;
    }
    const int row = point.y / m_metrics.rowHeight;
    // The row is found by stepping down from the first visible one, so the cost depends on the
    // window's height and not on the size of the tree.
    TreeNode node = HasRows() ? m_first : nullptr;
    for (int i = 0; i < row && node; ++i)
        node = m_controller->GetNextVisible(node);
    hit.rect.top = row * m_metrics.rowHeight;
    hit.rect.bottom = hit.rect.top + m_metrics.rowHeight;
    if (!node) {
        hit.flags = kTreeHitNowhere;
        return hit;
    }
    if (point.x < kMargin) {
        hit.flags = kTreeHitLeft;
        return hit;
    }
    if (point.x >= client.width) {
        hit.flags = kTreeHitRight;
        return hit;
    }
    // The node is set from here on only: above, below, beside or under the rows it stays null, and
    // callers test it before they use the hit.
    hit.node = node;
    // The zones are those of the drawn item: the margin is part of the item's position.
    const int iconWidth = GetIconWidth(node);
    // With an item at 42, an indent of 20, an icon of 16 and a text of 50, x from 22 to 41 is the
    // button, less than that the indent, 42 to 57 the icon, 58 to 107 the text, and 108 on the
    // area right of it.
    hit.rect.left = GetItemX(node);
    hit.rect.right = hit.rect.left + iconWidth + GetTextWidth(node);
    if (point.x < hit.rect.left)
        hit.flags = point.x >= hit.rect.left - m_metrics.indent ? kTreeHitButton : kTreeHitIndent;
    else if (point.x >= hit.rect.right)
        hit.flags = kTreeHitRightOfText;
    else if (point.x < hit.rect.left + iconWidth)
        hit.flags = kTreeHitIcon;
    else
        hit.flags = kTreeHitText;
    return hit;
}

// ---- Mouse

void TreeViewCore::OnLeftDown(TreePoint point)
{
    m_host.TakeFocus();
    // OnMouseMove measures from this point whether the mouse has gone far enough for a drag.
    m_downPoint = point;
    const TreeHit hit = HitTest(point);
    if (!hit.node)
        return;
    // The button toggles without selecting or setting m_pressed, so the release that follows
    // neither clicks nor drags.
    if (hit.flags & kTreeHitButton) {
        m_controller->Toggle(hit.node);
    } else if (hit.flags & kTreeHitItem) {
        Select(hit.node);
        // Selecting comes first because the drag and the click both act on m_selected. The mouse
        // stays captured until OnLeftUp or EndDrag releases it.
        m_pressed = true;
        m_host.CaptureMouse();
        m_host.Repaint();
    }
}

void TreeViewCore::OnMouseMove(TreePoint point)
{
    // The tip for a row cut at the right edge.
    if (m_controller && !m_pressed) {
        const TreeHit hit = HitTest(point);
        if ((hit.flags & kTreeHitItem) && hit.rect.right > ClientSize().width) {
            std::u16string text = StripTreeMarkup(m_controller->GetText(hit.node));
            // The tip's text doubles as the record of what is shown, so moving within one row does
            // not show the tip again.
            if (text != m_tip) {
                m_tip = std::move(text);
                m_host.ShowTip(m_tip, {hit.rect.left + GetIconWidth(hit.node) + 2, hit.rect.top + 1});
            }
        } else if (!m_tip.empty()) {
            m_tip.clear();
            m_host.HideTip();
        }
    }
    if (!m_pressed || m_dragMode == 0 || !m_controller)
        return;
    if (!m_dragging) {
        // The drag starts once either distance is exceeded: with a dragX of 4, a move of 4 is
        // still a click and 5 is a drag. After that, coming back to the start does not end it.
        if (std::abs(point.x - m_downPoint.x) <= m_metrics.dragX &&
            std::abs(point.y - m_downPoint.y) <= m_metrics.dragY)
            return;
        m_dragging = true;
        m_host.CaptureMouse();
    }
    UpdateDrag(point);
}

void TreeViewCore::UpdateDrag(TreePoint point)
{
    // Works out the target anew for each move, so the release can use the last answer. The dragged
    // node is m_selected, which the press has set.
    const TreeHit hit = HitTest(point);
    m_dragPoint = point;
    bool allowed = false;
    if (m_dragMode == 1) {
        m_dropTarget = hit.node && m_controller->CanDropOnto(hit.node, m_selected) ? hit.node : nullptr;
        allowed = m_dropTarget != nullptr;
    } else {
        const int rowHeight = m_metrics.rowHeight;
        // The captured mouse can be above the client area, where % gives a negative rest: y = -3
        // with rows of 18 becomes 15 instead.
        const int inRow = ((point.y % rowHeight) + rowHeight) % rowHeight;
        // A row without visible children takes the node into itself; on an expanded parent the
        // halves of the row decide. With rows of 18, offsets up to 9 mean before and from 10 on
        // after.
        if (hit.node && (hit.flags & kTreeHitDragItem) &&
            !(m_controller->IsExpanded(hit.node) && m_controller->HasChildren(hit.node)))
            m_dropPosition = TreeDropPosition::Into;
        else
            m_dropPosition = rowHeight / 2 < inRow ? TreeDropPosition::After : TreeDropPosition::Before;
        m_moveTarget = hit.node;
        if (!m_moveTarget || !m_controller->CanMove(m_moveTarget, m_selected, m_dropPosition))
            m_moveTarget = nullptr;
        allowed = m_moveTarget != nullptr;
    }
    m_host.SetCursor(allowed ? TreeCursor::Arrow : TreeCursor::NoEntry);
    m_host.Repaint();
}

void TreeViewCore::OnLeftUp(TreePoint)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    m_host.ReleaseMouse();
    if (m_dragging) {
        m_dragging = false;
        // The targets are copied and the drag state cleared before the controller is called, so
        // whatever it does to the tree finds no drag under way and no old target left.
        const TreeNode dropTarget = m_dropTarget;
        const TreeNode moveTarget = m_moveTarget;
        m_dropTarget = m_moveTarget = nullptr;
        m_host.SetCursor(TreeCursor::Arrow);
        if (m_dragMode == 1 && dropTarget)
            m_controller->DropOnto(dropTarget, m_selected);
        else if (m_dragMode == 2 && moveTarget)
            m_controller->Move(moveTarget, m_selected, m_dropPosition);
        m_host.Repaint();
        return;
    }
    // Without a drag the release is a click. The row is scrolled into view first, so a row cut at
    // the bottom is moved up before the controller handles the click.
    EnsureVisible(m_selected);
    if (m_controller && m_selected)
        m_controller->OnClick(m_selected);
    m_host.HideTip();
}

void TreeViewCore::OnDoubleClick(TreePoint point)
{
    if (m_controller)
        m_controller->OnDoubleClick(HitTest(point));
}

void TreeViewCore::OnMiddleDown()
{
    m_host.TakeFocus();
}

void TreeViewCore::OnRightUp(TreePoint point)
{
    // The selection stays as it is, and the controller gets the bare point, from which it can find
    // the row with HitTest.
    m_host.TakeFocus();
    if (m_controller)
        m_controller->OnContextMenu(point);
}

void TreeViewCore::OnMouseLeave()
{
    if (m_tip.empty())
        return;
    m_tip.clear();
    m_host.HideTip();
}

// Gives up a press or drag without calling DropOnto or Move. As m_pressed is cleared too, the
// button's later release does nothing.
void TreeViewCore::EndDrag()
{
    if (m_pressed)
        m_host.ReleaseMouse();
    m_dropTarget = m_moveTarget = nullptr;
    m_pressed = m_dragging = false;
    m_host.SetCursor(TreeCursor::Arrow);
    m_host.Repaint();
}

// ---- Focus and keys

void TreeViewCore::OnSetFocus()
{
    m_focused = true;
    // Gaining focus with nothing selected selects the topmost visible row, so the keys have a row
    // to start from. The repaint is needed in any case, as the selection is drawn only with focus.
    if (!m_selected && m_first) {
        m_selected = m_first;
        m_controller->OnSelectionChanged(nullptr);
    }
    m_host.Repaint();
}

void TreeViewCore::OnKillFocus()
{
    m_focused = false;
    m_host.Repaint();
}

void TreeViewCore::OnKey(TreeKey key)
{
    if (!m_first || !m_controller || !m_selected)
        return;
    TreeViewController& controller = *m_controller;
    switch (key) {
    case TreeKey::Left:
        // Left first collapses an expanded node; pressed again, or on a node with nothing to
        // collapse, it goes to the parent. A top-level node has none and stays selected.
        if (controller.HasChildren(m_selected) && controller.IsExpanded(m_selected))
            controller.Collapse(m_selected);
        else if (const TreeNode parent = controller.GetParent(m_selected))
            Select(parent);
        EnsureVisible(m_selected);
        break;
    case TreeKey::Up:
        // GetPrevVisible must not be asked for the first node, so this check has to come before
        // it.
        if (m_selected == controller.GetFirst())
            return;
        Select(controller.GetPrevVisible(m_selected));
        EnsureVisible(m_selected);
        m_host.Repaint();
        break;
    case TreeKey::Right:
        if (controller.HasChildren(m_selected)) {
            // In an expanded node with children the next visible row is its first child, so Right
            // opens a node first and then steps into it.
            if (controller.IsExpanded(m_selected))
                Select(controller.GetNextVisible(m_selected));
            else
                controller.Expand(m_selected);
        }
        EnsureVisible(m_selected);
        break;
    case TreeKey::Down:
        if (const TreeNode next = controller.GetNextVisible(m_selected)) {
            Select(next);
            EnsureVisible(m_selected);
            m_host.Repaint();
        }
        break;
    }
}

void TreeViewCore::OnF2()
{
    if (m_selected && !m_dragging && !m_editing)
        BeginEdit(m_selected);
}

void TreeViewCore::OnEscape()
{
    if (m_dragging)
        EndDrag();
}

// ---- Scrolling

void TreeViewCore::EnsureVisible(TreeNode node)
{
    // Afterwards the node is a row and lies wholly in the view, with as little scrolling as that
    // takes. m_firstIndex and the scroll bar follow at the next Resync.
    if (!node || !m_controller)
        return;
    // Every collapsed ancestor is opened, since below a closed one the node would not be met by
    // the walks that follow.
    for (TreeNode parent = m_controller->GetParent(node); parent; parent = m_controller->GetParent(parent)) {
        if (!m_controller->IsExpanded(parent))
            m_controller->Expand(parent);
    }
    // Whole rows are counted, so a row cut at the bottom edge still scrolls.
    const int rows = WholeRows();
    TreeNode row = m_first;
    for (int i = 0; i < rows && row; ++i, row = m_controller->GetNextVisible(row)) {
        if (row == node)
            return;
    }
    const int nodeIndex = IndexOf(node);
    const int firstIndex = m_first ? IndexOf(m_first) : 0;
    // A node further down becomes the last whole row, one further up the first: with 5 whole rows
    // the new first row lies 4 above the node. The lower limit of 1 keeps the offset at 0 when not
    // even one row fits.
    if (nodeIndex > firstIndex)
        m_first = MoveBy(node, -(std::max(rows, 1) - 1));
    else
        m_first = node;
    m_resync = true;
    m_host.Repaint();
}

void TreeViewCore::ScrollVerticalTo(int position)
{
    // The old position must match m_first, because the move below is relative to it.
    UpdateLayout();
    const int largest = std::max(0, m_vertical.maximum - m_vertical.page + 1);
    position = std::clamp(position, 0, largest);
    // Positive means up. From 10 to 13 the difference is -3, so m_first moves down 3 rows and its
    // index grows by 3. Stepping from the current row avoids a walk from the top.
    const int difference = m_vertical.position - position;
    m_vertical.position = position;
    m_host.SetScrollBar(TreeScrollBar::Vertical, m_vertical.maximum, m_vertical.page, position);
    if (m_first) {
        m_first = MoveBy(m_first, -difference);
        m_firstIndex -= difference;
    }
    m_host.Repaint();
}

void TreeViewCore::OnScroll(TreeScrollBar bar, TreeScrollCode code, int thumb)
{
    if (code == TreeScrollCode::EndScroll)
        return;
    // The edit field stands at a fixed place over its row, so it is closed before the rows move
    // under it. The text is kept, which may rename the node, so the layout is updated afterwards.
    if (bar == TreeScrollBar::Vertical && m_editing) {
        FinishEdit(true);
        m_host.TakeFocus();
    }
    UpdateLayout();
    TreeScrollState& state = bar == TreeScrollBar::Vertical ? m_vertical : m_horizontal;
    // Lines and pages are in the bar's own unit: a line is one row vertically but one pixel
    // horizontally.
    int position = state.position;
    switch (code) {
    case TreeScrollCode::LineUp:
        position -= 1;
        break;
    case TreeScrollCode::LineDown:
        position += 1;
        break;
    case TreeScrollCode::PageUp:
        position -= state.page;
        break;
    case TreeScrollCode::PageDown:
        position += state.page;
        break;
    case TreeScrollCode::Top:
        position = 0;
        break;
    case TreeScrollCode::Bottom:
        // This may lie past the largest position; both ways of setting the position below clamp
        // it.
        position = state.maximum;
        break;
    case TreeScrollCode::ThumbPosition:
    case TreeScrollCode::ThumbTrack:
        position = thumb;
        break;
    case TreeScrollCode::EndScroll:
        return;
    }
    if (bar == TreeScrollBar::Vertical) {
        ScrollVerticalTo(position);
        return;
    }
    const int before = m_horizontal.position;
    SetHorizontalPosition(position);
    if (m_horizontal.position != before)
        m_host.Repaint();
}

void TreeViewCore::OnWheel(int delta, int lines)
{
    // Smooth scrolling gives parts of a notch: they add up to whole notches first.
    m_wheelRest += delta;
    // Division cuts towards zero, so both directions behave alike: 180 gives 120 with 60 left
    // over, -180 gives -120 with -60 left.
    const int notches = m_wheelRest / 120 * 120;
    if (notches == 0)
        return;
    m_wheelRest -= notches;
    UpdateLayout();
    // A negative line count stands for a whole page per notch, at least one row.
    const int step = lines < 0 ? std::max(1, m_vertical.page) : lines;
    // A positive delta scrolls up: one notch of 120 with 3 lines gives 120 * 3 / -120 = -3 rows.
    ScrollVerticalTo(m_vertical.position + notches * step / -120);
}

// ---- In-place edit

void TreeViewCore::BeginEdit(TreeNode node)
{
    if (!node || !m_controller || m_editing)
        return;
    // FinishEdit renames m_selected, so the edited node has to be the selected one. Scrolling and
    // layout come next, because the field's place is worked out from the row's final position.
    Select(node);
    EnsureVisible(node);
    UpdateLayout();
    int row = 0;
    for (TreeNode current = m_first; current && current != node;
         current = m_controller->GetNextVisible(current))
        ++row;
    const TreeSize client = ClientSize();
    TreeRect rect;
    rect.top = row * m_metrics.rowHeight - m_metrics.border;
    rect.bottom = row * m_metrics.rowHeight + m_metrics.rowHeight;
    rect.left = GetItemX(node) + GetIconWidth(node);
    rect.right = rect.left + GetTextWidth(node);
    int position = m_horizontal.position;
    // A text that passes the right edge is scrolled left by the excess: in a client area 200 wide,
    // 150 to 230 becomes 120 to 200 and the position grows by 30.
    if (rect.right > client.width) {
        const int excess = rect.right - client.width;
        position += excess;
        rect.left -= excess;
        rect.right -= excess;
    }
    // Done after the right edge, so the start of the text wins when it is wider than the client
    // area. A left of -40 scrolls back by 40 and moves the rectangle to 0.
    if (rect.left < 0) {
        position += rect.left;
        rect.right -= rect.left;
        rect.left = 0;
    }
    SetHorizontalPosition(position);
    m_editing = true;
    m_editRect = rect;
    m_editFont = m_controller->GetFont(node);
    // The field gets the text with its markup, not the plain one, and FinishEdit compares the
    // result with that same form.
    m_host.OpenEdit(rect, m_controller->GetText(node), m_editFont);
    FitEdit();
    m_host.Repaint();
}

void TreeViewCore::OnEditChanged()
{
    if (m_editing)
        FitEdit();
}

void TreeViewCore::FitEdit()
{
    const int textWidth = m_host.MeasureText(m_host.GetEditText(), m_editFont);
    const int widest = m_host.GetMaxCharWidth(m_editFont);
    // Leaves room for three of the widest characters after the text, so typing does not fill the
    // field at once. With a left of 60, a text of 80 and a widest character of 10, the right edge
    // is 170, or the client's edge if that is nearer.
    const int width = std::max(textWidth + 3 * widest, 2 * widest);
    m_editRect.right = std::min(m_editRect.left + width, ClientSize().width);
    m_host.MoveEdit(m_editRect);
}

void TreeViewCore::FinishEdit(bool keep)
{
    if (!m_editing)
        return;
    // Cleared before the host closes the field, so a second call made while it closes returns at
    // once instead of renaming twice.
    m_editing = false;
    // The text has to be read while the field is still open. The rename comes last, when the edit
    // is over and the controller is free to change the tree.
    const std::u16string text = keep ? m_host.GetEditText() : std::u16string();
    m_host.CloseEdit();
    m_host.Repaint();
    if (keep && m_controller && m_selected && text != m_controller->GetText(m_selected))
        m_controller->OnRename(m_selected, text);
}

// ---- Painting

TreeDropMarker TreeViewCore::MarkerOn(TreeNode row)
{
    // Gives the marker relative to the item of the row it is drawn on; MakeRow adds that row's
    // place. Needs a move target, which Paint checks before it chooses a marker row.
    const TreeNode target = m_moveTarget;
    const int targetWidth = GetIconWidth(target) + GetTextWidth(target);
    TreeDropMarker marker;
    const bool into = m_dropPosition == TreeDropPosition::Into;
    if (m_dropPosition == TreeDropPosition::Before) {
        marker = {0, 0, targetWidth};
    } else if (row == target) {
        // No row follows the target, so the marker goes to its own bottom edge, one indent further
        // in when the node would become a child.
        marker = {into ? m_metrics.indent : 0, m_metrics.rowHeight, targetWidth};
    } else {
        // The marker lies on the top edge of the following row but must line up with the target's
        // level. A target at depth 2 above a row at depth 1 shifts it right by one indent, or by
        // two for a drop into the target.
        const int levels = m_controller->GetDepth(target) - m_controller->GetDepth(row) + (into ? 1 : 0);
        marker = {levels * m_metrics.indent, 0, GetIconWidth(row) + GetTextWidth(row)};
    }
    return marker;
}

TreePaintRow TreeViewCore::MakeRow(TreeNode node, int top, TreeNode markerRow)
{
    TreeViewController& controller = *m_controller;
    const TreeSize client = ClientSize();
    TreePaintRow row;
    row.node = node;
    row.top = top;
    row.itemX = GetItemX(node);
    row.icon = controller.GetIcon(node);
    row.iconWidth = row.icon.IsEmpty() ? 0 : m_host.GetIconWidth(row.icon);
    row.textWidth = GetTextWidth(node);
    const int right = row.itemX + row.iconWidth + row.textWidth;
    // Font, colour, state and text are filled in only if some part of the item lies in the client
    // area; a row scrolled out sideways may still need its lines.
    row.itemShown = std::max(row.itemX, 0) < std::min(right, client.width);
    if (row.itemShown) {
        row.font = controller.GetFont(node);
        row.textColour = controller.GetTextColour(node);
        row.selected = m_focused && controller.IsSelected(node);
        row.current = m_focused && node == m_selected;
        // The row being edited gets no text runs, as the edit field stands in their place.
        if (!(m_editing && node == m_selected)) {
            if (m_markup)
                row.runs = ParseTreeMarkup(controller.GetText(node), row.font.weight >= 700);
            else if (std::u16string text = controller.GetText(node); !text.empty())
                row.runs.push_back({std::move(text), row.font.weight >= 700});
        }
        if (node == markerRow) {
            TreeDropMarker marker = MarkerOn(node);
            marker.x += row.itemX;
            marker.y += top;
            row.marker = marker;
        }
    }
    const int indent = m_metrics.indent;
    const int cell = row.itemX - indent;
    if (std::max(cell, 0) < std::min(row.itemX, client.width)) {
        // Made even so that the centre falls on a whole pixel: rows of 19 with an indent of 22
        // give 18 and a centre of 9.
        const int extent = std::min(m_metrics.rowHeight, indent) & ~1;
        const int centre = extent / 2;
        row.expanderShown = true;
        row.expanderX = cell;
        // The very first row has nothing above to connect to, so its line starts at the centre.
        // Likewise, a node without a next sibling ends its line there.
        const bool firstOfAll = !controller.GetPrevSibling(node) && !controller.GetParent(node);
        row.lineTop = firstOfAll ? centre : 0;
        row.lineBottom = controller.GetNextSibling(node) ? m_metrics.rowHeight : centre;
        row.button = controller.HasChildren(node);
        row.expanded = row.button && controller.IsExpanded(node);
    }
    // Each step to an ancestor goes one column to the left, and a line is drawn where that
    // ancestor has a later sibling further down. With an item at 62 and an indent of 20, the
    // parent's column is at 22.
    int column = cell - indent;
    for (TreeNode ancestor = controller.GetParent(node); ancestor;
         ancestor = controller.GetParent(ancestor), column -= indent) {
        if (controller.GetNextSibling(ancestor) && column + indent > 0)
            row.lineColumns.push_back(column);
    }
    return row;
}

TreePaintList TreeViewCore::Paint()
{
    TreePaintList list;
    UpdateLayout();
    // A tree painted without a selection gets its topmost row selected, and the controller hears
    // of it during painting. This comes after UpdateLayout, which may have replaced m_first.
    if (!m_selected && m_first) {
        m_selected = m_first;
        m_controller->OnSelectionChanged(nullptr);
    }
    if (!HasRows())
        return list;
    TreeNode markerRow = nullptr;
    if (m_dragging && m_dragMode == 2 && m_moveTarget) {
        markerRow = m_moveTarget;
        // A drop before the target is marked on the target itself. Otherwise the next sibling is
        // preferred to the next row, so the marker comes below the target's expanded children.
        if (m_dropPosition != TreeDropPosition::Before) {
            if (TreeNode sibling = m_controller->GetNextSibling(m_moveTarget))
                markerRow = sibling;
            else if (TreeNode next = m_controller->GetNextVisible(m_moveTarget))
                markerRow = next;
        }
    }
    const int rows = RowsFitting();
    TreeNode node = m_first;
    for (int i = 0; i < rows && node; ++i, node = m_controller->GetNextVisible(node))
        list.rows.push_back(MakeRow(node, i * m_metrics.rowHeight, markerRow));
    // The dragged node and the last mouse position go along in both drag modes, while the marker
    // belongs to mode 2.
    if (m_dragging) {
        list.dragNode = m_selected;
        list.dragPoint = m_dragPoint;
    }
    return list;
}

} // namespace Zelk::App
