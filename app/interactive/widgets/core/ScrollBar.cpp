/*
 * Turns presses, drags and timer ticks on a vertical bar into a clamped position, and draws the
 * bar from the same geometry. Position 0 puts the thumb at the top, while heights are measured
 * upwards from the bar's bottom, so a growing position lowers the thumb. PlaceInList loads the
 * rect, range and position from the list's state without calling the owner; input goes through
 * Scroll, the one place that calls ScrollTo. A held press is remembered as a height and replayed
 * by OnTimer until the button is released, the bar hides or the press turns into a drag.
 */
#include "app/interactive/widgets/core/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "app/interactive/widgets/core/WidgetHost.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"

namespace Zelk::Gui {

namespace {

// The arrows: half the base's width, and the base's and apex's distance from the bar's end.
constexpr float kArrowHalf = 3.0f;
constexpr float kArrowBase = 6.5f;
constexpr float kArrowApex = 3.5f;
// A press this close to the thumb's edge is on the thumb (the edges are sums of float steps).
constexpr float kEdge = 1e-3f;

} // namespace

ScrollBar::ScrollBar(ScrollBarOwner& owner, std::unique_ptr<ViewTimer> timer)
    : m_owner(owner), m_timer(timer ? std::move(timer) : std::make_unique<ManualTimer>())
{
}

std::unique_ptr<ScrollBar> ScrollBar::ForView(ScrollBarOwner& owner, WrapperHost* view)
{
    // The bar is made first because the tick needs its address. That address stays the same when
    // the unique_ptr moves, and the bar owns the timer that holds it.
    auto bar = std::make_unique<ScrollBar>(owner, nullptr);
    if (auto* host = dynamic_cast<WidgetHost*>(view)) {
        ScrollBar* ticked = bar.get();
        bar->m_timer = host->MakeTimer([ticked] { ticked->OnTimer(); });
    }
    return bar;
}

ScrollBar::~ScrollBar()
{
    // No tick may reach OnTimer once the bar is going away, since the callback holds a plain
    // pointer to it.
    m_timer->Stop();
}

void ScrollBar::SetRect(const Rectangle& rect)
{
    m_rect = rect;
    // Contains and the height sums below count on x1 <= x2 and y1 <= y2.
    m_rect.Normalize();
}

void ScrollBar::SetRange(int32_t min, int32_t max)
{
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    // The owner is not told of this clamp, nor of SetPosition; a caller that needs ScrollTo goes
    // through Scroll.
    m_position = std::clamp(m_position, m_min, m_max);
}

void ScrollBar::SetPosition(int32_t position)
{
    m_position = std::clamp(position, m_min, m_max);
}

void ScrollBar::SetVisible(bool visible)
{
    m_visible = visible;
    if (!visible) {
        // Hiding also ends a held press or a drag, so neither resumes when the bar is shown again.
        m_timer->Stop();
        m_dragging = false;
    }
}

bool ScrollBar::IsVisible() const
{
    // Without items, or on a track of no length, the item height would be meaningless.
    return m_visible && m_owner.GetItemCount() > 0 && m_rect.Height() > 2.0f * kArrowBox;
}

void ScrollBar::PlaceInList(const Rectangle& box, float border, bool scrollable, int32_t count,
                            int32_t visible, int32_t top)
{
    if (!scrollable) {
        SetVisible(false);
        return;
    }
    Rectangle list = box;
    list.Normalize();
    Rectangle bar = list;
    bar.x1 = list.x2 - border - kArrowBox;
    bar.x2 = list.x2 - border;
    bar.y1 = list.y1 + border;
    bar.y2 = list.y2 - border;
    SetRect(bar);
    // The range goes in before the position, which is clamped against it: with an old range of 0
    // to 6, a new top of 15 would otherwise become 6. Ten items with four shown give the range 0
    // to 6.
    SetRange(0, count - visible);
    SetPosition(top);
    SetVisible(true);
}

float ScrollBar::ItemHeight() const
{
    const int32_t count = m_owner.GetItemCount();
    return count > 0 ? (m_rect.Height() - 2.0f * kArrowBox) / static_cast<float>(count) : 0.0f;
}

// Count less range is the number of items shown. For a bar 84 high with 10 items and the range 0
// to 6, an item takes (84 - 24) / 10 = 6 and the thumb 6 * 4 = 24.
float ScrollBar::ThumbHeight() const
{
    return ItemHeight() * static_cast<float>(m_owner.GetItemCount() - (m_max - m_min));
}

// Counts the items left below the thumb, for a range that starts at 0 as PlaceInList sets it. In
// the 84-high bar, position 2 gives 12 + 6 * (6 - 2) = 36.
float ScrollBar::ThumbBottom() const
{
    return kArrowBox + ItemHeight() * static_cast<float>(m_max - m_min - m_position);
}

bool ScrollBar::Contains(const Point& point) const
{
    return point.x >= m_rect.x1 && point.x <= m_rect.x2 && point.y >= m_rect.y1 && point.y <= m_rect.y2;
}

// Tests the zones from the bottom up, so each branch relies on the ones before it having failed. A
// height on the bar's very edge passes Contains but gives -1 here.
int32_t ScrollBar::PressAt(float height)
{
    const float full = m_rect.Height();
    const float bottom = ThumbBottom();
    const float top = bottom + ThumbHeight();
    if (height <= 0.0f || height >= full)
        return -1;
    if (height <= kArrowBox)
        Scroll(kLineDown);
    else if (height < bottom - kEdge)
        Scroll(kPageDown);
    else if (height <= top + kEdge) {
        m_dragging = true;
        // The grip's distance from the thumb's bottom, kept so that the thumb does not jump to the
        // pointer when the drag starts.
        m_dragOffset = height - bottom;
    } else if (height < full - kArrowBox)
        Scroll(kPageUp);
    else
        Scroll(kLineUp);
    return kCursorHand;
}

int32_t ScrollBar::OnLButtonDown(const Point& point)
{
    if (!IsVisible() || !Contains(point))
        return -1;
    const float height = point.y - m_rect.y1;
    if (PressAt(height) < 0)
        return -1;
    // Kept relative to the bar's bottom, as OnTimer hands it back to PressAt.
    m_pressOffset = height;
    if (m_dragging)
        m_timer->Stop();
    else
        m_timer->Start(kRepeatMs);
    return kCursorHand;
}

void ScrollBar::OnTimer()
{
    if (!IsVisible() || m_dragging) {
        m_timer->Stop();
        return;
    }
    // Paging can bring the thumb under the held point, and the press then becomes a drag. In the
    // 84-high bar, a press at 20 with position 2 pages to 3, 4 and 5, where the thumb spans 18 to
    // 42; the next tick starts a drag and the timer stops.
    PressAt(m_pressOffset);
    if (m_dragging)
        m_timer->Stop();
}

int32_t ScrollBar::OnMouseMove(const Point& point, bool buttonDown)
{
    // A drag goes on when the pointer leaves the bar; without one, only points inside are
    // answered.
    if (!m_dragging && (!IsVisible() || !Contains(point)))
        return -1;
    if (!buttonDown || !m_dragging)
        return kCursorHand;
    const float item = ItemHeight();
    if (item <= 0.0f)
        return kCursorHand;
    const float height = point.y - m_rect.y1;
    // ThumbBottom solved for the position: a thumb bottom dragged to 24 with items of 6 gives 6 +
    // (12 - 24) / 6 = 4.
    const float value = static_cast<float>(m_max - m_min) + (kArrowBox - (height - m_dragOffset)) / item;
    // The float is bounded before the cast, as converting one outside int32_t's range is
    // undefined; Scroll then clamps to the real range.
    Scroll(kDrag, static_cast<int32_t>(std::trunc(std::clamp(value, -1e6f, 1e6f))));
    return kCursorHand;
}

int32_t ScrollBar::OnLButtonUp(const Point&)
{
    m_timer->Stop();
    m_dragging = false;
    return -1;
}

void ScrollBar::Scroll(int32_t kind, int32_t value)
{
    int32_t position = m_position;
    switch (kind) {
    case kLineUp:
    case kPageUp:
        position = m_position - 1;
        break;
    case kLineDown:
    case kPageDown:
        position = m_position + 1;
        break;
    case kDrag:
    case kSet:
        position = value;
        break;
    case kFirst:
        position = m_min;
        break;
    case kLast:
        position = m_max;
        break;
    default:
        return;
    }
    m_position = std::clamp(position, m_min, m_max);
    // Called even when the clamp left the position as it was, for instance at either end of the
    // list.
    m_owner.ScrollTo(m_position);
}

void ScrollBar::Draw(Canvas& canvas) const
{
    if (!IsVisible())
        return;
    const float x0 = m_rect.x1;
    const float x1 = m_rect.x2;
    const float y0 = m_rect.y1;
    const float y1 = m_rect.y2;
    const Matrix none;
    // The canvas lays a rectangle from its y2 upwards by its height: the bottom goes to y2.
    const Rectangle whole = Rectangle::ConstructFromValues(x0, y0, x1, y1);
    canvas.FillRectangle(whole, *canvas.CreateBrush(kTrackFill), none);
    canvas.StrokeRectangle(whole, *canvas.CreatePen(kTrackOutline, 0.0f), none);

    const GradientStop stops[] = {{0.0f, kShadeLeft}, {1.0f, kShadeRight}};
    const std::shared_ptr<Brush> shade = Brush::LinearGradient({x0, y0}, {x1, y0}, stops, true, true);
    const std::shared_ptr<Pen> outline = canvas.CreatePen(kPartOutline, 0.0f);
    // The thumb's top measured down from the bar's top; less ThumbHeight it meets ThumbBottom, so
    // the drawn thumb and the pressed one agree.
    const float thumbTop = y1 - kArrowBox - ItemHeight() * static_cast<float>(m_position);
    const Rectangle parts[] = {
        Rectangle::ConstructFromValues(x0, y0, x1, y0 + kArrowBox),
        Rectangle::ConstructFromValues(x0, y1 - kArrowBox, x1, y1),
        Rectangle::ConstructFromValues(x0, thumbTop - ThumbHeight(), x1, thumbTop),
    };
    for (const Rectangle& part : parts) {
        canvas.FillRectangle(part, *shade, none);
        canvas.StrokeRectangle(part, *outline, none);
    }

    const float cx = (x0 + x1) / 2.0f;
    const std::shared_ptr<Brush> arrow = canvas.CreateBrush(kArrow);
    // The apex lies nearer the bar's end than the base, so each arrow points outwards.
    const Point down[] = {
        {cx - kArrowHalf, y0 + kArrowBase}, {cx + kArrowHalf, y0 + kArrowBase}, {cx, y0 + kArrowApex}};
    const Point up[] = {
        {cx - kArrowHalf, y1 - kArrowBase}, {cx + kArrowHalf, y1 - kArrowBase}, {cx, y1 - kArrowApex}};
    canvas.FillPolygon(down, *arrow, none);
    canvas.FillPolygon(up, *arrow, none);
}

} // namespace Zelk::Gui
