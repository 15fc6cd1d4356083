// The page manager over an engine document: the pages it lays out are marked shown (so that
// nothing unloads them) and lose the mark when they leave the window; a page's rendered image is
// measured for the budget and given up through the document.
#include "app/view/core/PageSource.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "app/view/core/PageManager.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DeviceContext.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/view/core/FakePagesView.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// A screen of 800 x 600 pixels at 96 pixels an inch.
class Screen final : public IDeviceContext
{
public:
    int32_t GetDeviceCaps(DeviceCap cap) const override
    {
        switch (cap) {
        case DeviceCap::HorzRes:
            return 800;
        case DeviceCap::VertRes:
            return 600;
        case DeviceCap::HorzSize:
            return 212;
        case DeviceCap::VertSize:
            return 159;
        case DeviceCap::LogPixelsX:
        case DeviceCap::LogPixelsY:
            return 96;
        }
        return 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }

private:
    CairoSurface m_surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600)};
};

std::string ShownPages(Document& document)
{
    std::string shown;
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        const Page* page = document.GetPageList().MadePageAt(i);
        shown += page && page->IsVisible() ? 'S' : '-';
    }
    return shown;
}

} // namespace

TEST(DocumentPages, ShownMarksAndRenderedImages)
{
    Document document;
    ASSERT_TRUE(document.Load(WidePath(std::string(ZELK_CORPUS_DIR) + "/qpdf_qpdf/fax-decode-parms.pdf"),
                              DocumentInfoDefaults{}));
    Screen screen;
    CairoCanvas device(screen, 800, 600);
    for (int32_t i = 0; i < document.GetPageCount(); ++i)
        document.GetPageList().PageAt(i)->MeasureDevice(device);

    FakePagesView view(1, 1, [](PagesView& owner) { return std::make_unique<PageManager>(owner); });
    view.document = &document;
    view.client = {800, 600};
    view.Update();
    auto& manager = static_cast<PageManager&>(view.GetLayoutManager());
    ASSERT_FALSE(manager.HasNoPlacements());
    std::string expected(10, '-');
    for (int32_t index : manager.GetPlacedPages())
        expected[static_cast<size_t>(index)] = 'S';
    EXPECT_EQ(ShownPages(document), expected);
    EXPECT_EQ(expected[0], 'S');

    // The first page rendered for the window: its image is measured, then given up.
    const PagePlacement& first = manager.GetPlacements().front();
    Page* page = document.GetPage(0);
    ASSERT_TRUE(page->SetDrawingParams(device, view.GetZoom(), 0, first.visibleRect));
    ASSERT_TRUE(page->RenderImage(nullptr));
    DocumentPages pages(view);
    const uint32_t area = pages.GetRenderedArea(0);
    EXPECT_GT(area, 0u);
    EXPECT_EQ(static_cast<int64_t>(area), page->GetImagePixelCount());
    EXPECT_EQ(pages.GetRenderedArea(1), 0u) << "not rendered";
    EXPECT_EQ(pages.GetRenderedArea(99), 0u);
    pages.ReleaseRendering(0);
    pages.ReleaseRendering(99);
    EXPECT_EQ(pages.GetRenderedArea(0), 0u);
    EXPECT_FALSE(page->IsImageValid());

    // Further down, the first pages are no longer shown; without a document nothing is laid out.
    ASSERT_TRUE(view.GoToPage(8));
    EXPECT_EQ(ShownPages(document).substr(0, 3), "---");
    EXPECT_EQ(ShownPages(document)[7], 'S');
    view.document = nullptr;
    view.Update();
    EXPECT_TRUE(manager.HasNoPlacements());
    EXPECT_EQ(ShownPages(document)[7], 'S') << "the document the window no longer shows is left alone";
}

// Fitting the width leaves room for the vertical bar the fit may bring: its width counts, the
// horizontal bar's height does not.
TEST(DocumentPages, FitWidthLeavesRoomForTheVerticalBar)
{
    Document document;
    ASSERT_TRUE(document.Load(WidePath(std::string(ZELK_CORPUS_DIR) + "/qpdf_qpdf/fax-decode-parms.pdf"),
                              DocumentInfoDefaults{}));
    Screen screen;
    CairoCanvas device(screen, 800, 600);
    for (int32_t i = 0; i < document.GetPageCount(); ++i)
        document.GetPageList().PageAt(i)->MeasureDevice(device);
    const auto fitWidthZoom = [&](ClientSize bars) {
        FakePagesView view(App::kZoomFitWidth, 1,
                           [](PagesView& owner) { return std::make_unique<PageManager>(owner); });
        view.document = &document;
        view.client = {800, 600};
        view.barSizes = bars;
        view.Update();
        return view.GetZoom();
    };
    const float thin = fitWidthZoom({10, 10});
    EXPECT_FLOAT_EQ(fitWidthZoom({10, 60}), thin) << "a taller horizontal bar changes nothing";
    EXPECT_LT(fitWidthZoom({60, 10}), thin) << "a wider vertical bar leaves less width";
}
