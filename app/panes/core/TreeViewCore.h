#pragma once

// TreeViewCore: the tree control without its window. It lays the rows out, decides the scroll
// bars, hit-tests, runs the mouse, the keys, the drag gestures, the in-place edit and the tip for
// cut rows, and turns a paint into a list of rows to draw, asking a TreeViewController for all the
// data. The window (TreeView) owns one, feeds it its events and draws its paint list; what only a
// window can do (scroll bars, capture, cursor, measuring text, the edit box, the tip) goes through
// TreeViewHost. The controller and the host are borrowed. UI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/panes/core/TreeMarkup.h"
#include "app/panes/core/TreeViewController.h"

namespace Zelk::App {

struct TreeSize
{
    int width = 0;
    int height = 0;
};

// Sizes the control takes from the system, in pixels.
struct TreeViewMetrics
{
    int rowHeight = 18;
    int indent = 22;
    int vScrollWidth = 16;
    int hScrollHeight = 16;
    int border = 1;
    // How far the pointer moves from the press before a drag begins.
    int dragX = 4;
    int dragY = 4;

    // Rows are the small caption height with its lowest bit cleared (2 at least, and never lower
    // than the font's height + 2); the indent is the caption height + 3.
    static TreeViewMetrics FromCaptionHeight(int captionHeight, int fontHeight);
};

enum class TreeScrollBar
{
    Horizontal,
    Vertical
};

enum class TreeScrollCode
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Top,
    Bottom,
    ThumbPosition,
    ThumbTrack,
    EndScroll
};

enum class TreeKey
{
    Left,
    Up,
    Right,
    Down
};

enum class TreeCursor
{
    Arrow,
    NoEntry
};

// What only the window can do.
class TreeViewHost
{
public:
    virtual ~TreeViewHost() = default;
    // The client area, without the scroll bars shown.
    virtual TreeSize GetClientArea() = 0;
    virtual void ShowScrollBar(TreeScrollBar bar, bool show) = 0;
    // Range 0 to maximum (inclusive), the page and the position.
    virtual void SetScrollBar(TreeScrollBar bar, int maximum, int page, int position) = 0;
    virtual void Repaint() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual void SetCursor(TreeCursor cursor) = 0;
    // The control takes the keyboard focus (an open edit loses it and ends).
    virtual void TakeFocus() = 0;
    // Width of the text in the base font changed as the row font says, rounded up to a pixel.
    virtual int MeasureText(std::u16string_view text, TreeRowFont font) = 0;
    virtual int GetIconWidth(const TreeIcon& icon) = 0;
    // The widest character of the font.
    virtual int GetMaxCharWidth(TreeRowFont font) = 0;
    virtual void OpenEdit(const TreeRect& rect, const std::u16string& text, TreeRowFont font) = 0;
    virtual void MoveEdit(const TreeRect& rect) = 0;
    virtual std::u16string GetEditText() = 0;
    virtual void CloseEdit() = 0;
    // Shows the tip with the text, its top-left corner at the client point.
    virtual void ShowTip(const std::u16string& text, TreePoint point) = 0;
    virtual void HideTip() = 0;
};

struct TreeScrollState
{
    bool shown = false;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

// The drop marker of a move (client coordinates): a line from x to x + width at y.
struct TreeDropMarker
{
    int x = 0;
    int y = 0;
    int width = 0;
    bool operator==(const TreeDropMarker&) const = default;
};

// One row to draw; x and y are client coordinates.
struct TreePaintRow
{
    TreeNode node = nullptr;
    int top = 0;
    // The item (icon and text), when any of it lies in the client area.
    bool itemShown = false;
    int itemX = 0;
    TreeIcon icon;
    int iconWidth = 0;
    // At least 5 pixels.
    int textWidth = 0;
    TreeRowFont font;
    // The text to draw run by run (one run without markup); none while the row is being edited.
    std::vector<TreeTextRun> runs;
    uint32_t textColour = 0;
    bool selected = false;
    // The focus frame around the text.
    bool current = false;
    // The expander cell (its left edge) with its connecting lines from y lineTop to lineBottom
    // (row coordinates) and a box when the node has children.
    bool expanderShown = false;
    int expanderX = 0;
    int lineTop = 0;
    int lineBottom = 0;
    bool button = false;
    bool expanded = false;
    // Left edges of the ancestor columns that carry a line.
    std::vector<int> lineColumns;
    std::optional<TreeDropMarker> marker;
};

struct TreePaintList
{
    std::vector<TreePaintRow> rows;
    // While dragging: the dragged node, drawn at the pointer.
    TreeNode dragNode = nullptr;
    TreePoint dragPoint;
};

class TreeViewCore
{
public:
    static constexpr int kMargin = 3;
    static constexpr int kMinimumTextWidth = 5;

    TreeViewCore(TreeViewHost& host, TreeViewMetrics metrics);
    TreeViewCore(const TreeViewCore&) = delete;
    TreeViewCore& operator=(const TreeViewCore&) = delete;

    // ---- What the panes and the controllers use.
    // The first node becomes the top row and, when it differs from the selection, the selection.
    void SetController(TreeViewController* controller);
    TreeViewController* GetController() const { return m_controller; }
    void SetColours(uint32_t background, uint32_t text, uint32_t selectedText, uint32_t selectionBackground);
    void SetSelectedTextColour(uint32_t colour) { m_selectedTextColour = colour; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetSelectedTextColour() const { return m_selectedTextColour; }
    uint32_t GetSelectionBackgroundColour() const { return m_selectionColour; }
    // Makes the node the selection; the controller hears of the previous one.
    void Select(TreeNode node);
    TreeNode GetSelected() const { return m_selected; }
    void SetFirstVisible(TreeNode node);
    TreeNode GetFirstVisible() const { return m_first; }
    // The rows changed: lay out again at the next paint.
    void Invalidate();
    void EnsureVisible(TreeNode node);
    TreeHit HitTest(TreePoint point);
    void BeginEdit(TreeNode node);
    void EndDrag();
    // 0 no dragging, 1 drop onto a node, 2 move before, after or into a node.
    void SetDragMode(int mode) { m_dragMode = mode; }
    int GetDragMode() const { return m_dragMode; }
    void SetMarkup(bool markup);
    bool UsesMarkup() const { return m_markup; }
    // The base font changed: the widths measured are dropped.
    void OnBaseFontChanged();
    void SetMetrics(TreeViewMetrics metrics);
    const TreeViewMetrics& GetMetrics() const { return m_metrics; }

    // ---- Events of the window.
    void OnSize() { Invalidate(); }
    void OnSetFocus();
    void OnKillFocus();
    bool HasFocus() const { return m_focused; }
    void OnLeftDown(TreePoint point);
    void OnMouseMove(TreePoint point);
    void OnLeftUp(TreePoint point);
    void OnDoubleClick(TreePoint point);
    void OnMiddleDown();
    void OnRightUp(TreePoint point);
    void OnMouseLeave();
    void OnCaptureLost() { EndDrag(); }
    void OnKey(TreeKey key);
    // F2 starts editing the selection; Escape ends a drag.
    void OnF2();
    void OnEscape();
    void OnScroll(TreeScrollBar bar, TreeScrollCode code, int thumb = 0);
    // A wheel turn (120 a notch; parts of a notch add up) of the lines given (-1: a page).
    void OnWheel(int delta, int lines);
    // The edit's text changed: the edit fits it again.
    void OnEditChanged();
    // Ends the edit: with keep the edit's text renames the node when it changed; without, nothing
    // changes. Nothing when no edit is open.
    void FinishEdit(bool keep);
    bool IsEditing() const { return m_editing; }

    // Lays out when due and lists the rows that fit; selects the top row when nothing is selected.
    TreePaintList Paint();

    // ---- State, for the window and for readers.
    bool IsDragging() const { return m_dragging; }
    bool IsPressed() const { return m_pressed; }
    TreeNode GetDropTarget() const { return m_dropTarget; }
    TreeNode GetMoveTarget() const { return m_moveTarget; }
    TreeDropPosition GetDropPosition() const { return m_dropPosition; }
    const TreeScrollState& GetScrollState(TreeScrollBar bar) const
    {
        return bar == TreeScrollBar::Vertical ? m_vertical : m_horizontal;
    }
    int GetContentWidth() const { return m_contentWidth; }
    int GetVisibleCount() const { return m_count; }
    // The display index of the top row.
    int GetFirstVisibleIndex() const { return m_firstIndex; }
    const std::u16string& GetTipText() const { return m_tip; }
    // Left edge of the node's item in client coordinates (after the margin and the scrolling).
    int GetItemX(TreeNode node);
    int GetIconWidth(TreeNode node);
    // The text's width without markup in the row font, at least 5 pixels.
    int GetTextWidth(TreeNode node);
    // The row text without markup when the markup is on.
    std::u16string GetPlainText(TreeNode node);
    // Lays out and resyncs now when either is due.
    void UpdateLayout();

private:
    struct MeasureKey
    {
        std::u16string text;
        TreeRowFont font;
        bool operator==(const MeasureKey&) const = default;
    };
    struct MeasureKeyHash
    {
        size_t operator()(const MeasureKey& key) const;
    };

    void Layout();
    void Resync();
    int RowsFitting() const;
    int WholeRows() const;
    TreeSize ClientSize() { return m_host.GetClientArea(); }
    int Measure(const std::u16string& text, TreeRowFont font);
    int LevelCount(TreeNode node);
    int IndexOf(TreeNode node);
    TreeNode MoveBy(TreeNode node, int rows);
    void ScrollVerticalTo(int position);
    void SetHorizontalPosition(int position);
    void UpdateDrag(TreePoint point);
    TreePaintRow MakeRow(TreeNode node, int top, TreeNode markerRow);
    TreeDropMarker MarkerOn(TreeNode row);
    void FitEdit();
    bool HasRows();

    TreeViewHost& m_host;
    TreeViewMetrics m_metrics;
    TreeViewController* m_controller = nullptr;
    uint32_t m_backgroundColour = 0xFFFFFFFF;
    uint32_t m_textColour = 0xFF000000;
    uint32_t m_selectedTextColour = 0xFFFFFFFF;
    uint32_t m_selectionColour = 0xFF3399FF;
    bool m_layoutDirty = true;
    bool m_resync = false;
    int m_contentWidth = 0;
    int m_count = 0;
    int m_firstIndex = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_markup = false;
    bool m_focused = false;
    TreeNode m_first = nullptr;
    TreeNode m_selected = nullptr;
    TreeNode m_dropTarget = nullptr;
    TreeNode m_moveTarget = nullptr;
    TreeDropPosition m_dropPosition = TreeDropPosition::Before;
    int m_dragMode = 0;
    TreePoint m_dragPoint;
    TreePoint m_downPoint;
    TreeScrollState m_horizontal;
    TreeScrollState m_vertical;
    int m_wheelRest = 0;
    bool m_editing = false;
    TreeRect m_editRect;
    TreeRowFont m_editFont;
    std::u16string m_tip;
    std::unordered_map<MeasureKey, int, MeasureKeyHash> m_widths;
};

} // namespace Zelk::App
