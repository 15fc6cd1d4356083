// The Do element: where it is hit, its bounds, its highlight, what it writes, and the binding of
// its XObject by name that a page does before drawing and undoes when it gives its resources up.
#include <gtest/gtest.h>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Marked_Content_Operators.h"
#include "engine/content/xobjects/RasterImage.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

PdfBuilder RedSquarePage()
{
    PdfBuilder pdf = ImagePage(20, 10);
    // Object 5 becomes a single red pixel of three bytes. The length is passed explicitly because
    // the string would otherwise end at the first zero byte.
    pdf.SetStream(
        5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string("\xFF\0\0", 3));
    return pdf;
}

TEST(RasterImage, HitsBoundsAndHighlight)
{
    ScratchFolder folder("raster-image");
    ImageDocument document(folder, RedSquarePage());
    // The matrix takes the unit square to x from 4 to 14 and y from 2 to 7, since (1, 1) goes to
    // (10 + 4, 5 + 2). The hits and bounds below follow from that.
    RasterImage element(CAString("Im0"), document.Image(), document.State(Matrix(10, 0, 0, 5, 4, 2)));
    EXPECT_EQ(element.GetKind(), kElementRasterImage);

    PageElement* hit = nullptr;
    int32_t stamp = 0;
    const int32_t before = PageElementHitCounter::Current();
    EXPECT_TRUE(element.HitTest(Point(14, 7), hit, stamp)); // the corner (1, 1)
    EXPECT_EQ(hit, &element);
    EXPECT_EQ(stamp, before + 1);
    EXPECT_TRUE(element.HitTest(Point(4, 2), hit, stamp)); // the corner (0, 0)
    // Taken back through the matrix, x is (14.2 - 4) / 10 = 1.02, just outside the unit square.
    EXPECT_FALSE(element.HitTest(Point(14.2f, 7), hit, stamp));
    EXPECT_EQ(PageElementHitCounter::Current(), before + 3); // every test counts

    const Rectangle bounds = element.GetBoundingRect();
    EXPECT_FLOAT_EQ(bounds.x1, 4);
    EXPECT_FLOAT_EQ(bounds.y1, 2);
    EXPECT_FLOAT_EQ(bounds.x2, 14);
    EXPECT_FLOAT_EQ(bounds.y2, 7);
    // The matrix is the same, but without an XObject there is no picture to place and the bounds
    // are empty.
    RasterImage unbound(CAString("Im0"), nullptr, document.State(Matrix(10, 0, 0, 5, 4, 2)));
    EXPECT_TRUE(unbound.GetBoundingRect().IsEmpty());

    // Drawn red on white; the highlight inverts the placed square (red to cyan) while selected.
    auto draw = [&](bool highlight) {
        // Each call draws a new page, so an earlier highlight cannot be inverted back by a later
        // one.
        return DrawPage(20, 10, [&](const DrawContext& context) {
            element.Draw(context);
            if (highlight)
                element.DrawHighlight(context);
        });
    };
    EXPECT_EQ(draw(true).At(5, 5), 0xFFFF0000u); // not selected: no highlight
    // State 1 marks the element as selected. Column 5 lies within the square's 4 to 14 and changes
    // from FF0000 to 00FFFF; column 15 does not.
    element.SetState(1);
    const Pixels selected = draw(true);
    EXPECT_EQ(selected.At(5, 5), 0xFF00FFFFu);
    EXPECT_EQ(selected.At(15, 5), 0xFFFFFFFFu); // outside the square nothing changes
}

TEST(RasterImage, WritesDoBracketedByItsMatrix)
{
    ScratchFolder folder("raster-image-write");
    ImageDocument document(folder, RedSquarePage());
    // Has no names at first and serves both rounds. The first round registers the image as X0, and
    // the second must find it again and not add another name.
    PageRepository written(&document.Repository());
    for (const bool identity : {true, false}) {
        const Matrix ctm = identity ? Matrix() : Matrix(10, 0, 0, 5, 4, 2);
        GraphicsState state(document.Repository());
        state.ctm = ctm;
        RasterImage element(CAString("Im0"), document.Image(), state);
        OperatorList operators;
        GraphicsStateStack stack;
        element.WriteContent(operators, written, stack, document.document.file);
        // An identity matrix needs no cm and so no brackets. Otherwise q and Q keep the matrix
        // from reaching the operators that follow.
        EXPECT_EQ(Written(operators), identity ? "/X0 Do\n" : "q\n10 0 0 5 4 2 cm\n/X0 Do\nQ\n");
        EXPECT_EQ(element.GetName(), CAString("X0"));
    }
}

TEST(RasterImage, TheTreeBindsAndUnbindsItsImagesByName)
{
    ScratchFolder folder("raster-image-bind");
    ImageDocument document(folder, RedSquarePage());
    // One image stands at the top level and two inside a marked content block, all unbound, so
    // binding has to go down into nested sequences.
    PageElementSequence tree;
    tree.Add(std::make_unique<RasterImage>(CAString("Im0"), nullptr, document.State(Matrix())));
    auto block = std::make_unique<BMCElement>(CAString("Tag"));
    block->Add(std::make_unique<RasterImage>(CAString("Im0"), nullptr, document.State(Matrix())));
    block->Add(std::make_unique<RasterImage>(CAString("Missing"), nullptr, document.State(Matrix())));
    tree.Add(std::move(block));
    // A negative inner index means the top level. The casts are unchecked, so the indices must
    // lead to an image: 0, (1, 0) or (1, 1).
    auto image = [&](int index, int inner = -1) {
        PageElement* element = tree.At(index);
        if (inner >= 0)
            element = static_cast<PageElementSequence*>(element)->At(inner);
        return static_cast<RasterImage*>(element);
    };

    tree.BindRasterImages(document.resources);
    ASSERT_TRUE(image(0)->GetXObject());
    EXPECT_EQ(image(0)->GetXObject(), image(1, 0)->GetXObject()); // one picture, shared
    EXPECT_FALSE(image(1, 1)->GetXObject());
    const std::shared_ptr<XObject> xobject = image(0)->GetXObject();
    // Each bound element counts as one use, hence at least 2. The element with the missing name
    // adds none, and unbinding takes exactly 2 away.
    const int32_t bound = document.Repository().GetUseCount(xobject);
    EXPECT_GE(bound, 2);

    tree.UnbindRasterImages(document.resources);
    EXPECT_FALSE(image(0)->GetXObject());
    EXPECT_FALSE(image(1, 0)->GetXObject());
    EXPECT_EQ(document.Repository().GetUseCount(xobject), bound - 2);
    // The use count is separate from shared ownership: the local pointer keeps the object alive
    // even at 0. The block is skipped when other uses remain.
    if (document.Repository().GetUseCount(xobject) == 0) {
        // Given up by the page, the picture is freed; an element that still holds the image
        // reads it again to draw it.
        EXPECT_FALSE(xobject->IsLoaded());
        // This matrix covers the whole 20 by 10 page, so the sampled pixel must be red once the
        // image has been read again.
        RasterImage holder(CAString("Im0"), xobject, document.State(Matrix(20, 0, 0, 10, 0, 0)));
        EXPECT_EQ(DrawPage(20, 10, [&](const DrawContext& context) { holder.Draw(context); }).At(5, 5),
                  0xFFFF0000u);
    }

    tree.BindRasterImages(document.resources);
    // Binding again finds the same object by name and brings the count back to its earlier value,
    // so no use was lost or left over in between.
    EXPECT_EQ(image(0)->GetXObject(), xobject);
    EXPECT_EQ(document.Repository().GetUseCount(xobject), bound);
}

} // namespace
} // namespace Zelk
