/*
 * Runs colours through their whole life: made from content operators, turned into ARGB, written
 * back as operators and arrays, compared, set from packed RGB, read from PDF arrays and painted
 * with cairo. Each test opens its own ColourFile over the objects of ColoursFile, so resources
 * given to a pattern space in one test do not reach another. Spaces come either from the
 * repository's built-in ones or from a numbered fixture object through Direct, and MakeColor then
 * yields the colour under test. The object numbers tie tests and fixture together, so changing an
 * object changes the expected values of each test that names it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/resources/PageRepository.h"
#include "tests/engine/content/canvas/CairoPixels.h"
#include "tests/engine/content/colour/ColourTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Objects refer to each other by number: the DeviceN space 16 uses the calculator function 40,
// whose empty program returns its three inputs unchanged, and the resources in 17 name the
// patterns 41, 42 and 43. The tint function in 14 is linear from 0 0 0 0 to 0 1 1 0, so a tint t
// becomes the CMYK colour 0 t t 0. The Indexed palette in 13 holds red at 0 and green at 1.
// Objects 20 to 26 are inputs for Color::FromArray.
FixtureObjects ColoursFile()
{
    FixtureObjects content;
    content.objects = {
        {10, "[/CalGray<<>>]"},
        {11, "[/CalRGB<<>>]"},
        {12, "[/Lab<<>>]"},
        {13, "[/Indexed/DeviceRGB 1<FF000000FF00>]"},
        {14, "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>]"},
        {15, "[/Pattern/DeviceRGB]"},
        {16, "[/DeviceN[/A/B/C]/DeviceRGB 40 0 R]"},
        {17, "<</Pattern<</P1 41 0 R/P2 42 0 R/Sh 43 0 R>>>>"},
        {43, "<</PatternType 2/Shading<<>>>>"},
        {20, "[0.2]"},
        {21, "[1 0]"},
        {22, "[0 0 1]"},
        {23, "[0 1 (x) 0 1]"},
        {24, "[1 0 0 0 0]"},
        {25, "[]"},
        {26, "<</C[1]>>"},
    };
    content.streams = {
        {40, "/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1]", "{ }"},
        {41, "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1", "0 0 1 1 re f"},
        {42, "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1", "0 0 1 1 re f"},
    };
    return content;
}

// Comparing these strings instead of the integers makes a failed expectation print the channels as
// AARRGGBB. Eight digits and the terminator fit the buffer.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

} // namespace

// Content operators through the space's MakeColor to ARGB, with the channels clamped: values
// beyond 0 ... 1 saturate rather than wrap.
TEST(Color, OperatorsBecomeColoursAndARGB)
{
    ColourFile file(ColoursFile());
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    // The space, not the operator, decides how operands are read. A gray space takes only the
    // first operand of "0.2 0.9 0.9 rg" and gives 333333, an RGB space fills the operands missing
    // from "0.5 sc" with zero and gives 7F0000, and a bare "sc" in gray gives black.
    struct Case
    {
        std::shared_ptr<ColorSpace> space;
        const char* content;
        float alpha;
        uint32_t argb;
    };
    // Device channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F. Without
    // clamping, 1.004 would scale to 256 and wrap to 00 in a byte. CMYK multiplies each ink by
    // black: for 0.5 0 0 0.5, red is 0.5 * 0.5 = 0.25, or 3F, and green is 1 * 0.5, or 7F. Alpha
    // is clamped too, so 2.0 gives FF. A pattern colour answers opaque white whatever the alpha,
    // here 0.3.
    const Case cases[] = {
        {builtIn.GetDeviceGray(), "0.5 g", 1.0f, 0xFF7F7F7F},
        {builtIn.GetDeviceGray(), "1 G", 1.0f, 0xFFFFFFFF},
        {builtIn.GetDeviceGray(), "0.5 g", 0.5f, 0x7F7F7F7F},
        {builtIn.GetDeviceGray(), "1.004 sc", 1.0f, 0xFFFFFFFF},
        {builtIn.GetDeviceGray(), "-0.1 sc", 1.0f, 0xFF000000},
        {builtIn.GetDeviceGray(), "0.2 0.9 0.9 rg", 1.0f, 0xFF333333},
        {builtIn.GetDeviceGray(), "sc", 1.0f, 0xFF000000},
        {builtIn.GetDeviceRGB(), "1 0 0 rg", 1.0f, 0xFFFF0000},
        {builtIn.GetDeviceRGB(), "0 0.5 1 SCN", 2.0f, 0xFF007FFF},
        {builtIn.GetDeviceRGB(), "0.5 sc", 1.0f, 0xFF7F0000},
        {builtIn.GetDeviceCMYK(), "0 0 0 1 k", 1.0f, 0xFF000000},
        {builtIn.GetDeviceCMYK(), "1 0 0 0 K", 1.0f, 0xFF00FFFF},
        {builtIn.GetDeviceCMYK(), "0.5 0 0 0.5 sc", 1.0f, 0xFF3F7F7F},
        {file.Direct(10), "0.5 sc", 1.0f, 0xFF7F7F7F},
        {file.Direct(11), "0 1 0.5 sc", 1.0f, 0xFF00FF7F},
        // Lab through XYZ and sRGB's curve: L 50 is a mid grey, L 100 white, and a colour beyond
        // sRGB saturates instead of wrapping.
        {file.Direct(12), "50 0 0 sc", 1.0f, 0xFF777777},
        {file.Direct(12), "100 0 0 sc", 1.0f, 0xFFFFFFFF},
        {file.Direct(12), "60 70 40 sc", 1.0f, 0xFFFF4A4F},
        {file.Direct(12), "80 -60 50 sc", 1.0f, 0xFF5FE063},
        {file.Direct(13), "1 sc", 1.0f, 0xFF00FF00},
        {file.Direct(14), "0.5 scn", 1.0f, 0xFFFF7F7F},
        {file.Direct(16), "0.2 0.4 0.6 scn", 1.0f, 0xFF336699},
        {builtIn.GetPattern(), "/P1 scn", 0.3f, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const OperatorList operators = Parse(c.content);
        // A fatal check, because operators[0] is read next; it ends the whole test, so later cases
        // do not run.
        ASSERT_EQ(operators.Count(), 1);
        const std::shared_ptr<Color> color = c.space->MakeColor(*operators[0]);
        ASSERT_NE(color, nullptr);
        // Compares the pointers: the colour must refer to the very space that made it, which
        // equality of colours relies on.
        EXPECT_EQ(color->GetColorSpace(), c.space);
        EXPECT_EQ(Hex(color->ToARGB(c.alpha)), Hex(c.argb));
    }
}

// A Lab colour is clamped to L 0 ... 100 and to its space's range when it is made.
TEST(Color, LabColoursAreClampedToTheirRange)
{
    ColourFile file(ColoursFile());
    // The Lab dictionary is empty, so a and b get the default range of -100 to 100: L 120 becomes
    // 100, a -200 becomes -100, and b 30 is inside and stays.
    const std::shared_ptr<Color> lab = file.Direct(12)->MakeColor(Fill({120.0f, -200.0f, 30.0f}));
    EXPECT_EQ(lab->GetComponents(), (std::vector<float>{100.0f, -100.0f, 30.0f}));
}

// Each class writes its own operator, its device form and its array.
TEST(Color, ColoursWriteOperatorsAndArrays)
{
    ColourFile file(ColoursFile());
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    const auto patternSpace = std::dynamic_pointer_cast<ColorSpacePattern>(file.Direct(15));
    // This pointer has to live as long as the cases are built, since the space does not keep the
    // repository alive and the names P1 and P2 are looked up while MakeColor runs.
    auto resources = std::make_shared<PageRepository>(&file.Resources());
    PDFObjectReference resourcesReference(17, 0);
    resources->Load(&resourcesReference);
    patternSpace->SetResources(resources);
    struct Case
    {
        std::shared_ptr<Color> color;
        const char* fill;
        const char* stroke;
        const char* device;
        const char* array;
    };
    // Device colours have short forms of their own (g, rg, k), while the other classes repeat sc
    // or scn as their device form. An index is cut to a whole number, so 1.9 is written as 1. P2
    // is a coloured tiling pattern (PaintType 2 is the uncoloured kind), so its operands 1 0 0 are
    // dropped on writing, while P1 keeps them. In arrays the pattern name is written as a string.
    const Case cases[] = {
        {builtIn.GetDeviceGray()->MakeColor(Fill({0.5f})), "0.5 sc\n", "0.5 SC\n", "0.5 g\n", "[0.5]"},
        {builtIn.GetDeviceRGB()->MakeColor(Fill({1, 0, 0.25f})), "1 0 0.25 sc\n", "1 0 0.25 SC\n",
         "1 0 0.25 rg\n", "[1 0 0.25]"},
        {builtIn.GetDeviceCMYK()->MakeColor(Fill({0, 0.5f, 1, 0})), "0 0.5 1 0 sc\n", "0 0.5 1 0 SC\n",
         "0 0.5 1 0 k\n", "[0 0.5 1 0]"},
        {file.Direct(10)->MakeColor(Fill({0.25f})), "0.25 sc\n", "0.25 SC\n", "0.25 sc\n", "[0.25]"},
        {file.Direct(12)->MakeColor(Fill({50, -20, 10})), "50 -20 10 sc\n", "50 -20 10 SC\n",
         "50 -20 10 sc\n", "[50 -20 10]"},
        {file.Direct(13)->MakeColor(Fill({1.9f})), "1 sc\n", "1 SC\n", "1 sc\n", "[1]"},
        {file.Direct(14)->MakeColor(Fill({0.75f})), "0.75 sc\n", "0.75 SC\n", "0.75 sc\n", "[0.75]"},
        {file.Direct(16)->MakeColor(Fill({0.1f, 0.2f, 0.3f})), "0.1 0.2 0.3 sc\n", "0.1 0.2 0.3 SC\n",
         "0.1 0.2 0.3 sc\n", "[0.1 0.2 0.3]"},
        {patternSpace->MakeColor(*Parse("1 0 0 /P1 scn")[0]), "1 0 0 /P1 scn\n", "1 0 0 /P1 SCN\n",
         "1 0 0 /P1 scn\n", "[(P1)]"},
        {patternSpace->MakeColor(*Parse("1 0 0 /P2 scn")[0]), "/P2 scn\n", "/P2 SCN\n", "/P2 scn\n",
         "[(P2)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        OperatorList fill;
        OperatorList stroke;
        OperatorList device;
        // The flag picks the stroking operator, which is the upper-case form of the same name.
        c.color->WriteOperators(fill, false);
        c.color->WriteOperators(stroke, true);
        c.color->WriteDeviceOperators(device, false);
        EXPECT_EQ(fill.Count(), 1);
        EXPECT_EQ(Written(fill), c.fill);
        EXPECT_EQ(Written(stroke), c.stroke);
        EXPECT_EQ(Written(device), c.device);
        EXPECT_EQ(Written(c.color->ToPDFArray().get()), c.array);
    }
    // Relies on the third case being the DeviceCMYK colour; moving it in the table would make the
    // cast give null.
    OperatorList cmyk;
    std::dynamic_pointer_cast<ColorDeviceCMYK>(cases[2].color)->WriteCMYKOperators(cmyk, true);
    EXPECT_EQ(Written(cmyk), "0 0.5 1 0 K\n");
}

// A pattern colour finds its pattern in the resources the space was last selected in; only an
// uncoloured tiling pattern takes an underlying colour.
TEST(Color, PatternColoursFindTheirPattern)
{
    ColourFile file(ColoursFile());
    const auto space = std::dynamic_pointer_cast<ColorSpacePattern>(file.Direct(15));
    // Captures the space by reference, so each call looks names up in whatever resources are set
    // at that moment. The result is dereferenced unchecked below, so the space has to yield a
    // ColorPattern even when the name is not found.
    const auto colorOf = [&](const char* content) {
        return std::dynamic_pointer_cast<ColorPattern>(space->MakeColor(*Parse(content)[0]));
    };
    // No resources yet: a colour of the name, without pattern.
    EXPECT_EQ(colorOf("1 0 0 /P1 scn")->GetPattern(), nullptr);

    auto resources = std::make_shared<PageRepository>(&file.Resources());
    PDFObjectReference resourcesReference(17, 0);
    resources->Load(&resourcesReference);
    space->SetResources(resources);
    // The same content as before the resources were set, now resolved. P1 has PaintType 2, so 1 0
    // 0 becomes an underlying colour in the space's DeviceRGB and gives opaque red.
    const auto uncoloured = colorOf("1 0 0 /P1 scn");
    ASSERT_NE(std::dynamic_pointer_cast<CPattern_Tiling>(uncoloured->GetPattern()), nullptr);
    ASSERT_NE(uncoloured->GetUnderlying(), nullptr);
    EXPECT_EQ(uncoloured->GetUnderlying()->ToARGB(1.0f), 0xFFFF0000u);
    EXPECT_EQ(colorOf("1 0 0 /P2 scn")->GetUnderlying(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CPattern_Shading>(colorOf("/Sh scn")->GetPattern()), nullptr);
    EXPECT_EQ(colorOf("/Missing scn")->GetPattern(), nullptr);

    // Content that is gone leaves no resources behind.
    resources.reset();
    // The test held the owning pointer, so the space can only have kept a weak one. Storing a
    // strong pointer in the space would break this and keep the resources of finished content
    // alive.
    EXPECT_EQ(space->GetResources(), nullptr);
    EXPECT_EQ(colorOf("1 0 0 /P1 scn")->GetPattern(), nullptr);
}

// Equal means the same space object, the same class and exactly the same components.
TEST(Color, EqualityNeedsTheSameSpaceObject)
{
    ColourFile file(ColoursFile());
    const std::shared_ptr<ColorSpace> rgb = file.Resources().GetColorSpaces().GetDeviceRGB();
    // Same class and same meaning as the built-in space but another instance, which is enough to
    // make its colours unequal.
    const auto otherRgb = std::make_shared<ColorSpaceDeviceRGB>();
    const std::shared_ptr<Color> red = rgb->MakeColor(Fill({1, 0, 0}));
    EXPECT_TRUE(red->IsEqual(rgb->MakeColor(Fill({1, 0, 0}))));
    // There is no tolerance: a blue of 0.0001 would show as the same ARGB, yet the colours differ.
    EXPECT_FALSE(red->IsEqual(rgb->MakeColor(Fill({1, 0, 0.0001f}))));
    EXPECT_FALSE(red->IsEqual(otherRgb->MakeColor(Fill({1, 0, 0}))));
    EXPECT_FALSE(red->IsEqual(nullptr));

    // One space may hold values of different classes (a space whose parts are missing makes
    // gray ones): they are different colours, whatever their components.
    EXPECT_FALSE(std::make_shared<ColorDeviceGray>(rgb, 1.0f)->IsEqual(std::make_shared<ColorCalGray>(rgb, 1.0f)));

    const std::shared_ptr<ColorSpace> deviceN = file.Direct(16);
    EXPECT_TRUE(
        deviceN->MakeColor(Fill({0.1f, 0.2f, 0.3f}))->IsEqual(deviceN->MakeColor(Fill({0.1f, 0.2f, 0.3f}))));
    EXPECT_FALSE(
        deviceN->MakeColor(Fill({0.1f, 0.2f, 0.3f}))->IsEqual(deviceN->MakeColor(Fill({0.1f, 0.2f, 0.4f}))));

    // No resources are set on this space in the test, so no pattern is found and the names alone
    // must tell the two colours apart.
    const std::shared_ptr<ColorSpace> pattern = file.Resources().GetColorSpaces().GetPattern();
    const auto first = pattern->MakeColor(*Parse("/P1 scn")[0]);
    EXPECT_TRUE(first->IsEqual(pattern->MakeColor(*Parse("/P1 scn")[0])));
    EXPECT_FALSE(first->IsEqual(pattern->MakeColor(*Parse("/P2 scn")[0])));
}

// A packed RGB value chosen by the user: device and calibrated classes take it, Indexed searches
// its palette, the others refuse.
TEST(Color, SetFromRGBByClass)
{
    ColourFile file(ColoursFile());
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    const std::shared_ptr<Color> cmyk = builtIn.GetDeviceCMYK()->MakeColor(Fill({}));
    // Red is in the high byte. Each ink is the complement of its channel and black stays 0: FF
    // gives cyan 0, 80 gives magenta 1 - 128/255, 00 gives yellow 1. The components are compared
    // exactly, so the expected value is written as the quotient and not as a rounded decimal.
    EXPECT_TRUE(cmyk->SetFromRGB(0xFF8000));
    EXPECT_EQ(cmyk->GetComponents(), (std::vector<float>{0.0f, 1.0f - 128.0f / 255.0f, 1.0f, 0.0f}));
    const std::shared_ptr<Color> gray = builtIn.GetDeviceGray()->MakeColor(Fill({}));
    EXPECT_TRUE(gray->SetFromRGB(0xFFFFFF));
    EXPECT_EQ(gray->GetComponents(), (std::vector<float>{1.0f}));
    EXPECT_EQ(ColorDeviceRGB::FromRGB(builtIn.GetDeviceRGB(), 0x0080FF)->GetComponents(),
              (std::vector<float>{0.0f, 128.0f / 255.0f, 1.0f}));

    // Green is the palette's entry 1 and is found exactly. Blue is not in the palette, yet the
    // call succeeds and moves the index to 0; asking for blue second shows that the index really
    // changed, since it was 1 by then.
    const auto indexed = std::dynamic_pointer_cast<ColorIndexed>(file.Direct(13)->MakeColor(Fill({0})));
    EXPECT_TRUE(indexed->SetFromRGB(0x00FF00));
    EXPECT_EQ(indexed->GetIndex(), 1);
    EXPECT_TRUE(indexed->SetFromRGB(0x0000FF));
    EXPECT_EQ(indexed->GetIndex(), 0);

    for (const std::shared_ptr<Color>& refuses :
         {file.Direct(12)->MakeColor(Fill({50, 0, 0})), file.Direct(14)->MakeColor(Fill({0.5f})),
          file.Direct(16)->MakeColor(Fill({0.5f})), builtIn.GetPattern()->MakeColor(*Parse("/P1 scn")[0])}) {
        // A copy taken beforehand, so that a refused call which had already written some
        // components would be noticed.
        const std::vector<float> before = refuses->GetComponents();
        EXPECT_FALSE(refuses->SetFromRGB(0x123456));
        EXPECT_EQ(refuses->GetComponents(), before);
    }
}

// Colour arrays of 1, 3 or 4 numbers become device colours of the document's shared spaces.
TEST(Color, FromArrayCountsTheNumbers)
{
    ColourFile file(ColoursFile());
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    struct Case
    {
        uint32_t object;
        // Points at the repository's own shared pointer, so the file must outlive the table; the
        // pointer comparison below then proves that the shared space was used, not a new one.
        const std::shared_ptr<ColorSpace>* space; // null: no colour
        std::vector<float> components;
    };
    // Only numbers count: object 23 has five elements, but the string is skipped and the remaining
    // four make a CMYK colour. Two numbers, five numbers, an empty array and a dictionary all give
    // no colour.
    const Case cases[] = {
        {20, &builtIn.GetDeviceGray(), {0.2f}},
        {21, nullptr, {}},
        {22, &builtIn.GetDeviceRGB(), {0, 0, 1}},
        {23, &builtIn.GetDeviceCMYK(), {0, 1, 0, 1}},
        {24, nullptr, {}},
        {25, nullptr, {}},
        {26, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        PDFObjectReference reference(c.object, 0);
        const std::shared_ptr<Color> color = Color::FromArray(&reference, file.Resources());
        if (!c.space) {
            EXPECT_EQ(color, nullptr);
            continue;
        }
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetColorSpace(), *c.space);
        EXPECT_EQ(color->GetComponents(), c.components);
    }
    EXPECT_EQ(Color::FromArray(nullptr, file.Resources()), nullptr);
}

// Brushes and pens paint the colour's ARGB; Indexed, Separation and DeviceN through their base or
// alternate colour; pattern colours paint nothing until patterns draw themselves.
TEST(Color, BrushesAndPensPaintTheColour)
{
    ColourFile file(ColoursFile());
    const std::shared_ptr<Color> colours[] = {
        file.Resources().GetColorSpaces().GetDeviceCMYK()->MakeColor(Fill({0.5f, 0, 0, 0.5f})),
        file.Direct(13)->MakeColor(Fill({1})),
        file.Direct(14)->MakeColor(Fill({0.5f})),
        file.Direct(16)->MakeColor(Fill({0.2f, 0.4f, 0.6f})),
        file.Direct(11)->MakeColor(Fill({0, 1, 0.5f})),
    };
    for (const std::shared_ptr<Color>& color : colours) {
        const std::shared_ptr<Brush> brush = color->CreateBrush(0.5f);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->GetKind(), Brush::Kind::Solid);
        EXPECT_EQ(Hex(brush->GetColor()), Hex(color->ToARGB(0.5f)));
        const std::shared_ptr<Pen> pen = color->CreatePen(0.25f);
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(Hex(pen->GetColor()), Hex(color->ToARGB(0.25f)));
        EXPECT_EQ(pen->GetWidth(), 1.0f);

        // Painted on a surface: the fill and a one-unit stroke show the colour itself.
        Zelk::Test::CairoPixels pixels(10, 10);
        cairo_rectangle(pixels.Context(), 0, 0, 10, 5);
        color->CreateBrush(1.0f)->SetSource(pixels.Context());
        cairo_fill(pixels.Context());
        // The line runs through the middle of a pixel row: at y 7.5 a width of 1 covers exactly 7
        // to 8, so row 7 gets the full colour. At a whole y the stroke would straddle two rows and
        // blend by half. Row 9 stays untouched and must remain transparent.
        cairo_move_to(pixels.Context(), 0, 7.5);
        cairo_line_to(pixels.Context(), 10, 7.5);
        color->CreatePen(1.0f)->Stroke(pixels.Context());
        EXPECT_EQ(Hex(pixels.Straight(5, 2)), Hex(color->ToARGB(1.0f)));
        EXPECT_EQ(Hex(pixels.Straight(5, 7)), Hex(color->ToARGB(1.0f)));
        EXPECT_EQ(pixels.Alpha(5, 9), 0);
    }
    // Brush and pen exist even for a pattern, so callers get an object and not null, but their
    // colour is 0, fully transparent. This differs from ToARGB, which gives opaque white for the
    // same colour.
    const std::shared_ptr<Color> pattern =
        file.Resources().GetColorSpaces().GetPattern()->MakeColor(*Parse("/P1 scn")[0]);
    EXPECT_EQ(pattern->CreateBrush(1.0f)->GetColor(), 0u);
    const std::shared_ptr<Pen> patternPen = pattern->CreatePen(1.0f);
    ASSERT_NE(patternPen->GetBrush(), nullptr);
    EXPECT_EQ(patternPen->GetBrush()->GetColor(), 0u);
    EXPECT_EQ(patternPen->GetWidth(), 1.0f);
    Zelk::Test::CairoPixels pixels(4, 4);
    cairo_rectangle(pixels.Context(), 0, 0, 4, 4);
    pattern->CreateBrush(1.0f)->SetSource(pixels.Context());
    cairo_fill(pixels.Context());
    EXPECT_EQ(pixels.Alpha(2, 2), 0);
}
