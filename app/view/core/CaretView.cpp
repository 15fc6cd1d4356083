/*
 * Keeps a blinking caret line and tells the view which rectangle to repaint at each change. Toggle
 * is the one place that flips the line and asks for the repaint; Show, Hide, SetPosition and the
 * timer tick all go through it. Draw then paints whatever state the flags and the two end points
 * describe.
 */
#include "app/view/core/CaretView.h"

#include <algorithm>

#include "app/view/core/PageManager.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk::Gui {

CCaret_View::CCaret_View(std::unique_ptr<ViewTimer> timer, Repaint repaint)
    : m_timer(timer ? std::move(timer) : std::make_unique<ManualTimer>()), m_repaint(std::move(repaint))
{
}

CCaret_View::~CCaret_View()
{
    // Stops the timer without going through Hide, so no repaint is requested during destruction.
    m_timer->Stop();
    m_visible = false;
    m_drawn = false;
}

void CCaret_View::Toggle()
{
    if (!m_visible)
        return;
    m_drawn = !m_drawn;
    const WindowRect rect = GetRect();
    if (m_repaint && rect.right > rect.left && rect.bottom > rect.top)
        m_repaint(rect);
}

void CCaret_View::Show()
{
    m_visible = true;
    m_timer->Start(kBlinkPeriod);
    Toggle();
}

void CCaret_View::Hide()
{
    m_timer->Stop();
    // The line is erased while m_visible is still true, because Toggle does nothing for an
    // invisible caret.
    if (m_drawn)
        Toggle();
    m_visible = false;
}

void CCaret_View::SetPosition(const ClientPoint& top, const ClientPoint& bottom)
{
    if (top.x == m_top.x && top.y == m_top.y && bottom.x == m_bottom.x && bottom.y == m_bottom.y)
        return;
    if (!m_visible) {
        m_top = top;
        m_bottom = bottom;
        return;
    }
    m_timer->Stop();
    // Erasing has to come before the points change: Toggle asks for the rectangle of the current
    // points, and the old line would otherwise stay on the screen.
    if (m_drawn)
        Toggle();
    m_top = top;
    m_bottom = bottom;
    m_visible = true;
    m_timer->Start(kBlinkPeriod);
    Toggle();
}

void CCaret_View::OnTimer()
{
    Toggle();
}

void CCaret_View::Draw(Canvas& canvas) const
{
    const WindowRect rect = GetRect();
    if (!m_visible || !m_drawn || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // A vertical caret fills the pixel column of its x from the top point down to the one above
    // the bottom point; a slanted one is stroked through pixel centres. Client pixels, crisp.
    canvas.SaveState();
    // Restores the saved canvas state on both ways out, including the early return for a vertical
    // line.
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetIdentity();
    canvas.SetAntialias(false);
    const auto brush = canvas.CreateBrush(kColour);
    if (m_top.x == m_bottom.x) {
        canvas.FillRectangle(Rectangle::ConstructFromValues(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                                            static_cast<float>(rect.right),
                                                            static_cast<float>(rect.bottom)),
                             *brush, Matrix());
        return;
    }
    const auto pen = canvas.CreatePen(kColour, 1.0f);
    canvas.StrokeLine({m_top.x + 0.5f, m_top.y + 0.5f}, {m_bottom.x + 0.5f, m_bottom.y + 0.5f}, *pen, Matrix());
}

WindowRect CCaret_View::GetRect() const
{
    if (m_top.x == m_bottom.x && m_top.y == m_bottom.y)
        return {};
    // The top point is included and the bottom one excluded in either direction. From (10, 20) to
    // (10, 35) the rows are 20 to 34; from (10, 35) up to (10, 20) they are 21 to 35.
    if (m_top.x == m_bottom.x)
        return m_top.y < m_bottom.y ? WindowRect{m_top.x, m_top.y, m_top.x + 1, m_bottom.y}
                                    : WindowRect{m_top.x, m_bottom.y + 1, m_top.x + 1, m_top.y + 1};
    return {std::min(m_top.x, m_bottom.x), std::min(m_top.y, m_bottom.y), std::max(m_top.x, m_bottom.x) + 1,
            std::max(m_top.y, m_bottom.y) + 1};
}

} // namespace Zelk::Gui
