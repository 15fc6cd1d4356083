/*
 * Puts a modal progress dialog on the test's thread against a worker on another and checks how
 * each can end the other. A worker first waits on the ready event given to the dialog; most then
 * report through the link, which the test must fetch from the dialog before starting the thread.
 * User input is imitated by events handed over from an action queued for the modal loop, and
 * further events hold a worker back until the dialog has reached the state under test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <wx/app.h>

#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "tests/app/dialogs/DialogTestSupport.h"

using namespace Zelk::App;
using Zelk::ManualResetEvent;
using ZelkTest::Worker;

namespace {

void PressStop(ProgressDialog& dialog)
{
    wxCommandEvent click(wxEVT_BUTTON, ProgressDialog::kStopButtonId);
    click.SetEventObject(dialog.GetStopButton());
    dialog.GetStopButton()->ProcessWindowEvent(click);
}

// The char hook is what the toolkit offers a window before ordinary key handling, so it goes to
// the dialog itself and needs no focused control.
void PressEscape(ProgressDialog& dialog)
{
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    dialog.ProcessWindowEvent(escape);
}

} // namespace

TEST(ProgressDialog, WorkerReportsAndCloses)
{
    // The body refers to these locals, so they are declared before the worker: destruction runs in
    // reverse, and the worker's destructor calls Stop while they still exist.
    ManualResetEvent ready;
    std::shared_ptr<ProgressLink> link;
    Worker worker([&](Worker& self) -> uint32_t {
        if (!ready.Wait(self.GetStopFlag()))
            return 1;
        link->SetTitle(u"Saving report.pdf");
        link->SetStatusText(u"page 3 of 8");
        // The later report decides the bar: 37.9 is expected to show as 37, so the fraction is
        // cut, not rounded, and nothing of the 250 remains.
        link->SetProgress(250.0f);
        link->SetProgress(37.9f);
        link->Close();
        return 0;
    });
    ProgressDialog dialog(&worker, &ready, true);
    // Assigned before Start, so the thread never reads the pointer while it is being written.
    link = dialog.GetLink();
    EXPECT_EQ(dialog.GetTitle(), "-");
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetExitCode(), 0u);
    EXPECT_EQ(dialog.GetTitle(), "Saving report.pdf");
    EXPECT_EQ(dialog.GetProgressBar()->GetPos(), 37);
    EXPECT_EQ(dialog.GetProgressBar()->GetLabel(), "page 3 of 8");
    EXPECT_EQ(dialog.GetStopButton()->GetLabel(), "Stop");
    EXPECT_FALSE(link->IsConnected());
}

TEST(ProgressDialog, StopJoinsALoopingWorker)
{
    ManualResetEvent ready;
    std::shared_ptr<ProgressLink> link;
    std::atomic<bool> sawStop{false};
    Worker worker([&](Worker& self) -> uint32_t {
        if (!ready.Wait(self.GetStopFlag()))
            return 1;
        // Titles and progress keep coming while the UI thread waits for the join: they only post.
        for (int step = 0; !self.IsStopRequested(); ++step) {
            link->SetTitle(u"Printing");
            // The remainder keeps the value within 0 to 99; step 250, for example, reports 50.
            link->SetProgress(static_cast<float>(step % 100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sawStop = true;
        return 0;
    });
    ProgressDialog dialog(&worker, &ready, true);
    link = dialog.GetLink();
    ASSERT_TRUE(worker.Start());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ZelkTest::ShowModalWith(dialog, [&] { PressStop(dialog); }), wxID_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(dialog.GetStopButton()->IsEnabled());
}

TEST(ProgressDialog, EscapeEndsAClosableDialogAndTheWorkerGoesOn)
{
    ManualResetEvent ready;
    ManualResetEvent goOn;
    ManualResetEvent done;
    std::shared_ptr<ProgressLink> link;
    Worker worker([&](Worker& self) -> uint32_t {
        if (!ready.Wait(self.GetStopFlag()))
            return 1;
        // Holds the reports back until the dialog has ended, so that they meet a disconnected
        // link.
        goOn.Wait(self.GetStopFlag());
        link->SetTitle(u"later");
        link->SetStatusText(u"later");
        link->SetProgress(90.0f);
        link->Close();
        done.Set();
        return 0;
    });
    ProgressDialog dialog(&worker, &ready, true);
    link = dialog.GetLink();
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(ZelkTest::ShowModalWith(dialog, [&] { PressEscape(dialog); }), wxID_CANCEL);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(link->IsConnected());

    goOn.Set();
    ASSERT_TRUE(done.Wait());
    // The worker sets done after its last report, so anything it had posted is delivered here; the
    // untouched values below show that the reports were dropped, not just waiting.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(dialog.GetTitle(), "-");
    EXPECT_EQ(dialog.GetProgressBar()->GetPos(), 0);
    EXPECT_EQ(dialog.GetProgressBar()->GetLabel(), "");
    // Stops the thread while the dialog still exists, since the dialog is destroyed ahead of the
    // worker.
    worker.Stop();
}

TEST(ProgressDialog, EscapeStopsTheWorkerWhenAsked)
{
    // A save or an export reads its worker's result once the dialog has ended: Escape must not
    // leave the worker running, whether it came as a key or as the Cancel command.
    for (const bool asKey : {true, false}) {
        SCOPED_TRACE(asKey);
        ManualResetEvent ready;
        std::atomic<bool> stopped{false};
        Worker worker([&](Worker& self) -> uint32_t {
            if (!ready.Wait(self.GetStopFlag()))
                return 1;
            // Nothing sets this event, so the wait lasts until a stop is requested.
            ManualResetEvent never;
            never.Wait(self.GetStopFlag());
            stopped = true;
            // Differs from the 1 of the early exit, so the exit code shows which path the body
            // took.
            return 3;
        });
        ProgressDialog dialog(&worker, &ready, true);
        dialog.SetEscapeStops(true);
        ASSERT_TRUE(worker.Start());
        ZelkTest::ShowModalWith(dialog, [&] {
            if (asKey) {
                PressEscape(dialog);
            } else {
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                dialog.ProcessWindowEvent(cancel);
            }
        });
        EXPECT_TRUE(dialog.HasEnded());
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_TRUE(stopped);
        EXPECT_EQ(worker.GetExitCode(), 3u);
    }
}

TEST(ProgressDialog, NotClosableOnlyItsWorkerEnds)
{
    ManualResetEvent ready;
    ManualResetEvent goOn;
    std::shared_ptr<ProgressLink> link;
    Worker worker([&](Worker& self) -> uint32_t {
        if (!ready.Wait(self.GetStopFlag()))
            return 1;
        link->SetProgress(37.0f);
        link->Close(); // not closable yet: ignored
        goOn.Wait(self.GetStopFlag());
        link->SetClosable(true);
        link->Close();
        return 0;
    });
    // Has no worker and is not shown; it supplies the bar's normal width for the comparison.
    ProgressDialog closable(nullptr, nullptr, true);
    const int normalWidth = closable.GetProgressBar()->GetSize().x;
    ProgressDialog dialog(&worker, &ready, false);
    link = dialog.GetLink();
    ASSERT_TRUE(worker.Start());
    const int result = ZelkTest::ShowModalWith(dialog, [&] {
        EXPECT_FALSE(dialog.GetStopButton()->IsShown());
        EXPECT_EQ(dialog.GetProgressBar()->GetSize().x, normalWidth + ProgressDialog::kWidening);
        EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
        EXPECT_FALSE(dialog.HasFlag(wxSYSTEM_MENU));
        EXPECT_FALSE(dialog.wxWindow::Close());
        PressEscape(dialog);
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        dialog.ProcessWindowEvent(cancel);
        // An ending that was merely posted would take effect here, before the two checks.
        wxTheApp->ProcessPendingEvents();
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_TRUE(dialog.IsModal());
        // Must come last: once released, the worker makes the dialog closable and ends it, which
        // would upset the checks above.
        goOn.Set();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetProgressBar()->GetPos(), 37);
    EXPECT_FALSE(worker.IsRunning());
}
