// A document whose pages draw many page-sized form bitmaps, tiling pattern cells and soft masks:
// each kind is counted in the ledger of kept bitmaps (a form's once it is drawn again), a page of
// more of them than the budget holds keeps within it (counted through the ledger), draws the same
// pixels again through bitmaps made anew, and draws them on two threads at once; closing the
// document gives its bytes back.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/content/canvas/BitmapLedger.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/objects/base/CacheBudgets.h"
#include "tests/engine/document/document/DocumentFixtures.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr float kDpi = 108.0f;
// A page-sized bitmap at that resolution: 918 × 1188 pixels of four bytes.
constexpr size_t kPageBitmapBytes = size_t{918} * 1188 * 4;

// The content painting through forms 100 + i, patterns 200 + i and soft masks 300 + i (whose
// groups are 400 + i), each a page-sized bitmap, every one with a stripe of its own.
std::string Painting(int forms, int patterns, int masks, int first)
{
    std::string content;
    for (int i = first; i < first + forms; ++i)
        content += "/F" + std::to_string(i) + " Do\n";
    for (int i = first; i < first + patterns; ++i)
        content +=
            "/Pattern cs /P" + std::to_string(i) + " scn 0 " + std::to_string(20 * i) + " 612 10 re f\n";
    for (int i = first; i < first + masks; ++i)
        content +=
            "q /G" + std::to_string(i) + " gs 0 0 1 rg " + std::to_string(20 * i) + " 0 10 792 re f Q\n";
    return content;
}

// Pages: two forms; two patterns; two soft masks; then ten forms, six patterns and six soft masks,
// which together hold more than the budget.
std::string CraftedPdf()
{
    constexpr int kEach = 10;
    std::string resources = "<< /XObject <<";
    for (int i = 0; i < kEach; ++i)
        resources += " /F" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R";
    resources += " >> /Pattern <<";
    for (int i = 0; i < kEach; ++i)
        resources += " /P" + std::to_string(i) + " " + std::to_string(200 + i) + " 0 R";
    resources += " >> /ExtGState <<";
    for (int i = 0; i < kEach; ++i)
        resources += " /G" + std::to_string(i) + " " + std::to_string(300 + i) + " 0 R";
    resources += " >> >>";

    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /Count 4 >>");
    pdf.SetObject(5, resources);
    const std::string pages[] = {Painting(2, 0, 0, 0), Painting(0, 2, 0, 0), Painting(0, 0, 2, 0),
                                 Painting(10, 6, 6, 2)};
    for (int p = 0; p < 4; ++p) {
        pdf.SetObject(10 + p,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents " +
                          std::to_string(20 + p) + " 0 R >>");
        pdf.SetStream(20 + p, "", pages[p]);
    }
    const std::string page = "/BBox [0 0 612 792]";
    for (int i = 0; i < kEach; ++i) {
        const std::string stripe = std::to_string(20 * i);
        const std::string grey = std::to_string(0.05 * i);
        pdf.SetStream(100 + i, "/Type /XObject /Subtype /Form " + page,
                      grey + " 0.5 0 rg " + stripe + " " + stripe + " 30 30 re f");
        pdf.SetStream(200 + i,
                      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 " + page +
                          " /XStep 612 /YStep 792 /Resources << >>",
                      "1 " + grey + " 0 rg 0 0 306 792 re f");
        pdf.SetObject(300 + i, "<< /Type /ExtGState /SMask << /S /Luminosity /G " + std::to_string(400 + i) +
                                   " 0 R >> >>");
        pdf.SetStream(400 + i,
                      "/Type /XObject /Subtype /Form " + page +
                          " /Group << /S /Transparency /CS /DeviceRGB >>",
                      "1 1 1 rg 0 0 612 " + std::to_string(400 + 20 * i) + " re f");
    }
    return pdf.Build("/Root 1 0 R");
}

TEST(KeptBitmapsBudget, APageOfMoreFormsPatternsAndMasksThanTheBudgetKeepsWithinIt)
{
    ScratchFolder folder("kept-bitmaps-budget");
    const auto path = folder / "crafted.pdf";
    WriteFile(path, CraftedPdf());
    BitmapLedger& ledger = BitmapLedger::Shared();
    ASSERT_EQ(ledger.GetBudget(), kBudgetKeptBitmapBytes);
    // Glyph masks kept by earlier drawing in this process would be evicted by this page and
    // leave the ledger below where it started.
    GlyphMaskCache::Shared().Clear();
    const size_t start = ledger.GetHeld();
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(path.string()));
        ASSERT_EQ(document.GetPageCount(), 4);

        // Each kind is counted: two page-sized bitmaps of forms, of pattern cells, of soft-mask
        // groups (and their masks), none of which pushes another out yet. A form keeps its
        // bitmap once drawn again: the page of forms keeps nothing at first.
        const char* kinds[] = {"forms", "patterns", "soft masks"};
        std::string drawn[3];
        size_t before = start;
        for (int32_t page = 0; page < 3; ++page) {
            SCOPED_TRACE(kinds[page]);
            drawn[page] = DrawPageBytes(document, page, kDpi);
            EXPECT_FALSE(drawn[page].empty());
            if (page == 0) {
                EXPECT_LT(ledger.GetHeld(), before + kPageBitmapBytes);
                EXPECT_TRUE(DrawPageBytes(document, page, kDpi) == drawn[page]);
            }
            EXPECT_GE(ledger.GetHeld(), before + 2 * kPageBitmapBytes);
            before = ledger.GetHeld();
        }

        // A page of more than the budget: the ledger stays within it, filled.
        const std::string alone = DrawPageBytes(document, 3, kDpi);
        ASSERT_FALSE(alone.empty());
        EXPECT_LE(ledger.GetHeld(), kBudgetKeptBitmapBytes);
        EXPECT_GE(ledger.GetHeld(), kBudgetKeptBitmapBytes - 2 * kPageBitmapBytes);
        // Drawn again through the bitmaps evicted and made anew: the same pixels.
        EXPECT_TRUE(DrawPageBytes(document, 3, kDpi) == alone);

        // Two threads drawing the pages at once, making and evicting bitmaps of one another's.
        std::string other[2];
        std::thread thread([&] {
            for (std::string& pixels : other)
                pixels = DrawPageBytes(document, 3, kDpi);
        });
        for (int round = 0; round < 2; ++round)
            for (int32_t page = 0; page < 3; ++page)
                EXPECT_TRUE(DrawPageBytes(document, page, kDpi) == drawn[page]) << kinds[page];
        thread.join();
        EXPECT_TRUE(other[0] == alone);
        EXPECT_TRUE(other[1] == alone);
        EXPECT_LE(ledger.GetHeld(), kBudgetKeptBitmapBytes);
    }
    // The document's forms, patterns and masks are gone, and so are their bytes.
    EXPECT_EQ(ledger.GetHeld(), start);
}

} // namespace
} // namespace Zelk
