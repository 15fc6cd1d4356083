// Pages of one document drawn on several threads at once (printing beside the screen, pages
// exported in parallel): each picture equals the one drawn alone. Run under ThreadSanitizer by
// scripts/tsan, which shows any cache the drawings share without a lock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/pages/Page.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr float kDpi = 40.0f;

std::string DrawPage(Document& document, int32_t index)
{
    return DrawPageBytes(document, index, kDpi);
}

// Text in embedded TrueType, Type 3 and CID fonts, images and shadings of the corpus.
TEST(SharedDocument, PagesDrawnOnTwoThreadsAtOnceEqualThePagesDrawnAlone)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    for (const char* file : {"mikehaertl_php-pdftk/document1.pdf", "py-pdf_sample-files/google-doc-document.pdf",
                             "qpdf_qpdf/image-streams-small.pdf"}) {
        SCOPED_TRACE(file);
        const std::string path = CorpusFolder() + "/" + file;
        std::vector<std::string> alone;
        {
            CountingDocument document;
            ASSERT_TRUE(document.Open(path));
            for (int32_t i = 0; i < document.GetPageCount(); ++i)
                alone.push_back(DrawPage(document, i));
        }
        // A fresh document, so that fonts, glyph outlines and images are loaded by the threads
        // themselves; both threads draw every page, in opposite orders.
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        const int32_t count = document.GetPageCount();
        std::vector<std::string> forward(static_cast<size_t>(count)), backward(static_cast<size_t>(count));
        std::thread other([&] {
            for (int32_t i = count - 1; i >= 0; --i)
                backward[static_cast<size_t>(i)] = DrawPage(document, i);
        });
        for (int32_t i = 0; i < count; ++i)
            forward[static_cast<size_t>(i)] = DrawPage(document, i);
        other.join();
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_FALSE(alone[static_cast<size_t>(i)].empty());
            EXPECT_TRUE(forward[static_cast<size_t>(i)] == alone[static_cast<size_t>(i)]) << "page " << i + 1;
            EXPECT_TRUE(backward[static_cast<size_t>(i)] == alone[static_cast<size_t>(i)]) << "page " << i + 1;
        }
    }
}

// The render thread draws a page for the screen while another thread prints the same pages.
TEST(SharedDocument, TheRenderThreadAndAPrintDrawTheSamePagesAtOnce)
{
    const std::string path = CorpusFolder() + "/mikehaertl_php-pdftk/document1.pdf";
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    std::vector<std::string> alone;
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        for (int32_t i = 0; i < document.GetPageCount(); ++i)
            alone.push_back(DrawPage(document, i));
    }
    // The window outlives the document that paints into it.
    CountingTarget target;
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    std::thread printer([&] {
        for (int32_t i = 0; i < document.GetPageCount(); ++i)
            EXPECT_TRUE(DrawPage(document, i) == alone[static_cast<size_t>(i)]) << "page " << i + 1;
    });
    // Within the pages (A4, 595 × 842 pixels at this window's scale).
    const WindowRect visible{0, 0, 500, 700};
    int paints = 0;
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        float zoom = 100.0f, rotation = 0.0f;
        int32_t index = i;
        if (!document.DrawOnScreen(index, &target, zoom, rotation, visible)) {
            ASSERT_TRUE(target.WaitFor(++paints));
        }
        EXPECT_TRUE(document.DrawOnScreen(index, &target, zoom, rotation, visible));
    }
    printer.join();
}

} // namespace

// A page given up on one thread while another gets (and so loads) it again: both take the page's
// lock before the document's, so neither waits on the other for good, and the page drawn
// afterwards is whole.
TEST(SharedDocument, APageUnloadedWhileAnotherThreadGetsIt)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    const std::string path = CorpusFolder() + "/mikehaertl_php-pdftk/document1.pdf";
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    const std::string alone = DrawPage(document, 0);
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    std::thread other([&] {
        for (int round = 0; round < 200; ++round)
            page->Unload();
    });
    for (int round = 0; round < 200; ++round)
        EXPECT_EQ(document.GetPage(0), page);
    other.join();
    EXPECT_FALSE(alone.empty());
    EXPECT_TRUE(DrawPage(document, 0) == alone);
}
