// The print preview without a window: the sheet, its tints and texture around the page painted
// onto a picture whose pixels the test reads, black-and-white printing, the one-page-a-step bar,
// and a paint the engine fails.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/view/core/PreviewCore.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DeviceContext.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Matrix.h"
#include "tests/app/view/core/LayoutFixture.h"
#include "tests/app/view/core/PictureCanvas.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

class PreviewWindow final : public PagesWindow
{
public:
    // Preview builds its picture with the same 214 by 271, so a point inside the client area is
    // also a pixel the test can read. Change the two together.
    ClientSize client{214, 271};
    int32_t pageChanges = 0;

    Zelk::Document* GetDocument() const override { return nullptr; }
    ClientSize GetClientSize() const override { return client; }
    ClientSize GetScrollBarSizes() const override { return {0, 0}; }
    Zelk::WindowRect GetClientRect() const override { return {0, 0, client.width, client.height}; }
    // A vertical bar is reported, yet GetScrollBarSizes gives it no width, so the client rectangle
    // keeps the full width of `client`.
    void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override
    {
        hasHorizontal = false;
        hasVertical = true;
    }
    void Invalidate() override {}
    void GetFocusPoint(int32_t&, Zelk::Point&) const override {}
    void OnCurrentPageChanged() override { ++pageChanges; }
    void SetScrollPos(int32_t, int32_t) override {}
    void SetScrollRanges(const ClientSize&) override {}
    void SetScrollSizes(const ClientSize&) override {}
    void ShowHorzScrollBar(bool) override {}
    void ShowVertScrollBar(bool) override {}
    // Outside the client area, so the cursor is over no page.
    ClientPoint GetCursorPos() const override { return {-1, -1}; }
};

// Every page image is current; the copy paints its left half `left` and its right half `right`
// (page pixels from the page's left edge), or throws as asked.
class PaintedPages final : public ScreenPages
{
public:
    // Opaque, with red 0, green 192 and blue 0. The tint checks below are worked out from these
    // channel values.
    uint32_t left = 0xFF00C000u;
    uint32_t right = 0xFF00C000u;
    bool throwEngine = false;
    bool throwOther = false;

    bool IsRenderThreadFreeFor(int32_t) const override { return true; }
    // Throws before anything is painted, so on a failing page no page colour reaches the picture.
    // The engine fault is tested first and wins if both flags are set.
    bool DrawOnScreen(int32_t, float&, float&, const Zelk::WindowRect&) override
    {
        if (throwEngine)
            throw Zelk::CRendering_Exception(76, "no such page");
        if (throwOther)
            throw std::runtime_error("out of order");
        return true;
    }
    bool PagePixelCopy(int32_t, Zelk::Canvas& canvas, float, float, const Zelk::WindowRect& visible,
                       int32_t x, int32_t) override
    {
        const auto f = [](int32_t v) { return static_cast<float>(v); };
        // The split is measured from the page's left edge `x`, not from the visible part: with x =
        // 10 and visible.right = 210 the colours meet at 110.
        const int32_t middle = x + (visible.right - x) / 2;
        canvas.FillRectangle(Zelk::Rectangle::ConstructFromValues(f(visible.left), f(visible.top), f(middle),
                                                                  f(visible.bottom)),
                             *canvas.CreateBrush(left), Zelk::Matrix());
        canvas.FillRectangle(Zelk::Rectangle::ConstructFromValues(f(middle), f(visible.top), f(visible.right),
                                                                  f(visible.bottom)),
                             *canvas.CreateBrush(right), Zelk::Matrix());
        return true;
    }
    void DrawLiveLayer(int32_t, Zelk::Canvas&, int32_t, int32_t) override {}
};

// A window's surface: no alpha channel, its top byte left as drawing leaves it.
class OpaqueDevice final : public Zelk::IDeviceContext
{
public:
    // Four pixels in a single row, so Pixel and SetPixel can index by x alone and need no stride.
    OpaqueDevice() : m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 1)) {}
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override
    {
        return cap == Zelk::DeviceCap::LogPixelsX || cap == Zelk::DeviceCap::LogPixelsY ? 96 : 4;
    }
    // The pointer is lent; m_surface keeps ownership.
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }
    uint32_t Pixel(int x) const
    {
        // Flushing brings pending drawing into the memory read next. The mask then drops the top
        // byte, which has no meaning in RGB24.
        cairo_surface_flush(m_surface.get());
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_surface.get()))[x] &
               0xFFFFFFu;
    }
    void SetPixel(int x, uint32_t rgb)
    {
        // Cairo needs a flush before its pixels are written directly and a dirty mark afterwards,
        // or it may go on using what it held before.
        cairo_surface_flush(m_surface.get());
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface.get()))[x] = rgb;
        cairo_surface_mark_dirty(m_surface.get());
    }

private:
    Zelk::CairoSurface m_surface;
};

// One view with its window and its picture. The view is given a reference to `window`, so `window`
// must stay declared before it: it is then built earlier and destroyed later.
struct Preview
{
    PreviewWindow window;
    std::unique_ptr<PreviewCore> view;
    // The starting colour has more blue (86) than green (52), so an unpainted pixel cannot pass
    // for the green-tinted sheet.
    PictureCanvas picture{214, 271, 0xFF123456u};

    explicit Preview(std::vector<Zelk::Extent> sizes, Zelk::Extent paper = {595, 842})
    {
        view = std::make_unique<PreviewCore>(window, std::make_unique<FakePageSource>(std::move(sizes)));
        // Set ahead of InitialUpdate, so the view already knows its paper when that call runs.
        view->SetFixedPageSize(paper);
        view->InitialUpdate();
    }
    // The cast is unchecked: it holds as long as PictureCanvas draws through a CairoCanvas.
    Zelk::CairoCanvas& Canvas() { return static_cast<Zelk::CairoCanvas&>(picture.Canvas()); }
    // Needs at least one placement, so call it after the constructor has laid the view out. Tests
    // copy the rectangle instead of keeping the reference.
    const Zelk::WindowRect& Page() { return view->GetManager().GetPlacements().front().pageRect; }
};

// The three helpers return signed values, so they compare with plain int literals. 0xFF648C96
// gives red 100, green 140 and blue 150.
int32_t Red(uint32_t p)
{
    return static_cast<int32_t>((p >> 16) & 0xFF);
}
int32_t Green(uint32_t p)
{
    return static_cast<int32_t>((p >> 8) & 0xFF);
}
int32_t Blue(uint32_t p)
{
    return static_cast<int32_t>(p & 0xFF);
}

} // namespace

// A page larger than the sheet: inside the sheet the page as copied, the overhang right of and
// below the sheet tinted red, the sheet's outline across the page.
TEST(PreviewCore, PageLargerThanTheSheetOverhangsInRed)
{
    // The page exceeds the default 595 by 842 paper by 105 in width and 58 in height.
    Preview preview({{700, 900}});
    PaintedPages pages;
    EXPECT_EQ(preview.view->Paint(preview.Canvas(), pages), "");
    const Zelk::WindowRect sheet = preview.view->GetSheetRect();
    const Zelk::WindowRect page = preview.Page();
    ASSERT_EQ(sheet.left, PreviewCore::kSheetOffset);
    ASSERT_EQ(sheet.top, PreviewCore::kSheetOffset);
    // These assertions guard the samples below: points 2 pixels past the sheet must still lie on
    // the page and inside the picture.
    ASSERT_GT(page.right, sheet.right + 3);
    ASSERT_GT(page.bottom, sheet.bottom + 3);
    ASSERT_LT(sheet.bottom + 2, preview.window.client.height);

    EXPECT_EQ(preview.picture.Pixel(sheet.left + 5, sheet.top + 5), pages.left);
    // Right of the sheet, below it, and the corner beyond both. The corner shows that the tint is
    // laid once: a second coat would raise red from 21 to about 40.
    for (const auto& [x, y] :
         {std::pair{sheet.right + 2, sheet.top + 10}, std::pair{sheet.left + 10, sheet.bottom + 2},
          std::pair{sheet.right + 2, sheet.bottom + 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const uint32_t p = preview.picture.Pixel(x, y);
        // Full red at alpha 21 over a page without red gives 21, and green keeps 234 of 255 parts,
        // 192 * 234 / 255 = 176.
        EXPECT_NEAR(Red(p), 21, 2);
        EXPECT_NEAR(Green(p), 192 * 234 / 255, 2);
    }
    // The outline: black at alpha 100 over the page.
    const uint32_t edge = preview.picture.Pixel(sheet.right - 1, sheet.top + 10);
    // Black at alpha 100 leaves 192 * 155 / 255, about 117, well under the limit of 142.
    EXPECT_LT(Green(edge), 192 - 50);
}

// A small page leaves the rest of the sheet textured and tinted green; beside the sheet the
// background stays.
TEST(PreviewCore, BlankSheetIsTexturedGreen)
{
    Preview preview({{200, 200}});
    PaintedPages pages;
    preview.view->Paint(preview.Canvas(), pages);
    const Zelk::WindowRect sheet = preview.view->GetSheetRect();
    const Zelk::WindowRect page = preview.Page();
    // Keeps the ten rows sampled below, 5 to 14 pixels under the page, on the blank part of the
    // sheet.
    ASSERT_LT(page.bottom, sheet.bottom - 20);
    EXPECT_EQ(preview.picture.Pixel(page.left + 3, page.top + 3), pages.left);
    std::set<uint32_t> seen;
    for (int32_t y = page.bottom + 5; y < page.bottom + 15; ++y) {
        const uint32_t p = preview.picture.Pixel(sheet.left + 20, y);
        seen.insert(p);
        EXPECT_GT(Green(p), Red(p) + 5);
        EXPECT_GT(Green(p), Blue(p) + 5);
        EXPECT_GT(Red(p), 190) << "a light sheet";
    }
    // Ten rows of one column must show at least three colours; a flat fill would give one.
    EXPECT_GT(seen.size(), 2u) << "textured, not flat";
    EXPECT_NE(preview.picture.Pixel(sheet.right + 5, sheet.top + 5),
              preview.picture.Pixel(sheet.left + 20, page.bottom + 5));
}

// Printing colour as black: each pixel white from an average of 128 up, black below.
TEST(PreviewCore, BlackAndWhiteThresholdIs128)
{
    Preview preview({{595, 842}});
    PaintedPages pages;
    pages.left = 0xFF7F7F7Fu;
    pages.right = 0xFF808080u;
    const Zelk::WindowRect page = preview.Page();
    // Five pixels in from either side lands in the left and right colours, clear of the page's
    // edges.
    const int32_t leftX = page.left + 5;
    const int32_t rightX = page.right - 5;
    const int32_t y = page.top + 40;
    preview.view->Paint(preview.Canvas(), pages);
    // Without the black setting both greys come through unchanged, so the later change is due to
    // SetPrintAsBlack alone.
    EXPECT_EQ(preview.picture.Pixel(leftX, y), 0xFF7F7F7Fu);
    EXPECT_EQ(preview.picture.Pixel(rightX, y), 0xFF808080u);
    preview.view->SetPrintAsBlack(true);
    preview.view->Paint(preview.Canvas(), pages);
    EXPECT_EQ(preview.picture.Pixel(leftX, y), 0xFF000000u);
    EXPECT_EQ(preview.picture.Pixel(rightX, y), 0xFFFFFFFFu);
    // Mixed channels: the average counts (100 + 150 + 140 = 390, 130).
    pages.left = 0xFF648C96u;
    preview.view->Paint(preview.Canvas(), pages);
    EXPECT_EQ(preview.picture.Pixel(leftX, y), 0xFFFFFFFFu);
}

// The window's surface has no alpha: the same threshold, white full white.
TEST(PreviewCore, BlackAndWhiteOnASurfaceWithoutAlpha)
{
    OpaqueDevice device;
    // The averages are 127, 128, 130 and 85, so pure blue turns black although one channel is
    // full. The top bytes are zero, so a threshold that took them for alpha would see transparent
    // pixels.
    const uint32_t colours[] = {0x7F7F7Fu, 0x808080u, 0x648C96u, 0x0000FFu};
    for (int x = 0; x < 4; ++x)
        device.SetPixel(x, colours[x]);
    Zelk::CairoCanvas canvas(device, 4, 1);
    PreviewCore::ToBlackAndWhite(canvas, {0, 0, 4, 1});
    EXPECT_EQ(device.Pixel(0), 0x000000u);
    EXPECT_EQ(device.Pixel(1), 0xFFFFFFu);
    EXPECT_EQ(device.Pixel(2), 0xFFFFFFu);
    EXPECT_EQ(device.Pixel(3), 0x000000u);
}

// The bar over five range pages: every request moves by one page, the thumb and the ends jump.
TEST(PreviewCore, BarStepsOnePage)
{
    Preview preview(std::vector<Zelk::Extent>(9, Zelk::Extent{595, 842}));
    // Five of the nine pages are in the range. The view's current page then counts from 1 to 5
    // within it, and GetRangePage turns that into a document page.
    preview.view->SetPreviewRanges({{2, 6}});
    std::vector<int32_t> shown;
    preview.view->SetPageChangedHandler([&shown](int32_t page) { shown.push_back(page); });
    // Bar positions run from 0 to 4 for pages 1 to 5, so a thumb at 3 shows page 4.
    const int32_t maximum = 4;
    // `track` matters to the thumb rows; the others pass 0. `page` is the range page expected
    // after the step.
    struct Step
    {
        ScrollRequest request;
        int32_t track;
        bool moves;
        int32_t page;
    };
    // Each row starts from the page the previous one left, so the order matters. Requests past
    // either end report no move, and a thumb at 9 is held to the last page.
    const Step steps[] = {
        {ScrollRequest::LineUp, 0, false, 1},    {ScrollRequest::LineDown, 0, true, 2},
        {ScrollRequest::PageDown, 0, true, 3},   {ScrollRequest::PageUp, 0, true, 2},
        {ScrollRequest::ThumbTrack, 3, true, 4}, {ScrollRequest::Bottom, 0, true, 5},
        {ScrollRequest::LineDown, 0, false, 5},  {ScrollRequest::PageDown, 0, false, 5},
        {ScrollRequest::Top, 0, true, 1},        {ScrollRequest::ThumbTrack, 9, true, 5},
    };
    int32_t index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(preview.view->ScrollVertical(step.request, step.track, maximum), step.moves);
        EXPECT_EQ(preview.view->GetCurrentPage(), step.page);
        // The layout must follow the page number: the first placement is the document page behind
        // it.
        EXPECT_EQ(preview.view->GetManager().GetPlacements().front().pageIndex,
                  preview.view->GetRangePage(step.page));
    }
    EXPECT_FALSE(shown.empty());
    // The handler receives the number within the range, 5, matching GetCurrentPage.
    EXPECT_EQ(shown.back(), 5);
}

// A page the engine fails: no exception leaves the paint, the sheet is drawn without the page.
TEST(PreviewCore, EngineFailureLeavesTheSheet)
{
    for (const bool engineFault : {true, false}) {
        SCOPED_TRACE(engineFault);
        Preview preview({{595, 842}});
        PaintedPages pages;
        (engineFault ? pages.throwEngine : pages.throwOther) = true;
        std::string error;
        EXPECT_NO_THROW(error = preview.view->Paint(preview.Canvas(), pages));
        // An engine exception is swallowed and gives an empty string; any other exception comes
        // back as text.
        EXPECT_EQ(error.empty(), engineFault);
        const Zelk::WindowRect sheet = preview.view->GetSheetRect();
        const uint32_t p = preview.picture.Pixel(sheet.left + 20, sheet.top + 20);
        // The page is as large as the paper, so this point would show the page's colour had it
        // been painted.
        EXPECT_NE(p, pages.left);
        EXPECT_GT(Green(p), Blue(p));
        if (!engineFault) {
            // The page still throws on this second paint, but the same view does not repeat the
            // message.
            EXPECT_EQ(preview.view->Paint(preview.Canvas(), pages), "") << "told once";
        }
    }
}
