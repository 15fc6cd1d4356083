// The pages of a document in the order and at the sizes pdfinfo gives, for page trees of nested
// nodes that pass their boxes and rotation down.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

TEST(DocumentPages, NestedTreesGiveThePagesInPdfinfosOrderAndSizes)
{
    // Root [A, page 1, B]; A [page 2, C]; C [page 3, page 4]; B [page 5]. A passes a MediaBox and
    // Rotate down, C a CropBox; B a Rotate of its own; pages name their own where marked.
    ScratchFolder folder("document-nested");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 10 0 R 4 0 R] /Count 5 /MediaBox [0 0 612 792] >>");
    pdf.SetObject(3, "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 500] "
                     "/Rotate 90 >>");
    pdf.SetObject(5, "<< /Type /Pages /Parent 3 0 R /Kids [12 0 R 13 0 R] /Count 2 /CropBox [10 20 210 320] >>");
    pdf.SetObject(4, "<< /Type /Pages /Parent 2 0 R /Kids [14 0 R] /Count 1 /Rotate 270 >>");
    pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R >>");
    pdf.SetObject(11, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 123 456] >>");
    pdf.SetObject(12, "<< /Type /Page /Parent 5 0 R /Rotate 0 >>");
    pdf.SetObject(13, "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 400 100] /CropBox [50 0 250 100] >>");
    pdf.SetObject(14, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 595 842] /Rotate 180 >>");
    const auto path = folder.Path() / "nested.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));

    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    ASSERT_EQ(document.GetPageCount(), 5);
    const std::vector<PeerPage> peer = PdfinfoPages(path, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const Page* page = document.GetPageList().PageAt(i);
        const Extent size = page->GetPageBoxSize();
        EXPECT_NEAR(size.width, peer[i].width, 0.01);
        EXPECT_NEAR(size.height, peer[i].height, 0.01);
        EXPECT_EQ(((page->GetRotation() % 360) + 360) % 360, peer[i].rotation);
    }
    // Depth first: A's first page leads, B's page ends the list.
    EXPECT_EQ(document.FindPageByReference(PDFObjectReference(11, 0)), 1);
    EXPECT_EQ(document.FindPageByReference(PDFObjectReference(14, 0)), 5);
}

} // namespace
