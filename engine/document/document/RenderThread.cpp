/*
 * Draws one page at a time on a worker thread and has the view repainted when the drawing ends.
 * RenderPage fills a single slot under the lock and wakes Loop, which draws with the lock
 * released, empties the slot and wakes whoever waits in Stop or Pause. Those two cut a drawing
 * short through the stop flag handed to the page.
 */
#include "engine/document/document/RenderThread.h"

#include "engine/document/document/RenderTarget.h"
#include "engine/document/pages/Page.h"

namespace Zelk {

RenderThread::~RenderThread()
{
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool RenderThread::RenderPage(Page* page, int32_t pageIndex, RenderTarget* target)
{
    if (!page || !target)
        return false;
    std::lock_guard lock(m_lock);
    if (m_running || m_quit)
        return false;
    if (m_pauses > 0) {
        m_owed = target;
        return false;
    }
    m_page = page;
    m_target = target;
    m_pageIndex = pageIndex;
    m_stop = false;
    m_running = true;
    if (!m_worker.joinable()) {
        try {
            m_worker = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            // The slot is emptied again: left marked as running with no worker, Stop would wait
            // for ever.
            m_page = nullptr;
            m_target = nullptr;
            m_pageIndex = 0;
            m_running = false;
            return false;
        }
    }
    m_wake.notify_one();
    return true;
}

void RenderThread::Stop()
{
    std::unique_lock lock(m_lock);
    if (!m_running)
        return;
    m_stop = true;
    m_idle.wait(lock, [this] { return !m_running.load(); });
    m_stop = false;
}

Page* RenderThread::GetPage() const
{
    std::lock_guard lock(m_lock);
    return m_page;
}

void RenderThread::Pause(const Page* page)
{
    std::unique_lock lock(m_lock);
    // Counted before the wait, which releases the lock, so that RenderPage refuses new pages
    // meanwhile.
    ++m_pauses;
    if (m_running && (!page || m_page == page)) {
        m_stop = true;
        m_idle.wait(lock, [this] { return !m_running.load(); });
        m_stop = false;
    }
}

void RenderThread::Resume()
{
    RenderTarget* owed = nullptr;
    {
        std::lock_guard lock(m_lock);
        // Of nested pauses only the last to end gives the owed repaint: 2 to 1 does nothing, 1 to
        // 0 does.
        if (m_pauses > 0 && --m_pauses == 0) {
            owed = m_owed;
            m_owed = nullptr;
        }
    }
    if (owed)
        owed->Invalidate();
}

void RenderThread::Loop()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_page != nullptr; });
        if (!m_page)
            return;
        Page* page = m_page;
        lock.unlock();
        bool completed = false;
        try {
            completed = page->RenderImage(&m_stop);
        } catch (...) {
            // The old image stays; the view is repainted with it all the same.
        }
        lock.lock();
        RenderTarget* target = m_target;
        m_page = nullptr;
        m_target = nullptr;
        m_pageIndex = 0;
        m_exitCode = completed ? kCompleted : kAbandoned;
        ++m_renders;
        m_running = false;
        // Called under the lock and before the waiters wake, so Stop and Pause return only after
        // it. The target must not call back into this class here: the lock is not recursive.
        if (target)
            target->Invalidate();
        m_idle.notify_all();
    }
}

} // namespace Zelk
