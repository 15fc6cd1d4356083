// The page commands against fakes of the view, its document and the dialogs: each asks the
// permission gate first, runs its dialog with the page count and current page, and hands the
// answer to the view; a refusal or a cancelled dialog leaves the view untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/UString.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

// Drives real command objects from the command table over a fake host, view, document and dialogs,
// and judges them by the calls those fakes recorded. The constructor links view and document both
// ways, activates the view and registers the dialogs. A test then sets the gate, the mode or the
// prepared dialog answers, refreshes a command and executes it. The recorded calls pile up in the
// shared fakes, so a test that repeats runs has to clear them in between.
class PageCommandsTest : public ::testing::Test
{
protected:
    PageCommandsTest() : store(GetCommandTable())
    {
        view.document = &document;
        view.pageCount = 8;
        view.currentPage = 3;
        document.firstView = &view;
        host.Activate(&view);
        SetCommandDialogs(&dialogs);
    }
    // The registered pointer refers to a member of this fixture, so it is taken back before that
    // member is destroyed.
    ~PageCommandsTest() override { SetCommandDialogs(nullptr); }

    // The refresh comes first because a command's state follows the view as it was at the last
    // refresh, and tests change the view between runs.
    void Run(uint32_t id)
    {
        store.Refresh(id);
        store.Get(id)->Execute(DefaultParams());
    }

    ActionStore store;
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    ZelkTest::FakePDFDocument document;
    ZelkTest::FakeCommandDialogs dialogs;
};

} // namespace

TEST_F(PageCommandsTest, GateThenDialogThenOneViewEdit)
{
    struct Case
    {
        uint32_t id;
        // Fills in the one answer this command's dialog gives; left unset, the dialog counts as
        // cancelled.
        std::function<void(ZelkTest::FakeCommandDialogs&)> answer;
        const char* dialog;
        const char* edit;
    };
    const Case cases[] = {
        {2377,
         [](auto& d) {
             d.deletePages = std::vector<PageRange>{{1, 2}};
         },
         "RunDeletePages(8,3)", "DeletePages(1-2)"},
        {2376,
         [](auto& d) {
             d.relocatePages = RelocatePagesChoice{{{0, 0}, {4, 5}}, 3};
         },
         "RunRelocatePages(8,3)", "MovePages(0-0,4-5,3)"},
        {2401,
         [](auto& d) {
             // The expected dialog call ends in 0 because this test attaches no engine document to
             // read a rotation from.
             d.rotatePages = RotatePagesChoice{{{2, 2}}, 180};
         },
         "RunRotatePages(8,3,0)", "RotatePages(2-2,180)"},
        {2375,
         [](auto& d) {
             // The ranges are inclusive: 0-1 is two pages and 3-3 is one, which gives the 3 after
             // the position 2 in the expected edit.
             d.insertPages = InsertPagesChoice{2, std::make_shared<Zelk::Document>(), {{0, 1}, {3, 3}}};
         },
         "RunInsertPages(8,3)", "InsertPages(true,2,3,0-1,3-3)"},
        {2576,
         [](auto& d) {
             d.pageBackground = PageBackgroundPagesChoice{{{0, 7}}, {255, 0, 0}};
         },
         "RunPageBackground(8,3)", "SetPageBackground(0-7,255,0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        for (const bool allowed : {false, true}) {
            for (const bool answered : {false, true}) {
                view.calls.clear();
                // Assigning a new fake drops the old answers and calls but keeps the object's
                // address, so the registered pointer stays valid. The answer must be filled in
                // after this.
                dialogs = ZelkTest::FakeCommandDialogs{};
                // Refused is no permission bit and no full access; allowed is every bit (-1) with
                // full access.
                view.GetPermissionGate().Init(allowed ? -1 : 0, allowed);
                if (answered)
                    c.answer(dialogs);
                Run(c.id);
                // The dialog runs even when it will be cancelled; only a refusal keeps it away.
                EXPECT_EQ(dialogs.Called(c.dialog), allowed) << dialogs.calls.size();
                EXPECT_EQ(view.Called(c.edit), allowed && answered);
                // After an edit the document is modified and the view drops its annotation
                // windows and is laid out again.
                EXPECT_EQ(view.Called("InvalidateAnnotations(true)"), allowed && answered);
                EXPECT_EQ(view.Called("Update"), allowed && answered);
                EXPECT_EQ(document.Called("SetModifiedFlag(true)"), allowed && answered);
                document.calls.clear();
            }
        }
    }
}

TEST_F(PageCommandsTest, AnEditRefreshesSaveUndoRedoAndForFourTheNavigation)
{
    // The insert dialog's ranges 0-2 and 5-5 make four pages to insert.
    dialogs.insertPages = InsertPagesChoice{1, std::make_shared<Zelk::Document>(), {{0, 2}, {5, 5}}};
    dialogs.relocatePages = RelocatePagesChoice{{{0, 0}}, 4};
    dialogs.deletePages = std::vector<PageRange>{{1, 1}};
    dialogs.rotatePages = RotatePagesChoice{{{0, 7}}, 90};
    dialogs.pageBackground = PageBackgroundPagesChoice{{{0, 0}}, {0, 0, 255}};
    view.GetPermissionGate().Init(-1, true);
    const std::vector<uint32_t> watched = {57603, 57643, 57644, 2314, 2573};
    for (const uint32_t id : {2375u, 2376u, 2377u, 2401u, 2576u}) {
        SCOPED_TRACE(id);
        ZelkTest::Journal journal;
        ZelkTest::CommandSpies spies(store, journal, watched);
        store.Refresh(id);
        // Drops what the refresh may have journalled, so that only updates caused by the execution
        // count.
        journal.clear();
        store.Get(id)->Execute(DefaultParams());
        for (const uint32_t child : watched) {
            const bool navigation = child == 2314 || child == 2573;
            // One update or more is enough. For 2576, 57603 must be updated but 2314 must not; for
            // 2375 both must.
            EXPECT_EQ(std::ranges::count(journal, std::to_string(child) + ":Update") > 0,
                      !navigation || id != 2576)
                << child;
        }
    }
    // The view's calls were not cleared in the loop, so the insertion from its first round is
    // still recorded.
    EXPECT_TRUE(view.Called("InsertPages(true,1,4,0-2,5-5)"));
}

TEST_F(PageCommandsTest, CropAndClippingModesTurnAllButBackgroundOff)
{
    // With full access granted, the mode is what turns the commands off here.
    view.GetPermissionGate().Init(-1, true);
    for (const int32_t mode : {kModeCropping, kModeClipping}) {
        view.mode = mode;
        for (const uint32_t id : {2375u, 2376u, 2377u, 2401u}) {
            store.Refresh(id);
            EXPECT_FALSE(store.Get(id)->IsEnabled()) << id << " in mode " << mode;
        }
        store.Refresh(2576);
        EXPECT_TRUE(store.Get(2576)->IsEnabled());
    }
    // Leaving the mode is enough to bring a command back at its next refresh.
    view.mode = kModeSelect;
    store.Refresh(2377);
    EXPECT_TRUE(store.Get(2377)->IsEnabled());
}

TEST_F(PageCommandsTest, UndoAndRedoFollowTheViewsRecord)
{
    for (const bool can : {false, true}) {
        view.calls.clear();
        view.canUndo = can;
        view.canRedo = can;
        Run(57643);
        Run(57644);
        EXPECT_EQ(view.Called("Undo"), can);
        EXPECT_EQ(view.Called("Redo"), can);
    }
}

TEST_F(PageCommandsTest, RotateOffersTheCurrentPagesRotation)
{
    ZelkTest::ScratchFolder folder("page-commands");
    const std::filesystem::path file = folder.Path() / "pages.pdf";
    ZelkTest::WriteNumberedPdf(file, "P", 4);
    Zelk::Document engine;
    ASSERT_TRUE(engine.Load(Zelk::CUString::FromUtf8(file.string()), Zelk::DocumentInfoDefaults{}));
    // The view's current page 3 counts from one, while the engine counts from zero, so index 2 is
    // the page whose rotation is offered. The page count 8 still comes from the view, not from
    // this four-page file.
    engine.GetPage(2)->SetRotation(270);
    document.engineDocument = &engine;
    view.GetPermissionGate().Init(-1, true);
    Run(2401);
    // The failure text looks at the first call only if there is one, since no dialog may have run.
    EXPECT_TRUE(dialogs.Called("RunRotatePages(8,3,270)")) << (dialogs.calls.empty() ? "" : dialogs.calls[0]);
}
