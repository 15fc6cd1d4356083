// Screen rendering through the document's render thread, watched through a window stand-in that
// counts its repaints. A header/footer manager that holds the drawing of a page until the test
// lets it go (or the drawing is stopped) makes "while it renders" a state the test controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/images/Image.h"
#include "engine/document/pages/ColontitleHooks.h"
#include "engine/objects/base/Execution_Log.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/document/GateManager.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

struct ScreenFixture : ::testing::Test
{
    void Open(int pages)
    {
        auto manager = std::make_unique<GateManager>();
        gate = manager.get();
        document = std::make_unique<CountingDocument>();
        document->SetColontitleManager(std::move(manager));
        ASSERT_TRUE(document->Open(PagesPdf(folder.Path(), pages)));
    }
    bool Show(int32_t index, float zoom, float rotation = 0.0f)
    {
        return document->DrawOnScreen(index, &target, zoom, rotation, visible);
    }
    void TearDown() override
    {
        if (gate)
            gate->Release(true);
    }

    ScratchFolder folder{"document-screen"};
    CountingTarget target;
    // The part of the page (200 × 100 pixels at the window's scale) in sight.
    WindowRect visible{0, 0, 150, 80};
    GateManager* gate = nullptr;
    std::unique_ptr<CountingDocument> document;
};

TEST_F(ScreenFixture, ACurrentImageIsCopiedAndStartsNothing)
{
    Open(1);
    gate->Release(true);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(target.WaitFor(1));
    EXPECT_EQ(document->GetRenderThread().GetExitCode(), RenderThread::kCompleted);
    EXPECT_TRUE(Show(0, 100.0f));
    EXPECT_TRUE(Show(0, 100.0f));
    EXPECT_TRUE(document->IsRenderThreadIdle());
    EXPECT_EQ(document->GetRenderThread().GetRenderCount(), 1);
    EXPECT_EQ(target.Invalidations(), 1);

    // The copy shows the red page at its place on the view.
    Zelk::Test::FakeDevice view(1000, 1000);
    CairoCanvas canvas(view, 1000, 1000);
    canvas.Clear(0xFF00FF00u);
    EXPECT_TRUE(document->PagePixelCopy(0, &canvas, 100.0f, 0.0f, visible, 0, 0));
    EXPECT_EQ(Zelk::Test::PixelAt(view.GetSurface(), 50, 50), 0xFFFF0000u);
    // An invalidated page renders again.
    document->GetPageList().PageAt(0)->Invalidate();
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(target.WaitFor(2));
    EXPECT_TRUE(Show(0, 100.0f));
}

TEST_F(ScreenFixture, AZoomChangedWhileRenderingStopsAndRestartsTheRendering)
{
    Open(1);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    EXPECT_FALSE(Show(0, 100.0f)); // the same rendering is still on its way
    EXPECT_EQ(target.Invalidations(), 0);

    EXPECT_FALSE(Show(0, 200.0f));
    // The first rendering was stopped (its window repainted all the same), the second started.
    EXPECT_EQ(target.Invalidations(), 1);
    EXPECT_EQ(document->GetRenderThread().GetExitCode(), RenderThread::kAbandoned);
    EXPECT_FALSE(document->IsRenderThreadIdle());
    ASSERT_TRUE(gate->WaitHeld());
    gate->Release(true);
    ASSERT_TRUE(target.WaitFor(2));
    EXPECT_EQ(document->GetRenderThread().GetExitCode(), RenderThread::kCompleted);
    EXPECT_TRUE(Show(0, 200.0f));
    EXPECT_FALSE(Show(0, 100.0f)); // the old zoom's image was never made
}

TEST_F(ScreenFixture, TwoPagesRenderOneAfterTheOtherWithAPaintEach)
{
    Open(2);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    EXPECT_FALSE(Show(1, 100.0f)); // the thread is busy: nothing more starts
    EXPECT_EQ(document->GetRenderThread().GetPageIndex(), 0);
    EXPECT_TRUE(document->IsRenderThreadFreeFor(0));
    EXPECT_FALSE(document->IsRenderThreadFreeFor(1));
    gate->Release();
    ASSERT_TRUE(target.WaitFor(1));

    EXPECT_TRUE(Show(0, 100.0f));
    EXPECT_FALSE(Show(1, 100.0f));
    gate->Release(true);
    ASSERT_TRUE(target.WaitFor(2));
    EXPECT_TRUE(Show(1, 100.0f));
    EXPECT_EQ(target.Invalidations(), 2);
    EXPECT_EQ(document->GetRenderThread().GetRenderCount(), 2);
}

TEST_F(ScreenFixture, BadIndicesAreLoggedOrRaised)
{
    Open(2);
    ScratchFolder logFolder("document-screen-log");
    ASSERT_TRUE(OpenExecutionLog(logFolder.Path().string()));
    int32_t count = 2;
    float zoom = 100.0f, rotation = 0.0f;
    EXPECT_FALSE(document->DrawOnScreen(count, &target, zoom, rotation, visible));
    CloseExecutionLog();
    EXPECT_NE(ReadFile(logFolder.Path() / "Execution.log").find("\tPage access error. Page no: 2\r\n"),
              std::string::npos);

    for (int32_t index : {3, -1}) {
        const RaisedError error =
            CatchEngineError([&] { document->DrawOnScreen(index, &target, zoom, rotation, visible); });
        EXPECT_EQ(error.code, 76);
        EXPECT_TRUE(error.HasLine("Message: Page image bit-block transfer")) << error.text;
        EXPECT_NE(error.text.find("Zelk::Document::Draw"), std::string::npos);
        Zelk::Test::FakeDevice view(10, 10);
        CairoCanvas canvas(view, 10, 10);
        EXPECT_EQ(CatchEngineError([&] { document->Draw(index, &canvas, 100.0f, 0.0f); }).code, 76);
        EXPECT_EQ(CatchEngineError([&] {
                      document->PagePixelCopy(index, &canvas, 100.0f, 0.0f, visible, 0, 0);
                  }).code,
                  76);
    }
    Zelk::Test::FakeDevice view(10, 10);
    CairoCanvas canvas(view, 10, 10);
    EXPECT_FALSE(document->Draw(count, &canvas, 100.0f, 0.0f));
    EXPECT_EQ(target.Invalidations(), 0);
}

TEST_F(ScreenFixture, AnIdleThreadIsFreeForEveryPage)
{
    Open(3);
    for (int32_t index : {-1, 0, 1, 2, 3, 1000})
        EXPECT_TRUE(document->IsRenderThreadFreeFor(index));
    EXPECT_TRUE(document->IsRenderThreadIdle());
}

TEST_F(ScreenFixture, APauseStopsTheRenderingOfThePageAndHoldsNewOnesUntilItEnds)
{
    Open(2);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    {
        // Another page's pause leaves the rendering alone.
        RenderPauseGuard other(document->GetRenderThread(), document->GetPageList().PageAt(1));
        EXPECT_FALSE(document->IsRenderThreadIdle());
    }
    {
        RenderPauseGuard pause(document->GetRenderThread(), document->GetPageList().PageAt(0));
        EXPECT_TRUE(document->IsRenderThreadIdle());
        EXPECT_EQ(target.Invalidations(), 1);
        EXPECT_FALSE(Show(0, 100.0f));
        EXPECT_TRUE(document->IsRenderThreadIdle());
        EXPECT_EQ(target.Invalidations(), 1);
    }
    // The refused paint is owed its repaint once the pause ends.
    EXPECT_EQ(target.Invalidations(), 2);
    gate->Release(true);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(target.WaitFor(3));
    EXPECT_TRUE(Show(0, 100.0f));
}

// A page printed on another thread keeps its images bound while the view lets go of the pages
// out of its sight.
TEST_F(ScreenFixture, APageBeingDrawnKeepsItsBindings)
{
    Open(2);
    std::thread printer([&] {
        auto image = Image::Create(50, 50, PixelFormat::Argb32);
        CairoCanvas canvas(image);
        int32_t index = 0;
        EXPECT_TRUE(document->Draw(index, &canvas, 100.0f, 0.0f));
    });
    ASSERT_TRUE(gate->WaitHeld());
    Page* page = document->GetPageList().PageAt(0);
    document->ReleasePageBindings(0);
    EXPECT_TRUE(page->IsPrepared());
    gate->Release();
    printer.join();
    document->ReleasePageBindings(0);
    EXPECT_FALSE(page->IsPrepared());
    // While the render thread runs, no page lets go.
    ASSERT_NE(document->GetPage(1), nullptr);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    document->ReleasePageBindings(1);
    EXPECT_TRUE(document->GetPageList().PageAt(1)->IsPrepared());
}

// A page taken out of the document (and then destroyed by its new owner) is no longer drawn;
// editing another page's place leaves the rendering alone.
TEST_F(ScreenFixture, APageTakenOutWhileItRendersStopsItsRenderingFirst)
{
    Open(3);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    document->MovePage(2, 1);
    EXPECT_FALSE(document->IsRenderThreadIdle());
    std::unique_ptr<Page> taken = document->RemovePage(0);
    EXPECT_TRUE(document->IsRenderThreadIdle());
    taken.reset();
    EXPECT_EQ(document->GetPageCount(), 2);
}

TEST_F(ScreenFixture, ADocumentDestroyedWhileRenderingStopsTheThreadFirst)
{
    Open(1);
    EXPECT_FALSE(Show(0, 100.0f));
    ASSERT_TRUE(gate->WaitHeld());
    gate = nullptr; // owned by the document, gone with it
    document.reset();
    EXPECT_EQ(target.Invalidations(), 1);
}

} // namespace
