#pragma once
// A header/footer manager that holds every drawing of a page at its end until the test lets it go
// (or the drawing is stopped): it makes "while the render thread draws this page" a state that a
// test controls.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/content/canvas/DrawContext.h"
#include "engine/document/pages/ColontitleHooks.h"

namespace ZelkTest {

// Holds every drawing of a page at its end until released, or stopped.
class GateManager final : public Zelk::ColontitleHooks
{
public:
    void LoadBlocksFromPage(Zelk::BasePage&) override {}
    void WriteBlocksToPage(Zelk::BasePage&, Zelk::OperatorList&, Zelk::PageRepository&,
                           Zelk::GraphicsStateStack&, Zelk::CPDF_File&) override
    {
    }
    void DrawPage(const Zelk::DrawContext& context, Zelk::BasePage&) override
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        while (!m_open && !context.IsStopped())
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        --m_waiting;
        if (m_open)
            m_open = m_sticky;
    }
    void DrawPageSelection(const Zelk::DrawContext&, Zelk::BasePage&) override {}
    bool HitTestPage(Zelk::BasePage&, const Zelk::Point&, Zelk::PageElement*&, int32_t&) override
    {
        return false;
    }
    void InvalidatePages(Zelk::Colontitle*, bool) override {}

    // Waits until a drawing is held.
    bool WaitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_waiting > 0; });
    }
    // Lets the held drawing finish (sticky: every drawing from now on).
    void Release(bool sticky = false)
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_sticky = sticky;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
    bool m_sticky = false;
};

} // namespace ZelkTest
