// Culling against the rectangle a drawing asks for must never drop what shows in it: each page
// drawn with the page's own box as the cull rectangle is the page drawn without culling.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kDpi = 144;

struct CullCase
{
    const char* name;
    const char* content;
    const char* resources = "<< >>";
};

void PrintTo(const CullCase& c, std::ostream* out)
{
    *out << c.name;
}

const CullCase kCases[] = {
    // Both ends above the page, the control points below it: the curve dips into the page.
    {"CurveThroughItsControlPoints", "0 0 1 RG 3 w 0 100 m 10 -40 110 -40 120 100 c S"},
    // A line just above the page, 20 units wide: its lower half lies on the page.
    {"StrokeWiderThanItsPath", "1 0 0 RG 20 w 0 98 m 120 98 l S"},
    // A miter join reaching below the page from a path that stays above it.
    {"MiterJoinBeyondThePath", "0 0.5 0 RG 6 w 0 j 10 M 40 130 m 60 93 l 80 130 l S"},
    // A shading without a BBox, placed far away and brought back by its coordinates: it fills
    // its clip wherever that is.
    {"ShadingWithoutABBox", "q 0 0 40 30 re W n 1 0 0 1 -3000 0 cm /Sh1 sh Q",
     "<< /Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [3000 0 3040 0] "
     "/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> "
     ">> >>"},
};

class Culling : public ::testing::TestWithParam<CullCase>
{
};

TEST_P(Culling, DropsNothingThatShows)
{
    const CullCase& c = GetParam();
    ScratchFolder folder(std::string("culling-") + c.name);
    ContentPageLayout layout;
    layout.content = c.content;
    layout.resources = c.resources;
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, ContentPagePdf(layout));
    LoadedContentPage page(pdf);
    page.Load();
    const Picture everything = DrawElementsPicture(page.root, layout.width, layout.height, kDpi);
    const Picture culled =
        DrawElementsPicture(page.root, layout.width, layout.height, kDpi, nullptr,
                            Rectangle::ConstructFromValues(0, static_cast<float>(layout.height),
                                                           static_cast<float>(layout.width), 0));
    // Something shows, and all of it with the cull rectangle too.
    bool inked = false;
    for (uint8_t byte : everything.bytes)
        inked = inked || byte < 128;
    EXPECT_TRUE(inked);
    EXPECT_EQ(culled.bytes, everything.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Culling, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
