// Vertical writing through the engine document: a corpus page of vertical columns drawn beside
// mutool's drawing of it, and pages of columns written anew from their elements, which mutool
// then places glyph for glyph where it placed them before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "tests/engine/content/text/TextFixtures.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/MutoolTrace.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Columns of Japanese in an Identity-V font, with tracking (TJ numbers) and kerning.
const char* const kColumnsFile = "mozilla_pdf.js/issue6387.pdf";

// The share of differing pixels the corpus rendering test bears on a page.
constexpr double kCorpusBar = 0.02;

// Page 1 drawn by the document at the resolution, as RGB.
RgbPicture DrawnPage(Document& document, float dpi)
{
    const Extent size = document.GetPage(0)->GetTurnedPageBoxSize();
    const std::string argb = DrawPageBytes(document, 0, dpi);
    RgbPicture picture{static_cast<int32_t>(std::lround(size.width * dpi / 72.0f)),
                       static_cast<int32_t>(std::lround(size.height * dpi / 72.0f)),
                       {}};
    picture.rgb.reserve(argb.size() / 4 * 3);
    // Cairo's ARGB32 in memory on this machine: blue, green, red, alpha (opaque over white).
    for (size_t i = 0; i + 3 < argb.size(); i += 4)
        picture.rgb.insert(picture.rgb.end(),
                           {static_cast<uint8_t>(argb[i + 2]), static_cast<uint8_t>(argb[i + 1]),
                            static_cast<uint8_t>(argb[i])});
    return picture;
}

TEST(VerticalTextPages, ACorpusPageOfColumnsDrawsAsMutoolDrawsIt)
{
    const std::string path = CorpusFolder() + "/" + kColumnsFile;
    if (!fs::exists(path))
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("vertical-corpus-draw");
    const fs::path png = folder.Path() / "mutool.png";
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", "144", "-o", png.string(), path, "1"}, 120);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture peer;
    std::string error;
    ASSERT_TRUE(ReadPng(png.string(), peer, error)) << error;

    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    // Columns laid out as rows, or glyphs off their column by a fraction of an em, differ on
    // several times the bar; what is left is the rasterisers' antialiasing.
    const PageFigures figures = ComparePages(DrawnPage(document, 144.0f), peer);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_FALSE(figures.oursBlank);
    EXPECT_LE(figures.differingShare, kCorpusBar) << "PSNR " << figures.psnr;
}

// The page saved through the document with its content written anew: mutool draws every glyph
// in vertical writing at the place it drew it in the original.
void ExpectRewrittenInPlace(const fs::path& original, const fs::path& folder)
{
    const fs::path saved = folder / "rewritten.pdf";
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(original));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        page->SetModified(true);
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    }
    const std::vector<TracedGlyph> before = TraceGlyphs(original.string(), 1);
    const std::vector<TracedGlyph> after = TraceGlyphs(saved.string(), 1);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    int vertical = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        vertical += before[i].wmode;
        EXPECT_EQ(after[i].wmode, before[i].wmode) << "glyph " << i;
        EXPECT_EQ(after[i].glyph, before[i].glyph) << "glyph " << i;
        // The writer keeps about five significant digits of Tm.
        EXPECT_NEAR(after[i].x, before[i].x, 0.02) << "glyph " << i;
        EXPECT_NEAR(after[i].y, before[i].y, 0.02) << "glyph " << i;
    }
    EXPECT_GT(vertical, 0);
}

TEST(VerticalTextPages, ColumnsWrittenAnewStayWhereTheyWere)
{
    ScratchFolder folder("vertical-rewrite");
    // Tc, Tw, rise, TJ numbers, W2 and DW2, and the quote operators (each column starts at its
    // own line: TL is 0).
    const fs::path fixture = folder.Path() / "columns.pdf";
    WriteFile(fixture,
              TextPagePdf("BT /F11 10 Tf 1.5 Tc 20 95 Td <00240025> Tj [<0026> -250 <0027> 120 <0028>] TJ "
                          "/F12 12 Tf 2 Tw -1 Tc 3 Ts 40 95 Td (AB CDE) Tj 15 0 Td 0 Ts (AD E) ' "
                          "15 0 Td 4 0.5 (B C) \" ET"));
    ExpectRewrittenInPlace(fixture, folder.Path());

    const std::string corpus = CorpusFolder() + "/" + kColumnsFile;
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus";
    ExpectRewrittenInPlace(corpus, folder.Path());
}

} // namespace
