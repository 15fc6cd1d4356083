// Content that refers to itself, or cannot load, placed on small pages: forms placing themselves
// directly or through another form or a soft mask's group, a tiling cell painting with its own
// pattern, forms whose content or box is broken. Each page loads and draws what lies outside the
// fault, and the cycles end instead of running the stack out; the Type 3 cycle file of the corpus
// draws too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/elements/ContentNesting.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kSize = 100;

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Form(const std::string& box, const std::string& resources, const std::string& content)
{
    return Stream("/Type /XObject /Subtype /Form /BBox [" + box + "] /Resources " + resources, content);
}

uint32_t RgbAt(const Picture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return uint32_t{picture.bytes[at]} << 16 | uint32_t{picture.bytes[at + 1]} << 8 | picture.bytes[at + 2];
}

TEST(ContentNesting, RefusesWhatTheThreadIsInsideAndLevelsPastTheBound)
{
    const ContentNesting outer(ContentNesting::Stage::Drawing, 1);
    EXPECT_TRUE(outer.Entered());
    EXPECT_FALSE(ContentNesting(ContentNesting::Stage::Drawing, 1).Entered());
    // The stages keep their own stacks.
    EXPECT_TRUE(ContentNesting(ContentNesting::Stage::Loading, 1).Entered());
    std::vector<std::unique_ptr<ContentNesting>> levels;
    for (uintptr_t key = 2; key <= ContentNesting::kMaxDepth; ++key) {
        levels.push_back(std::make_unique<ContentNesting>(ContentNesting::Stage::Drawing, key));
        EXPECT_TRUE(levels.back()->Entered());
    }
    EXPECT_FALSE(ContentNesting(ContentNesting::Stage::Drawing, 1000).Entered());
    levels.clear();
    EXPECT_TRUE(ContentNesting(ContentNesting::Stage::Drawing, 1000).Entered());
}

// The page paints a blue square at (0, 0) to (10, 10) and places the content of the case, which
// paints red at (40, 40) to (60, 60) where it draws; (5, 95) and (50, 50) in the picture are
// inside the squares.
TEST(ContentNesting, PagesWithCyclesAndBrokenContentLoadAndDraw)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string resources;
        std::map<int, std::string> objects;
        uint32_t centre;
    };
    const std::string red = "1 0 0 rg 40 40 20 20 re f";
    const Case cases[] = {
        {"form-places-itself", "/F0 Do", "<< /XObject << /F0 5 0 R >> >>",
         {{5, Form("0 0 100 100", "<< /XObject << /F0 5 0 R >> >>", red + " /F0 Do")}},
         0xFF0000},
        {"forms-place-each-other", "/F0 Do", "<< /XObject << /F0 5 0 R >> >>",
         {{5, Form("0 0 100 100", "<< /XObject << /F1 6 0 R >> >>", "/F1 Do")},
          {6, Form("0 0 100 100", "<< /XObject << /F0 5 0 R >> >>", red + " /F0 Do")}},
         0xFF0000},
        {"mask-group-masks-itself", "/GS0 gs " + red, "<< /ExtGState << /GS0 7 0 R >> >>",
         {{6, Form("0 0 100 100", "<< /ExtGState << /GS0 7 0 R >> >>", "/GS0 gs 1 1 1 rg 0 0 100 100 re f")},
          {7, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>"}},
         0xFF0000},
        {"cell-paints-with-its-pattern", "/Pattern cs /P0 scn 40 40 20 20 re f",
         "<< /Pattern << /P0 5 0 R >> >>",
         {{5, Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                     "/Resources << /Pattern << /P0 5 0 R >> >>",
                     "1 0 0 rg 0 0 10 10 re f /Pattern cs /P0 scn 0 0 5 5 re f")}},
         0xFF0000},
        {"form-content-not-decodable", "/F0 Do " + red, "<< /XObject << /F0 5 0 R >> >>",
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Filter /FlateDecode",
                     "not flate data")}},
         0xFF0000},
        {"form-box-malformed", "/F0 Do", "<< /XObject << /F0 5 0 R >> >>",
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 /x]", red)}}, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("nesting-") + c.name);
        const auto pdf = folder / "page.pdf";
        ContentPageLayout layout;
        layout.width = kSize;
        layout.height = kSize;
        layout.content = "0 0 1 rg 0 0 10 10 re f " + c.content;
        layout.resources = c.resources;
        layout.objects = c.objects;
        WriteFile(pdf, ContentPagePdf(layout));
        Picture picture;
        ASSERT_NO_THROW(picture = ContentPicture(pdf, kSize, kSize, 72));
        ASSERT_EQ(picture.width, kSize);
        EXPECT_EQ(RgbAt(picture, 5, 95), 0x0000FFu);
        EXPECT_EQ(RgbAt(picture, 50, 50), c.centre);
    }
}

// Two Type 3 fonts whose glyphs show each other through a tiling pattern's cell.
TEST(ContentNesting, TheType3CycleFileDraws)
{
    const std::filesystem::path path =
        CorpusFolder() + "/pdf-association_safedocs/ContentStreamCycleType3insideType3.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    LoadedContentPage page(path, 4);
    ASSERT_NE(page.page, nullptr);
    ASSERT_NO_THROW(page.Load());
    const Picture picture = DrawElementsPicture(page.root, 200, 200, 36);
    EXPECT_GT(picture.width, 0);
}

} // namespace
} // namespace Zelk
