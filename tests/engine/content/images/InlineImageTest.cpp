// Inline images made from parsed BI operators: their entries and abbreviations read, their data
// decoded through the filters, drawn on the unit square, and written back as new inline images
// of Flate-compressed RGB or one-bit data.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/FileChecks.h"

namespace Zelk {
namespace {

using namespace ZelkTest;
using namespace std::string_literals;

// A page whose resources name an Indexed space Cs1 of red and blue.
PdfBuilder InlinePage()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 2] /Resources << /ColorSpace << /Cs1 "
                     "[/Indexed /DeviceRGB 1 <ff00000000ff>] >> >> /Contents 4 0 R >>");
    // The page's own content stays empty. The tests take only the resources from this file and
    // hand their BI text to Make, which parses it apart from the page.
    pdf.SetStream(4, "", "");
    return pdf;
}

// Keeps the parsed operators alive beside the element made from one of them. Members are destroyed
// in reverse order, so the element goes before the BI operator it was made from.
struct Made
{
    OperatorList operators;
    std::unique_ptr<InlineImage> element;
};

// Parses the content and builds an element from its first operator. The default matrix stretches
// the unit square over the whole 4 x 2 MediaBox of InlinePage.
Made Make(ImageDocument& document, const std::string& content, const Matrix& ctm = Matrix(4, 0, 0, 2, 0, 0))
{
    Made made;
    made.operators = Parse(content);
    // The cast is unchecked, so the content must begin with a BI image; text with another operator
    // in front, such as q, would be read as the wrong type.
    const auto& image = static_cast<const CPOP_BI&>(*made.operators[0]);
    // The 1, 0, 0 is the red fill colour that the stencil test expects to see painted.
    made.element = std::make_unique<InlineImage>(document.State(ctm, 1, 0, 0), image, document.resources,
                                                 document.document.file);
    return made;
}

// What the element writes, and its inline image's data inflated.
struct Rewritten
{
    std::string text;
    // Points into operators below, so it is valid only while they live. Null when no BI was
    // written, hence the ASSERT_TRUE before cases look into it.
    const CPOP_BI* image = nullptr;
    std::string data;
    OperatorList operators;
};

// Writes the element and takes the result apart. This changes the element: its fill colour and
// colour space are replaced for good, so a stencil drawn afterwards would paint with the fresh
// state's colour instead of the one from Make.
Rewritten Rewrite(ImageDocument& document, InlineImage& element)
{
    Rewritten out;
    // The stack is new for each call, so no earlier matrix is in force: a ctm of 4 0 0 2 0 0 has
    // to come out as q and cm, while the identity leaves BI as the first operator.
    GraphicsStateStack stack;
    GraphicsState plain(document.Repository());
    plain.ctm = element.GetState().ctm;
    // The element's own colour is not what this test looks at.
    element.GetState().fillColor = plain.fillColor;
    element.GetState().fillColorSpace = plain.fillColorSpace;
    element.WriteContent(out.operators, document.resources, stack, document.document.file);
    out.text = Written(out.operators);
    for (const auto& op : out.operators)
        if (op->GetType() == EPOP_BI)
            out.image = static_cast<const CPOP_BI*>(op.get());
    if (out.image) {
        const std::string& data = out.image->GetData();
        // The call's result is not looked at. The case with undecodable data passes through here
        // too and compares only the text; the other cases compare out.data or its size.
        FlateDecode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                    out.data, 1 << 20);
    }
    return out;
}

// A page of the written content: qpdf finds it sound, and pdfimages lists its one inline image.
ListedImage ListedInPage(const ScratchFolder& folder, const std::string& content)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // This page has no Resources, so the written content must stand on its own: a colour space
    // named there, such as Cs1, could not be looked up.
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 2] /Contents 4 0 R >>");
    pdf.SetStream(4, "", content);
    const auto path = folder / "written.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    EXPECT_EQ(QpdfCheckFailure(path), "");
    const std::vector<ListedImage> listed = ListImagesAt(path.string());
    EXPECT_EQ(listed.size(), 1u);
    // EXPECT_EQ does not end the function, so an empty list still gets here and must not be
    // indexed; the caller's own checks then fail on the default values.
    return listed.empty() ? ListedImage{} : listed[0];
}

// Draws on a new page for each call. Pixels that nothing paints read 0xFFFFFFFF, which the tests
// below use to tell that a place was left alone.
Pixels DrawElement(InlineImage& element, int width, int height)
{
    return DrawPage(width, height, [&](const DrawContext& context) { element.Draw(context); });
}

TEST(InlineImage, ReadsItsEntriesAndAbbreviations)
{
    ScratchFolder folder("inline-image");
    ImageDocument document(folder, InlinePage());
    struct Case
    {
        // Contents with zero bytes need the s suffix. Without it the string would end at the first
        // zero, and the CMYK case would keep one of its eight data bytes and lose its EI.
        std::string content;
        int family;
        // Worked out from the data by hand: Cs1 with indices 1, 0 gives blue, then red; CMYK FF 00
        // 00 00 is cyan and 00 00 00 FF black; Decode [1 0] turns grey 00 into white and FF into
        // black.
        std::vector<uint32_t> pixels; // the first two of the top row
    } cases[] = {
        {"BI /W 2 /H 1 /CS /G /BPC 8 ID \x20\xE0\nEI",
         ColorSpace::kFamilyDeviceGray,
         {0xFF202020u, 0xFFE0E0E0u}},
        {"BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID ff000000ff00>\nEI",
         ColorSpace::kFamilyDeviceRGB,
         {0xFFFF0000u, 0xFF00FF00u}},
        {"BI /W 2 /H 1 /CS /CMYK /BPC 8 ID \xFF\0\0\0\0\0\0\xFF\nEI"s,
         ColorSpace::kFamilyDeviceCMYK,
         {0xFF00FFFFu, 0xFF000000u}},
        {"BI /W 2 /H 1 /CS /Cs1 /BPC 8 ID \x01\x00\nEI"s,
         ColorSpace::kFamilyIndexed,
         {0xFF0000FFu, 0xFFFF0000u}},
        {"BI /W 2 /H 1 /CS [/I /RGB 1 <00ff00ffff00>] /BPC 8 ID \x01\x00\nEI"s,
         ColorSpace::kFamilyIndexed,
         {0xFFFFFF00u, 0xFF00FF00u}},
        {"BI /W 2 /H 1 /BPC 8 /D [1 0] ID \x00\xFF\nEI"s,
         ColorSpace::kFamilyDeviceGray,
         {0xFFFFFFFFu, 0xFF000000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Two samples on a 2 x 1 area give each sample one whole pixel, so the exact colours can
        // be compared without any blending between neighbours.
        Made made = Make(document, c.content, Matrix(2, 0, 0, 1, 0, 0));
        InlineImage& element = *made.element;
        EXPECT_EQ(element.GetKind(), kElementInlineImage);
        ASSERT_TRUE(element.GetColorSpace());
        EXPECT_EQ(element.GetColorSpace()->GetFamily(), c.family);
        ASSERT_TRUE(element.GetSamples());
        const Pixels drawn = DrawElement(element, 2, 1);
        EXPECT_EQ(drawn.At(0, 0), c.pixels[0]);
        EXPECT_EQ(drawn.At(1, 0), c.pixels[1]);
    }
}

TEST(InlineImage, StencilMasksPaintTheFillColour)
{
    ScratchFolder folder("inline-image-mask");
    ImageDocument document(folder, InlinePage());
    for (const std::string decode : {"", "/D [1 0] "}) {
        SCOPED_TRACE(decode);
        Made made =
            Make(document, "BI /W 4 /H 1 /IM true " + decode + "ID \x50\nEI", Matrix(4, 0, 0, 1, 0, 0));
        ASSERT_TRUE(made.element->GetSamples());
        const Pixels drawn = DrawElement(*made.element, 4, 1);
        for (int x = 0; x < 4; ++x) {
            // 0x50 is 0101 0000, of which a row of four pixels uses the high bits 0, 1, 0, 1; the
            // rest is padding. Without Decode the 0 bits paint, so x = 0 and 2 turn red; with [1
            // 0] the 1 bits do, x = 1 and 3.
            const bool paints = ((0x50 >> (7 - x)) & 1) == (decode.empty() ? 0 : 1);
            EXPECT_EQ(drawn.At(x, 0), paints ? 0xFFFF0000u : 0xFFFFFFFFu) << x;
        }
    }
}

TEST(InlineImage, WritesFlateRgbOrOneBit)
{
    ScratchFolder folder("inline-image-write");
    ImageDocument document(folder, InlinePage());
    {
        SCOPED_TRACE("grey becomes RGB, three bytes per pixel");
        Made made = Make(document, "BI /W 2 /H 1 /CS /G /BPC 8 ID \x20\xE0\nEI");
        const Rewritten out = Rewrite(document, *made.element);
        ASSERT_TRUE(out.image) << out.text;
        // Only the text before ID is compared exactly. The compressed bytes after it may differ
        // between deflate settings, so the data is checked in its inflated form.
        EXPECT_EQ(out.text.substr(0, out.text.find("ID\n")),
                  "q\n4 0 0 2 0 0 cm\nBI\n/W 2/H 1/BPC 8/CS /RGB/F /Fl\n")
            << out.text;
        // Each grey sample is repeated for red, green and blue: 20 E0 becomes 20 20 20 E0 E0 E0,
        // two pixels of three bytes.
        EXPECT_EQ(out.data, std::string("\x20\x20\x20\xE0\xE0\xE0", 6));
        EXPECT_TRUE(out.text.ends_with("EI\nQ\n")) << out.text;
        const ListedImage listed = ListedInPage(folder, out.text);
        EXPECT_EQ(listed.width, 2);
        EXPECT_EQ(listed.height, 1);
        EXPECT_EQ(listed.colour, "rgb");
        EXPECT_EQ(listed.bits, 8);
    }
    {
        SCOPED_TRACE("a 3 x 2 RGB picture from ASCIIHex: 18 bytes, Flate");
        Made made = Make(document,
                         "BI /W 3 /H 2 /CS /RGB /BPC 8 /F /AHx ID "
                         "ff000000ff000000ff ffffff000000808080>\nEI",
                         Matrix());
        const Rewritten out = Rewrite(document, *made.element);
        ASSERT_TRUE(out.image) << out.text;
        // 3 x 2 pixels of three bytes each. The space between the two rows of hex digits is not
        // data, as ASCIIHex skips white space.
        EXPECT_EQ(out.data.size(), 18u);
        EXPECT_EQ(out.image->GetFilterName()->GetName(), CAString("Fl"));
        EXPECT_TRUE(out.text.starts_with("BI\n")) << out.text; // the identity needs no bracket
        // pdfimages lists Flate data as "image", since Flate is a general compression and not an
        // image encoding such as JPEG.
        EXPECT_EQ(ListedInPage(folder, out.text).encoding, "image");
    }
    {
        SCOPED_TRACE("a stencil mask keeps its bits and its Decode");
        Made made = Make(document, "BI /W 4 /H 1 /IM true /D [1 0] ID \x50\nEI");
        const Rewritten out = Rewrite(document, *made.element);
        ASSERT_TRUE(out.image) << out.text;
        // The matrix bracket comes before this, so the header is searched for, not compared from
        // the start. Decode has to stay with the unchanged bits: dropping it while keeping 0x50
        // would swap painted and unpainted pixels.
        EXPECT_NE(out.text.find("BI\n/W 4/H 1/BPC 1/D [1 0]/F /Fl/IM true\nID\n"), std::string::npos)
            << out.text;
        EXPECT_EQ(out.data, "\x50");
        const ListedImage listed = ListedInPage(folder, out.text);
        EXPECT_EQ(listed.type, "stencil");
        EXPECT_EQ(listed.width, 4);
        EXPECT_EQ(listed.bits, 1);
    }
    {
        SCOPED_TRACE("data that does not decode: the image as read, nothing lost");
        Made made = Make(document, "BI /W 2 /H 1 /CS /G /BPC 8 /F /Fl ID xx\nEI");
        EXPECT_FALSE(made.element->GetSamples());
        const Rewritten out = Rewrite(document, *made.element);
        // The entries and the data xx come back as they were read, /CS /G included; without
        // samples there is nothing to convert to RGB.
        EXPECT_EQ(out.text, "q\n4 0 0 2 0 0 cm\nBI\n/W 2/H 1/BPC 8/CS /G/F /Fl\nID\nxx\nEI\nQ\n");
        EXPECT_EQ(DrawElement(*made.element, 4, 2).At(0, 0), 0xFFFFFFFFu);
    }
}

TEST(InlineImage, HitsBoundsAndHighlight)
{
    ScratchFolder folder("inline-image-hit");
    ImageDocument document(folder, InlinePage());
    // The matrix puts the unit square at x from 1 to 3 and y from 1 to 2, which is the upper row
    // of the 4 x 2 page, columns 1 and 2.
    Made made = Make(document, "BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xFF\x00\x00\nEI"s, Matrix(2, 0, 0, 1, 1, 1));
    InlineImage& element = *made.element;
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    // (3, 2) is the far corner of the image, so this also fixes that the edges count as inside.
    EXPECT_TRUE(element.HitTest(Point(3, 2), hit, stamp));
    EXPECT_EQ(hit, &element);
    EXPECT_FALSE(element.HitTest(Point(0.5f, 1.5f), hit, stamp));
    const Rectangle bounds = element.GetBoundingRect();
    EXPECT_FLOAT_EQ(bounds.x1, 1);
    EXPECT_FLOAT_EQ(bounds.x2, 3);
    EXPECT_FLOAT_EQ(bounds.y2, 2);
    // The highlight is drawn after the image because it has to act on pixels already there. The
    // same two calls serve both states, so only the selection can make the results differ.
    auto draw = [&] {
        return DrawPage(4, 2, [&](const DrawContext& context) {
            element.Draw(context);
            element.DrawHighlight(context);
        });
    };
    EXPECT_EQ(draw().At(2, 0), 0xFFFF0000u);
    element.SetSelected(1);
    const Pixels selected = draw();
    // Selected, the red FF0000 shows as its complement 00FFFF. The pixel at column 0 lies outside
    // the image and has to stay white.
    EXPECT_EQ(selected.At(2, 0), 0xFF00FFFFu);
    EXPECT_EQ(selected.At(0, 0), 0xFFFFFFFFu);
}

} // namespace
} // namespace Zelk
