// Tiling and shading patterns painted by path fills on small pages: the brush bitmap of a cell,
// an uncoloured cell in the fill colour, a shading's Background under it, degenerate steps and
// boxes, and a tiled page beside mutool's drawing.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/canvas/Brush.h"
#include "engine/content/colour/Color.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/objects/io/Output_Buffer.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kSize = 100;
constexpr int kDpi = 72;
// The device a brush is made for.
constexpr Extent kArea{400.0f, 400.0f};

// A page filling 0 0 100 100 with pattern P0 (object 5), set by the colour operators given.
std::string PatternPage(const std::string& colour, const std::string& pattern, const std::string& cell = "")
{
    ContentPageLayout layout;
    layout.width = kSize;
    layout.height = kSize;
    layout.content = colour + " 0 0 100 100 re f";
    layout.resources = "<< /Pattern << /P0 5 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> >>";
    if (cell.empty())
        layout.objects[5] = pattern;
    else
        layout.objects[5] = "<< " + pattern + " /Length " + std::to_string(cell.size()) + " >>\nstream\n" +
                            cell + "\nendstream";
    return ContentPagePdf(layout);
}

uint32_t RgbAt(const Picture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return uint32_t{picture.bytes[at]} << 16 | uint32_t{picture.bytes[at + 1]} << 8 | picture.bytes[at + 2];
}

std::shared_ptr<CPattern> PatternOf(LoadedContentPage& page)
{
    return std::dynamic_pointer_cast<CPattern>(page.resources->GetResource(CAString("P0"), ERK_Pattern));
}

TEST(Pattern, ACellOfTenByTenGivesATenByTenBitmap)
{
    ScratchFolder folder("pattern-cell");
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf,
              PatternPage("/Pattern cs /P0 scn",
                          "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                          "1 0 0 rg 0 0 5 5 re f"));
    LoadedContentPage page(pdf);
    const auto pattern = std::dynamic_pointer_cast<CPattern_Tiling>(PatternOf(page));
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->GetPaintType(), 1);
    const std::shared_ptr<Brush> brush = pattern->MakeBrush(1.0f, Matrix(), Matrix(), nullptr, kArea);
    ASSERT_TRUE(brush && brush->GetTexture());
    EXPECT_EQ(brush->GetTexture()->GetWidth(), 10u);
    EXPECT_EQ(brush->GetTexture()->GetHeight(), 10u);
    // Twice the scale: twice the pixels; the same scale again: the same bitmap.
    EXPECT_EQ(pattern->MakeBrush(1.0f, Matrix(2, 0, 0, 2, 0, 0), Matrix(), nullptr, kArea)
                  ->GetTexture()
                  ->GetWidth(),
              20u);
    EXPECT_EQ(pattern->MakeBrush(1.0f, Matrix(), Matrix(), nullptr, kArea)->GetTexture(),
              brush->GetTexture());

    // Saved as read.
    const std::unique_ptr<PDFObject> saved = pattern->Save(page.repository);
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetObjectNumber(), 5u);
}

// A page written anew from its elements names the patterns its fills and strokes paint with in
// its new resources, under whatever name these give them; both ways of selecting the space.
TEST(Pattern, RewrittenContentNamesItsPatternsInItsResources)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/Pattern cs /P0 scn", "scn"}, {"/CS0 CS 0.5 0.5 0.5 /P0 SCN 2 w 10 10 80 80 re S", "SCN"}};
    for (const auto& [colour, setter] : cases) {
        SCOPED_TRACE(colour);
        ScratchFolder folder("pattern-rewrite");
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, PatternPage(colour,
                                   "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                   "/YStep 10",
                                   "1 0 0 rg 0 0 5 5 re f"));
        LoadedContentPage page(pdf);
        page.Load();
        PageRepository written(&page.repository);
        OperatorList operators;
        GraphicsStateStack stack;
        page.root.WriteContent(operators, written, stack, page.open->file);
        const std::unique_ptr<PDFObjectDictionary> resources = written.Save();
        ASSERT_TRUE(resources);
        const auto* patterns = ObjectCast<PDFObjectDictionary>(resources->Get("Pattern"));
        ASSERT_TRUE(patterns) << "no Pattern dictionary";
        ASSERT_EQ(patterns->Count(), 1);
        const CAString name = patterns->begin()->first;
        const auto* reference = ObjectCast<PDFObjectReference>(patterns->begin()->second.get());
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->GetObjectNumber(), 5u);
        CMemory_Output_Buffer out;
        for (const auto& op : operators)
            op->Write(out);
        EXPECT_NE(out.GetData().find("/" + std::string(name.View()) + " " + setter), std::string::npos)
            << out.GetData();
    }
}

TEST(Pattern, TilesPaintThePage)
{
    struct Case
    {
        const char* name;
        std::string colour;
        std::string paintType;
        uint32_t inCell;
    } cases[] = {
        {"coloured", "/Pattern cs /P0 scn", "1", 0x000000},
        {"uncoloured-red", "/CS0 cs 1 0 0 /P0 scn", "2", 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("pattern-") + c.name);
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, PatternPage(c.colour,
                                   "/PatternType 1 /PaintType " + c.paintType +
                                       " /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                                   "0 0 5 5 re f"));
        const Picture ours = ContentPicture(pdf, kSize, kSize, kDpi);
        // Page (2, 2) lies in a cell's square, (7, 7) outside it; y runs down in the picture.
        EXPECT_EQ(RgbAt(ours, 22, 97), c.inCell);
        EXPECT_EQ(RgbAt(ours, 27, 92), 0xFFFFFFu);
        const Picture theirs = MutoolPicture(pdf, kDpi);
        std::string where;
        EXPECT_EQ(UnmatchedPixels(ours, theirs, c.name, where), 0) << where;
    }
}

TEST(Pattern, AShadingPatternFillsItsBackgroundFirst)
{
    ScratchFolder folder("pattern-shading");
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, PatternPage("/Pattern cs /P0 scn",
                               "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                               "/Background [0 1 0] /BBox [0 0 100 100] /Coords [40 0 60 0] /Function "
                               "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"));
    LoadedContentPage page(pdf);
    const auto pattern = std::dynamic_pointer_cast<CPattern_Shading>(PatternOf(page));
    ASSERT_TRUE(pattern && pattern->GetShading());
    EXPECT_FALSE(pattern->GetExtGState());
    const Picture ours = ContentPicture(pdf, kSize, kSize, kDpi);
    EXPECT_EQ(RgbAt(ours, 10, 50), 0x00FF00u);   // background, left of the axis
    EXPECT_EQ(RgbAt(ours, 90, 50), 0x00FF00u);   // and right of it
    EXPECT_GT(RgbAt(ours, 42, 50) >> 16, 180u);  // red near the start
    EXPECT_GT(RgbAt(ours, 58, 50) & 0xFF, 180u); // blue near the end
}

// The Pattern space is one the whole document shares: a form that selects it and paints with its
// own patterns leaves the page's pattern names to the page's resources, for fills and strokes.
TEST(Pattern, AFormSelectingThePatternSpaceLeavesThePagesPatternNamesAlone)
{
    const auto solid = [](const char* rgb) {
        return std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                           "/Function << /FunctionType 2 /Domain [0 1] /C0 [") +
               rgb + "] /C1 [" + rgb + "] /N 1 >> >> >>";
    };
    struct Case
    {
        const char* name;
        const char* before; // paints the left half
        const char* after;  // paints the right half, after the form
    };
    const Case cases[] = {
        {"fill", "/Pattern cs /P0 scn 0 0 50 100 re f", "/P0 scn 50 0 50 100 re f"},
        {"stroke", "/Pattern CS /P0 SCN 50 w 25 0 m 25 100 l S", "/P0 SCN 75 0 m 75 100 l S"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string form = "q /Pattern cs /P1 scn 0 90 10 10 re f Q";
        ContentPageLayout layout;
        layout.width = kSize;
        layout.height = kSize;
        layout.content = std::string(test.before) + " /Fm1 Do " + test.after;
        layout.resources = "<< /Pattern << /P0 5 0 R >> /XObject << /Fm1 6 0 R >> >>";
        layout.objects[5] = solid("1 0 0");
        layout.objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Pattern << /P1 7 0 R "
                            ">> >> /Length " +
                            std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream";
        layout.objects[7] = solid("0 1 0");
        ScratchFolder folder("pattern-shared-space");
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, ContentPagePdf(layout));
        const Picture ours = ContentPicture(pdf, kSize, kSize, kDpi);
        EXPECT_EQ(RgbAt(ours, 25, 50), 0xFF0000u);
        EXPECT_EQ(RgbAt(ours, 75, 50), 0xFF0000u);
        EXPECT_EQ(RgbAt(ours, 5, 5), 0x00FF00u);
    }
}

// A shading without a BBox lies wherever its coordinates put it, here partly at negative pattern
// coordinates (the matrix moves the pattern's origin to the page's middle): a fill paints an axial
// shading straight through the path, a function-based one and a stroke through a bitmap of the
// part on the device; all as mutool paints them.
TEST(Pattern, AShadingWithoutABoxPaintsWhereverItLies)
{
    const std::string axial = "<< /PatternType 2 /Matrix [1 0 0 1 50 50] /Shading << /ShadingType 2 "
                              "/ColorSpace /DeviceRGB /Coords [-40 0 40 0] /Function << /FunctionType 2 "
                              "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>";
    // Red where x < 0, blue elsewhere.
    const std::string function = "<< /PatternType 2 /Matrix [50 0 0 50 50 50] /Shading << /ShadingType 1 "
                                 "/ColorSpace /DeviceRGB /Domain [-1 1 -1 1] /Function 6 0 R >> >>";
    const std::string program = "{ pop 0 lt { 1 0 0 } { 0 0 1 } ifelse }";
    struct Case
    {
        std::string name;
        const std::string& pattern;
        std::string content;
        // Pixels allowed to differ: the function's step falls inside one column of pixels,
        // which each draws as its samples fall.
        int allowed;
    } cases[] = {
        {"fill", axial, "/Pattern cs /P0 scn 0 0 100 100 re f", 0},
        {"stroke", axial, "/Pattern CS /P0 SCN 8 w 10 10 80 80 re S", 0},
        {"function-fill", function, "/Pattern cs /P0 scn 0 0 100 100 re f", kSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("pattern-unbounded-" + c.name);
        const auto pdf = folder / "page.pdf";
        ContentPageLayout layout;
        layout.width = kSize;
        layout.height = kSize;
        layout.content = c.content;
        layout.resources = "<< /Pattern << /P0 5 0 R >> >>";
        layout.objects[5] = c.pattern;
        layout.objects[6] = "<< /FunctionType 4 /Domain [-1 1 -1 1] /Range [0 1 0 1 0 1] /Length " +
                            std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream";
        WriteFile(pdf, ContentPagePdf(layout));
        const Picture ours = ContentPicture(pdf, kSize, kSize, kDpi);
        // Red at the left edge, left of the pattern's origin, blue at the right.
        EXPECT_GT(RgbAt(ours, 12, 50) >> 16, 200u);
        EXPECT_GT(RgbAt(ours, 88, 50) & 0xFF, 200u);
        std::string where;
        EXPECT_LE(UnmatchedPixels(ours, MutoolPicture(pdf, kDpi), "pattern-unbounded-" + c.name, where),
                  c.allowed)
            << where;

        LoadedContentPage page(pdf);
        const auto pattern = PatternOf(page);
        ASSERT_TRUE(pattern);
        const std::shared_ptr<Brush> brush = pattern->MakeBrush(1.0f, Matrix(), Matrix(), nullptr, kArea);
        ASSERT_TRUE(brush && brush->GetTexture());
        EXPECT_LE(brush->GetTexture()->GetWidth(), static_cast<uint32_t>(kArea.width) + 3);
        EXPECT_LE(brush->GetTexture()->GetHeight(), static_cast<uint32_t>(kArea.height) + 3);
        // Kept for the same device, made anew for another.
        EXPECT_EQ(pattern->MakeBrush(1.0f, Matrix(), Matrix(), nullptr, kArea)->GetTexture(),
                  brush->GetTexture());
        const std::shared_ptr<Brush> wider =
            pattern->MakeBrush(1.0f, Matrix(), Matrix(), nullptr, Extent{kArea.width * 2, kArea.height});
        ASSERT_TRUE(wider && wider->GetTexture());
        EXPECT_NE(wider->GetTexture(), brush->GetTexture());
        EXPECT_GT(wider->GetTexture()->GetWidth(), brush->GetTexture()->GetWidth());
    }
}

// Text filled (and filled and stroked) with a tiling or a shading pattern, beside mutool: the
// glyphs paint with the pattern laid out on the page, as paths do.
TEST(Pattern, TextRunsPaintWithPatterns)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        std::string cell;
        std::string mode;
    } cases[] = {
        {"tiling-text", "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
         "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 0 0 5 5 re f 5 5 5 5 re f", "0 Tr"},
        {"shading-text",
         "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
         "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> "
         ">>",
         "", "0 Tr"},
        {"tiling-text-fill-and-stroke",
         "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
         "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 0 0 5 5 re f 5 5 5 5 re f", "0 1 0 RG 2 w 2 Tr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("pattern-") + c.name);
        const auto pdf = folder / "page.pdf";
        ContentPageLayout layout;
        layout.width = kSize;
        layout.height = kSize;
        layout.content = "/Pattern cs /P0 scn " + c.mode + " BT /F1 90 Tf 8 20 Td (W) Tj ET";
        layout.resources = "<< /Pattern << /P0 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 "
                           "/BaseFont /Helvetica >> >> >>";
        layout.objects[5] = c.cell.empty() ? c.pattern
                                           : "<< " + c.pattern + " /Length " + std::to_string(c.cell.size()) +
                                                 " >>\nstream\n" + c.cell + "\nendstream";
        WriteFile(pdf, ContentPagePdf(layout));
        const Picture ours = ContentPicture(pdf, kSize, kSize, kDpi);
        // The glyph is painted: it is not all white.
        int painted = 0;
        for (size_t at = 0; at + 2 < ours.bytes.size(); at += 3)
            painted += ours.bytes[at] != 0xFF || ours.bytes[at + 1] != 0xFF || ours.bytes[at + 2] != 0xFF;
        EXPECT_GT(painted, 500);
        std::string where;
        EXPECT_EQ(UnmatchedPixels(ours, MutoolPicture(pdf, kDpi), c.name, where), 0) << where;
    }
}

TEST(Pattern, DegenerateStepsAndBoxesGiveNoBrushOrABoundedOne)
{
    struct Case
    {
        const char* name;
        std::string entries;
        bool brush;
    } cases[] = {
        {"huge-step", "/BBox [0 0 10 10] /XStep 1000000000 /YStep 10", true},
        {"empty-box", "/BBox [0 0 0 0] /XStep 10 /YStep 10", false},
        {"zero-step", "/BBox [0 0 10 10] /XStep 0 /YStep 10", false},
        // A negative step tiles as its size does.
        {"negative-step", "/BBox [0 0 10 10] /XStep -10 /YStep 10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder(std::string("pattern-") + c.name);
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf,
                  PatternPage("/Pattern cs /P0 scn", "/PatternType 1 /PaintType 1 /TilingType 1 " + c.entries,
                              "1 0 0 rg 0 0 5 5 re f"));
        LoadedContentPage page(pdf);
        const auto pattern = PatternOf(page);
        ASSERT_TRUE(pattern);
        const std::shared_ptr<Brush> brush =
            pattern->MakeBrush(1.0f, Matrix(4, 0, 0, 4, 0, 0), Matrix(), nullptr, kArea);
        EXPECT_EQ(brush != nullptr, c.brush);
        if (brush) {
            const auto& texture = brush->GetTexture();
            ASSERT_TRUE(texture);
            EXPECT_LE(int64_t{texture->GetWidth()} * texture->GetHeight(), CPattern::kMaxBrushPixels);
            EXPECT_LE(texture->GetWidth(), static_cast<uint32_t>(CPattern::kMaxBrushSide));
        }
        // The page draws without failing either way.
        ContentPicture(pdf, kSize, kSize, kDpi);
    }
}

} // namespace
} // namespace Zelk
