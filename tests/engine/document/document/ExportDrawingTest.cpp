// Pages drawn for printing and export one after another: each page is given up once drawn, so
// that a long document keeps few pages loaded, and draws the same when drawn again. Pages the view
// shows, pages loaded before and modified pages keep their elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"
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
    const IndirectObjectCache& cache = *document.GetFile().GetObjectCache();
    std::vector<std::string> first;
    for (int32_t i = 0; i < count; ++i) {
        first.push_back(DrawPageBytes(document, i, kDpi, true));
        EXPECT_FALSE(first.back().empty());
        EXPECT_EQ(document.GetLoadedPageCount(), 0) << "after page " << i + 1;
        // Nor does a page given up keep what it read once: the page tree copied what it needs
        // of the page's dictionary, and the page reads its Resources again when it loads.
        const Page* page = document.GetPageList().MadePageAt(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(cache.Find(page->GetPageDictionary()->GetOwnReference().GetObjectNumber()), nullptr) << i + 1;
        EXPECT_FALSE(page->GetResources()->HasReadCopy()) << i + 1;
    }
    // Given up and read again, a page draws as it did the first time, and as Draw draws it; a
    // page kept loaded holds its Resources again.
    for (int32_t i : {0, count / 2, count - 1}) {
        EXPECT_TRUE(DrawPageBytes(document, i, kDpi, true) == first[static_cast<size_t>(i)]) << i + 1;
        EXPECT_TRUE(DrawPageBytes(document, i, kDpi) == first[static_cast<size_t>(i)]) << i + 1;
        EXPECT_TRUE(document.GetPage(i)->GetResources()->HasReadCopy()) << i + 1;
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

// Two pages naming one font, graphics state, colour space, shading pattern (over a shading of
// its own object), tiling pattern, shading, picture and form; the second page names some of them
// only.
std::filesystem::path SharedResourcesPdf(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 12 0 R] /Count 2 >>");
    pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 11 0 R "
                      "/Resources << /Font << /F1 70 0 R >> /ExtGState << /G1 71 0 R >> "
                      "/ColorSpace << /CS1 72 0 R >> /Pattern << /P1 30 0 R /T1 32 0 R >> "
                      "/Shading << /Sh1 33 0 R >> /XObject << /Im1 40 0 R /Fm1 50 0 R >> >> >>");
    pdf.SetStream(11, "",
                  "/G1 gs /Pattern cs /P1 scn 0 0 100 50 re f /T1 scn 100 0 50 50 re f "
                  "q 150 0 50 50 re W n /Sh1 sh Q q 50 0 0 50 0 50 cm /Im1 Do Q /Fm1 Do "
                  "/CS1 cs 1 scn 150 60 20 20 re f BT /F1 12 Tf 110 80 Td (Hi) Tj ET");
    pdf.SetObject(12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 13 0 R "
                      "/Resources << /Font << /F1 70 0 R >> /Pattern << /P1 30 0 R >> "
                      "/XObject << /Im1 40 0 R >> >> >>");
    pdf.SetStream(13, "",
                  "/Pattern cs /P1 scn 0 0 100 100 re f q 50 0 0 50 100 0 cm /Im1 Do Q "
                  "BT /F1 12 Tf 110 80 Td (Yo) Tj ET");
    pdf.SetObject(30, "<< /PatternType 2 /Shading 31 0 R >>");
    pdf.SetObject(31, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << "
                      "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    pdf.SetStream(32, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                      "/Resources << >>",
                  "0 0.6 0 rg 0 0 5 5 re f");
    pdf.SetObject(33, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [150 0 200 0] /Function << "
                      "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] /N 1 >> >>");
    const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /ASCIIHexDecode";
    pdf.SetStream(40, image, "ff000000ff000000ffffffff>");
    pdf.SetStream(41, image, "00ffff00ffffff00ff000000>");
    pdf.SetStream(50, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /Im2 41 0 R >> >>",
                  "q 30 0 0 30 60 60 cm /Im2 Do Q");
    pdf.SetObject(70, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(71, "<< /Type /ExtGState /LW 2 /ca 0.9 >>");
    pdf.SetObject(72, "[/Indexed /DeviceRGB 1 <ff00ff00ff80>]");
    const auto path = folder / "shared-resources.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The use count of every cached resource of every kind, by kind and object number.
std::map<std::pair<int32_t, uint32_t>, int32_t> UseCounts(Repository& repository)
{
    std::map<std::pair<int32_t, uint32_t>, int32_t> counts;
    const auto add = [&](int32_t kind, const auto& cache) {
        for (const auto& [number, entry] : cache)
            counts[{kind, number}] = entry.useCount;
    };
    add(ERK_GraphicsState, repository.GetGraphicsStates().GetCache());
    add(ERK_ColorSpace, repository.GetColorSpaces().GetCache());
    add(ERK_Pattern, repository.GetPatterns().GetCache());
    add(ERK_Shading, repository.GetShadings().GetCache());
    add(ERK_XObject, repository.GetXObjects().GetCache());
    add(ERK_Font, repository.GetFonts().GetCache());
    return counts;
}

// Whether the counts are the earlier ones, a resource cached since then counting none.
void ExpectCountsAsBefore(const std::map<std::pair<int32_t, uint32_t>, int32_t>& counts,
                          const std::map<std::pair<int32_t, uint32_t>, int32_t>& before)
{
    for (const auto& [key, count] : counts) {
        const auto earlier = before.find(key);
        EXPECT_EQ(count, earlier == before.end() ? 0 : earlier->second)
            << "kind " << key.first << " object " << key.second;
    }
}

// Whether the resource of the kind cached under the object number is loaded.
bool IsLoaded(Repository& repository, int32_t kind, uint32_t number)
{
    const auto loaded = [&](const auto& cache) {
        const auto found = cache.find(number);
        return found != cache.end() && found->second.resource && found->second.resource->IsLoaded();
    };
    switch (kind) {
    case ERK_GraphicsState:
        return loaded(repository.GetGraphicsStates().GetCache());
    case ERK_ColorSpace:
        return loaded(repository.GetColorSpaces().GetCache());
    case ERK_Pattern:
        return loaded(repository.GetPatterns().GetCache());
    case ERK_Shading:
        return loaded(repository.GetShadings().GetCache());
    case ERK_XObject:
        return loaded(repository.GetXObjects().GetCache());
    case ERK_Font:
        return loaded(repository.GetFonts().GetCache());
    }
    return false;
}

// A page drawn for export and given up gives back every use its names took, of every kind, and
// what it named unloads (the shading its pattern paints too) but its font, which later pages
// will most likely use again; drawn again, it draws the same.
TEST(ExportDrawing, AGivenUpPageGivesBackEveryUseItsNamesTook)
{
    const ScratchFolder folder("shareduse");
    const auto path = SharedResourcesPdf(folder.Path());
    CountingDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    Repository& repository = *document.GetRepository();
    const auto before = UseCounts(repository);
    const std::string first = DrawPageBytes(document, 0, 72.0f, true);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(document.GetPageList().PageAt(0)->IsLoaded());
    const auto after = UseCounts(repository);
    // Font, graphics state, colour space, two patterns, two shadings, two pictures and a form.
    EXPECT_GE(after.size(), before.size() + 10);
    ExpectCountsAsBefore(after, before);
    EXPECT_TRUE(IsLoaded(repository, ERK_Font, 70));
    for (const auto& [kind, number] : std::vector<std::pair<int32_t, uint32_t>>{{ERK_GraphicsState, 71},
                                                                              {ERK_ColorSpace, 72},
                                                                              {ERK_Pattern, 30},
                                                                              {ERK_Pattern, 32},
                                                                              {ERK_Shading, 31},
                                                                              {ERK_Shading, 33},
                                                                              {ERK_XObject, 40},
                                                                              {ERK_XObject, 41},
                                                                              {ERK_XObject, 50}})
        EXPECT_FALSE(IsLoaded(repository, kind, number)) << "kind " << kind << " object " << number;
    // Drawn again, often: the counts come back to the same values each time.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f, true) == first);
        EXPECT_EQ(UseCounts(repository), after);
    }
    EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f) == first);
}

// A resource two pages name stays loaded while the page still loaded (an editor's) uses it, after
// the other page was drawn and given up; the editor's page then draws as a fresh document draws it,
// and a page loaded before keeps all but its pictures' uses through an export drawing.
TEST(ExportDrawing, AResourceOfTwoPagesStaysWhileTheOtherPageUsesIt)
{
    const ScratchFolder folder("shareduse2");
    const auto path = SharedResourcesPdf(folder.Path());
    std::string expected;
    {
        CountingDocument fresh;
        ASSERT_TRUE(fresh.Open(path.string()));
        expected = DrawPageBytes(fresh, 1, 72.0f);
        ASSERT_FALSE(expected.empty());
    }
    CountingDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    Repository& repository = *document.GetRepository();
    Page* editorPage = document.GetPage(1);
    ASSERT_NE(editorPage, nullptr);
    const int32_t elements = editorPage->GetElements().Count();
    const auto loaded = UseCounts(repository);
    EXPECT_EQ(loaded.at({ERK_Font, 70}), 0);
    EXPECT_EQ(loaded.at({ERK_Pattern, 30}), 1);
    EXPECT_EQ(loaded.at({ERK_XObject, 40}), 1);

    ASSERT_FALSE(DrawPageBytes(document, 0, 72.0f, true).empty());
    EXPECT_FALSE(document.GetPageList().PageAt(0)->IsLoaded());
    EXPECT_EQ(UseCounts(repository).at({ERK_Pattern, 30}), 1);
    EXPECT_EQ(UseCounts(repository).at({ERK_XObject, 40}), 1);
    EXPECT_EQ(UseCounts(repository).at({ERK_Pattern, 32}), 0);
    for (const auto& [kind, number] :
         std::vector<std::pair<int32_t, uint32_t>>{{ERK_Font, 70}, {ERK_Pattern, 30}, {ERK_Shading, 31}, {ERK_XObject, 40}})
        EXPECT_TRUE(IsLoaded(repository, kind, number)) << "kind " << kind << " object " << number;
    EXPECT_FALSE(IsLoaded(repository, ERK_Pattern, 32));
    EXPECT_FALSE(IsLoaded(repository, ERK_XObject, 50));

    // The editor's page works on: it draws as before, its elements untouched.
    EXPECT_TRUE(document.GetPage(1) == editorPage);
    EXPECT_EQ(editorPage->GetElements().Count(), elements);
    EXPECT_TRUE(DrawPageBytes(document, 1, 72.0f) == expected);
    ExpectCountsAsBefore(UseCounts(repository), loaded);

    // Drawn for export, the editor's page gives up its picture and its pattern (what keeps
    // decoded or rendered data) but keeps its font, and takes them again when drawn next.
    EXPECT_TRUE(DrawPageBytes(document, 1, 72.0f, true) == expected);
    EXPECT_TRUE(editorPage->IsLoaded());
    const auto unbound = UseCounts(repository);
    EXPECT_EQ(unbound.at({ERK_XObject, 40}), 0);
    EXPECT_EQ(unbound.at({ERK_Pattern, 30}), 0);
    for (const auto& [kind, number] :
         std::vector<std::pair<int32_t, uint32_t>>{{ERK_Pattern, 30}, {ERK_Shading, 31}, {ERK_XObject, 40}})
        EXPECT_FALSE(IsLoaded(repository, kind, number)) << "kind " << kind << " object " << number;
    EXPECT_TRUE(IsLoaded(repository, ERK_Font, 70));
    EXPECT_TRUE(DrawPageBytes(document, 1, 72.0f) == expected);
    ExpectCountsAsBefore(UseCounts(repository), loaded);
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

// Two pages with annotations: page 1 a link and an entry kept as read whose own appearance is a
// blue square (at 150..180 x 20..80 of its 200 x 100 points), page 2 a note.
std::filesystem::path AnnotatedPdf(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 20 0 R] /Count 2 >>");
    pdf.SetObject(10,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 11 0 R /Resources << >> "
                  "/Annots [12 0 R 13 0 R] >>");
    pdf.SetStream(11, "", "1 0 0 rg 0 0 100 100 re f");
    pdf.SetObject(12,
                  "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] /Dest [20 0 R /Fit] >>");
    pdf.SetObject(13, "<< /Type /Annot /Subtype /Square /Rect [150 20 180 80] /AP << /N 14 0 R >> >>");
    pdf.SetStream(14, "/Type /XObject /Subtype /Form /BBox [0 0 30 60]", "0 0 1 rg 0 0 30 60 re f");
    pdf.SetObject(20,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 11 0 R /Resources << >> "
                  "/Annots [21 0 R] >>");
    pdf.SetObject(21, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (a note) >>");
    const auto path = folder / "annotated.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// What an export drawing reads once of a page (its dictionary, its content stream, its
// annotations' dictionaries, the page a link leads to) is copied where it is used, not kept in
// the file's object cache; the page draws the same when read again.
TEST(ExportDrawing, WhatAPageReadsOnceStaysOutOfTheObjectCache)
{
    const ScratchFolder folder("readonce");
    CountingDocument document;
    ASSERT_TRUE(document.Open(AnnotatedPdf(folder.Path())));
    const IndirectObjectCache& cache = *document.GetFile().GetObjectCache();
    const std::string first = DrawPageBytes(document, 0, 72.0f, true);
    ASSERT_FALSE(first.empty());
    for (uint32_t number : {10u, 11u, 12u, 13u, 20u})
        EXPECT_EQ(cache.Find(number), nullptr) << number;
    EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f) == first);
    const auto& links = document.GetPageList().PageAt(0)->GetAnnotationsManager().GetLinkAnnotations();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front()->GetRect().x2, 50.0f);
}

// The annotations an export drawing had to read go with its page unless they were changed or
// handed out: read again, they draw the same. A store of notes stays (they hold replies and
// popups), and so does one read before, one whose link is held elsewhere or edited; the edit is
// saved.
TEST(ExportDrawing, AGivenUpPageLetsTheAnnotationsItReadGoUnlessChangedOrHeld)
{
    const ScratchFolder folder("annotsgo");
    const auto path = AnnotatedPdf(folder.Path());
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        AnnotationsManager& links = document.GetPageList().PageAt(0)->GetAnnotationsManager();
        AnnotationsManager& note = document.GetPageList().PageAt(1)->GetAnnotationsManager();
        const std::string first = DrawPageBytes(document, 0, 72.0f, true);
        ASSERT_EQ(first.size(), 200u * 100u * 4u);
        // The square's appearance was drawn (blue, opaque; bytes B G R A).
        EXPECT_EQ(first.substr((50u * 200u + 165u) * 4u, 4u), std::string("\xFF\x00\x00\xFF", 4));
        EXPECT_FALSE(links.IsLoaded());
        EXPECT_FALSE(DrawPageBytes(document, 1, 72.0f, true).empty());
        EXPECT_TRUE(note.IsLoaded());
        EXPECT_FALSE(note.Release());
        // Read again for the next drawing, for export or not.
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f, true) == first);
        EXPECT_FALSE(links.IsLoaded());
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f) == first);
        ASSERT_TRUE(links.IsLoaded());
        ASSERT_EQ(links.GetLinkAnnotations().size(), 1u);

        // Read before the export (by the view, an editor): it stays.
        Page* page = document.GetPageList().PageAt(0);
        page->Unload();
        EXPECT_TRUE(DrawPageBytes(document, 0, 72.0f, true) == first);
        EXPECT_TRUE(links.IsLoaded());
        {
            const std::shared_ptr<LinkAnnotation> held = links.GetLinkAnnotations().front();
            EXPECT_FALSE(links.Release());
        }
        links.GetLinkAnnotations().front()->SetContents(CUString(u"edited"));
        EXPECT_FALSE(links.Release());
        EXPECT_TRUE(links.IsLoaded());
        EXPECT_EQ(document.Save(WidePath(folder.Path() / "saved.pdf"), DocumentInfoDefaults{}),
                  Document::kSaved);
    }
    CountingDocument saved;
    ASSERT_TRUE(saved.Open(folder.Path() / "saved.pdf"));
    Page* page = saved.GetPage(0);
    ASSERT_NE(page, nullptr);
    const auto& linksRead = page->GetAnnotationsManager().GetLinkAnnotations();
    ASSERT_EQ(linksRead.size(), 1u);
    EXPECT_EQ(linksRead.front()->GetContents(), CUString(u"edited"));
}

} // namespace

// A resolution holds whatever the page's UserUnit: the page fills a canvas of its box size at
// that resolution, its right half painted black, as the same page without a UserUnit does.
TEST(ExportDrawing, AResolutionFillsTheCanvasWhateverTheUserUnit)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] /Contents 5 0 R >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] /UserUnit 2 /Contents 5 0 R >>");
    pdf.SetStream(5, "", "0 g 10 0 10 10 re f");
    ScratchFolder folder("resolution");
    WriteFile(folder.Path() / "units.pdf", pdf.Build("/Root 1 0 R"));
    CountingDocument document;
    ASSERT_TRUE(document.Open((folder.Path() / "units.pdf").string()));
    for (const bool forExport : {false, true})
        for (int32_t index : {0, 1}) {
            // 20 × 10 pixels at 72 dpi, four bytes each.
            const std::string bytes = DrawPageBytes(document, index, 72.0f, forExport);
            ASSERT_EQ(bytes.size(), 20u * 10u * 4u) << index;
            const auto grey = [&](int x, int y) { return static_cast<unsigned char>(bytes[(y * 20 + x) * 4]); };
            EXPECT_EQ(grey(5, 5), 255) << index;
            EXPECT_EQ(grey(15, 5), 0) << index;
            EXPECT_EQ(grey(19, 9), 0) << index;
        }
}

// A 1-bit picture over the budget of held pixels (lowered for the test) placed twice on a page,
// small and then large, and a damaged fax picture on a second page. Drawn for export, the page
// reads the picture for its small drawing and reads it again for the large one: the large one is
// byte for byte the view's drawing, the small one within 2 levels of it; the damaged picture
// draws nothing either way, and the rest of its page draws.
TEST(ExportDrawing, APictureReadForTheSizeItIsDrawnAtDrawsAsTheViewDrawsIt)
{
    std::string cells(512 * 512 / 8, '\0');
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (((x / 24 + y / 24) % 2 == 0) != ((x - 256) * (x - 256) + (y - 256) * (y - 256) < 160 * 160))
                cells[static_cast<size_t>(y) * 64 + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    std::string fax = FilterTest::ReadFixture("fax/g4.fax");
    for (size_t i = fax.size() / 3; i < fax.size() / 3 + 16; ++i)
        fax[i] = '\0';
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R "
                     "/Resources << /XObject << /Im0 7 0 R >> >> >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R "
                     "/Resources << /XObject << /Im0 8 0 R >> >> >>");
    pdf.SetStream(5, "", "q 16 0 0 16 4 4 cm /Im0 Do Q q 60 0 0 60 30 30 cm /Im0 Do Q");
    pdf.SetStream(6, "", "0 0 1 rg 0 0 50 100 re f q 20 0 0 20 60 60 cm /Im0 Do Q");
    pdf.SetStream(7,
                  "/Type /XObject /Subtype /Image /Width 512 /Height 512 /BitsPerComponent 1 "
                  "/ColorSpace /DeviceGray /Filter /FlateDecode",
                  FlateEncode(std::span(reinterpret_cast<const uint8_t*>(cells.data()), cells.size()), 6));
    pdf.SetStream(
        8,
        "/Type /XObject /Subtype /Image /Width 2620 /Height 2620 /BitsPerComponent 1 /ImageMask true "
        "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2620 /Rows 48 /BlackIs1 true >>",
        fax);
    ScratchFolder folder("drawn-size");
    WriteFile(folder.Path() / "pictures.pdf", pdf.Build("/Root 1 0 R"));
    struct Lowered
    {
        Lowered() { SetImagePixelBudget(20'000); }
        ~Lowered() { SetImagePixelBudget(0); }
    } lowered;
    for (int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        CountingDocument exported, viewed;
        ASSERT_TRUE(exported.Open((folder.Path() / "pictures.pdf").string()));
        ASSERT_TRUE(viewed.Open((folder.Path() / "pictures.pdf").string()));
        const int64_t decodes = XObjectImage::GetDecodeCount();
        const std::string ours = DrawPageBytes(exported, index, 72.0f, true);
        // Read small, then again for the large drawing; the damaged one once, in vain.
        EXPECT_EQ(XObjectImage::GetDecodeCount() - decodes, index == 0 ? 2 : 1);
        const std::string view = DrawPageBytes(viewed, index, 72.0f);
        ASSERT_EQ(ours.size(), 100u * 100u * 4u);
        ASSERT_EQ(view.size(), ours.size());
        int apart = 0, apartInLarge = 0, painted = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const int difference =
                std::abs(static_cast<unsigned char>(ours[i]) - static_cast<unsigned char>(view[i]));
            const size_t x = i / 4 % 100, y = i / 400;
            apart = std::max(apart, difference);
            if (x >= 30 && x < 90 && y >= 10 && y < 70)
                apartInLarge = std::max(apartInLarge, difference);
            painted += ours[i] != '\xFF';
        }
        EXPECT_LE(apart, 2);
        EXPECT_EQ(apartInLarge, 0);
        // The pictures of the first page, the blue half of the second.
        EXPECT_GE(painted, index == 0 ? 1000 : 5000 * 2);
    }
}
