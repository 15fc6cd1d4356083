#include <gtest/gtest.h>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/ShadingImage.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/shading/Shading.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

FixtureObjects ShadingFile()
{
    FixtureObjects content;
    content.objects = {
        {10, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Extend[true true]/BBox[0 0 1 1]"
             "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>"}};
    return content;
}

std::shared_ptr<Shading> AxialOf(StateDocument& doc)
{
    PDFObjectReference reference(10, 0);
    return std::dynamic_pointer_cast<Shading>(doc.Repository().GetResource(&reference, ERK_Shading, 0));
}

std::string WriteOne(StateDocument& doc, ShadingImage& element)
{
    GraphicsStateStack stack;
    OperatorList operators;
    element.WriteContent(operators, doc.resources, stack, doc.document.file);
    return Written(operators);
}

} // namespace

// A name the resources lack gives an element that draws nothing and whose bounds are the image of
// the origin; the element still writes its sh back.
TEST(ShadingImage, MissingShadingDrawsNothing)
{
    StateDocument doc(ShadingFile());
    GraphicsState state = doc.DefaultState();
    state.ctm.SetValues(2, 0, 0, 3, 10, 20);
    ShadingImage element(state, CAString("Missing"), nullptr);
    EXPECT_EQ(element.GetKind(), kElementShadingImage);
    const Rectangle bounds = element.GetBoundingRect();
    EXPECT_EQ(std::vector<float>({bounds.x1, bounds.y1, bounds.x2, bounds.y2}),
              std::vector<float>({10, 20, 10, 20}));

    Zelk::Test::FakeDevice device(20, 20, 72);
    CairoCanvas canvas(device, 20, 20);
    canvas.Clear(0xFFFFFFFFu);
    DrawContext context;
    context.canvas = &canvas;
    element.Draw(context);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Zelk::Test::PixelAt(device.GetSurface(), x, y), 0xFFFFFFFFu);
    EXPECT_EQ(WriteOne(doc, element), "q\n2 0 0 3 10 20 cm\n/Missing sh\nQ\n");
}

// The identity CTM writes the state's operators and sh alone, under the name the resources give
// the shading; any other CTM, however near the identity, brackets sh with q, cm and Q.
TEST(ShadingImage, WritesShUnderItsResourceName)
{
    StateDocument doc(ShadingFile());
    const std::shared_ptr<Shading> shading = AxialOf(doc);
    ASSERT_NE(shading, nullptr);
    doc.resources.PutResource(CAString("Sh1"), shading);
    GraphicsState state = doc.DefaultState();
    ShadingImage identity(state, CAString("Old"), shading);
    EXPECT_EQ(WriteOne(doc, identity), "/Sh1 sh\n");
    EXPECT_EQ(identity.GetName(), CAString("Sh1"));
    state.ctm.SetValues(1.005f, 0, 0, 1, 0.001f, 0);
    ShadingImage nearIdentity(state, CAString("Sh1"), shading);
    EXPECT_EQ(WriteOne(doc, nearIdentity), "q\n1.005 0 0 1 0.001 0 cm\n/Sh1 sh\nQ\n");

    state.ctm.SetValues(100, 0, 0, 50, 10, 20);
    state.fillColor.reset();
    state.lineWidth = 3;
    ShadingImage placed(state, CAString("Sh1"), shading);
    EXPECT_EQ(WriteOne(doc, placed), "3 w\nq\n100 0 0 50 10 20 cm\n/Sh1 sh\nQ\n");

    // A shading the resources do not hold yet is entered under a new name.
    PageRepository fresh(doc.document.repository.get());
    GraphicsStateStack stack;
    OperatorList operators;
    ShadingImage added(doc.DefaultState(), CAString("X"), shading);
    added.WriteContent(operators, fresh, stack, doc.document.file);
    EXPECT_EQ(Written(operators), "/Sh0 sh\n");
    EXPECT_EQ(fresh.FindName(shading.get()), CAString("Sh0"));
}

// The unit square under the CTM is what hits; bounds are the shading's box under the CTM; drawing
// paints inside the box only.
TEST(ShadingImage, HitsBoundsAndDraws)
{
    StateDocument doc(ShadingFile());
    const std::shared_ptr<Shading> shading = AxialOf(doc);
    GraphicsState state = doc.DefaultState();
    state.ctm.SetValues(10, 0, 0, 10, 5, 5);
    ShadingImage element(state, CAString("Sh1"), shading);
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    const int32_t before = PageElementHitCounter::Current();
    EXPECT_TRUE(element.HitTest({14, 6}, hit, stamp));
    EXPECT_EQ(hit, &element);
    EXPECT_GT(stamp, before);
    hit = nullptr;
    EXPECT_FALSE(element.HitTest({16, 6}, hit, stamp));
    EXPECT_EQ(hit, nullptr);
    EXPECT_GE(PageElementHitCounter::Current(), before + 2);
    const Rectangle bounds = element.GetBoundingRect();
    EXPECT_EQ(std::vector<float>({bounds.x1, bounds.y1, bounds.x2, bounds.y2}),
              std::vector<float>({5, 5, 15, 15}));

    Zelk::Test::FakeDevice device(20, 20, 72);
    CairoCanvas canvas(device, 20, 20);
    canvas.Clear(0xFFFFFFFFu);
    DrawContext context;
    context.canvas = &canvas;
    element.Draw(context);
    EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 2, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 17, 10), 0xFFFFFFFFu);
    const uint32_t left = Zelk::Test::PixelAt(device.GetSurface(), 5, 10),
                   right = Zelk::Test::PixelAt(device.GetSurface(), 14, 10);
    EXPECT_GT((left >> 16) & 0xFF, 200u);
    EXPECT_GT(right & 0xFF, 200u);
}
