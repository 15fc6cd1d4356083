#pragma once
// RenderThread: the document's one background renderer of page images for the screen. A
// long-lived worker thread, started with the first page handed to it, renders one page at a
// time into the page's pending image (PageRendering::RenderImage) and then invalidates the
// target that asked for it. The UI thread prepares the page (loaded, bound, drawing parameters
// set) before handing it over; the worker only draws. The document owns the thread; pages and
// targets are borrowed and must outlive the rendering they take part in.
//
// Stop and the pause wait for a rendering to end: callers never hold the document lock while
// they wait, since drawing may read an object through the file, which takes that lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Zelk {

class Page;
class RenderTarget;

class RenderThread
{
public:
    // Exit codes of a rendering: completed, or stopped (or failed) with the old image kept.
    static constexpr int32_t kCompleted = 0;
    static constexpr int32_t kAbandoned = -1;

    RenderThread() = default;
    // Stops a rendering in progress and ends the worker.
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Hands the page to the worker (started on first use). False, and nothing starts, while a
    // rendering runs or a pause holds the thread; a paused refusal invalidates the target once the
    // pause ends, so that the view asks again.
    bool RenderPage(Page* page, int32_t pageIndex, RenderTarget* target);
    // Asks the rendering in progress to stop and waits for it to end (without a time limit); the
    // stop request is cleared afterwards. Nothing when idle.
    void Stop();

    // Whether a rendering was handed over and has not ended yet.
    bool IsRunning() const { return m_running.load(); }
    // The index of the page rendering (0 when idle).
    int32_t GetPageIndex() const { return m_pageIndex.load(); }
    // The page rendering; null when idle.
    Page* GetPage() const;
    // kCompleted or kAbandoned for the last rendering that ended.
    int32_t GetExitCode() const { return m_exitCode.load(); }
    // The renderings that ended since the thread was made.
    int64_t GetRenderCount() const { return m_renders.load(); }

    // While a pause holds (they nest), the page being drawn is not left drawing: see
    // RenderPauseGuard.
    void Pause(const Page* page);
    void Resume();

private:
    void Loop();

    mutable std::mutex m_lock; // guards the page, the target, the pauses and the wake-ups
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_worker;
    Page* m_page = nullptr;
    RenderTarget* m_target = nullptr;
    // The target a paused refusal or a paused stop owes a repaint.
    RenderTarget* m_owed = nullptr;
    int32_t m_pauses = 0;
    bool m_quit = false;
    std::atomic<int32_t> m_pageIndex{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_exitCode{kCompleted};
    std::atomic<int64_t> m_renders{0};
};

// Keeps the render thread off a page that is about to change (a page-list edit, a save, an
// editor's change): a rendering of that page (of any page when none is named) is stopped and
// waited for, and no rendering starts until the guard ends. Made before the document lock is
// taken, never under it.
class RenderPauseGuard
{
public:
    RenderPauseGuard(RenderThread& thread, const Page* page = nullptr) : m_thread(thread)
    {
        m_thread.Pause(page);
    }
    ~RenderPauseGuard() { m_thread.Resume(); }
    RenderPauseGuard(const RenderPauseGuard&) = delete;
    RenderPauseGuard& operator=(const RenderPauseGuard&) = delete;

private:
    RenderThread& m_thread;
};

} // namespace Zelk
