// The document window's view without a window: the scroll and wheel arithmetic over the real page
// manager, the caret's blink with a timer ticked by hand, and the paint's walk over the page
// images of a fake engine onto a picture whose pixels the tests read.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/editing/caret/Caret.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Matrix.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/LayoutFixture.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/support/view/ViewInputHost.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// A window of a client size the test sets, counting repaints and captures.
using TestWindow = ZelkTest::InputWindow;

// A timer that counts its starts.
class CountingTimer final : public ViewTimer
{
public:
    int32_t* starts;
    bool running = false;
    explicit CountingTimer(int32_t* count) : starts(count) {}
    void Start(uint32_t milliseconds) override
    {
        EXPECT_EQ(milliseconds, CCaret_View::kBlinkPeriod);
        ++*starts;
        running = true;
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }
};

// The core over the test window and pages of the sizes (page units, pixels at 100 %), rulers hidden.
struct Core
{
    TestWindow window;
    FakePageSource* pages = nullptr;
    int32_t caretStarts = 0;
    std::unique_ptr<DocumentViewCore> view;

    Core(std::vector<Zelk::Extent> sizes, ClientSize client)
    {
        window.client = client;
        auto source = std::make_unique<FakePageSource>(std::move(sizes));
        pages = source.get();
        view = std::make_unique<DocumentViewCore>(window, std::move(source), nullptr,
                                                  std::make_unique<CountingTimer>(&caretStarts));
        view->GetRulers().BeginDrag({5, 5});
        view->GetRulers().EndDrag({5, 5});
        view->InitialUpdate();
    }
    LayoutState& State() { return view->GetManager().GetState(); }
};

std::vector<Zelk::Extent> Pages(int32_t count, float width, float height)
{
    return std::vector<Zelk::Extent>(static_cast<size_t>(count), Zelk::Extent{width, height});
}

} // namespace

TEST(DocumentViewCore, LineSteps)
{
    EXPECT_EQ(DocumentViewCore::HorizontalLine(100.0f), 10);
    EXPECT_EQ(DocumentViewCore::HorizontalLine(1.0f), 0);
    EXPECT_EQ(DocumentViewCore::HorizontalLine(250.0f), 25);
    EXPECT_EQ(DocumentViewCore::VerticalLine(100.0f), 50.0f);
    EXPECT_EQ(DocumentViewCore::VerticalLine(1.0f), 1.0f);
    EXPECT_EQ(DocumentViewCore::VerticalLine(1.5f), 1.0f);
}

// Each request from a start position at a zoom: where the bar ends, and whether anything moved
// (a refused or unchanged request repaints nothing).
TEST(DocumentViewCore, ScrollRequests)
{
    const struct
    {
        const char* name;
        float zoom;
        bool vertical;
        ScrollRequest request;
        int32_t start;
        int32_t track;
        int32_t expected;
        bool moved;
    } cases[] = {
        {"line up at 20 stops at 0", 100.0f, true, ScrollRequest::LineUp, 20, 0, 0, true},
        {"line down at 100 %", 100.0f, true, ScrollRequest::LineDown, 1000, 0, 1050, true},
        {"line down at 1 %", 1.0f, true, ScrollRequest::LineDown, 100, 0, 101, true},
        {"page down is the client height", 100.0f, true, ScrollRequest::PageDown, 1000, 0, 1300, true},
        {"page up", 100.0f, true, ScrollRequest::PageUp, 1000, 0, 700, true},
        {"thumb to the same place", 100.0f, true, ScrollRequest::ThumbTrack, 1000, 1000, 1000, false},
        {"thumb elsewhere", 100.0f, true, ScrollRequest::ThumbTrack, 1000, 4000, 4000, true},
        {"top", 100.0f, true, ScrollRequest::Top, 1000, 0, 0, true},
        {"line up at the top", 100.0f, true, ScrollRequest::LineUp, 0, 0, 0, false},
        {"across at 100 %", 100.0f, false, ScrollRequest::LineDown, 0, 0, 10, true},
        {"across at 250 %", 250.0f, false, ScrollRequest::LineDown, 0, 0, 25, true},
        {"across left at 0", 100.0f, false, ScrollRequest::LineUp, 0, 0, 0, false},
        {"across page", 100.0f, false, ScrollRequest::PageDown, 0, 0, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Long, wide pages: the moves stay within one page, whose band keeps them exact.
        Core core(Pages(50, 2000.0f, 8000.0f), {400, 300});
        core.view->SetZoom(c.zoom);
        if (c.vertical)
            core.view->ScrollVertical(ScrollRequest::ThumbTrack, c.start);
        ASSERT_EQ(c.vertical ? core.State().GetScrollY() : core.State().GetScrollX(), c.start);
        const int32_t repaints = core.window.invalidations;
        EXPECT_EQ(c.vertical ? core.view->ScrollVertical(c.request, c.track)
                             : core.view->ScrollHorizontal(c.request, c.track),
                  c.moved);
        EXPECT_EQ(c.vertical ? core.State().GetScrollY() : core.State().GetScrollX(), c.expected);
        if (!c.moved) {
            EXPECT_EQ(core.window.invalidations, repaints);
        }
    }
    // At 1 % a line across is no step at all.
    Core tiny(Pages(300, 61200.0f, 792.0f), {400, 300});
    tiny.view->SetZoom(1.0f);
    EXPECT_FALSE(tiny.view->ScrollHorizontal(ScrollRequest::LineDown));
}

TEST(DocumentViewCore, WheelNotches)
{
    Core core(Pages(20, 612.0f, 792.0f), {400, 300});
    core.view->ScrollVertical(ScrollRequest::ThumbTrack, 500);
    // One notch down: one line of 50 pixels.
    EXPECT_EQ(core.view->OnWheel(-120, 120, false), 0u);
    EXPECT_EQ(core.State().GetScrollY(), 550);
    // A notch of four or more at once is still one line.
    core.view->OnWheel(-480, 120, false);
    EXPECT_EQ(core.State().GetScrollY(), 600);
    // Smooth scrolling's parts of a notch add up to one first.
    core.view->OnWheel(60, 120, false);
    EXPECT_EQ(core.State().GetScrollY(), 600);
    core.view->OnWheel(60, 120, false);
    EXPECT_EQ(core.State().GetScrollY(), 550);
    // Control zooms through the commands, in with a turn away from the user.
    EXPECT_EQ(core.view->OnWheel(120, 120, true), 2324u);
    EXPECT_EQ(core.view->OnWheel(-120, 120, true), 2325u);
    EXPECT_EQ(core.State().GetScrollY(), 550);
    // Nothing while input is off.
    core.view->SetInputEnabled(false);
    EXPECT_EQ(core.view->OnWheel(-120, 120, true), 0u);
    core.view->OnWheel(-120, 120, false);
    EXPECT_EQ(core.State().GetScrollY(), 550);
}

TEST(CaretView, ShowHideMoveAndBlink)
{
    int32_t starts = 0;
    std::vector<Zelk::WindowRect> repaints;
    CCaret_View caret(std::make_unique<CountingTimer>(&starts),
                      [&repaints](const Zelk::WindowRect& rect) { repaints.push_back(rect); });
    EXPECT_FALSE(caret.IsVisible());
    EXPECT_FALSE(caret.IsDrawn());

    // Hidden, a move only stores the points.
    caret.SetPosition({10, 20}, {10, 35});
    EXPECT_TRUE(repaints.empty());
    EXPECT_EQ(starts, 0);

    caret.Show();
    EXPECT_TRUE(caret.IsVisible());
    EXPECT_TRUE(caret.IsDrawn());
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(repaints.size(), 1u);
    // The bottom point is not part of the line.
    EXPECT_EQ(repaints.back().left, 10);
    EXPECT_EQ(repaints.back().right, 11);
    EXPECT_EQ(repaints.back().top, 20);
    EXPECT_EQ(repaints.back().bottom, 35);

    // The same points again: the blink is not restarted.
    caret.SetPosition({10, 20}, {10, 35});
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(repaints.size(), 1u);

    // A tick takes the line off, the next puts it back.
    caret.OnTimer();
    EXPECT_FALSE(caret.IsDrawn());
    caret.OnTimer();
    EXPECT_TRUE(caret.IsDrawn());
    EXPECT_EQ(repaints.size(), 3u);

    // A move while shown erases at the old place and draws at the new one.
    caret.SetPosition({40, 20}, {40, 30});
    EXPECT_EQ(starts, 2);
    ASSERT_EQ(repaints.size(), 5u);
    EXPECT_EQ(repaints[3].left, 10);
    EXPECT_EQ(repaints[4].left, 40);
    EXPECT_TRUE(caret.IsDrawn());

    // Hiding a drawn line erases it; hiding while it is off touches nothing.
    caret.Hide();
    EXPECT_FALSE(caret.IsVisible());
    EXPECT_FALSE(caret.IsDrawn());
    EXPECT_EQ(repaints.size(), 6u);
    caret.Show();
    caret.OnTimer();
    const size_t before = repaints.size();
    caret.Hide();
    EXPECT_EQ(repaints.size(), before);
    EXPECT_FALSE(caret.GetTimer().IsRunning());
}

namespace {

// Page images as a fake engine keeps them: pages in `current` have an image, which the copy
// paints green over the visible rectangle; the render thread renders `rendering` (-1: idle).
class FakeScreenPages final : public ScreenPages
{
public:
    static constexpr uint32_t kImage = 0xFF00C000u;

    std::set<int32_t> current;
    int32_t rendering = -1;
    std::vector<int32_t> asked;
    std::vector<int32_t> copied;
    std::vector<int32_t> live;
    bool throwEngine = false;
    bool throwOther = false;

    bool IsRenderThreadFreeFor(int32_t pageIndex) const override
    {
        return rendering < 0 || rendering == pageIndex;
    }
    bool DrawOnScreen(int32_t pageIndex, float&, float&, const Zelk::WindowRect&) override
    {
        if (throwEngine)
            throw Zelk::CRendering_Exception(76, "no such page");
        if (throwOther)
            throw std::runtime_error("out of order");
        asked.push_back(pageIndex);
        if (current.count(pageIndex))
            return true;
        rendering = pageIndex;
        return false;
    }
    bool PagePixelCopy(int32_t pageIndex, Zelk::Canvas& canvas, float, float, const Zelk::WindowRect& visible,
                       int32_t, int32_t) override
    {
        if (!current.count(pageIndex))
            return false;
        copied.push_back(pageIndex);
        canvas.FillRectangle(Zelk::Rectangle::ConstructFromValues(
                                 static_cast<float>(visible.left), static_cast<float>(visible.top),
                                 static_cast<float>(visible.right), static_cast<float>(visible.bottom)),
                             *canvas.CreateBrush(kImage), Zelk::Matrix());
        return true;
    }
    void DrawLiveLayer(int32_t pageIndex, Zelk::Canvas&, int32_t, int32_t) override { live.push_back(pageIndex); }
};

} // namespace

// Three pages in a window that shows them all: the walk asks the engine from the render cursor on,
// starts at most one render a paint, copies only current images, and the rest show frame, shadow
// and white.
TEST(DocumentViewCore, PaintWalk)
{
    Core core(Pages(3, 200.0f, 150.0f), {400, 600});
    PictureCanvas picture(400, 600, 0xFF123456u);
    FakeScreenPages engine;
    const auto placements = core.view->GetManager().GetPlacements();
    ASSERT_EQ(placements.size(), 3u);

    // Nothing rendered yet: the first page's render starts, and nothing is copied.
    DocumentViewCore::PaintResult result = core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(result.rendersStarted, 1);
    EXPECT_FALSE(result.allCurrent);
    EXPECT_EQ(engine.asked, std::vector<int32_t>({0}));
    EXPECT_TRUE(engine.copied.empty());
    for (const PagePlacement& placement : placements) {
        const Zelk::WindowRect& page = placement.pageRect;
        SCOPED_TRACE(placement.pageIndex);
        EXPECT_EQ(picture.Pixel(page.left - 1, page.top + 10), Zelk::Gui::PagesView::kFrameColour);
        EXPECT_EQ(picture.Pixel(page.right + 2, page.top + 10), Zelk::Gui::PagesView::kShadowColour);
        EXPECT_EQ(picture.Pixel(page.left + 5, page.top + 5), 0xFFFFFFFFu);
    }
    EXPECT_EQ(picture.Pixel(2, 598), Zelk::Gui::PagesView::kBackgroundColour);

    // Page 1 done: it is copied and the walk goes on to start page 2; page 3 stays white.
    engine.current.insert(0);
    engine.rendering = -1;
    engine.asked.clear();
    result = core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(engine.asked, std::vector<int32_t>({0, 1}));
    EXPECT_EQ(result.rendersStarted, 1);
    EXPECT_EQ(engine.copied, std::vector<int32_t>({0}));
    EXPECT_EQ(picture.Pixel(placements[0].pageRect.left + 5, placements[0].pageRect.top + 5),
              FakeScreenPages::kImage);
    EXPECT_EQ(picture.Pixel(placements[2].pageRect.left + 5, placements[2].pageRect.top + 5), 0xFFFFFFFFu);
    // The live layer is not drawn over a page while the thread renders another.
    EXPECT_TRUE(engine.live.empty());

    // While another page renders, the walk waits: no request at all, the cursor stays.
    engine.asked.clear();
    engine.copied.clear();
    engine.rendering = 7;
    result = core.view->Paint(picture.Canvas(), &engine);
    EXPECT_TRUE(engine.asked.empty());
    EXPECT_EQ(result.rendersStarted, 0);
    EXPECT_EQ(engine.copied, std::vector<int32_t>({0}));

    // All current: the walk finishes from where it stood, every page is copied once.
    engine.current = {0, 1, 2};
    engine.rendering = -1;
    engine.asked.clear();
    engine.copied.clear();
    result = core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(engine.asked, std::vector<int32_t>({1, 2}));
    EXPECT_TRUE(result.allCurrent);
    EXPECT_EQ(engine.copied, std::vector<int32_t>({0, 1, 2}));
    EXPECT_EQ(engine.live, std::vector<int32_t>({0, 1, 2}));
    // The next paint asks for nothing more.
    engine.asked.clear();
    result = core.view->Paint(picture.Canvas(), &engine);
    EXPECT_TRUE(engine.asked.empty());
    EXPECT_TRUE(result.allCurrent);
}

TEST(DocumentViewCore, PaintFaults)
{
    Core core(Pages(3, 200.0f, 150.0f), {400, 600});
    PictureCanvas picture(400, 600, 0xFF123456u);
    FakeScreenPages engine;
    // The engine's own exception ends the paint quietly.
    engine.throwEngine = true;
    EXPECT_TRUE(core.view->Paint(picture.Canvas(), &engine).error.empty());
    // Any other is told once, not at every repaint.
    engine.throwEngine = false;
    engine.throwOther = true;
    EXPECT_EQ(core.view->Paint(picture.Canvas(), &engine).error, "out of order");
    EXPECT_TRUE(core.view->Paint(picture.Canvas(), &engine).error.empty());

    // A document that failed to load: the background and the message over the client area.
    PictureCanvas failed(400, 600, 0xFF123456u);
    core.view->Paint(failed.Canvas(), nullptr);
    int32_t dark = 0;
    for (int32_t x = 0; x < 400; ++x)
        dark += (failed.Pixel(x, 300) & 0xFFu) < 0x60u ? 1 : 0;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(failed.Pixel(2, 598), Zelk::Gui::PagesView::kBackgroundColour);
}

// The caret goes into the picture while its line is on: a tick after the paint takes it off, and
// the next paint shows no line; paints leave the blink as it is.
TEST(DocumentViewCore, CaretLineAcrossPaints)
{
    Core core(Pages(3, 200.0f, 150.0f), {400, 600});
    PictureCanvas picture(400, 600, 0xFF123456u);
    FakeScreenPages engine;
    engine.current = {0, 1, 2};
    const Zelk::WindowRect page = core.view->GetManager().GetPlacements().front().pageRect;
    const int32_t x = page.left + 20;
    CCaret_View& caret = core.view->GetCaret();
    caret.SetPosition({x, page.top + 10}, {x, page.top + 30});
    caret.Show();
    const auto lineRows = [&] {
        int32_t rows = 0;
        for (int32_t y = page.top; y < page.top + 40; ++y)
            rows += picture.Pixel(x, y) == CCaret_View::kColour ? 1 : 0;
        return rows;
    };
    core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(lineRows(), 20);
    EXPECT_EQ(picture.Pixel(x, page.top + 30), FakeScreenPages::kImage);
    EXPECT_EQ(picture.Pixel(x + 1, page.top + 15), FakeScreenPages::kImage);

    // Half a blink later the line is off, and the repaint shows none.
    const int32_t repaints = core.window.invalidations;
    caret.OnTimer();
    EXPECT_GT(core.window.invalidations, repaints);
    core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(lineRows(), 0);

    // A paint in the middle of the blink leaves the line off and the blink running; the next
    // tick brings the line back.
    const int32_t starts = core.caretStarts;
    core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(lineRows(), 0);
    EXPECT_EQ(core.caretStarts, starts);
    EXPECT_TRUE(caret.GetTimer().IsRunning());
    caret.OnTimer();
    core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(lineRows(), 20);

    // Hidden: no line, and paints keep it away.
    caret.Hide();
    core.view->Paint(picture.Canvas(), &engine);
    EXPECT_EQ(lineRows(), 0);
}

namespace {

// The page under the window's top edge (below the ruler band when the rulers show) and how far
// down its rectangle the edge lies, as a share of its height.
struct TopOfWindow
{
    int32_t page = -1;
    double share = 0.0;
    int32_t width = 0;
};

TopOfWindow PageAtTop(const DocumentViewCore& view)
{
    for (const PagePlacement& placement : view.GetManager().GetPlacements()) {
        const Zelk::WindowRect& rect = placement.pageRect;
        // A page whose last pixel row is all that shows is not what the reader is on.
        if (rect.bottom > 2) {
            const double height = rect.bottom - rect.top;
            return {placement.pageIndex, std::max(0, -rect.top) / height, rect.right - rect.left};
        }
    }
    return {};
}

} // namespace

// A person reading keeps their place: a change of the window's width in a fit (a side bar hidden,
// the window resized), a quarter turn or a zoom step keeps the page under the top edge and the
// point of it there; the page field names the page it named before, but for a zoom, which keeps
// the top (the pointer outside the window) and so brings another page under the centre.
TEST(DocumentViewCore, TheReadingPositionIsKept)
{
    enum class Change
    {
        Narrower,
        Wider,
        TurnRight,
        ZoomIn,
        ZoomOut,
    };
    const struct
    {
        const char* name;
        int32_t zoomMode;
        Change change;
        // Whether the pages change their width (the layout really changed).
        bool resized;
    } cases[] = {
        {"fit width, a side bar hidden", 2, Change::Wider, true},
        {"fit width, the window narrowed", 2, Change::Narrower, true},
        {"fit page, wider", 3, Change::Wider, false},
        {"fit page, narrower", 3, Change::Narrower, true},
        {"actual size, a quarter turn", 1, Change::TurnRight, true},
        {"actual size, zoom in", 1, Change::ZoomIn, true},
        {"actual size, zoom out", 1, Change::ZoomOut, true},
    };
    for (const auto& c : cases) {
        for (const int32_t startPage : {2, 40, 199}) {
            for (const double into : {0.0, 0.3, 0.8}) {
                SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(startPage) + " at " +
                             std::to_string(into));
                Core core(Pages(200, 612.0f, 792.0f), {700, 500});
                core.view->SetZoomMode(c.zoomMode, true);
                core.view->GetManager().GoToPage(startPage);
                const PagePlacement* placed = core.view->GetManager().FindPlacement(startPage - 1);
                ASSERT_NE(placed, nullptr);
                const int32_t height = placed->pageRect.bottom - placed->pageRect.top;
                core.view->ScrollVertical(ScrollRequest::ThumbTrack,
                                          core.State().GetScrollY() + static_cast<int32_t>(into * height));
                const TopOfWindow before = PageAtTop(*core.view);
                const int32_t field = core.view->FindCurrentPage();
                switch (c.change) {
                case Change::Narrower:
                    core.window.client.width = 300;
                    core.view->OnSize();
                    break;
                case Change::Wider:
                    core.window.client.width = 950;
                    core.view->OnSize();
                    break;
                case Change::TurnRight:
                    core.view->RotateRight();
                    break;
                case Change::ZoomIn:
                    core.view->ZoomIn();
                    break;
                case Change::ZoomOut:
                    core.view->ZoomOut();
                    break;
                }
                const TopOfWindow after = PageAtTop(*core.view);
                EXPECT_EQ(after.page, before.page);
                EXPECT_NEAR(after.share, before.share, 0.05);
                EXPECT_EQ(after.width != before.width, c.resized);
                if (c.change != Change::ZoomIn && c.change != Change::ZoomOut) {
                    EXPECT_EQ(core.view->FindCurrentPage(), field);
                }
            }
        }
    }
}

namespace {

// A transformer that tells, when it is deleted, which transformer the view holds then.
class WatchedTransformer final : public AnchoredObjectsTransformer
{
public:
    WatchedTransformer(DocumentViewCore& view, Zelk::Gui::Transformer** heldAtDeletion)
        : AnchoredObjectsTransformer(nullptr, 0, Zelk::Matrix(10, 0, 0, 10, 0, 0), 0xFF0000), m_view(view),
          m_held(heldAtDeletion)
    {
    }
    ~WatchedTransformer() override { *m_held = m_view.GetTransformer(); }
    uint32_t GetKind() const override { return Zelk::App::kGraphicObjectsTransformer; }
    Zelk::Point GetCenter() const override { return {5, 5}; }

private:
    DocumentViewCore& m_view;
    Zelk::Gui::Transformer** m_held;
};

} // namespace

TEST(DocumentViewCore, TheCurrentTransformerIsReplacedNewFirst)
{
    Core core(Pages(1, 200.0f, 150.0f), {400, 600});
    DocumentViewCore& view = *core.view;
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kNoTransformer));
    EXPECT_FALSE(view.IsTransformerEditable());

    Zelk::Gui::Transformer* heldWhenFirstWent = nullptr;
    Zelk::Gui::Transformer* heldWhenSecondWent = nullptr;
    view.SetTransformer(std::make_unique<WatchedTransformer>(view, &heldWhenFirstWent));
    view.GetTransformer()->SetEditable(true);
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kGraphicObjectsTransformer));
    EXPECT_TRUE(view.IsTransformerEditable());

    auto second = std::make_unique<WatchedTransformer>(view, &heldWhenSecondWent);
    Zelk::Gui::Transformer* secondPointer = second.get();
    heldWhenSecondWent = secondPointer;
    view.SetTransformer(std::move(second));
    EXPECT_EQ(heldWhenFirstWent, secondPointer) << "the new transformer is stored before the old one goes";
    EXPECT_FALSE(view.IsTransformerEditable());

    view.DeleteTransformer();
    EXPECT_EQ(heldWhenSecondWent, nullptr);
    EXPECT_EQ(view.GetTransformerType(), static_cast<uint32_t>(Zelk::App::kNoTransformer));
}

namespace {

// Two 200 x 100 pages, the second turned a quarter.
std::filesystem::path TwoPages(const ScratchFolder& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Resources << >> >>");
    const auto path = folder / "two.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace

TEST(DocumentViewCore, ClientPixelsAndPageSpaceConvertBothWays)
{
    ScratchFolder folder("view-conversions");
    EditedDocument edited(TwoPages(folder));
    ASSERT_TRUE(edited.opened);
    // The pages take the device's scale from the canvas the view paints on.
    PictureCanvas screen(8, 8, 0xFFFFFFFF);
    for (int32_t index = 0; index < 2; ++index)
        edited.GetPage(index).MeasureDevice(screen.Canvas());

    TestWindow window;
    window.client = {600, 800};
    window.document = &edited.document;
    DocumentViewCore view(window, nullptr, nullptr, std::make_unique<CountingTimer>(&window.invalidations));
    view.GetRulers().BeginDrag({5, 5});
    view.GetRulers().EndDrag({5, 5});
    view.InitialUpdate();
    // 150 % of a 96-dpi canvas: two pixels a point.
    view.SetZoom(150.0f);
    ASSERT_FLOAT_EQ(view.GetZoom(), 150.0f);

    // The rectangle (10, 20)-(50, 80) of each page, in pixels from its page rectangle's corner: y runs down on the upright page, and the quarter-turned page shows its x downwards.
    const Zelk::Rectangle rect = Zelk::Rectangle::ConstructFromValues(10, 80, 50, 20);
    struct Case
    {
        int32_t page;
        Zelk::WindowRect offsets;
    };
    for (const Case& c : {Case{0, {20, 40, 100, 160}}, Case{1, {40, 20, 160, 100}}}) {
        SCOPED_TRACE(c.page);
        const PagePlacement* placement = view.GetManager().FindPlacement(c.page);
        ASSERT_NE(placement, nullptr);
        const Zelk::WindowRect& origin = placement->pageRect;
        Zelk::WindowRect client{-7, -7, -7, -7};
        ASSERT_TRUE(view.PageRectToClientByIndex(rect, c.page, client));
        EXPECT_EQ(client.left - origin.left, c.offsets.left);
        EXPECT_EQ(client.top - origin.top, c.offsets.top);
        EXPECT_EQ(client.right - origin.left, c.offsets.right);
        EXPECT_EQ(client.bottom - origin.top, c.offsets.bottom);
        EXPECT_EQ(view.PageRectToClient(*placement, rect).right, client.right);

        // Each corner of the client rectangle lies on a corner of the page rectangle.
        for (const ClientPoint corner : {ClientPoint{client.left, client.top}, ClientPoint{client.right, client.bottom}}) {
            const Zelk::Point p = view.ClientPointToPageByIndex(corner, c.page);
            EXPECT_TRUE(std::abs(p.x - 10.0f) < 0.01f || std::abs(p.x - 50.0f) < 0.01f) << p.x;
            EXPECT_TRUE(std::abs(p.y - 20.0f) < 0.01f || std::abs(p.y - 80.0f) < 0.01f) << p.y;
            const Zelk::Point same = view.ClientPointToPage(*placement, corner);
            EXPECT_FLOAT_EQ(same.x, p.x);
            EXPECT_FLOAT_EQ(same.y, p.y);
            const ClientPoint back = view.PagePointToClientByIndex(c.page, p);
            // The way back truncates: a float a hair short of the pixel lands one below.
            EXPECT_NEAR(back.x, corner.x, 1);
            EXPECT_NEAR(back.y, corner.y, 1);
        }
    }

    // A page that is not laid out, a placement without a page, and no document.
    Zelk::WindowRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(view.PageRectToClientByIndex(rect, 7, untouched));
    EXPECT_EQ(untouched.left + untouched.top + untouched.right + untouched.bottom, 10);
    const Zelk::Point nowhere = view.ClientPointToPageByIndex({50, 50}, 7);
    EXPECT_EQ(nowhere.x, 0.0f);
    EXPECT_EQ(nowhere.y, 0.0f);
    PagePlacement pageless = *view.GetManager().FindPlacement(0);
    pageless.pageIndex = -1;
    EXPECT_EQ(view.ClientPointToPage(pageless, {50, 50}).x, 0.0f);
    EXPECT_EQ(view.PageRectToClient(pageless, rect).right, 0);
    const PagePlacement first = *view.GetManager().FindPlacement(0);
    window.document = nullptr;
    const Zelk::Point unloaded = view.ClientPointToPage(first, {first.pageRect.left + 40, first.pageRect.top + 40});
    EXPECT_EQ(unloaded.x, 0.0f);
    EXPECT_EQ(unloaded.y, 0.0f);
    const Zelk::WindowRect empty = view.PageRectToClient(first, rect);
    EXPECT_EQ(empty.left | empty.top | empty.right | empty.bottom, 0);
}

namespace {

// A transformer that remembers the press it was given and whether it was editable then.
class PressedTransformer final : public Zelk::Gui::Transformer
{
public:
    PressedTransformer() : Transformer(0) {}
    uint32_t GetKind() const override { return Zelk::App::kGraphicObjectsTransformer; }
    int32_t HitTest(const Zelk::Point& point) override { return point.x > 50 ? kCursorOverHandle : kCursorNone; }
    int32_t OnMouseDown(const Zelk::Point& point) override
    {
        pressedAt = point;
        editableAtPress = IsEditable();
        return Transformer::OnMouseDown(point);
    }
    void Draw(Zelk::Canvas&) override {}
    Zelk::Point GetCenter() const override { return {}; }
    Zelk::Rectangle GetBounds() const override { return {}; }

    static constexpr int32_t kCursorOverHandle = Zelk::Gui::kCursorMove;
    Zelk::Point pressedAt{-1, -1};
    bool editableAtPress = false;
};

} // namespace

TEST(DocumentViewCore, BeginningATransformPressesTheEditableTransformerAndCapturesThePointer)
{
    Core core(Pages(1, 200.0f, 150.0f), {400, 600});
    DocumentViewCore& view = *core.view;
    const int32_t repaintsBefore = core.window.invalidations;
    EXPECT_EQ(view.BeginTransform({60, 60}), static_cast<int32_t>(Zelk::Gui::kCursorNone));
    EXPECT_EQ(core.window.captures, 0) << "nothing to drag";
    EXPECT_EQ(core.window.invalidations, repaintsBefore);

    struct Case
    {
        Zelk::Point press;
        int32_t cursor;
    };
    for (const Case& c : {Case{{60, 70}, PressedTransformer::kCursorOverHandle},
                          Case{{10, 20}, static_cast<int32_t>(Zelk::Gui::kCursorNone)}}) {
        auto owned = std::make_unique<PressedTransformer>();
        PressedTransformer& transformer = *owned;
        view.SetTransformer(std::move(owned));
        const int32_t captures = core.window.captures;
        const int32_t repaints = core.window.invalidations;
        EXPECT_EQ(view.BeginTransform(c.press), c.cursor);
        EXPECT_TRUE(transformer.editableAtPress);
        EXPECT_EQ(transformer.pressedAt.x, c.press.x);
        EXPECT_EQ(transformer.pressedAt.y, c.press.y);
        EXPECT_TRUE(transformer.IsDragging());
        EXPECT_EQ(core.window.captures, captures + 1);
        EXPECT_EQ(core.window.invalidations, repaints + 1);
    }
}

TEST(DocumentViewCore, AMultiSelectionIsOfTheHeaderFooterKindOnlyInsideOne)
{
    ScratchFolder folder("view-multi-selection");
    EditedDocument edited(TwoPages(folder));
    ASSERT_TRUE(edited.opened);

    for (const bool inHeaderFooter : {false, true}) {
        SCOPED_TRACE(inHeaderFooter);
        const auto transformer = DocumentViewCore::NewMultiSelectionTransformer(
            inHeaderFooter, &edited.app, edited.document.GetPageList(), 1);
        ASSERT_NE(transformer, nullptr);
        EXPECT_EQ(transformer->GetKind(), static_cast<uint32_t>(Zelk::App::kMultiSelectionTransformer));
        EXPECT_EQ(dynamic_cast<Zelk::Gui::ColontitleMultiTransformer*>(transformer.get()) != nullptr,
                  inHeaderFooter);
        EXPECT_EQ(transformer->GetPageIndex(), 1) << "shown on the page it was made for";
    }
}

TEST(DocumentViewCore, InputIsOffOnlyWhileAModalWorkerRuns)
{
    Core core(Pages(1, 200.0f, 150.0f), {400, 600});
    DocumentViewCore& view = *core.view;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        bool inputDuringWork = true;
        const auto work = [&] {
            inputDuringWork = view.IsInputEnabled();
            if (fails)
                throw std::runtime_error("cancelled");
        };
        if (fails)
            EXPECT_THROW(view.RunWithInputOff(work), std::runtime_error);
        else
            view.RunWithInputOff(work);
        EXPECT_FALSE(inputDuringWork);
        EXPECT_TRUE(view.IsInputEnabled());
        EXPECT_EQ(view.OnWheel(120, 120, true), 2324u) << "input answers again";
    }
}

TEST(DocumentViewCore, TheCaretsBlockIsFramedInTheFirstHeaderFooterListItCanWorkIn)
{
    ScratchFolder folder("view-text-block-frame");
    EditedDocument edited(TwoPages(folder));
    ScratchFolder headerFolder("view-text-block-frame-header");
    EditedDocument header(TwoPages(headerFolder));
    ASSERT_TRUE(edited.opened && header.opened);
    Zelk::PageList& pages = edited.document.GetPageList();
    Zelk::PageList& headerList = header.document.GetPageList();

    Core core(Pages(2, 200.0f, 100.0f), {400, 600});
    DocumentViewCore& view = *core.view;
    Zelk::CCaret caret(&edited.document);

    enum Where { kDetached, kInDocument, kInHeader };
    struct Case
    {
        Where caretIn;
        std::vector<Zelk::PageList*> headerLists;
        bool activate;
        bool headerFrame;
    };
    const std::vector<Case> cases{
        {kDetached, {}, true, false},
        {kDetached, {&headerList}, false, true},
        {kInDocument, {&headerList}, true, false},
        {kInHeader, {nullptr, &headerList}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.caretIn));
        const Zelk::TextIndices at{0, 3, 0, 0, 0, 0};
        caret.SetState({c.caretIn == kDetached ? nullptr : c.caretIn == kInHeader ? &headerList : &pages, at, at});
        const int32_t repaints = core.window.invalidations;
        view.CreateTextBlockTransformer(&edited.app, pages, caret, c.headerLists, 1, c.activate);
        auto* frame = dynamic_cast<Zelk::Gui::TextBlockTransformer*>(view.GetTransformer());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(dynamic_cast<Zelk::Gui::ColontitleTextTransformer*>(frame) != nullptr, c.headerFrame);
        EXPECT_EQ(frame->GetBlockIndex(), 3);
        EXPECT_EQ(frame->GetPageIndex(), 1) << "shown on the page given";
        EXPECT_EQ(frame->IsEditable(), c.activate);
        EXPECT_EQ(core.window.invalidations, repaints + 1);
    }
}
