// The exit request ends the program: it runs in a test process of its own (app_frame_exit_tests),
// since the frame does not survive it. A worker thread posts the request, as the viewer pipe's
// thread does, while the application's own event loop runs.
#include <gtest/gtest.h>
#include <wx/timer.h>

#include <cstdlib>
#include <future>

#include "app/shell/core/Profile.h"
#include "app/shell/core/RecentFileList.h"
#include "tests/app/frame/FrameTestSupport.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

TEST(FrameExit, ExitRequestClosesAModifiedDocumentWithoutAQuestionAndEndsTheLoop)
{
    if (!std::getenv("ZELK_FRAME_EXIT_RUN"))
        GTEST_SKIP() << "runs in its own process: app_frame_exit_tests";
    PDFDocument* document = OpenFile(kFourPages);
    ASSERT_NE(document, nullptr);
    document->Modify(true);
    std::shared_ptr<Zelk::App::FrameMessageDispatcher> messages = Frame().GetMessages();

    std::thread([messages] { EXPECT_TRUE(messages->Post(Zelk::App::kExitRequestMessage)); }).join();
    // A question sent behind the request finds the window gone: it fails rather than waits.
    auto late = std::async(std::launch::async,
                           [messages] { return messages->Send(Zelk::App::kGetViewWindowMessage); });

    // Only a guard against a hang: the loop is expected to end on its own at once.
    bool guardFired = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        guardFired = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(120000);
    {
        NoDialogs noQuestion;
        wxTheApp->MainLoop();
    }
    guard.Stop();
    EXPECT_FALSE(guardFired) << "the event loop did not end";
    EXPECT_EQ(TheApp().GetMainFrame(), nullptr);
    EXPECT_EQ(TheApp().GetFirstDocument(), nullptr);
    ASSERT_EQ(late.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(late.get().has_value());
    EXPECT_FALSE(messages->Send(Zelk::App::kGetViewWindowMessage).has_value());

    // The close's steps ran: the placement and the recent files are stored.
    EXPECT_GT(Zelk::App::GetProfileInt(Zelk::App::kSettingsSection, u"Width", 0), 0);
    EXPECT_GT(Zelk::App::GetProfileInt(Zelk::App::kSettingsSection, u"Height", 0), 0);
    Zelk::App::RecentFileList recent;
    recent.ReadList();
    ASSERT_FALSE(recent.Entries().empty());
    EXPECT_EQ(recent.Entries().front(), Zelk::CUString::FromUtf8(kFourPages.string()).Str());
}
