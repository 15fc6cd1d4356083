// Page geometry, the cached page image and its copies to the screen, on pages of real files drawn
// on screens of fixed metrics.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/PageElement.h"
#include "engine/document/structure/PDF_Page.h"
#include "tests/engine/document/pages/PageFixtures.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Pixel values are 32-bit with alpha in the top byte, so a drawn pixel is at least 0xFF000000.
// Untouched window pixels read as 0, which lets the tests tell white paper from places where
// nothing was copied.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Device x and y scales 4/3 and 16/15: 1000 pixels across 254 mm at 100 logical pixels per inch,
// 800 down.
const DeviceMetrics kOddMetrics{1000.0f, 800.0f, 254.0f, 254.0f, 100.0f, 100.0f};
// 1000 pixels over 254 mm (10 inches) are 100 per inch, and 800 pixels are 80 per inch, so the y
// scale is 0.8 of the x scale: 4/3 × 0.8 = 16/15. Because the two differ, a matrix that swaps the
// axes or scales before turning gives wrong corners.
constexpr float kScaleX = 4.0f / 3.0f;
constexpr float kScaleY = 16.0f / 15.0f;

struct Box
{
    float x1, y1, x2, y2;
};

// Where the page point lands, worked out as the page is seen: the crop box is shown upright
// (y down), turned clockwise by the page's quarter turns, scaled to device pixels, turned by the
// view's quarter turns the other way round, and zoomed.
Point ExpectedDevicePoint(const Point& point, const Box& box, int pageRotate, int viewRotation, float zoom,
                          float userUnit)
{
    // Distances are taken from the crop box's left and top edges, so a box that does not start at
    // 0 drops out here. For the box (30, -40, 230, 60) the corner (30, -40) becomes x = 0, y = 60
    // + 40 = 100.
    float w = box.x2 - box.x1, h = box.y2 - box.y1;
    float x = point.x - box.x1, y = box.y2 - point.y;
    // The remainder of a negative number is negative in C++, hence the added 4. For -90 it is -1,
    // then 3, so -90 takes the same three clockwise turns as 270.
    for (int turn = 0; turn < ((pageRotate / 90) % 4 + 4) % 4; ++turn) {
        // With y down, a clockwise turn sends the top left (0, 0) to (h, 0), the top right. The
        // sides must be swapped with each turn, since the next one measures from the new height.
        const float nx = h - y, ny = x;
        x = nx;
        y = ny;
        std::swap(w, h);
    }
    // Scaling comes after the page's own turns, because the x scale belongs to the screen's
    // horizontal axis. A 200 × 100 page turned by 90 is 100 wide as shown, so it takes 133.3
    // pixels across and 213.3 down.
    x *= kScaleX * userUnit;
    y *= kScaleY * userUnit;
    w *= kScaleX * userUnit;
    h *= kScaleY * userUnit;
    for (int turn = 0; turn < ((viewRotation / 90) % 4 + 4) % 4; ++turn) {
        // This turn runs the other way: the top left (0, 0) goes to (0, w), the bottom left. It
        // uses the scaled width, since the view turns device pixels and not page units.
        const float nx = y, ny = w - x;
        x = nx;
        y = ny;
        std::swap(w, h);
    }
    // Zoom is a percentage. For the box (0, 0, 200, 100) with page rotation 90, view 90, zoom 100
    // and user unit 1, the corner (0, 0) ends at (0, 133.3).
    return {x * zoom / 100.0f, y * zoom / 100.0f};
}

// One file holds 4 × 2 × 2 = 16 pages, one for each mix of rotation, box and user unit. Each page
// is then checked at 3 zooms and 4 view rotations, and the matrix is compared with
// ExpectedDevicePoint, which works without matrices.
TEST(PageRenderingTest, DeviceMatrixMapsTheCropBoxCornersForEveryZoomRotationBoxAndUserUnit)
{
    const int rotates[] = {0, 90, -90, 270};
    const Box boxes[] = {{0, 0, 200, 100}, {30, -40, 230, 60}};
    const float userUnits[] = {1.0f, 2.0f};
    const float zooms[] = {100.0f, 50.0f, 233.0f};
    const int views[] = {0, 90, 180, 270};

    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    struct Case
    {
        int rotate;
        Box box;
        float userUnit;
    };
    std::vector<Case> cases;
    int number = 3;
    for (int rotate : rotates)
        for (const Box& box : boxes)
            for (float userUnit : userUnits) {
                // Cases are stored in the order in which their pages join Kids, so the index of a
                // case is also the index of its page.
                cases.push_back({rotate, box, userUnit});
                pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::to_string(box.x1) +
                                          " " + std::to_string(box.y1) + " " + std::to_string(box.x2) + " " +
                                          std::to_string(box.y2) + "] /Rotate " + std::to_string(rotate) +
                                          " /UserUnit " + std::to_string(userUnit) + " >>");
                kids += std::to_string(number++) + " 0 R ";
            }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(cases.size()) + " >>");
    ScratchFolder folder("device-matrix");
    WriteFile(folder.Path() / "pages.pdf", pdf.Build("/Root 1 0 R"));
    OpenedPages file(folder.Path() / "pages.pdf");

    // One pixel is enough here, because nothing is drawn: only the metrics of the screen enter the
    // results.
    TestScreen screen(1, 1, kOddMetrics);
    CairoCanvas canvas(screen, 1, 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto page = file.MakePage(static_cast<int32_t>(i));
        // The page size and matrix calls below take no canvas, so the page has to be measured
        // against the device before them.
        page->MeasureDevice(canvas);
        const Extent scale = page->GetDeviceScale(canvas);
        EXPECT_NEAR(scale.width, kScaleX * c.userUnit, 1e-4);
        EXPECT_NEAR(scale.height, kScaleY * c.userUnit, 1e-4);
        const Extent scaled = page->GetScaledPageSize();
        // The remainder is compared with 0 and not with 90, so that -90 counts as turned too.
        // Turned with user unit 2, the page measures 100 × 4/3 × 2 = 266.7 by 200 × 16/15 × 2 =
        // 426.7 pixels.
        const bool turned = c.rotate % 180 != 0;
        EXPECT_NEAR(scaled.width, (turned ? 100.0f : 200.0f) * kScaleX * c.userUnit, 1e-3) << i;
        EXPECT_NEAR(scaled.height, (turned ? 200.0f : 100.0f) * kScaleY * c.userUnit, 1e-3) << i;
        for (float zoom : zooms)
            for (int view : views) {
                const Matrix matrix = page->GetDeviceMatrix(zoom, static_cast<float>(view), true);
                // Three corners that do not lie on one line fix an affine map completely, so the
                // fourth corner needs no check.
                for (const Point corner :
                     {Point{c.box.x1, c.box.y1}, Point{c.box.x2, c.box.y2}, Point{c.box.x1, c.box.y2}}) {
                    Point got = corner;
                    matrix.TransformPoint(got);
                    const Point want = ExpectedDevicePoint(corner, c.box, c.rotate, view, zoom, c.userUnit);
                    EXPECT_NEAR(got.x, want.x, 0.02f)
                        << "rotate " << c.rotate << " box " << c.box.x1 << " unit " << c.userUnit << " zoom "
                        << zoom << " view " << view;
                    EXPECT_NEAR(got.y, want.y, 0.02f)
                        << "rotate " << c.rotate << " box " << c.box.x1 << " unit " << c.userUnit << " zoom "
                        << zoom << " view " << view;
                }
            }
    }
}

// An element that sets the drawing's stop flag when it is drawn: drawing stops right after it.
class StoppingElement final : public PageElement
{
public:
    explicit StoppingElement(std::atomic<bool>& flag) : PageElement(kElementVectorImage), m_flag(flag) {}
    // The context is const, so the element reaches the flag through its own reference. It has to
    // be the same flag that is given to RenderImage, otherwise the drawing would run on.
    void Draw(const DrawContext&) override { m_flag = true; }
    void WriteContent(OperatorList&, PageRepository&, GraphicsStateStack&, CPDF_File&) override {}
    void DrawHighlight(const DrawContext&) override {}
    Rectangle GetBoundingRect() const override { return Rectangle(); }

private:
    std::atomic<bool>& m_flag;
};

// A device that answers each capability query with 96 and lends no surface. It gives a canvas that
// can be made but cannot receive pixels, which drives PixelCopy into its errors.
class SurfacelessScreen final : public IDeviceContext
{
public:
    int32_t GetDeviceCaps(DeviceCap) const override { return 96; }
    cairo_surface_t* GetSurface() const override { return nullptr; }
};

class PageImageTest : public ::testing::Test
{
protected:
    // A red square at (10, 10) and a blue one at (60, 50), each 20 units wide, on a 120 × 90 page.
    PageImageTest()
        : file(OnePagePdf(folder.Path(), "[0 0 120 90]",
                          "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 60 50 20 20 re f"))
    {
        page = file.MakePage(0);
        page->Load(nullptr);
    }
    // The order of these members matters: the file is built inside the folder, the page comes from
    // the file, and the canvas refers to the screen. Members are created from top to bottom and
    // destroyed in reverse, so each outlives what depends on it.
    ScratchFolder folder{"page-image"};
    OpenedPages file;
    std::unique_ptr<Page> page;
    // 720 × 360 pixels at page scale 1.
    TestScreen screen{720, 360, UnitScaleMetrics(2, 1)};
    CairoCanvas device{screen, 720, 360};
};

TEST_F(PageImageTest, RendersWholePagesAndVisiblePartsAndCopiesThemFullOrScaled)
{
    TestScreen window(300, 300, UnitScaleMetrics(2, 1));
    CairoCanvas destination(window, 300, 300);
    // No image has been rendered yet, so the copy reports false and raises no error.
    EXPECT_FALSE(page->PixelCopy(destination, 100, 0, {0, 0, 120, 90}, {0, 0}));
    EXPECT_EQ(page->GetImagePixelCount(), 0);

    // 120 × 90 pixels are fewer than the screen's: the whole page, whatever is visible.
    ASSERT_TRUE(page->SetDrawingParams(device, 100, 0, {0, 0, 50, 40}));
    // SetDrawingParams only prepares a drawing and records its rectangle. RenderImage carries it
    // out and turns the pending drawing into the page's image.
    EXPECT_TRUE(page->HasPending());
    EXPECT_FALSE(page->IsRendered());
    EXPECT_EQ(page->GetPendingRect(), Rectangle::ConstructFromValues(0, 0, 120, 90));
    ASSERT_TRUE(page->RenderImage(nullptr));
    EXPECT_TRUE(page->IsRendered());
    EXPECT_FALSE(page->HasPending());
    EXPECT_EQ(page->GetImagePixelCount(), 120 * 90);
    // Asking again with the same zoom, rotation and visible part returns false, as the image
    // already serves. After Invalidate the same request starts a new drawing.
    EXPECT_FALSE(page->SetDrawingParams(device, 100, 0, {0, 0, 50, 40}));
    page->Invalidate();
    EXPECT_TRUE(page->SetDrawingParams(device, 100, 0, {0, 0, 50, 40}));
    ASSERT_TRUE(page->RenderImage(nullptr));
    EXPECT_FALSE(page->NeedsRedraw());
    EXPECT_FALSE(page->SetDrawingParams(device, 100, 0, {0, 0, 50, 40}));

    // Full copy with the page origin at (5, 5): page (20, 20) is device (25, 75).
    ASSERT_TRUE(page->PixelCopy(destination, 100, 0, {5, 5, 125, 95}, {5, 5}));
    EXPECT_EQ(window.Pixel(25, 75), kRed);
    EXPECT_EQ(window.Pixel(75, 35), kBlue);
    // Less the origin (5, 5) this is (60, 60) on the image, page point (60, 30), which lies
    // between the squares. White shows that the paper is copied along with the drawing.
    EXPECT_EQ(window.Pixel(65, 65), kWhite);
    EXPECT_EQ(window.Pixel(200, 200), 0u); // outside the copied part

    // Scaled copy at zoom 200: page (20, 20) is (40, 140); the blue square (120..160, 40..80).
    TestScreen zoomed(300, 300, UnitScaleMetrics(2, 1));
    CairoCanvas zoomedCanvas(zoomed, 300, 300);
    // The image was rendered at zoom 100 and is stretched here without a new drawing. The page
    // then covers 240 × 180 pixels, so (230, 170) is still paper and (250, 250) lies beyond it.
    ASSERT_TRUE(page->PixelCopy(zoomedCanvas, 200, 0, {0, 0, 300, 300}, {0, 0}));
    EXPECT_EQ(zoomed.Pixel(40, 140), kRed);
    EXPECT_EQ(zoomed.Pixel(150, 50), kBlue);
    EXPECT_EQ(zoomed.Pixel(230, 170), kWhite);
    EXPECT_EQ(zoomed.Pixel(250, 250), 0u);
    // Nothing of the image overlaps: nothing copied, still a success.
    TestScreen untouched(50, 50, UnitScaleMetrics(2, 1));
    CairoCanvas untouchedCanvas(untouched, 50, 50);
    EXPECT_TRUE(page->PixelCopy(untouchedCanvas, 200, 0, {1000, 1000, 1050, 1050}, {0, 0}));
    EXPECT_EQ(untouched.Pixel(10, 10), 0u);

    // At zoom 1000 the page (1200 × 900) has more pixels than the screen: only the visible part.
    ASSERT_TRUE(page->SetDrawingParams(device, 1000, 0, {100, 600, 400, 800}));
    EXPECT_EQ(page->GetPendingRect(), Rectangle::ConstructFromValues(100, 600, 400, 800));
    ASSERT_TRUE(page->RenderImage(nullptr));
    EXPECT_EQ(page->GetImagePixelCount(), 300 * 200);
    // Page (20, 20) is device (200, 700): inside the part at (100, 100) of the image.
    TestScreen part(300, 200, UnitScaleMetrics(2, 1));
    CairoCanvas partCanvas(part, 300, 200);
    // The origin is where the page's top left falls in the window. Setting it to minus the part's
    // offset puts the pixel (100, 600) of the page at the window's (0, 0).
    ASSERT_TRUE(page->PixelCopy(partCanvas, 1000, 0, {0, 0, 300, 200}, {-100, -600}));
    EXPECT_EQ(part.Pixel(100, 100), kRed);

    // Dropping the image brings the page back to its state before the first rendering, where
    // copies return false.
    page->DropImage();
    EXPECT_FALSE(page->IsImageValid());
    EXPECT_EQ(page->GetImagePixelCount(), 0);
    EXPECT_FALSE(page->PixelCopy(destination, 1000, 0, {0, 0, 300, 200}, {0, 0}));
}

TEST_F(PageImageTest, StoppedRenderingKeepsTheOldImageAndDropsThePendingOne)
{
    ASSERT_TRUE(page->SetDrawingParams(device, 100, 0, {0, 0, 120, 90}));
    ASSERT_TRUE(page->RenderImage(nullptr));
    const Rectangle rendered = page->GetImageRect();

    std::atomic<bool> stopBefore{true};
    std::atomic<bool> stopBetween{false};
    // Position 1 lies between the red and the blue square, so with stopBetween the drawing is
    // already under way when it stops. The flag stopBefore covers the case where it is set before
    // rendering begins.
    page->GetElements().Insert(std::make_unique<StoppingElement>(stopBetween), 1);
    for (std::atomic<bool>* stop : {&stopBefore, &stopBetween}) {
        page->Invalidate();
        ASSERT_TRUE(page->SetDrawingParams(device, 200, 0, {0, 0, 240, 180}));
        EXPECT_FALSE(page->RenderImage(stop));
        // For stopBetween this proves that the element was really drawn, since the flag starts as
        // false.
        EXPECT_TRUE(*stop);
        EXPECT_FALSE(page->HasPending());
        // Valid and rendered are separate states: an older image can still be copied although it
        // does not match the last request. NeedsRedraw tells the caller to ask for the drawing
        // again.
        EXPECT_FALSE(page->IsRendered());
        EXPECT_TRUE(page->IsImageValid());
        EXPECT_TRUE(page->NeedsRedraw());
        EXPECT_EQ(page->GetImageRect(), rendered);
        // The old image still serves at its zoom.
        TestScreen window(120, 90, UnitScaleMetrics(2, 1));
        CairoCanvas destination(window, 120, 90);
        ASSERT_TRUE(page->PixelCopy(destination, 100, 0, {0, 0, 120, 90}, {0, 0}));
        EXPECT_EQ(window.Pixel(20, 70), kRed);
        EXPECT_EQ(window.Pixel(70, 30), kBlue);
    }
}

TEST_F(PageImageTest, FailuresToMakeOrCopyAnImageRaiseRenderingErrors)
{
    // A memory canvas makes no compatible canvas.
    std::unique_ptr<Canvas> memory = device.CreateCompatible(10, 10);
    ASSERT_TRUE(memory);
    RaisedError error = CatchEngineError([&] { page->SetDrawingParams(*memory, 100, 0, {0, 0, 120, 90}); });
    EXPECT_EQ(error.code, 77);
    EXPECT_TRUE(error.HasLine("Message: Create new m_Drawing.DC for page drawing")) << error.text;
    EXPECT_TRUE(error.HasLine("In function: Zelk::PageRendering::SetDrawingParams")) << error.text;

    // The failed request above leaves the page usable: the same request on a proper device goes
    // through.
    ASSERT_TRUE(page->SetDrawingParams(device, 100, 0, {0, 0, 120, 90}));
    ASSERT_TRUE(page->RenderImage(nullptr));
    // A window that lends no surface takes no transfers.
    SurfacelessScreen window;
    CairoCanvas nowhere(window, 120, 90);
    error = CatchEngineError([&] { page->PixelCopy(nowhere, 100, 0, {0, 0, 120, 90}, {0, 0}); });
    EXPECT_EQ(error.code, 79);
    EXPECT_TRUE(error.HasLine("Message: Full copying error")) << error.text;
    EXPECT_TRUE(error.HasLine("In function: Zelk::PageRendering::PixelCopy")) << error.text;
    // The image was made at zoom 100, so asking for 50 takes the scaled copy, which reports the
    // same code as the full copy but its own message.
    error = CatchEngineError([&] { page->PixelCopy(nowhere, 50, 0, {0, 0, 120, 90}, {0, 0}); });
    EXPECT_EQ(error.code, 79);
    EXPECT_TRUE(error.HasLine("Message: Partialy copying error")) << error.text;
}

TEST_F(PageImageTest, DrawPageDrawsStraightOntoTheCanvasAtTheZoom)
{
    // DrawPage needs neither SetDrawingParams nor RenderImage, as it does not go through the
    // cached image. At zoom 200 page point (20, 20) lands on (40, 180 - 40) = (40, 140).
    TestScreen printer(240, 180, UnitScaleMetrics(2, 1));
    CairoCanvas canvas(printer, 240, 180);
    canvas.Clear(kWhite);
    ASSERT_TRUE(page->DrawPage(canvas, 200, 0, nullptr));
    EXPECT_EQ(printer.Pixel(40, 140), kRed);
    EXPECT_EQ(printer.Pixel(140, 60), kBlue);
    // The zoom matrix must not stay on the canvas after the call, or whatever the caller draws
    // next would be scaled as well.
    EXPECT_TRUE(canvas.GetMatrix().IsIdentity());
    EXPECT_TRUE(canvas.IsAntialias());
}

} // namespace
