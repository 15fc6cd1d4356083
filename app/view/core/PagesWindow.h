#pragma once

// PagesWindow: what a pages view needs of the window that shows it (client size, scroll bars,
// repaint, the focus point kept across a layout change, the pointer). The document window and the
// print preview implement it; the view, the page manager and the layouts call it, never a
// toolkit. Tests implement it with a fake that records the calls.
#include <cstdint>

#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class CCaret;
class Document;
} // namespace Zelk

namespace Zelk::Gui {

// A position and a size in client pixels.
struct ClientPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

struct ClientSize
{
    int32_t width = 0;
    int32_t height = 0;
};

class PagesWindow
{
public:
    // The scroll bars by number.
    static constexpr int32_t kHorizontalBar = 0;
    static constexpr int32_t kVerticalBar = 1;

    virtual ~PagesWindow() = default;

    // The engine document shown; null when there is none or it is not loaded.
    virtual Document* GetDocument() const = 0;
    virtual ClientSize GetClientSize() const = 0;
    // The width of a vertical scroll bar and the height of a horizontal one.
    virtual ClientSize GetScrollBarSizes() const = 0;
    virtual WindowRect GetClientRect() const = 0;
    // Whether each scroll bar is shown now.
    virtual void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const = 0;
    // Schedules a repaint of the whole client area, without erasing.
    virtual void Invalidate() = 0;
    // The 0-based page and the point on it (pixels at the current zoom and rotation, from the
    // page rectangle's top-left corner) to keep in view across a layout change; both left as
    // they are when there is none.
    virtual void GetFocusPoint(int32_t& pageIndex, Point& point) const = 0;
    // The visible page changed: the page controls are refreshed.
    virtual void OnCurrentPageChanged() = 0;
    // Sets a bar's position (kHorizontalBar or kVerticalBar) and redraws it.
    virtual void SetScrollPos(int32_t bar, int32_t position) = 0;
    // The scroll ranges from the total width and height.
    virtual void SetScrollRanges(const ClientSize& size) = 0;
    // The total scrolled size.
    virtual void SetScrollSizes(const ClientSize& size) = 0;
    virtual void ShowHorzScrollBar(bool show) = 0;
    virtual void ShowVertScrollBar(bool show) = 0;
    // The pointer in client coordinates.
    virtual ClientPoint GetCursorPos() const = 0;
    // Sends every pointer event to this window until the button is released.
    virtual void CaptureMouse() {}
    // The text caret whose line the view shows while text is edited; null when the window edits
    // no text.
    virtual const CCaret* GetTextCaret() const { return nullptr; }
};

} // namespace Zelk::Gui
