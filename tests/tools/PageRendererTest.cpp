// zelktool render keeps each thread's image from page to page and makes it white again only where
// the page before drew: every page comes out as it does on an image of its own, whatever was drawn
// before it, on one thread or on several sharing the document.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tools/zelktool/PageRenderer.h"

namespace {

using namespace Zelk;

// Pages of two sizes, the same size several times in a row, each drawing somewhere else: text
// (upright, turned, grey), strokes with miters and caps, a fill, a page left empty, a page that
// paints itself whole.
std::string MixedPages()
{
    struct PageShape
    {
        int width, height;
        std::string content;
    };
    const PageShape pages[] = {
        {300, 200, "BT /F1 24 Tf 20 150 Td (Top left) Tj ET 0 0 1 RG 4 w 10 10 m 290 30 l S"},
        {300, 200, "BT /F1 18 Tf 150 20 Td (Bottom right) Tj ET"},
        {300, 200, ""},
        {300, 200, "1 0 0 rg 50 50 100 80 re f 0 g 6 w 0 j 10 M 200 40 m 260 120 l 200 180 l S"},
        {200, 300, "BT /F1 16 Tf 10 280 Td (Tall page) Tj ET 2 J 3 w 20 20 m 180 20 l S"},
        {200, 300, "BT 0.5 g /F1 30 Tf 30 40 Td (Grey) Tj ET"},
        {300, 200, "0.2 0.6 0.3 rg 0 0 300 200 re f"},
        {300, 200, "BT /F1 20 Tf 0.7 0.7 -0.7 0.7 100 50 Tm (Turned) Tj ET"},
        {300, 200, "BT /F1 24 Tf 20 150 Td (Top left) Tj ET 0 0 1 RG 4 w 10 10 m 290 30 l S"},
    };
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    int number = 10;
    for (const PageShape& page : pages) {
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) +
                                  " " + std::to_string(page.height) +
                                  "] /Resources << /Font << /F1 3 0 R >> >> " + "/Contents " +
                                  std::to_string(number + 1) + " 0 R >>");
        pdf.SetStream(number + 1, "", page.content);
        kids += std::to_string(number) + " 0 R ";
        number += 2;
    }
    pdf.SetObject(2,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(pages)) + " >>");
    return pdf.Build("/Root 1 0 R");
}

// The picture's pixels, row by row.
std::string Pixels(const Image& image)
{
    const CairoSurface surface = image.GetSurface();
    cairo_surface_flush(surface.get());
    const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface.get()));
    const int stride = cairo_image_surface_get_stride(surface.get());
    const int width = cairo_image_surface_get_width(surface.get());
    std::string pixels;
    for (int y = 0; y < cairo_image_surface_get_height(surface.get()); ++y)
        pixels.append(data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    return pixels;
}

// The page drawn by a renderer of its own, on a fresh image.
std::string DrawnAlone(Document& document, int32_t index)
{
    ZelkTool::PageRenderer renderer;
    std::string error;
    EXPECT_EQ(renderer.Draw(document, index, 100.0f, error), ZelkTool::PageRenderer::Result::Drawn) << error;
    return renderer.GetImage() ? Pixels(*renderer.GetImage()) : std::string();
}

class PageRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZelkTest::WriteFile(m_folder / "mixed.pdf", MixedPages());
        ASSERT_TRUE(m_document.Load(ZelkTest::WidePath(m_folder / "mixed.pdf"), DocumentInfoDefaults{}));
        ASSERT_EQ(m_document.GetPageCount(), 9);
        for (int32_t i = 0; i < m_document.GetPageCount(); ++i)
            m_alone.push_back(DrawnAlone(m_document, i));
        // The pages are not blank, and no two alike but the first and the last.
        for (size_t i = 0; i < m_alone.size(); ++i)
            for (size_t j = i + 1; j < m_alone.size(); ++j)
                EXPECT_EQ(m_alone[i] == m_alone[j], i == 0 && j == m_alone.size() - 1) << i << " " << j;
    }

    ZelkTest::ScratchFolder m_folder{"page-renderer"};
    Document m_document;
    std::vector<std::string> m_alone;
};

TEST_F(PageRendererTest, PagesDrawnOneAfterAnotherOnOneImageAreThePagesDrawnAlone)
{
    ZelkTool::PageRenderer renderer;
    std::string error;
    // Forwards, backwards, and a page drawn again over itself.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 9; ++i)
        order.push_back(i);
    for (int32_t i = 8; i >= 0; --i)
        order.push_back(i);
    order.insert(order.end(), {3, 3, 6, 2});
    for (int32_t index : order) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        ASSERT_EQ(renderer.Draw(m_document, index, 100.0f, error), ZelkTool::PageRenderer::Result::Drawn);
        EXPECT_TRUE(Pixels(*renderer.GetImage()) == m_alone[static_cast<size_t>(index)]);
    }
    // A page that cannot be drawn leaves the image to be cleared whole by the next one.
    EXPECT_EQ(renderer.Draw(m_document, 9, 100.0f, error), ZelkTool::PageRenderer::Result::Failed);
    ASSERT_EQ(renderer.Draw(m_document, 1, 100.0f, error), ZelkTool::PageRenderer::Result::Drawn);
    EXPECT_TRUE(Pixels(*renderer.GetImage()) == m_alone[1]);
}

TEST_F(PageRendererTest, ThreadsEachWithTheirOwnImageDrawThePagesAsAlone)
{
    constexpr int kThreads = 4;
    std::vector<std::vector<int32_t>> wrong(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ZelkTool::PageRenderer renderer;
                std::string error;
                // Twice round the document, each thread from another page.
                for (int32_t step = 0; step < 18; ++step) {
                    const int32_t index = (step + 2 * t) % 9;
                    if (renderer.Draw(m_document, index, 100.0f, error) !=
                            ZelkTool::PageRenderer::Result::Drawn ||
                        Pixels(*renderer.GetImage()) != m_alone[static_cast<size_t>(index)])
                        wrong[static_cast<size_t>(t)].push_back(index);
                }
            });
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(wrong[static_cast<size_t>(t)].empty()) << "thread " << t;
}

} // namespace
