// The pages of a document in the order and at the sizes pdfinfo gives, for page trees of nested
// nodes that pass their boxes and rotation down.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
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

// The object numbers of the pages in qpdf's order, which follows the Kids and ignores Count.
std::vector<int> QpdfPageNumbers(const std::filesystem::path& path)
{
    const ProcessResult result = RunProcess({"qpdf", "--show-pages", path.string()}, 60);
    std::vector<int> numbers;
    std::istringstream lines(result.output);
    std::string line;
    const std::regex page(R"(^page \d+: (\d+) 0 R)");
    for (std::smatch match; std::getline(lines, line);)
        if (std::regex_search(line, match, page))
            numbers.push_back(std::stoi(match[1]));
    return numbers;
}

std::vector<int> ListedPageNumbers(Document& document)
{
    std::vector<int> numbers;
    for (int32_t i = 0; i < document.GetPageCount(); ++i)
        numbers.push_back(static_cast<int>(
            document.GetPageList().PageAt(i)->GetPageDictionary()->GetOwnReference().GetObjectNumber()));
    return numbers;
}

// A document opens reading the page tree only on the way to its first page, trusting each node's
// Count for the rest. Counts that lie are found where the tree is read, and the whole tree is then
// read: the pages come out in the order the Kids give, as qpdf lists them, whatever Count says.
TEST(DocumentPages, CountsThatLieGiveThePagesTheKidsHold)
{
    // Root [A, page 10, B]; A [page 11, C]; C [page 12, page 13]; B [page 14, page 15]: six pages.
    struct Case
    {
        const char* what;
        int rootCount, aCount, cCount, bCount;
        // The count the document gives before a page of B is asked for (the lie in B unseen).
        int countAtOpen;
    };
    const std::vector<Case> cases = {
        {"counts that hold", 6, 3, 2, 2, 6},
        {"a root counting too many", 9, 3, 2, 2, 6},
        {"a root counting too few", 2, 3, 2, 2, 6},
        {"a root counting none", 0, 3, 2, 2, 6},
        {"a node on the way to the first page counting too few", 6, 1, 2, 2, 6},
        {"a node below it counting too many", 6, 3, 5, 2, 6},
        {"a node counting none", 6, 3, 0, 2, 6},
        // Root and B agree with each other and lie together: nothing read at the opening shows it.
        {"a node off the way lying with the root", 8, 3, 2, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("document-lying-counts");
        PdfBuilder pdf;
        auto count = [](int n) { return " /Count " + std::to_string(n) + " >>"; };
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 10 0 R 4 0 R] /MediaBox [0 0 200 200]" + count(c.rootCount));
        pdf.SetObject(3, "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 5 0 R]" + count(c.aCount));
        pdf.SetObject(5, "<< /Type /Pages /Parent 3 0 R /Kids [12 0 R 13 0 R]" + count(c.cCount));
        pdf.SetObject(4, "<< /Type /Pages /Parent 2 0 R /Kids [14 0 R 15 0 R]" + count(c.bCount));
        pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R >>");
        pdf.SetObject(11, "<< /Type /Page /Parent 3 0 R >>");
        pdf.SetObject(12, "<< /Type /Page /Parent 5 0 R >>");
        pdf.SetObject(13, "<< /Type /Page /Parent 5 0 R >>");
        pdf.SetObject(14, "<< /Type /Page /Parent 4 0 R >>");
        pdf.SetObject(15, "<< /Type /Page /Parent 4 0 R >>");
        const auto path = folder.Path() / "lying.pdf";
        WriteFile(path, pdf.Build("/Root 1 0 R"));
        const std::vector<int> peer = QpdfPageNumbers(path);
        ASSERT_EQ(peer, (std::vector<int>{11, 12, 13, 10, 14, 15}));

        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        EXPECT_EQ(document.GetPageCount(), c.countAtOpen);
        // The pages before B come out right whatever B says.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(document.GetPageList().PageAt(i)->GetPageDictionary()->GetOwnReference().GetObjectNumber(),
                      static_cast<uint32_t>(peer[i]));
        // Asking for a page of B reads B: from then on the list is the tree's.
        document.GetPageList().PageAt(4);
        EXPECT_EQ(ListedPageNumbers(document), peer);
        EXPECT_EQ(document.FindPageByReference(PDFObjectReference(15, 0)), 6);

        // Another document asked for its last page first: a place past the pages the Kids hold
        // is refused as a bad index, and the list is the tree's all the same.
        CountingDocument again;
        ASSERT_TRUE(again.Open(path));
        bool refused = false;
        try {
            again.GetPageList().PageAt(again.GetPageCount() - 1);
        } catch (const PageList::ZelkListException&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.countAtOpen > 6);
        EXPECT_EQ(ListedPageNumbers(again), peer);
    }
}

// One node holding every page (as qpdf writes a tree of pages it gathered): opening reads its Kids
// in runs only as far as the first page, a later page reads the runs up to it, and a Count that
// lies is found where the runs read show it, the list then being the tree's as qpdf gives it.
TEST(DocumentPages, AFlatTreeIsReadInRunsAsFarAsThePageAskedFor)
{
    constexpr int kPages = 200;
    constexpr int kFirstPage = 10; // object number of the first page
    struct Case
    {
        const char* what;
        int rootCount;
        int damagedKid; // index in Kids of a kid that is no dictionary; -1 for none
        int asked;      // the page asked for after the opening
        bool askedRefused;
        int countAfter; // the page count once that page was asked for
    };
    const std::vector<Case> cases = {
        {"counts that hold", kPages, -1, kPages - 1, false, kPages},
        {"a root counting too many, found reading the last run", 250, -1, 249, true, kPages},
        {"a root counting too few, found once the runs read hold more", 150, -1, 149, false, kPages},
        {"a damaged kid past the runs read stays unread", kPages, 150, 100, false, kPages},
        {"a damaged kid is refused when its run is read", kPages, 150, 150, true, kPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("document-flat-tree");
        PdfBuilder pdf;
        std::string kids;
        for (int i = 0; i < kPages; ++i) {
            kids += std::to_string(kFirstPage + i) + " 0 R ";
            pdf.SetObject(kFirstPage + i, i == c.damagedKid ? std::string("42")
                                                            : std::string("<< /Type /Page /Parent 2 0 R >>"));
        }
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /MediaBox [0 0 200 200] /Count " +
                             std::to_string(c.rootCount) + " >>");
        const auto path = folder.Path() / "flat.pdf";
        WriteFile(path, pdf.Build("/Root 1 0 R"));

        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        EXPECT_EQ(document.GetPageCount(), c.rootCount);
        EXPECT_EQ(document.GetPageList().PageAt(0)->GetPageDictionary()->GetOwnReference().GetObjectNumber(),
                  static_cast<uint32_t>(kFirstPage));
        bool refused = false;
        try {
            const Page* page = document.GetPageList().PageAt(c.asked);
            if (page) {
                EXPECT_EQ(page->GetPageDictionary()->GetOwnReference().GetObjectNumber(),
                          static_cast<uint32_t>(kFirstPage + c.asked));
            }
        } catch (const PageList::ZelkListException&) {
            refused = true;
        } catch (const CPages_Tree_Exception&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.askedRefused);
        EXPECT_EQ(document.GetPageCount(), c.countAfter);
        if (c.damagedKid >= 0)
            continue;
        std::vector<int> expected;
        for (int i = 0; i < kPages; ++i)
            expected.push_back(kFirstPage + i);
        EXPECT_EQ(QpdfPageNumbers(path), expected);
        EXPECT_EQ(ListedPageNumbers(document), expected);
    }
}

} // namespace
