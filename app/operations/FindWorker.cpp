/*
 * Runs a text search on a worker thread while the calling thread waits, first without a window and
 * then under a progress dialog. The caret is prepared before the worker starts and finished after
 * it has stopped, both on the calling thread; in between the worker only reads it. A mutex and two
 * events settle whether the dialog still has to show and who closes it.
 */
#include "app/operations/FindWorker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/editing/caret/Caret.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::Gui {

namespace {

class FindThread final : public Thread
{
public:
    FindThread(const CCaret& caret, const CUString& text, int32_t pageCount)
        : m_caret(caret), m_text(text), m_pageCount(std::max(pageCount, 1))
    {
    }
    // Stops the thread while the members that Run uses still exist.
    ~FindThread() override { Stop(); }

    uint32_t Run() override
    {
        m_step = m_caret.LookForNext(m_text, [this](int32_t page) {
            if (IsStopRequested())
                return false;
            // The share is of pages passed: page 5 of 20 reports 25.
            if (const std::shared_ptr<App::ProgressLink> link = LinkOnceShown())
                link->SetProgress(100.0f * static_cast<float>(page) / static_cast<float>(m_pageCount));
            return true;
        });
        std::shared_ptr<App::ProgressLink> link;
        {
            // Setting the flag and taking the link are one step: either TakeLink came first and
            // its dialog gets closed below, or it comes later and is refused.
            const std::lock_guard lock(m_mutex);
            m_done = true;
            link = m_link;
        }
        // A dialog was decided on before the look ended: it shows, and this closes it.
        if (link && m_shown.Wait(GetStopFlag()))
            link->Close();
        m_finished.Set();
        return 0;
    }

    // Whether the look ended within the delay.
    bool WaitFor(std::chrono::milliseconds delay)
    {
        // Polls every 2 milliseconds and handles no window events meanwhile, so the delay should
        // stay short.
        const auto until = std::chrono::steady_clock::now() + delay;
        while (!m_finished.IsSet() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_finished.IsSet();
    }

    // Hands the dialog's link to the look; false when the look has ended already, and the dialog
    // must not show.
    bool TakeLink(std::shared_ptr<App::ProgressLink> link)
    {
        const std::lock_guard lock(m_mutex);
        if (m_done)
            return false;
        m_link = std::move(link);
        return true;
    }

    ManualResetEvent& ShownEvent() { return m_shown; }
    const CCaret::FindStep& GetStep() const { return m_step; }

private:
    std::shared_ptr<App::ProgressLink> LinkOnceShown()
    {
        if (!m_shown.IsSet())
            return nullptr;
        const std::lock_guard lock(m_mutex);
        return m_link;
    }

    const CCaret& m_caret;
    const CUString m_text;
    const int32_t m_pageCount;
    CCaret::FindStep m_step;
    std::mutex m_mutex;
    bool m_done = false;
    std::shared_ptr<App::ProgressLink> m_link;
    ManualResetEvent m_shown;
    ManualResetEvent m_finished;
};

} // namespace

FindOutcome FindNextWithProgress(CCaret& caret, const CUString& text, int32_t pageCount, wxWindow* parent,
                                 std::chrono::milliseconds dialogDelay)
{
    caret.PrepareFind(text);
    FindThread worker(caret, text, pageCount);
    if (!worker.Start())
        return FindOutcome::NotFound;
    if (!worker.WaitFor(dialogDelay)) {
        App::ProgressDialog dialog(&worker, &worker.ShownEvent(), true, parent);
        // Escape stops the look and waits for it, as Stop does: the caret is read by it.
        dialog.SetEscapeStops(true);
        if (worker.TakeLink(dialog.GetLink()))
            dialog.ShowModal();
    }
    // The worker must have ended before its result is read and before FinishFind changes the
    // caret.
    worker.Stop();
    const CCaret::FindStep& step = worker.GetStep();
    if (step.stopped)
        return FindOutcome::Stopped;
    return caret.FinishFind(step) ? FindOutcome::Found : FindOutcome::NotFound;
}

} // namespace Zelk::Gui
