// Header/footer blocks stored in page content: the artifacts a save writes after each page's
// content, the blocks and modes they become again when the saved file loads, and what loading
// leaves on pages loaded in any order. Files written by our own save, checked by qpdf, pdftotext
// and our own reading of the written content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PaginationPeek.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

std::vector<int32_t> Modes(const ZelkColontitleMng& manager)
{
    std::vector<int32_t> modes;
    for (int32_t i = 0; i < manager.GetBlockCount(); ++i)
        modes.push_back(manager.GetBlock(i)->GetMode());
    return modes;
}

// The page's top-level header artifacts, as the content read without a manager shows them.
std::vector<BDCElement*> ArtifactsOn(Page& page)
{
    std::vector<BDCElement*> found;
    for (int32_t i = 0; i < page.GetElements().Count(); ++i) {
        PageElement* element = page.GetElements().At(i);
        if (element->GetKind() != kElementMarkedBlockWithProperties)
            continue;
        auto* block = static_cast<BDCElement*>(element);
        const auto* subtype = block->GetProperties()
                                  ? ObjectCast<PDFObjectName>(block->GetProperties()->Get("Subtype"))
                                  : nullptr;
        if (block->GetTag().EqualsText("Artifact") && subtype && subtype->GetName().EqualsText("Header"))
            found.push_back(block);
    }
    return found;
}

// The saved file opened again with a manager of its own.
struct Reopened
{
    explicit Reopened(const fs::path& path)
    {
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        opened = document.Open(path);
    }
    CountingDocument document;
    ZelkColontitleMng* manager = nullptr;
    bool opened = false;
};

struct StorageTest : ::testing::Test, HeaderBlockFixture
{
    void SetUp() override { ASSERT_TRUE(opened); }

    // Writes the blocks into every page and saves.
    fs::path Save(const std::string& name)
    {
        manager->InvalidateAllPages();
        const fs::path saved = folder / name;
        EXPECT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        return saved;
    }
};

struct Layout
{
    const char* name;
    // The blocks in list order: a mode each, with the heading (the first only) and a picture.
    std::vector<int32_t> modes;
    bool headingInFirst;
    // The page loaded first after the save, and the modes the blocks have then.
    int32_t loadFirst;
    std::vector<int32_t> loadedModes;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

struct StoredLayoutTest : StorageTest, ::testing::WithParamInterface<Layout>
{
};

TEST_P(StoredLayoutTest, BlocksAreWrittenOnThePagesOfTheirRangeAndComeBackWithTheirModes)
{
    const Layout& layout = GetParam();
    for (size_t i = 0; i < layout.modes.size(); ++i) {
        Colontitle& block = AddBlock(layout.modes[i]);
        if (i == 0 && layout.headingInFirst)
            MoveHeading(block);
        block.InsertImage(Picture(Matrix(20, 0, 0, 10, 10 + 30 * static_cast<float>(i), 185)), -1);
    }
    const fs::path saved = Save(std::string(layout.name) + ".pdf");
    ASSERT_TRUE(manager->IsEmpty()) << "the blocks go with the save";

    // Every page draws the blocks of its range, in list order, each its own form.
    CountingDocument plain;
    ASSERT_TRUE(plain.Open(saved));
    for (int32_t index = 0; index < plain.GetPageCount(); ++index) {
        std::vector<int32_t> expected;
        for (int32_t mode : layout.modes)
            if (mode == Colontitle::kAllPages || mode == Colontitle::ParityCodeOf(index))
                expected.push_back(mode);
        Page& page = *plain.GetPage(index);
        const std::vector<BDCElement*> artifacts = ArtifactsOn(page);
        ASSERT_EQ(artifacts.size(), expected.size()) << "page " << index;
        const PageElementSequence& elements = page.GetElements();
        for (size_t k = 0; k < artifacts.size(); ++k) {
            EXPECT_EQ(elements.At(elements.Count() - static_cast<int32_t>(artifacts.size() - k)),
                      artifacts[k])
                << "after the page's own content";
            ASSERT_EQ(artifacts[k]->Count(), 1);
            auto& placing = static_cast<RasterImage&>(*artifacts[k]->At(0));
            const auto form = std::dynamic_pointer_cast<XObjectForm>(placing.GetXObject());
            ASSERT_TRUE(form);
            EXPECT_TRUE(placing.GetState().ctm.IsIdentity());
            EXPECT_TRUE(form->GetFormMatrix().IsIdentity());
            EXPECT_EQ(form->GetBox().x1, 0.0f);
            EXPECT_EQ(form->GetBox().y1, 0.0f);
            EXPECT_GE(form->GetBox().x2, 30.0f + 30.0f * static_cast<float>(k));
        }
        const bool headed = layout.headingInFirst && (layout.modes[0] == Colontitle::kAllPages ||
                                                      layout.modes[0] == Colontitle::ParityCodeOf(index));
        // A heading left in the first page's own content stays there.
        const int own = !layout.headingInFirst && index == 0 ? 1 : 0;
        EXPECT_EQ(Occurrences(PdftotextPage(saved, index + 1), "Heading"), (headed ? 1 : 0) + own)
            << "page " << index;
    }

    Reopened again(saved);
    ASSERT_TRUE(again.opened);
    Page& first = *again.document.GetPage(layout.loadFirst);
    EXPECT_EQ(Modes(*again.manager), layout.loadedModes);
    EXPECT_TRUE(ArtifactsOn(first).empty()) << "the blocks draw them";
    EXPECT_EQ(again.document.GetLoadedPageCount(), 1) << "the pages compared are unloaded again";
    // Every other page loads without the blocks' artifacts and adds no block.
    for (int32_t index = 0; index < again.document.GetPageCount(); ++index)
        EXPECT_TRUE(ArtifactsOn(*again.document.GetPage(index)).empty()) << "page " << index;
    EXPECT_EQ(again.manager->GetBlockCount(), static_cast<int32_t>(layout.modes.size()));
    if (layout.headingInFirst) {
        EXPECT_EQ(again.manager->GetBlock(0)->GetRunCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StoredLayoutTest,
    ::testing::Values(Layout{"all", {1}, true, 3, {1}}, Layout{"odd_numbered", {3}, true, 2, {3}},
                      Layout{"even_numbered", {2}, true, 5, {2}},
                      // Two blocks on the pages of odd index, in list order; the picture alone makes a block.
                      Layout{"two_blocks", {2, 1}, true, 1, {2, 1}},
                      Layout{"pictures_only", {1, 3}, false, 0, {1, 3}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST_F(StorageTest, ABlockWithNothingToShowWritesNothing)
{
    AddBlock(Colontitle::kAllPages);
    const fs::path saved = Save("empty.pdf");
    EXPECT_EQ(PaginationArtifactsPerPage(saved), std::vector<int>(6, 0));
}

TEST_F(StorageTest, PagesLoadedInAnyOrderCarryTheHeaderOnceAndOnlyInItsRange)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    MoveHeading(block);
    const fs::path all = Save("all.pdf");
    {
        // The second page loaded and changed before the first: one artifact each after the save.
        Reopened again(all);
        ASSERT_TRUE(again.opened);
        again.document.GetPage(1)->SetModified(true);
        again.document.GetPage(0);
        EXPECT_EQ(Modes(*again.manager), std::vector<int32_t>{1});
        EXPECT_TRUE(ArtifactsOn(*again.document.GetPage(1)).empty());
        again.manager->InvalidateAllPages();
        const fs::path resaved = folder / "all-again.pdf";
        ASSERT_EQ(again.document.Save(WidePath(resaved), DocumentInfoDefaults{}), Document::kSaved);
        EXPECT_EQ(PaginationArtifactsPerPage(resaved), std::vector<int>(6, 1));
        EXPECT_EQ(Occurrences(PdftotextPage(resaved, 2), "Heading"), 1);
    }

    // A header of the odd-numbered pages only: a page of the other parity loaded first, and kept
    // changed, gains nothing when the header becomes a block.
    Reopened fresh(folder / "six.pdf");
    ASSERT_TRUE(fresh.opened);
    auto odd = std::make_unique<Colontitle>(Colontitle::kOddNumberedPages, fresh.document);
    auto& source = *ElementsOf<RasterImage>(*fresh.document.GetPage(0), kElementRasterImage).at(0);
    GraphicsState state = source.GetState();
    state.ctm = Matrix(20, 0, 0, 10, 10, 185);
    odd->InsertImage(std::make_unique<RasterImage>(source.GetName(), source.GetXObject(), state), -1);
    fresh.manager->InsertBlock(std::move(odd), -1);
    fresh.manager->InvalidateAllPages();
    const fs::path oddPath = folder / "odd.pdf";
    ASSERT_EQ(fresh.document.Save(WidePath(oddPath), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(PaginationArtifactsPerPage(oddPath), (std::vector<int>{1, 0, 1, 0, 1, 0}));

    Reopened again(oddPath);
    ASSERT_TRUE(again.opened);
    again.document.GetPage(1)->SetModified(true);
    EXPECT_TRUE(again.manager->IsEmpty());
    again.document.GetPage(4);
    EXPECT_EQ(Modes(*again.manager), std::vector<int32_t>{3});
    again.manager->InvalidateAllPages();
    const fs::path resaved = folder / "odd-again.pdf";
    ASSERT_EQ(again.document.Save(WidePath(resaved), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(PaginationArtifactsPerPage(resaved), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(QpdfCheckFailure(resaved), "");
}

TEST(ColontitleLoading, EmptyArtifactsGoAndArtifactsOfOtherContentStay)
{
    ScratchFolder folder("header-artifacts");
    // Page 1: an artifact of an empty text object, one of a path, and one of the picture;
    // page 2: the picture's artifact only, so that it is found on one page of each parity.
    const std::string artifact = "/Artifact <</Type /Pagination /Subtype /Header>> BDC ";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 12 0 R] /Count 2 >>");
    pdf.SetStream(
        5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(1, '\x40'));
    pdf.SetStream(6, "/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "BT ET");
    pdf.SetStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 m 100 100 l S");
    pdf.SetStream(
        8, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R >> >>",
        "q 20 0 0 20 10 170 cm /Im Do Q");
    const std::string resources = "/Resources << /XObject << /E 6 0 R /P 7 0 R /I 8 0 R >> >>";
    pdf.SetObject(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 11 0 R " + resources +
                          " >>");
    pdf.SetStream(11, "", artifact + "/E Do EMC " + artifact + "/P Do EMC " + artifact + "/I Do EMC");
    pdf.SetObject(12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 13 0 R " + resources +
                          " >>");
    pdf.SetStream(13, "", artifact + "/I Do EMC");
    const fs::path path = folder / "artifacts.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));

    Reopened loaded(path);
    ASSERT_TRUE(loaded.opened);
    Page& page = *loaded.document.GetPage(0);
    EXPECT_EQ(Modes(*loaded.manager), std::vector<int32_t>{1}) << "the picture's artifact";
    EXPECT_EQ(loaded.manager->GetBlock(0)->GetImageCount(), 1);
    const std::vector<BDCElement*> left = ArtifactsOn(page);
    ASSERT_EQ(left.size(), 1u) << "the empty one went, the path stays page content";
    EXPECT_EQ(page.GetElements().Count(), 1);
    EXPECT_TRUE(ArtifactsOn(*loaded.document.GetPage(1)).empty());
}

} // namespace
