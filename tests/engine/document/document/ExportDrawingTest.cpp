// Pages drawn for printing and export one after another: each page is given up once drawn, so
// that a long document keeps few pages loaded, and draws the same when drawn again. Pages the view
// shows, pages loaded before and modified pages keep their elements.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/elements/Pattern.h"
#include "engine/content/images/XObject.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/resources/Repository.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr float kDpi = 12.0f;

// 43 pages of text.
std::string LongFile()
{
    return CorpusFolder() + "/qpdf_qpdf/deterministic-id-in.pdf";
}

TEST(ExportDrawing, DrawingEveryPageKeepsTheLoadedPagesBounded)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(LongFile()));
    const int32_t count = document.GetPageCount();
    ASSERT_GT(count, 40);
    std::vector<std::string> first;
    for (int32_t i = 0; i < count; ++i) {
        first.push_back(DrawPageBytes(document, i, kDpi, true));
        EXPECT_FALSE(first.back().empty());
        EXPECT_EQ(document.GetLoadedPageCount(), 0) << "after page " << i + 1;
    }
    // Given up and read again, a page draws as it did the first time, and as Draw draws it.
    for (int32_t i : {0, count / 2, count - 1}) {
        EXPECT_TRUE(DrawPageBytes(document, i, kDpi, true) == first[static_cast<size_t>(i)]) << i + 1;
        EXPECT_TRUE(DrawPageBytes(document, i, kDpi) == first[static_cast<size_t>(i)]) << i + 1;
    }
}

TEST(ExportDrawing, PagesInUseKeepTheirElements)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(LongFile()));
    // Page 1 loaded before (as the view or an editor loads it), page 2 shown, page 3 edited.
    ASSERT_NE(document.GetPage(0), nullptr);
    document.GetPageList().PageAt(1)->SetVisible(true);
    document.GetPageList().PageAt(2)->SetModified(true);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(DrawPageBytes(document, i, kDpi, true).empty());
    PageList& pages = document.GetPageList();
    EXPECT_TRUE(pages.PageAt(0)->IsLoaded());
    EXPECT_TRUE(pages.PageAt(1)->IsLoaded());
    EXPECT_TRUE(pages.PageAt(2)->IsLoaded());
    EXPECT_FALSE(pages.PageAt(3)->IsLoaded());
    // The page loaded before gave up its decoded images only.
    EXPECT_FALSE(pages.PageAt(0)->IsPrepared());
}

// Pages whose images carry soft masks of their own objects (JPEG 2000 pictures, JBIG2 masks).
std::string MaskedImagesFile()
{
    return CorpusFolder() + "/py-pdf_pypdf/Seige_of_Vicksburg_Sample_OCR.pdf";
}

// A page given up gives back the uses of its images, and an image unloading gives back those of
// its masks: nothing stays decoded for a page no longer drawn, and the page draws the same again.
TEST(ExportDrawing, AGivenUpPageLetsItsImagesAndTheirMasksGo)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(MaskedImagesFile()));
    const std::string first = DrawPageBytes(document, 0, kDpi, true);
    ASSERT_FALSE(first.empty());
    const auto& cache = document.GetRepository()->GetXObjects().GetCache();
    int32_t images = 0;
    for (const auto& [number, entry] : cache) {
        ASSERT_TRUE(entry.resource);
        EXPECT_EQ(entry.useCount, 0) << "object " << number;
        EXPECT_FALSE(entry.resource->IsLoaded()) << "object " << number;
        ++images;
    }
    // Two pictures and the soft mask of one.
    EXPECT_GE(images, 3);
    EXPECT_TRUE(DrawPageBytes(document, 0, kDpi, true) == first);
    EXPECT_TRUE(DrawPageBytes(document, 0, kDpi) == first);
}

// A page loaded before keeps its elements, but its images (and their masks) still go once drawn.
TEST(ExportDrawing, APageLoadedBeforeLetsItsImagesGoToo)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(MaskedImagesFile()));
    ASSERT_NE(document.GetPage(1), nullptr);
    EXPECT_FALSE(DrawPageBytes(document, 1, kDpi, true).empty());
    EXPECT_TRUE(document.GetPageList().PageAt(1)->IsLoaded());
    for (const auto& [number, entry] : document.GetRepository()->GetXObjects().GetCache()) {
        EXPECT_EQ(entry.useCount, 0) << "object " << number;
        EXPECT_FALSE(entry.resource->IsLoaded()) << "object " << number;
    }
}

// A page that draws a form naming a shading pattern, a picture and a form of its own that names
// another picture.
std::filesystem::path FormResourcesPdf(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
    pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 11 0 R "
                      "/Resources << /XObject << /Fm1 20 0 R >> >> >>");
    pdf.SetStream(11, "", "/Fm1 Do");
    pdf.SetStream(20,
                  "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Pattern << /P1 30 0 R >> "
                  "/XObject << /Im1 40 0 R /Fm2 50 0 R >> >>",
                  "/Pattern cs /P1 scn 0 0 100 100 re f q 50 0 0 50 100 0 cm /Im1 Do Q /Fm2 Do");
    pdf.SetObject(30, "<< /PatternType 2 /Shading 31 0 R >>");
    pdf.SetObject(31, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << "
                      "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /ASCIIHexDecode";
    pdf.SetStream(40, image, "ff000000ff000000ffffffff>");
    pdf.SetStream(41, image, "00ffff00ffffff00ff000000>");
    pdf.SetStream(50, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /Im2 41 0 R >> >>",
                  "q 50 0 0 50 150 50 cm /Im2 Do Q");
    const auto path = folder / "form-resources.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Whatever a page drew through its forms goes with the page: the forms' own patterns, pictures and
// inner forms are unloaded once it is given up (nothing they cached stays), and the page draws the
// same again, whether or not it was loaded before.
TEST(ExportDrawing, AGivenUpPageLetsWhatItsFormsNamedGo)
{
    const ScratchFolder folder("formuse");
    const auto path = FormResourcesPdf(folder.Path());
    for (const bool loadedBefore : {false, true}) {
        SCOPED_TRACE(loadedBefore ? "loaded before" : "loaded for the drawing");
        CountingDocument document;
        ASSERT_TRUE(document.Open(path.string()));
        if (loadedBefore) {
            ASSERT_NE(document.GetPage(0), nullptr);
        }
        const std::string first = DrawPageBytes(document, 0, 72.0f, true);
        ASSERT_FALSE(first.empty());
        Repository& repository = *document.GetRepository();
        const auto expectAllUnloaded = [](const auto& cache, size_t least) {
            EXPECT_GE(cache.size(), least);
            for (const auto& [number, entry] : cache) {
                ASSERT_TRUE(entry.resource);
                EXPECT_EQ(entry.useCount, 0) << "object " << number;
                EXPECT_FALSE(entry.resource->IsLoaded()) << "object " << number;
            }
        };
        // The two forms and the two pictures; the pattern.
        expectAllUnloaded(repository.GetXObjects().GetCache(), 4);
        expectAllUnloaded(repository.GetPatterns().GetCache(), 1);
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f, true) == first);
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f) == first);
        // The pattern painted the left half (200 pixels a row at 72 dpi).
        EXPECT_NE(first.substr((50 * 200 + 10) * 4, 4), std::string(4, '\xFF'));
    }
}

// As zelktool render --jobs draws: threads take the pages in turn from one document.
TEST(ExportDrawing, PagesDrawnOnSeveralThreadsAreGivenUpToo)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(LongFile()));
    const int32_t count = document.GetPageCount();
    constexpr int kThreads = 4;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> mostLoaded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int32_t i = next++; i < count; i = next++) {
                DrawPageBytes(document, i, kDpi, true);
                const int32_t loaded = document.GetLoadedPageCount();
                for (int32_t most = mostLoaded;
                     loaded > most && !mostLoaded.compare_exchange_weak(most, loaded);)
                    ;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(mostLoaded.load(), kThreads);
    EXPECT_EQ(document.GetLoadedPageCount(), 0);
}

} // namespace
