// Pages loaded on demand from real files: damaged content, content written back and read again,
// the page list's loading and binding, backgrounds and hit tests.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstdlib>

#include "engine/content/elements/PageElement.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/document/pages/PageList.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/pages/PageFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// The largest difference of one colour channel between two pictures of one size.
int LargestDifference(const TestScreen& a, const TestScreen& b)
{
    cairo_surface_t* sa = a.Surface();
    cairo_surface_t* sb = b.Surface();
    const int width = cairo_image_surface_get_width(sa), height = cairo_image_surface_get_height(sa);
    EXPECT_EQ(width, cairo_image_surface_get_width(sb));
    EXPECT_EQ(height, cairo_image_surface_get_height(sb));
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride, since cairo may pad them beyond width × 4 bytes. Only the
        // width × 4 bytes that hold pixels are compared, alpha included.
        const unsigned char* ra = cairo_image_surface_get_data(sa) + y * cairo_image_surface_get_stride(sa);
        const unsigned char* rb = cairo_image_surface_get_data(sb) + y * cairo_image_surface_get_stride(sb);
        for (int x = 0; x < width * 4; ++x)
            largest = std::max(largest, std::abs(static_cast<int>(ra[x]) - static_cast<int>(rb[x])));
    }
    return largest;
}

// The new content's q and Q as a running depth: whether it never drops below 0 and ends at 0.
bool IsBalanced(const OperatorList& operators)
{
    // The final depth alone is not enough: Q q ends at 0 too, but its first Q restores a state
    // that was never saved. Operators other than q and Q leave the depth alone.
    int depth = 0;
    for (const auto& op : operators) {
        if (dynamic_cast<const CPOP_q*>(op.get()))
            ++depth;
        else if (dynamic_cast<const CPOP_Q*>(op.get()) && --depth < 0)
            return false;
    }
    return depth == 0;
}

class PageContentTest : public ::testing::Test
{
protected:
    ScratchFolder folder{"page-content"};
};

TEST_F(PageContentTest, BrokenContentDropsTheDamagedOperatorAndKeepsItsContentsOnRewrite)
{
    // The second square's re has a string among its numbers: that operator is dropped (its f
    // then fills nothing), and the squares around it load.
    OpenedPages file(OnePagePdf(folder.Path(), "[0 0 120 90]",
                                "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 60 50 (20) 20 re f 80 10 20 20 re f"));
    auto page = file.MakePage(0);
    EXPECT_NO_THROW(page->Load(nullptr));
    // The stream's text is taken before the rewrite, to be compared with what the file holds
    // afterwards.
    const std::string before = Written(*file.open->file.LoadObjByRef(4, 0));
    EXPECT_TRUE(page->IsLoaded());
    // Damaged content still counts as loaded. The incomplete mark is what later keeps
    // RewriteContent from replacing the stream with the elements that survived.
    EXPECT_TRUE(page->IsIncomplete());
    EXPECT_EQ(page->GetElements().Count(), 2);
    auto picture = DrawAt72Dpi(*page);
    EXPECT_EQ(picture->Pixel(20, 70), kRed);
    // Device (90, 70) is page point (90, 20), inside the third square. It is blue because the
    // colour set before the dropped operator still applies.
    EXPECT_EQ(picture->Pixel(90, 70), kBlue);

    // For an incomplete page the rewrite clears the modified mark yet leaves Contents pointing to
    // object 4 with the same text. Writing the two loaded elements instead would lose the damaged
    // part of the content for good.
    page->SetModified(true);
    page->RewriteContent();
    EXPECT_FALSE(page->IsModified());
    const auto* contents = ObjectCast<PDFObjectReference>(file.Dictionary(0)->GetContents());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->GetObjectNumber(), 4u);
    EXPECT_EQ(Written(*file.open->file.LoadObjByRef(4, 0)), before);
    // The page dictionary was written again, with its contents as read.
    const auto* written = ObjectCast<PDFObjectDictionary>(file.open->file.LoadObjByRef(3, 0).get());
    ASSERT_TRUE(written);
    EXPECT_EQ(Written(*written->Get("Contents")), "4 0 R");
}

// An element whose writing fails, as a resource that cannot be written makes it fail.
class FailingElement final : public PageElement
{
public:
    FailingElement() : PageElement(kElementMarkedPoint) {}
    void Draw(const DrawContext&) override {}
    void WriteContent(OperatorList&, PageRepository&, GraphicsStateStack&, CPDF_File&) override
    {
        // The exception leaves WriteContent in the middle of the page's writing, so RewriteContent
        // has to catch it and give up the new content as a whole.
        throw CZelk_Exception(0, CAString("cannot be written"));
    }
    void DrawHighlight(const DrawContext&) override {}
    Rectangle GetBoundingRect() const override { return Rectangle(); }
};

TEST_F(PageContentTest, APageWhoseElementsCannotBeWrittenKeepsItsContentsAndResources)
{
    OpenedPages file(
        OnePagePdf(folder.Path(), "[0 0 120 90]", "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 50 50 9 9 re f"));
    auto page = file.MakePage(0);
    page->Load(nullptr);
    // An incomplete page would keep its contents anyway. This makes sure that the failing element
    // is the reason here.
    ASSERT_FALSE(page->IsIncomplete());
    const std::string contentsBefore = Written(*file.Dictionary(0)->GetContents());
    const std::string streamBefore = Written(*file.open->file.LoadObjByRef(4, 0));
    // Placed at 1, the failing element has a writable one on each side, so operators of the first
    // may already be collected when the writing fails.
    page->GetElements().Insert(std::make_unique<FailingElement>(), 1);
    page->SetModified(true);
    CAString reason;
    // The failure comes back as false with the exception's text in the reason, not as an
    // exception. The modified mark is cleared even so.
    EXPECT_FALSE(page->RewriteContent(&reason));
    EXPECT_NE(reason.View().find("cannot be written"), std::string::npos) << reason.View();
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Written(*file.Dictionary(0)->GetContents()), contentsBefore);
    EXPECT_EQ(Written(*file.open->file.LoadObjByRef(4, 0)), streamBefore);
    ASSERT_TRUE(file.Dictionary(0)->GetResources());
    // The page dictionary written holds the contents and resources as read.
    const auto* written = ObjectCast<PDFObjectDictionary>(file.open->file.LoadObjByRef(3, 0).get());
    ASSERT_TRUE(written);
    EXPECT_EQ(Written(*written->Get("Contents")), "4 0 R");
    EXPECT_NE(written->Get("Resources"), nullptr);
}

TEST_F(PageContentTest, AnUnloadedPageReadsItsResourcesAgainToDrawAndToWriteThem)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The form Fm0 is used by the content, while ProcSet belongs to no element. Both have to
    // survive saving, so resources cannot be rebuilt from the elements alone.
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /XObject << /Fm0 5 0 R >> /ProcSet [/PDF] >> >>");
    pdf.SetStream(4, "", "/Fm0 Do");
    pdf.SetStream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 10 10 20 20 re f");
    WriteFile(folder.Path() / "form.pdf", pdf.Build("/Root 1 0 R"));
    OpenedPages file(folder.Path() / "form.pdf");
    auto page = file.MakePage(0);
    // The first round reads the page for the first time. The second finds it unbound and unloaded,
    // and draws the form only if the resources are read again.
    for (int round = 0; round < 2; ++round) {
        page->LoadOrBind(nullptr);
        EXPECT_EQ(DrawAt72Dpi(*page)->Pixel(20, 80), kRed) << "round " << round;
        page->UnbindElementResources();
        page->Unload();
    }
    // Written while unloaded (an optimised save meeting a page a drawing gave up meanwhile): the
    // names as read, none lost.
    page->SaveResources();
    const CPDF_Dictionary* resources = file.Dictionary(0)->GetResources();
    ASSERT_NE(resources, nullptr);
    const std::string written = Written(*resources->Save());
    EXPECT_NE(written.find("/Fm0 5 0 R"), std::string::npos) << written;
    EXPECT_NE(written.find("/ProcSet"), std::string::npos) << written;
    // Saving must not spoil the page for later use: it loads and draws once more from the
    // resources just written.
    page->LoadOrBind(nullptr);
    EXPECT_EQ(DrawAt72Dpi(*page)->Pixel(20, 80), kRed);
}

TEST_F(PageContentTest, UnbalancedSavesAreClosedWhenTheContentIsRewritten)
{
    OpenedPages file(OnePagePdf(folder.Path(), "[0 0 120 90]", "q q 1 0 0 rg 0 0 10 10 re f"));
    auto page = file.MakePage(0);
    page->Load(nullptr);
    // Two saves left open do not count as damage. If they did, the content would be kept as it was
    // and the rewrite would not be tested.
    EXPECT_FALSE(page->IsIncomplete());
    page->SetModified(true);
    page->RewriteContent();
    OperatorList operators;
    CPDF_Content_Stream::Read(*file.Dictionary(0)->GetContents(), file.open->file, operators);
    // An empty list would pass IsBalanced with depth 0, so the test first makes sure that
    // something was written.
    EXPECT_FALSE(operators.IsEmpty());
    EXPECT_TRUE(IsBalanced(operators));
}

// Real pages written back as one new content stream and loaded anew draw the same pixels.
class PageRoundTripTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PageRoundTripTest, RewrittenContentDrawsAsTheOriginal)
{
    OpenedPages file(std::filesystem::path(CorpusFolder()) / GetParam());
    auto original = file.MakePage(0);
    original->Load(nullptr);
    // Damaged content is not rewritten, so with an incomplete page the comparison would prove
    // nothing.
    ASSERT_FALSE(original->IsIncomplete());
    EXPECT_TRUE(original->GetAnnotationsManager().IsLoaded());
    const auto first = DrawAt72Dpi(*original);
    const std::string contentsBefore = Written(*file.Dictionary(0)->GetContents());

    original->SetModified(true);
    original->RewriteContent();
    // Without this check a rewrite that did nothing would pass, as the same stream would simply be
    // drawn twice.
    EXPECT_NE(Written(*file.Dictionary(0)->GetContents()), contentsBefore);
    // The first page goes away before the second is made, so the second picture can only come from
    // what the file now holds.
    original.reset();

    auto again = file.MakePage(0);
    again->Load(nullptr);
    EXPECT_FALSE(again->IsIncomplete());
    const auto second = DrawAt72Dpi(*again);
    // One step of 255 per channel is allowed, which leaves room for rounding where numbers were
    // written out and read again.
    EXPECT_LE(LargestDifference(*first, *second), 1);
}

INSTANTIATE_TEST_SUITE_P(CorpusPages, PageRoundTripTest,
                         ::testing::Values("mozilla_pdf.js/tracemonkey_with_annotations.pdf",
                                           "py-pdf_sample-files/google-doc-document.pdf"));

TEST_F(PageContentTest, PageListLoadsOnDemandAndReleasesBindingsOfUnmodifiedPages)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The first page has no Annots and the second has an empty array, so both ways of arriving at
    // loaded annotations are covered.
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
    pdf.SetStream(4, "", "1 0 0 rg 10 10 20 20 re f");
    pdf.SetObject(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R /Annots [] >>");
    pdf.SetStream(6, "",
                  "0 0 1 rg 0 0 5 5 re f /Artifact << /Type /Pagination /Subtype /Background >> BDC "
                  "0 1 0 rg 0 0 100 100 re f EMC");
    WriteFile(folder.Path() / "two.pdf", pdf.Build("/Root 1 0 R"));
    OpenedPages file(folder.Path() / "two.pdf");

    PageList list;
    list.Add(file.MakePage(0));
    list.Add(file.MakePage(1));
    // PageAt returns the page as it is, without loading it. GetPage loads and binds it on demand,
    // and gives null for an index past the end.
    EXPECT_FALSE(list.PageAt(0)->IsLoaded());
    EXPECT_EQ(list.GetPage(2), nullptr);
    Page* first = list.GetPage(0);
    Page* second = list.GetPage(1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsLoaded() && first->IsPrepared());
    EXPECT_EQ(list.IndexOfPage(second), 1);
    // Without Annots the annotations count as loaded; with them the manager read them.
    EXPECT_TRUE(first->GetAnnotationsManager().IsLoaded());
    EXPECT_TRUE(second->GetAnnotationsManager().IsLoaded());

    // A modified page must keep its bindings, so releasing them has to pass it by. Index 7 is past
    // the end and is ignored.
    second->SetModified(true);
    list.ReleasePageBindings(0);
    list.ReleasePageBindings(1);
    list.ReleasePageBindings(7);
    EXPECT_FALSE(first->IsPrepared());
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_TRUE(second->IsPrepared());
    // After a release the elements are still there, so GetPage only has to bind the same page
    // again.
    EXPECT_EQ(list.GetPage(0), first);
    EXPECT_TRUE(first->IsPrepared());

    // The background block is the second top-level element.
    EXPECT_FALSE(first->HasBackground());
    // The index is both input and output: the search starts from it, and on success it holds the
    // position found. Starting at 2, past the block at 1, finds nothing.
    int32_t index = 0;
    EXPECT_NE(second->FindBackground(index), nullptr);
    EXPECT_EQ(index, 1);
    index = 2;
    EXPECT_EQ(second->FindBackground(index), nullptr);

    // The hit counter starts again with every page hit test.
    for (int i = 0; i < 1000; ++i)
        PageElementHitCounter::Next();
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    // The point (80, 80) misses the red square, which covers 10 to 30. A counter that went on from
    // the 1000 steps above could not be below 10 afterwards.
    EXPECT_FALSE(first->HitTest({80, 80}, hit, stamp));
    EXPECT_GT(PageElementHitCounter::Current(), 0);
    EXPECT_LT(PageElementHitCounter::Current(), 10);

    first->Unload();
    EXPECT_FALSE(first->IsLoaded());
    // Unloading empties the page but leaves it in the list, so pointers to it stay good. The next
    // GetPage fills the same object again.
    EXPECT_TRUE(first->GetElements().IsEmpty());
    EXPECT_EQ(list.GetPage(0), first);
    EXPECT_EQ(first->GetElements().Count(), 1);
}

} // namespace
