#pragma once

// CCaret_View: the blinking text caret of a page view, a one-pixel black vertical line from its
// top point down to (not including) its bottom point, in client pixels. The caret keeps whether it
// should show (visible) and whether the line is on the screen now (drawn); a tick of its 500 ms
// timer flips the line. The line is not drawn by inverting screen pixels: the view draws it over
// its picture while drawn, and each change asks the view to repaint only the caret's rectangle.
// The view owns the caret; the caret owns its timer. Window thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Canvas;
}

namespace Zelk::Gui {

class ViewTimer;

class CCaret_View
{
public:
    static constexpr uint32_t kBlinkPeriod = 500;
    static constexpr uint32_t kColour = 0xFF000000u;

    // The repaint asked for the caret's rectangle (client pixels, right and bottom excluded).
    using Repaint = std::function<void(const WindowRect&)>;

    CCaret_View(std::unique_ptr<ViewTimer> timer, Repaint repaint);
    ~CCaret_View();
    CCaret_View(const CCaret_View&) = delete;
    CCaret_View& operator=(const CCaret_View&) = delete;

    bool IsVisible() const { return m_visible; }
    bool IsDrawn() const { return m_drawn; }
    const ClientPoint& GetTop() const { return m_top; }
    const ClientPoint& GetBottom() const { return m_bottom; }
    // Shows the caret and restarts the blink; a line already drawn goes off until the next tick.
    void Show();
    // Stops the blink; a drawn line is erased.
    void Hide();
    // Moves the caret; the same points change nothing (the blink goes on undisturbed).
    void SetPosition(const ClientPoint& top, const ClientPoint& bottom);
    // The timer's tick: the line flips.
    void OnTimer();

    // Draws the line onto the canvas while it is drawn.
    void Draw(Canvas& canvas) const;
    // The client rectangle the line covers (empty for a line of no length).
    WindowRect GetRect() const;
    ViewTimer& GetTimer() const { return *m_timer; }

private:
    void Toggle();

    std::unique_ptr<ViewTimer> m_timer;
    Repaint m_repaint;
    bool m_visible = false;
    bool m_drawn = false;
    ClientPoint m_top;
    ClientPoint m_bottom;
};

} // namespace Zelk::Gui
