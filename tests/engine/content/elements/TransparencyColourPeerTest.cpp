// Transparency and colour on every kind of element, drawn beside a peer's drawing of the same
// page: fill and stroke opacity, blend modes (separable and not) and soft masks on paths, text of
// every render mode, image XObjects, inline images, stencil masks and shadings; Lab colours and
// Lab images; a stencil mask painted with a pattern; forms and Type 3 glyphs that take the state
// they are shown in. Most pages go to mutool; Lab goes to pdftoppm, whose conversion through XYZ
// and sRGB is the one we follow. The pictures are kept as PNG files when they differ.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;

namespace {

constexpr int kDpi = 72;
// Channels may differ by this much: rounding of the compositing arithmetic and the colour
// conversions, a level or two of difference in antialiased edges the neighbour search misses.
constexpr int kTolerance = 12;
// Glyph edges: the two rasterisers antialias outlines differently, by up to a few dozen levels
// at a pixel the neighbour search cannot pair. Still far below what a lost opacity or blend
// costs (a hundred levels and more).
constexpr int kGlyphTolerance = 40;

enum class Peer
{
    Mutool,
    Pdftoppm,
};

struct TransparencyScene
{
    const char* name;
    std::string content;
    std::string resources = "<< >>";
    std::map<int, std::string> objects = {};
    Peer peer = Peer::Mutool;
    int tolerance = kTolerance;
};

void PrintTo(const TransparencyScene& scene, std::ostream* out)
{
    *out << scene.name;
}

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

const std::string kFont = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>";
// A one-pixel blue RGB image.
const std::string kBlueImage =
    Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
           std::string("\x00\x00\xff", 3));
// A 2 × 2 image of red, green, blue and white.
const std::string kFourColours =
    Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
           std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12));
// Two backdrop bands, warm below and cool above.
const std::string kBackdrop = "0.9 0.3 0.2 rg 0 0 120 45 re f 0.2 0.5 0.8 rg 0 45 120 45 re f ";

// Sixteen squares of one colour over the two bands, one blend mode each.
TransparencyScene BlendModesOnPaths()
{
    static const char* const kModes[] = {"Normal",     "Multiply",  "Screen",     "Overlay",
                                         "Darken",     "Lighten",   "ColorDodge", "ColorBurn",
                                         "HardLight",  "SoftLight", "Difference", "Exclusion",
                                         "Hue",        "Saturation", "Color",     "Luminosity"};
    std::string content = kBackdrop;
    std::string states;
    for (int i = 0; i < 16; ++i) {
        const int x = 4 + (i % 8) * 14, y = 5 + (i / 8) * 40;
        content += "q /B" + std::to_string(i) + " gs 0.3 0.8 0.4 rg " + std::to_string(x) + " " +
                   std::to_string(y) + " 12 40 re f Q ";
        states += "/B" + std::to_string(i) + " << /BM /" + kModes[i] + " >> ";
    }
    return {"BlendModesOnPaths", content, "<< /ExtGState << " + states + ">> >>"};
}

// A luminosity mask group: a gradient of grey left to right over a box, painted on the page's
// left part only, so that the backdrop colour decides the rest.
const std::string kMaskGroup =
    Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 90] /Group << /S /Transparency /CS /DeviceRGB >> "
           "/Resources << /Shading << /S0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 80 0] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>",
           "0 0 80 90 re W n /S0 sh");

std::vector<TransparencyScene> Scenes()
{
    std::vector<TransparencyScene> scenes = {
        {"PathOpacities", "1 0 0 rg 0 0 120 45 re f /G0 gs 0 0 1 rg 0 0 1 RG 8 w 10 10 50 70 re f 70 10 m 110 80 l S",
         "<< /ExtGState << /G0 << /ca 0.5 /CA 0.25 >> >> >>"},
        // Filled, stroked, both, and filled into a clip, all at the state's opacities.
        {"TextOpacitiesInEveryMode",
         "1 0 0 rg 0 0 120 45 re f /G0 gs 0 0 1 rg 0 0.6 0 RG 2 w BT /F1 30 Tf 4 50 Td (I) Tj 1 Tr (I) Tj ET "
         "/G1 gs BT /F1 30 Tf 2 Tr 40 50 Td (I) Tj ET BT /F1 30 Tf 4 Tr 60 50 Td (I) Tj ET 0 0 120 90 re f",
         "<< /Font << " + kFont + " >> /ExtGState << /G0 << /ca 0.5 /CA 0.5 >> /G1 << /ca 0.5 /CA 1 >> >> >>",
         {},
         Peer::Mutool,
         kGlyphTolerance},
        {"ImageXObjectOpacity", "1 0 0 rg 0 0 120 90 re f /G0 gs q 80 0 0 60 20 15 cm /Im0 Do Q",
         "<< /XObject << /Im0 5 0 R >> /ExtGState << /G0 << /ca 0.5 >> >> >>",
         {{5, kBlueImage}}},
        {"InlineImageOpacity",
         "1 0 0 rg 0 0 120 90 re f /G0 gs q 80 0 0 60 20 15 cm BI /W 1 /H 1 /CS /RGB /BPC 8 /F /AHx ID "
         "0000ff>\nEI Q",
         "<< /ExtGState << /G0 << /ca 0.5 >> >> >>"},
        {"StencilMaskOpacity",
         "1 0 0 rg 0 0 120 90 re f /G0 gs 0 0 1 rg q 80 0 0 64 20 13 cm BI /W 8 /H 8 /IM true /BPC 1 /F /AHx "
         "ID 00 7e 42 5a 5a 42 7e 00>\nEI Q",
         "<< /ExtGState << /G0 << /ca 0.5 >> >> >>"},
        {"ShadingOpacity", "1 0 0 rg 0 0 120 90 re f /G0 gs /Sh0 sh",
         "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 0] /Function << "
         "/FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 1 0] /N 1 >> >> >> "
         "/ExtGState << /G0 << /ca 0.5 >> >> >>"},
        BlendModesOnPaths(),
        // An image, a stencil mask and text under a separable and a non-separable mode each.
        {"BlendModesOnImagesAndText",
         (kBackdrop + "q /M gs q 50 0 0 40 4 25 cm /Im0 Do Q 0.3 0.8 0.4 rg q 30 0 0 24 4 0 cm BI /W 8 /H 8 "
                      "/IM true /BPC 1 /F /AHx ID 00 7e 42 5a 5a 42 7e 00>\nEI Q "
                      "BT /F1 28 Tf 4 66 Td (IH) Tj ET Q "
                      "q /L gs q 50 0 0 40 64 25 cm /Im0 Do Q 0.3 0.8 0.4 rg q 30 0 0 24 64 0 cm BI /W 8 /H 8 "
                      "/IM true /BPC 1 /F /AHx ID 00 7e 42 5a 5a 42 7e 00>\nEI Q "
                      "BT /F1 28 Tf 64 66 Td (IH) Tj ET Q"),
         "<< /XObject << /Im0 5 0 R >> /Font << " + kFont +
             " >> /ExtGState << /M << /BM /Multiply >> /L << /BM /Luminosity >> >> >>",
         {{5, kFourColours}},
         Peer::Mutool,
         kGlyphTolerance},
        // Luminosity masks with a white and a mid-grey backdrop colour, on a path and on text.
        {"LuminositySoftMaskBackdrop",
         "1 0 0 rg 0 0 120 90 re f q /W gs 0 0 1 rg 0 50 120 40 re f Q "
         "q /H gs 0 0.5 0 rg BT /F1 44 Tf 0 8 Td (IIIIIIII) Tj ET Q",
         "<< /Font << " + kFont +
             " >> /ExtGState << /W << /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [1 1 1] >> >> "
             "/H << /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [0.5 0.5 0.5] >> >> >> >>",
         {{6, kMaskGroup}},
         Peer::Mutool,
         kGlyphTolerance},
        // Fill and stroke of one path or text run are one knockout group: a translucent stroke
        // covers its own fill instead of compositing over it, and under a blend mode the stroke
        // meets the page, not the fill it was painted over. B under opacities, b under Multiply
        // over the two bands, and text filled then stroked (mode 2) under opacities.
        {"FillAndStrokeKnockOutTheirOverlap",
         kBackdrop + "q /G0 gs 1 1 0 rg 0 0 1 RG 10 w 10 10 40 30 re B Q q /M gs 1 0 1 rg 0 1 1 RG 10 w "
                     "70 10 40 30 re b Q q /G0 gs 1 0 0 rg 0 0 1 RG 4 w BT 2 Tr /F1 40 Tf 10 52 Td (HI) Tj ET Q",
         "<< /Font << " + kFont +
             " >> /ExtGState << /G0 << /ca 0.5 /CA 0.5 >> /M << /BM /Multiply >> >> >>",
         {},
         Peer::Mutool,
         kGlyphTolerance},
        // A luminosity mask whose group covers the page's left part only: beyond the group the
        // mask is the backdrop colour's luminosity, so a white BC shows the element there and the
        // default black hides it.
        {"SoftMaskBeyondItsGroupTakesTheBackdrop",
         "q /W gs 1 0 0 rg 0 45 120 45 re f Q q /K gs 0 0 1 rg 0 0 120 45 re f Q",
         "<< /ExtGState << /W << /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [1 1 1] >> >> "
         "/K << /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >> >>",
         {{6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 90] /Group << /S /Transparency /CS /DeviceRGB >>",
                     "0.5 g 0 0 50 90 re f")}}},
        // A form without a group whose content multiplies: it meets the page beneath, as a
        // highlight's appearance does, and the overlap goes black.
        {"BlendInsideAFormWithoutGroup", "1 0 0 rg 10 10 60 60 re f /Fm0 Do",
         "<< /XObject << /Fm0 5 0 R >> >>",
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 90] "
                     "/Resources << /ExtGState << /M << /BM /Multiply >> >> >>",
                     "/M gs 0 0 1 rg 40 20 60 60 re f")}}},
        // An alpha mask on an image XObject.
        {"AlphaSoftMaskOnImage", "1 0 0 rg 0 0 120 90 re f /A gs q 120 0 0 90 0 0 cm /Im0 Do Q",
         "<< /XObject << /Im0 5 0 R >> /ExtGState << /A << /SMask << /Type /Mask /S /Alpha /G 7 0 R >> >> >> >>",
         {{5, kBlueImage},
          {7, Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 90] /Group << /S /Transparency >> "
                     "/Resources << /ExtGState << /Q << /ca 0.5 >> >> >>",
                     "0 g 0 0 40 90 re f /Q gs 40 0 40 90 re f")}}},
        // The luminosity mask of the grey gradient on an inline image, a stencil mask and an
        // sh: each fades in from the left and is hidden past the gradient, where the group
        // paints nothing over its black backdrop, as a path is.
        {"SoftMaskOnInlineImageStencilAndShading",
         "1 1 0 rg 0 0 120 90 re f /S gs q 120 0 0 30 0 60 cm BI /W 1 /H 1 /CS /RGB /BPC 8 /F /AHx ID "
         "0000ff>\nEI Q 1 0 0 rg q 120 0 0 30 0 30 cm BI /W 8 /H 1 /IM true /BPC 1 /F /AHx ID 00>\nEI Q "
         "q 0 0 120 30 re W n /Sh0 sh Q",
         "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 30] /Function << "
         "/FunctionType 2 /Domain [0 1] /C0 [0 0.5 0] /C1 [0 0 0] /N 1 >> >> >> "
         "/ExtGState << /S << /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >> >>",
         {{6, kMaskGroup}}},
        // Lab fills (a mid grey, saturated colours, a space of its own white point and range) and
        // a Lab image without Decode, which takes L 0 to 100 and a and b over the space's range.
        {"LabColours",
         "/Lab cs 50 0 0 sc 0 45 30 45 re f 60 70 40 sc 30 45 30 45 re f 80 -60 50 sc 60 45 30 45 re f "
         "/LabW cs 40 20 -40 sc 90 45 30 45 re f q 120 0 0 45 0 0 cm /Im0 Do Q",
         "<< /ColorSpace << /Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
         "/LabW [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-50 50 -50 50] >>] >> "
         "/XObject << /Im0 5 0 R >> >>",
         {{5, Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
                     "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>]",
                     std::string("\x80\x80\x80\xc0\xff\x80\x60\x20\xe0\xff\x80\x00", 12))}},
         Peer::Pdftoppm},
        // A tiling pattern of stripes through a stencil mask: the stripes show where the mask paints.
        {"StencilMaskWithPattern",
         "0.9 g 0 0 120 90 re f /Pattern cs /P0 scn q 96 0 0 72 12 9 cm BI /W 8 /H 8 /IM true /BPC 1 /F /AHx "
         "ID 00 7e 42 5a 5a 42 7e 00>\nEI Q",
         "<< /Pattern << /P0 8 0 R >> >>",
         {{8, Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 "
                     "/YStep 12 /Resources << >>",
                     "1 0 0 rg 0 0 6 12 re f 0 0 1 rg 6 0 6 12 re f")}}},
        // The form sets none of what it uses: the colours, line width, dash and font come from
        // where it is placed.
        {"FormTakesThePlacingState",
         "1 0 0 rg 0 0 1 RG 6 w [6 3] 0 d BT /F1 24 Tf 4 Tr 0 Tr ET /Fm0 Do",
         "<< /XObject << /Fm0 5 0 R >> /Font << " + kFont + " >> >>",
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 90] /Resources << >>",
                     "10 10 40 40 re f 60 10 m 110 50 l S BT 10 60 Td (Hi) Tj ET")}},
         Peer::Mutool,
         kGlyphTolerance},
        // A d0 glyph that sets its colour keeps it, one that sets none takes the text's; a d1
        // glyph is painted in the text's colour whatever it sets.
        {"Type3GlyphColours", "0 0 1 rg BT /T3 40 Tf 6 30 Td (abc) Tj ET",
         "<< /Font << /T3 9 0 R >> >>",
         {{9, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs << /a 10 0 R /b 11 0 R /c 12 0 R >> "
              "/Encoding << /Type /Encoding /Differences [97 /a /b /c] >> /FirstChar 97 /LastChar 99 "
              "/Widths [600 600 600] /Resources << >> >>"},
          {10, Stream("", "500 0 d0 1 0 0 rg 0 0 500 500 re f")},
          {11, Stream("", "500 0 0 0 500 500 d1 1 0 0 rg 0 0 500 500 re f")},
          {12, Stream("", "500 0 d0 0 0 500 500 re f")}},
         Peer::Mutool,
         kGlyphTolerance},
    };
    return scenes;
}

// pdftoppm's drawing of the file's first page at the resolution, through a PPM file beside it.
Picture PdftoppmPicture(const std::filesystem::path& pdf, int dpi)
{
    std::filesystem::path stem = pdf;
    stem.replace_extension(".pdftoppm");
    RunPeer({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf.string(), stem.string()});
    std::optional<Picture> picture = ReadPnm(ReadFile(stem.string() + ".ppm"));
    return picture ? *picture : Picture{};
}

class TransparencyColourPeer : public ::testing::TestWithParam<TransparencyScene>
{
};

TEST_P(TransparencyColourPeer, DrawsAsThePeerDraws)
{
    const TransparencyScene& scene = GetParam();
    ScratchFolder folder(std::string("transparency-peer-") + scene.name);
    ContentPageLayout layout;
    layout.content = scene.content;
    layout.resources = scene.resources;
    layout.objects = scene.objects;
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, ContentPagePdf(layout));
    const Picture ours = ContentPicture(pdf, layout.width, layout.height, kDpi);
    const Picture theirs = scene.peer == Peer::Mutool ? MutoolPicture(pdf, kDpi) : PdftoppmPicture(pdf, kDpi);
    ASSERT_GT(theirs.width, 0) << "the peer drew nothing";
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, theirs, std::string("transparency-") + scene.name, where, scene.tolerance), 0)
        << "see " << where;
}

INSTANTIATE_TEST_SUITE_P(Scenes, TransparencyColourPeer, ::testing::ValuesIn(Scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
