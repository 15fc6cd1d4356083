#pragma once

// ScrollBar: the thin scroll bar a form widget draws inside its own box when it holds more lines
// or options than it shows (a list box, a combo box's open list, a long multi-line text field).
// It lives in page space (y upwards), so it scales with the zoom: an arrow box of 12 units at each
// end, a track between them and a thumb whose height is the shown share of the items. A press on
// an arrow or on the track scrolls by one item and repeats every 150 ms while held; a press on the
// thumb drags it. Every change of the position goes to the owner's ScrollTo.
//
// Ownership: the owner (the widget's wrapper) owns the bar and outlives it; the bar owns its timer.
#include <cstdint>
#include <memory>

#include "app/view/core/ViewTimer.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Canvas;
} // namespace Zelk

namespace Zelk::Gui {

class WrapperHost;

class ScrollBarOwner
{
public:
    virtual ~ScrollBarOwner() = default;
    // The items the bar scrolls through (options, lines).
    virtual int32_t GetItemCount() const = 0;
    // The first item shown becomes the position.
    virtual void ScrollTo(int32_t position) = 0;
};

class ScrollBar
{
public:
    // The arrow boxes' height, the repeat period of a held press, the cursor code of a press.
    static constexpr float kArrowBox = 12.0f;
    static constexpr uint32_t kRepeatMs = 150;
    static constexpr int32_t kCursorHand = 10;
    // The colours, ARGB.
    static constexpr uint32_t kTrackFill = 0x89FFFFFF;
    static constexpr uint32_t kTrackOutline = 0xFFCDCFD1;
    static constexpr uint32_t kShadeLeft = 0xFFEDF0F4;
    static constexpr uint32_t kShadeRight = 0xFFC6D1DF;
    static constexpr uint32_t kPartOutline = 0xFF616F95;
    static constexpr uint32_t kArrow = 0xFF445171;

    // What a press or a drag does to the position.
    enum Kind : int32_t
    {
        kLineUp = 0,   // top arrow: one item back
        kLineDown = 1, // bottom arrow: one item on
        kPageUp = 2,   // track above the thumb
        kPageDown = 3, // track below the thumb
        kDrag = 4,     // thumb dragged to a position
        kSet = 5,      // a position set
        kFirst = 6,
        kLast = 7,
    };

    ScrollBar(ScrollBarOwner& owner, std::unique_ptr<ViewTimer> timer);
    // A bar of a widget shown by the view: a held press repeats on a timer of the view's window
    // (a view that is no widget host gives none, and the press does not repeat).
    static std::unique_ptr<ScrollBar> ForView(ScrollBarOwner& owner, WrapperHost* view);
    ~ScrollBar();

    // Page space, y upwards.
    void SetRect(const Rectangle& rect);
    const Rectangle& GetRect() const { return m_rect; }
    // The smaller of the two becomes the minimum; the position is clamped into the range.
    void SetRange(int32_t min, int32_t max);
    int32_t GetMin() const { return m_min; }
    int32_t GetMax() const { return m_max; }
    void SetPosition(int32_t position);
    int32_t GetPosition() const { return m_position; }
    void SetVisible(bool visible);
    // Shown and usable: there are items and the rect is taller than its two arrow boxes.
    bool IsVisible() const;
    bool IsDragging() const { return m_dragging; }
    ViewTimer& GetTimer() const { return *m_timer; }

    // Placed at the right edge of a list's box inside its border (of the width given), with the
    // list's count and top item; hidden when the list shows all of its items.
    void PlaceInList(const Rectangle& box, float border, bool scrollable, int32_t count, int32_t visible,
                     int32_t top);

    // ---- Geometry, in page units above the bar's bottom ----
    // The height of one item on the track.
    float ItemHeight() const;
    float ThumbHeight() const;
    float ThumbBottom() const;

    // ---- Input (cursor codes, -1: not the bar's) ----
    int32_t OnLButtonDown(const Point& point);
    int32_t OnMouseMove(const Point& point, bool buttonDown);
    int32_t OnLButtonUp(const Point& point);
    // A tick of the held press: the press repeated where it was made.
    void OnTimer();
    // The position moved by the kind (value: the position of kDrag and kSet), clamped, given to
    // the owner.
    void Scroll(int32_t kind, int32_t value = 0);

    // The bar in page space on the canvas's current matrix; nothing while hidden.
    void Draw(Canvas& canvas) const;

private:
    // The press at the height above the bar's bottom.
    int32_t PressAt(float height);
    bool Contains(const Point& point) const;

    ScrollBarOwner& m_owner;
    std::unique_ptr<ViewTimer> m_timer;
    Rectangle m_rect;
    int32_t m_min = 0;
    int32_t m_max = 100;
    int32_t m_position = 0;
    bool m_visible = false;
    bool m_dragging = false;
    float m_pressOffset = 0.0f;
    float m_dragOffset = 0.0f;
};

} // namespace Zelk::Gui
