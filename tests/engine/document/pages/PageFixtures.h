#pragma once
// Pages of real files for the page tests: a screen device with metrics chosen by the test and a
// surface of its own, a file opened with its page tree read and pages made over its page
// dictionaries, and pictures of what a page draws.
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DeviceContext.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ZelkTest {

// A device with the metrics given and an ARGB32 surface of the size given.
class TestScreen final : public Zelk::IDeviceContext
{
public:
    TestScreen(int surfaceWidth, int surfaceHeight, const Zelk::DeviceMetrics& metrics)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surfaceWidth, surfaceHeight)),
          m_metrics(metrics)
    {
    }
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override
    {
        switch (cap) {
        case Zelk::DeviceCap::HorzRes:
            return static_cast<int32_t>(m_metrics.horzRes);
        case Zelk::DeviceCap::VertRes:
            return static_cast<int32_t>(m_metrics.vertRes);
        case Zelk::DeviceCap::HorzSize:
            return static_cast<int32_t>(m_metrics.horzSize);
        case Zelk::DeviceCap::VertSize:
            return static_cast<int32_t>(m_metrics.vertSize);
        case Zelk::DeviceCap::LogPixelsX:
            return static_cast<int32_t>(m_metrics.logPixelsX);
        case Zelk::DeviceCap::LogPixelsY:
            return static_cast<int32_t>(m_metrics.logPixelsY);
        }
        return 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }
    uint32_t Pixel(int x, int y) const { return Zelk::Test::PixelAt(m_surface.get(), x, y); }
    cairo_surface_t* Surface() const { return m_surface.get(); }

private:
    Zelk::CairoSurface m_surface;
    Zelk::DeviceMetrics m_metrics;
};

// A screen of the pixel size whose page scale is 1 (72 device pixels per inch shown at 96
// logical pixels per inch): the resolution in steps of 360 pixels, 127 mm each.
inline Zelk::DeviceMetrics UnitScaleMetrics(int steps360Across, int steps360Down)
{
    return {360.0f * steps360Across,
            360.0f * steps360Down,
            127.0f * steps360Across,
            127.0f * steps360Down,
            96.0f,
            96.0f};
}

// A file opened, its page tree read, pages made over its page dictionaries with no header/footer
// manager.
struct OpenedPages
{
    explicit OpenedPages(const std::filesystem::path& path)
        : open(Open(path.string())), repository(&open->file),
          document(open->file, Zelk::DocumentInfoDefaults{})
    {
    }
    Zelk::CPDF_Page* Dictionary(int32_t index) const { return document.GetPagesTree()->GetPages().At(index); }
    std::unique_ptr<Zelk::Page> MakePage(int32_t index)
    {
        return std::make_unique<Zelk::Page>(Dictionary(index), nullptr, nullptr, &repository);
    }

    std::unique_ptr<OpenFile> open;
    Zelk::Repository repository;
    Zelk::CPDF_Document document;
};

// The page drawn at 72 dpi onto a white screen of the crop box's size.
inline std::unique_ptr<TestScreen> DrawAt72Dpi(Zelk::Page& page)
{
    const Zelk::Extent size = page.GetPageBoxSize();
    const int width = static_cast<int>(std::ceil(size.width)),
              height = static_cast<int>(std::ceil(size.height));
    auto screen = std::make_unique<TestScreen>(width, height, UnitScaleMetrics(2, 2));
    Zelk::CairoCanvas canvas(*screen, static_cast<float>(width), static_cast<float>(height));
    canvas.Clear(0xFFFFFFFFu);
    page.DrawPage(canvas, 100, 0, nullptr);
    cairo_surface_flush(screen->Surface());
    return screen;
}

// A file of one page of the media box and content, written into the folder.
inline std::filesystem::path OnePagePdf(const std::filesystem::path& folder, const std::string& mediaBox,
                                        const std::string& content, const std::string& extra = "")
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                         " /Contents 4 0 R /Resources << >> " + extra + " >>");
    pdf.SetStream(4, "", content);
    const auto path = folder / "page.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace ZelkTest
