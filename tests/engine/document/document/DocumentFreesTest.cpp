// What a document holds goes with it: a Type 3 font whose glyphs show text in the same font (a
// cycle from the font through its glyphs back to itself) is freed when its document is, whether
// the glyphs find the font through the font's own resources or through the page's, and whether
// the font is an object of its own or a dictionary written into the page's resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A page showing "a" in the Type 3 font 5, whose glyph paints a square and shows "a" in the font
// again; the font's Resources entry is given (empty: the glyph uses the page's resources).
std::string SelfShowingType3Pdf(const std::string& fontResources)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /Font << /T3 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /T3 50 Tf 10 10 Td (a) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                     "/FirstChar 97 /LastChar 97 /Widths [1000]" +
                         fontResources + " >>");
    pdf.SetStream(6, "", "1000 0 d0 0 0 500 500 re f BT /T3 500 Tf 500 500 Td (a) Tj ET");
    return pdf.Build("/Root 1 0 R");
}

TEST(DocumentFrees, AType3FontShowingItselfGoesWithItsDocument)
{
    for (const std::string resources : {" /Resources << /Font << /T3 5 0 R >> >>", ""}) {
        SCOPED_TRACE(resources);
        ScratchFolder folder("frees-type3");
        const auto path = folder / "type3.pdf";
        WriteFile(path, SelfShowingType3Pdf(resources));
        std::weak_ptr<FontResource> font;
        {
            CountingDocument document;
            ASSERT_TRUE(document.Open(path));
            const std::string drawn = DrawPageBytes(document, 0, 72.0f);
            ASSERT_FALSE(drawn.empty());
            // The glyph's square is drawn (black pixels, ARGB in memory order): the font was
            // built and used.
            EXPECT_NE(drawn.find(std::string("\0\0\0\xff", 4)), std::string::npos);
            for (const auto& [number, entry] : document.GetRepository()->GetFonts().GetCache())
                if (number == 5)
                    font = entry.resource;
            ASSERT_FALSE(font.expired());
        }
        EXPECT_TRUE(font.expired());
    }
}

TEST(DocumentFrees, ADirectType3FontShowingItselfGoesWithItsDocument)
{
    // The font is written into the page's resources (no object, so no cache holds it), and its
    // glyph finds it again through them.
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
        "/FirstChar 97 /LastChar 97 /Widths [1000] >>";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /Font << /T3 " +
                         font + " >> >> >>");
    pdf.SetStream(4, "", "BT /T3 50 Tf 10 10 Td (a) Tj ET");
    pdf.SetStream(6, "", "1000 0 d0 0 0 500 500 re f BT /T3 500 Tf 500 500 Td (a) Tj ET");
    ScratchFolder folder("frees-type3-direct");
    const auto path = folder / "type3.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    std::weak_ptr<Resource> held;
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        const std::string drawn = DrawPageBytes(document, 0, 72.0f);
        EXPECT_NE(drawn.find(std::string("\0\0\0\xff", 4)), std::string::npos);
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->GetResources());
        held = page->GetResources()->GetResource(CAString("T3"), ERK_Font);
        ASSERT_FALSE(held.expired());
    }
    EXPECT_TRUE(held.expired());
}

} // namespace
