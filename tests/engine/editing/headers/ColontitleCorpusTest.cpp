// Header/footer blocks on real multi-page files: a block of every page (a text run and a
// picture) and one of the odd-numbered pages are saved into the pages, found again when the
// saved file loads, and written again unchanged: qpdf finds the files sound, pdftotext shows the
// header text on exactly the pages of its range, and mutool draws every page of the second save
// as it drew the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PaginationPeek.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A document whose block manager is attached before a file is opened, so that pages loaded later
// can turn their stored headers into blocks. The document owns the manager, and the raw pointer
// beside it is good only while the document lives.
struct Managed
{
    Managed()
    {
        // The raw pointer is taken before the move, which leaves owned empty.
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
    }
    CountingDocument document;
    ZelkColontitleMng* manager = nullptr;
};

std::vector<int32_t> Modes(const ZelkColontitleMng& manager)
{
    std::vector<int32_t> modes;
    for (int32_t i = 0; i < manager.GetBlockCount(); ++i)
        modes.push_back(manager.GetBlock(i)->GetMode());
    return modes;
}

// Every page drawn by mutool at 36 dpi.
std::vector<RgbPicture> Drawn(const fs::path& pdf, int pages, const fs::path& folder)
{
    // mutool puts the page number, counted from 1, in place of %d, so page 2 of first.pdf becomes
    // first-2.png. The stem in the name keeps the two saves apart in one folder.
    const std::string pattern = (folder / (pdf.stem().string() + "-%d.png")).string();
    const ProcessResult result =
        RunProcess({"mutool", "draw", "-q", "-r", "36", "-o", pattern, pdf.string()}, 300);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    // Sized up front so that index page - 1 stays right even when a picture can't be read; that
    // failure is recorded and the loop goes on.
    std::vector<RgbPicture> drawn(static_cast<size_t>(pages));
    for (int page = 1; page <= pages; ++page) {
        std::string error;
        EXPECT_TRUE(ReadPng((folder / (pdf.stem().string() + "-" + std::to_string(page) + ".png")).string(),
                            drawn[static_cast<size_t>(page - 1)], error))
            << error;
    }
    return drawn;
}

// A copy of the page's longest run (of another text than the one to skip), put at the point.
std::unique_ptr<CPhrase> HeaderRun(Page& page, const Point& at, std::string& text,
                                   const std::string& skip = "")
{
    // Stays null until a run passes the text check; the strict comparison then keeps the earliest
    // of equally long runs. With the default skip, runs of empty text are passed over.
    CPhrase* longest = nullptr;
    page.GetElements().ForEachLeaf([&](PageElement& element) {
        if (element.GetKind() == kElementTextObject)
            for (const std::unique_ptr<CPhrase>& run : static_cast<TextObject&>(element).GetPhrases())
                if ((!longest || run->GetSymbolCount() > longest->GetSymbolCount()) &&
                    run->GetText().ToUtf8() != skip)
                    longest = run.get();
    });
    if (!longest)
        return nullptr;
    // A copy leaves the page's own run where it is, so the counts before and after the save differ
    // only by what the header adds.
    std::unique_ptr<CPhrase> copy = longest->CopyConstruct();
    copy->MoveTo(at);
    text = copy->GetText().ToUtf8();
    return copy;
}

// The parameter is a path relative to the corpus folder.
class ColontitleCorpusTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ColontitleCorpusTest, BlocksSurviveASaveAReopenAndASecondSave)
{
    const fs::path source = CorpusFolder() + "/" + GetParam();
    if (!fs::exists(source))
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("header-corpus");
    const fs::path first = folder / "first.pdf";
    std::string allText;
    std::string oddText;
    int32_t pages = 0;
    {
        Managed made;
        ASSERT_TRUE(made.document.Open(source));
        pages = made.document.GetPageCount();
        // With three pages the odd-numbered range covers at least pages 1 and 3, with page 2
        // between them to stay without it.
        ASSERT_GE(pages, 3);
        Page& page = *made.document.GetPage(0);
        // The box's corners may come in either order, so the edges are taken with min and max.
        const Rectangle box = page.GetPageBox();
        const float top = std::max(box.y1, box.y2);
        const float left = std::min(box.x1, box.x2);

        auto all = std::make_unique<Colontitle>(Colontitle::kAllPages, made.document);
        std::vector<std::unique_ptr<CPhrase>> runs;
        runs.push_back(HeaderRun(page, {left + 20, top - 12}, allText));
        ASSERT_TRUE(runs.back());
        all->AddRuns(std::move(runs));
        all->RebuildTextBlocks();
        std::shared_ptr<Image> bitmap = Image::Create(4, 4, PixelFormat::Argb32);
        {
            // The inner scope releases the lock on the pixels before the bitmap is made into a
            // picture.
            ImageBitsLock bits(*bitmap, true, PixelFormat::Argb32);
            // An opaque checkerboard of two colours: pixel (0, 0) has an even sum and gets
            // 0xFF2020CC, its neighbour (1, 0) gets 0xFFCC2020.
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    bits.Pixels(y)[x] = (x + y) % 2 ? 0xFFCC2020u : 0xFF2020CCu;
        }
        std::unique_ptr<RasterImage> picture = page.InsertImageBitmap(*bitmap);
        ASSERT_TRUE(picture);
        // A 16 by 16 square from left + 4 to left + 20 and from top - 20 to top - 4, so it ends
        // where the header text begins.
        picture->GetState().ctm = Matrix(16, 0, 0, 16, left + 4, top - 20);
        all->InsertImage(std::move(picture), -1);
        made.manager->InsertBlock(std::move(all), -1);

        auto odd = std::make_unique<Colontitle>(Colontitle::kOddNumberedPages, made.document);
        // Skipping the first block's text gives the two blocks different texts, which can then be
        // counted separately. This one stands 6 units above the bottom edge.
        runs.push_back(HeaderRun(page, {left + 20, std::min(box.y1, box.y2) + 6}, oddText, allText));
        ASSERT_TRUE(runs.back());
        odd->AddRuns(std::move(runs));
        odd->RebuildTextBlocks();
        made.manager->InsertBlock(std::move(odd), -1);

        made.manager->InvalidateAllPages();
        ASSERT_EQ(made.document.Save(WidePath(first), DocumentInfoDefaults{}), Document::kSaved);
    }
    EXPECT_EQ(QpdfCheckFailure(first), "");
    for (int page = 1; page <= pages; ++page) {
        // The source's own count is subtracted because the text was copied from the document: if
        // page 1 held it once, it must now hold it twice.
        const std::string before = PdftotextPage(source, page);
        const std::string after = PdftotextPage(first, page);
        EXPECT_EQ(Occurrences(after, allText) - Occurrences(before, allText), 1) << "page " << page;
        // The shorter text may also stand inside the longer one, which every page gained.
        EXPECT_EQ(Occurrences(after, oddText) - Occurrences(before, oddText),
                  page % 2 + Occurrences(allText, oddText))
            << "page " << page;
    }

    // Opened again, any page finds both blocks with their modes; all pages written again.
    const fs::path second = folder / "second.pdf";
    {
        Managed again;
        ASSERT_TRUE(again.document.Open(first));
        // The last page may have an even number and then carries only the block of every page.
        // Index 0 is page number 1, which lies in both ranges, so after it both blocks must be
        // known.
        again.document.GetPage(pages - 1);
        again.document.GetPage(0);
        std::vector<int32_t> modes = Modes(*again.manager);
        // Sorted because the order in which the blocks are found isn't checked here; 1 is the mode
        // of every page and 3 that of the odd-numbered ones.
        std::sort(modes.begin(), modes.end());
        EXPECT_EQ(modes, (std::vector<int32_t>{1, 3}));
        for (int32_t i = 0; i < again.document.GetPageCount(); ++i)
            again.document.GetPage(i);
        EXPECT_EQ(again.manager->GetBlockCount(), 2) << "no page adds a block";
        again.manager->InvalidateAllPages();
        ASSERT_EQ(again.document.Save(WidePath(second), DocumentInfoDefaults{}), Document::kSaved);
    }
    EXPECT_EQ(QpdfCheckFailure(second), "");
    // Both saves are drawn only after the documents that wrote them have gone out of scope.
    const std::vector<RgbPicture> firstDrawn = Drawn(first, pages, folder.Path());
    const std::vector<RgbPicture> secondDrawn = Drawn(second, pages, folder.Path());
    for (size_t page = 0; page < firstDrawn.size(); ++page) {
        const PageFigures figures = ComparePages(secondDrawn[page], firstDrawn[page]);
        EXPECT_TRUE(figures.sizesAgree) << "page " << page + 1;
        EXPECT_LE(figures.differingShare, 0.001) << "page " << page + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ColontitleCorpusTest,
                         ::testing::Values("mozilla_pdf.js/TAMReview.pdf",
                                           "qpdf_qpdf/deterministic-id-in.pdf"));

} // namespace
