/*
 * Checks the path side of page content: operators parsed from short content strings become paths,
 * clips and marked-content blocks, which are then built, measured, compared, written back or
 * drawn. PathOf feeds a parsed string step by step into a VectorImage, and WrittenElement turns an
 * element back into operator text, so many checks compare content going in with content coming
 * out. Tests that need a graphics state or resources take them from a StateDocument of their own,
 * so no test depends on another. The drawing tests read pixels from small Cairo images or use a
 * recording element that notes the canvas settings in force while it is painted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/Image.h"
#include "engine/content/operators/Marked_Content_Operators.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The code and text of the engine error the call raises; code -1 when it raises none.
std::pair<int32_t, std::string> Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CZelk_Exception& error) {
        // Only CZelk_Exception becomes a result; an exception of another type passes through and
        // fails the calling test. The text is copied into a std::string, so it outlives the caught
        // error.
        return {error.GetCode(), error.GetText().GetData()};
    }
    return {-1, ""};
}

// A path element of the content's path operators, under the state given.
std::unique_ptr<VectorImage> PathOf(const GraphicsState& state, const char* content, int32_t paint = EPOP_f)
{
    // The content may hold path steps only, since AddElement raises error 58 on another operator
    // such as MP. Painting is therefore not part of the string: it comes in through the paint
    // code, and a clip operator is set by the caller afterwards.
    auto image = std::make_unique<VectorImage>(state);
    for (const auto& op : Parse(content))
        image->AddElement(*op);
    image->SetPaintCode(paint);
    return image;
}

// The stack is new on each call, so nothing written for an earlier element can make this one leave
// out a state operator. A line width of 3 therefore shows up as "3 w" each time.
std::string WrittenElement(StateDocument& document, PageElement& element)
{
    OperatorList operators;
    GraphicsStateStack stack;
    element.WriteContent(operators, document.resources, stack, document.document.file);
    return Written(operators);
}

TEST(PathElements, OperatorsOfAnotherTypeAreRefusedWithTheirTexts)
{
    // The re operator is wrong for every class in the table but CPE_Rect, which gets m instead.
    // Both lists must outlive the table, because its lambdas capture them by reference.
    const OperatorList wrong = Parse("0 0 1 1 re");
    const OperatorList move = Parse("1 2 m");
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { CPE_Move{*wrong[0]}; }, "Operation type mismatch CPE_Move"},
        {[&] { CPE_Line{*wrong[0]}; }, "Operation type mismatch CPE_Line"},
        {[&] { CPE_C_Curve{*wrong[0]}; }, "Operation type mismatch CPE_C_Curve"},
        {[&] { CPE_V_Curve{*wrong[0]}; }, "Operation type mismatch CPE_V_Curve"},
        {[&] { CPE_Y_Curve{*wrong[0]}; }, "Operation type mismatch CPE_Y_Curve"},
        {[&] { CPE_Rect{*move[0]}; }, "Operation type mismatch CPE_Rect"},
        {[&] { CPE_Closer{*wrong[0]}; }, "Operation type mismatch CPE_Closer"},
        {[&] { MPElement{*wrong[0]}; }, "Operation type mismatch MPElement"},
        {[&] { DPElement{*wrong[0]}; }, "Operation type mismatch DPElement"},
        {[&] { BMCElement{*wrong[0]}; }, "Operation type is not EPOP_BMC"},
        {[&] { BDCElement{*wrong[0]}; }, "Operation type is not EPOP_BDC"},
    };
    for (const auto& [call, text] : cases) {
        const auto [code, message] = Raised(call);
        EXPECT_EQ(code, 58) << text;
        // The prefix and the closing line break pin the text to a whole message line, so a longer
        // message that merely contains the text does not pass.
        EXPECT_NE(message.find(std::string("Message: ") + text + "\n"), std::string::npos) << message;
    }

    StateDocument document;
    VectorImage image(document.DefaultState());
    // The parsed list is a temporary that lives until the end of the full expression, so the
    // operator is still there while AddElement reads it.
    const auto [code, message] = Raised([&] { image.AddElement(*Parse("/Tag MP")[0]); });
    EXPECT_EQ(code, 58);
    EXPECT_NE(message.find("Operation type mismatch VectorImage"), std::string::npos);
    EXPECT_NE(message.find("In file: Vector_Image"), std::string::npos);
    // A painting code that paints nothing known.
    image.SetPaintCode(EPOP_W);
    // The context is given no canvas, so the unknown code has to be refused before anything is
    // painted.
    EXPECT_EQ(Raised([&] { image.DrawInternal(DrawContext{}); }).first, 58);
}

TEST(PathElements, CurrentPointFollowsTheSteps)
{
    StateDocument document;
    // re leaves the current point where it was: the line starts at (20, 20). h goes back to the
    // start of its figure: the last line starts at (0, 0).
    const auto path = PathOf(document.DefaultState(), "10 10 m 20 20 l 50 50 10 10 re 30 30 l "
                                                      "0 0 m 5 0 l 5 5 l h 8 8 l")
                          ->BuildPath();
    const auto points = path->GetElements();
    std::vector<std::pair<Point, PathPointKind>> starts;
    for (const PathPoint& p : points)
        if (p.kind == PathPointKind::Start)
            starts.push_back({p.point, p.kind});
    // The starts in order are the first m at (10, 10), the re at (50, 50), the line after it at
    // (20, 20), the second m at (0, 0) and the line after h at (0, 0) again. The two starts that
    // no operator names are the ones at index 2 and 4.
    ASSERT_EQ(starts.size(), 5u);
    EXPECT_EQ(starts[1].first, (Point{50, 50}));
    EXPECT_EQ(starts[2].first, (Point{20, 20}));
    EXPECT_EQ(starts[4].first, (Point{0, 0}));
    EXPECT_EQ(points.back().point, (Point{8, 8}));
}

TEST(PathElements, TheRoomCountedForAPathHoldsEveryPointItAdds)
{
    // PathPoints is what a drawing path reserves: never fewer than the steps add, and not many
    // more.
    struct Case
    {
        const char* content;
        // The exact number of points the built path must hold, not the estimate from PathPoints.
        size_t points;
    };
    // An m adds one point, l one, a curve three, re four and h none. A line or curve with no open
    // figure first adds a start: "0 0 5 5 re 8 8 l 9 9 l" gives 4 + 1 + 2 = 7, and the curve after
    // h in the seventh case gives 4 + 4 = 8. Points that coincide are not merged, so the last case
    // still has 3.
    const Case cases[] = {
        {"10 10 m 20 20 l 30 10 l h", 3}, {"0 0 m 1 1 2 2 3 3 c 4 4 5 5 v 6 6 7 7 y", 10},
        {"0 0 5 5 re 1 1 2 2 re", 8},     {"0 0 5 5 re 8 8 l 9 9 l", 7},
        {"0 0 m 5 0 l h 8 8 l", 4},       {"5 5 l 6 6 l", 3},
        {"1 1 2 2 3 3 c h 4 4 5 5 v", 8}, {"0 0 m 0 0 l 0 0 l h h", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        CPE_Subpath steps;
        for (const auto& op : Parse(c.content))
            steps.AddElement(MakePathElement(*op));
        Path path(Path::kFillWinding);
        Point current;
        steps.AddToPath(path, current);
        EXPECT_EQ(path.GetElements().size(), c.points);
        EXPECT_LE(path.GetElements().size(), steps.PathPoints());
        // The slack is a fixed three points, so the estimate may not drift further from the truth
        // as content grows longer.
        EXPECT_LE(steps.PathPoints(), path.GetElements().size() + 3);
    }
}

TEST(PathElements, TheDrawingPathIsKeptFromTheSecondUseUntilTheStepsChange)
{
    StateDocument document;
    const auto image = PathOf(document.DefaultState(), "0 0 m 10 0 l 10 10 l");
    // The result of the first request is not kept by the image. Holding it here keeps its object
    // alive, so the second path cannot land at the same address and spoil the comparison of
    // pointers.
    const std::shared_ptr<const Path> first = image->GetDrawingPath(Path::kFillWinding, false);
    const std::shared_ptr<const Path> second = image->GetDrawingPath(Path::kFillWinding, false);
    EXPECT_NE(second, first);
    EXPECT_EQ(image->GetDrawingPath(Path::kFillWinding, false), second);
    EXPECT_EQ(first->GetElements().size(), 3u);
    EXPECT_EQ(second->GetElements().size(), 3u);
    // Another fill mode and closing have paths of their own, kept once the image has been used.
    const std::shared_ptr<const Path> closed = image->GetDrawingPath(Path::kFillAlternate, true);
    EXPECT_EQ(closed->GetFillMode(), Path::kFillAlternate);
    EXPECT_EQ(image->GetDrawingPath(Path::kFillAlternate, true), closed);
    // Asking for the closed, alternate variant must not push out the winding one: both are kept
    // side by side.
    EXPECT_EQ(image->GetDrawingPath(Path::kFillWinding, false), second);
    // A new step drops what was kept.
    image->AddSubpathElement(std::make_unique<CPE_Line>(0.0f, 10.0f));
    // After the change the very first request is already kept, as the next line but one shows; the
    // image does not go back to waiting for a second use. The path now has the three old points
    // and the new one.
    const std::shared_ptr<const Path> grown = image->GetDrawingPath(Path::kFillWinding, false);
    EXPECT_EQ(grown->GetElements().size(), 4u);
    EXPECT_EQ(image->GetDrawingPath(Path::kFillWinding, false), grown);
}

TEST(PathElements, BoundsHoldTheControlPointsUnderTheCtm)
{
    StateDocument document;
    GraphicsState state = document.DefaultState();
    state.ctm = Matrix(2, 0, 0, 2, 100, 0);
    // The curve's control points reach y = 100 and x = -50, and the curve bulges towards them:
    // a box of its end points alone would cut it (and cull it where it shows).
    const Rectangle bounds = PathOf(state, "0 0 m -50 100 60 100 20 10 c")->GetBoundingRect();
    // The matrix doubles and then moves x by 100: the control point at x = -50 lands on 0 and the
    // one at x = 60 on 220, while y = 100 becomes 200. With the end points alone the box would run
    // only from x = 100 to 140 and up to y = 20.
    EXPECT_EQ(bounds.x1, 0);
    EXPECT_EQ(bounds.x2, 220);
    EXPECT_EQ(bounds.y1, 0);
    EXPECT_EQ(bounds.y2, 200);

    // With no steps, or with an h that has no figure to close, there are no points. The box must
    // then be empty rather than sit at the CTM's offset of (100, 0).
    VectorImage none(state);
    EXPECT_TRUE(none.GetBoundingRect().IsEmpty());
    EXPECT_TRUE(PathOf(state, "h")->GetBoundingRect().IsEmpty());
}

TEST(PathElements, ClonesAndComparisons)
{
    StateDocument document;
    const GraphicsState state = document.DefaultState();
    // Holds each kind of step once, so cloning and comparing go through all of them.
    const char* content = "1 2 m 3 4 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y 0 0 5 5 re h";
    const auto original = PathOf(state, content);
    const auto clone = original->Clone();
    EXPECT_TRUE(original->IsEqual(*clone));
    // The clone has a path object of its own, so the equality above comes from comparing steps and
    // not from sharing them.
    EXPECT_NE(clone->GetPath(), original->GetPath());
    EXPECT_TRUE(PathOf(state, content)->IsEqual(*original));
    // Swaps v and y but leaves their operands alike, so the two differ only in the kind of the
    // steps.
    EXPECT_FALSE(
        PathOf(state, "1 2 m 3 4 l 1 2 3 4 5 6 c 1 2 3 4 y 1 2 3 4 v 0 0 5 5 re h")->IsEqual(*original));
    EXPECT_FALSE(PathOf(state, content, EPOP_S)->IsEqual(*original));
    // The clip operator takes part in the comparison: setting it on the clone alone breaks
    // equality, and passing nullptr removes it and restores equality.
    clone->SetClipOperator(Parse("W*")[0].get());
    EXPECT_FALSE(clone->IsEqual(*original));
    clone->SetClipOperator(nullptr);
    EXPECT_TRUE(clone->IsEqual(*original));
    // Without steps both paths are equal.
    EXPECT_TRUE(VectorImage(state).IsEqual(VectorImage(state)));
    EXPECT_FALSE(VectorImage(state).IsEqual(*PathOf(state, "1 1 m", EPOP_n)));
}

TEST(PathElements, WrittenWithTheStatePaintAndCtm)
{
    StateDocument document;
    GraphicsState state = document.DefaultState();
    // EPOP_F comes back as f. A state that matches the default writes no state operators, and
    // without a CTM to apply there is no q, cm and Q either.
    EXPECT_EQ(WrittenElement(document, *PathOf(state, "0 0 m 10 0 l 10 10 l", EPOP_F)),
              "0 0 m\n10 0 l\n10 10 l\nf\n");
    // s keeps its operator and the steps as they were.
    EXPECT_EQ(WrittenElement(document, *PathOf(state, "0 0 m 10 0 l", EPOP_s)), "0 0 m\n10 0 l\ns\n");
    state.ctm = Matrix(1, 0, 0, 1, 5, 6);
    state.lineWidth = 3;
    // The line width goes before q, so it stays in force after Q and later elements can build on
    // it; only the matrix is bracketed. B* is written inside the brackets, where the CTM still
    // applies.
    EXPECT_EQ(WrittenElement(document, *PathOf(state, "0 0 4 4 re", EPOP_B_star)),
              "3 w\nq\n1 0 0 1 5 6 cm\n0 0 4 4 re\nB*\nQ\n");
}

TEST(PathElements, AClipIsWrittenInPageSpaceWithoutCm)
{
    StateDocument document;
    GraphicsState state = document.DefaultState();
    state.ctm = Matrix(1, 0, 0, 1, 10, 20);
    auto path = std::shared_ptr<VectorImage>(PathOf(state, "0 0 m 5 0 l 0 0 2 3 re 1 1 2 2 3 3 c h", EPOP_n));
    path->SetClipOperator(Parse("W")[0].get());
    CVector_Clip_Object clip(path);
    OperatorList operators;
    std::unique_ptr<CText_Params> textState;
    clip.WriteContent(operators, document.resources, document.document.file, textState);
    // Each point is moved by (10, 20) before it is written: (5, 0) becomes (15, 20). Under a plain
    // shift the rectangle stays an re with its size of 2 by 3. The path ends with W and then n,
    // which sets the clip without painting.
    EXPECT_EQ(Written(operators), "10 20 m\n15 20 l\n10 20 2 3 re\n11 21 12 22 13 23 c\nh\nW\nn\n");

    // Turned, the rectangle becomes its four corners; even-odd gives W*.
    state.ctm = Matrix(0, 1, -1, 0, 0, 0);
    path = std::shared_ptr<VectorImage>(PathOf(state, "0 0 2 3 re", EPOP_n));
    path->SetClipOperator(Parse("W*")[0].get());
    operators.Clear();
    CVector_Clip_Object(path).WriteContent(operators, document.resources, document.document.file, textState);
    EXPECT_EQ(Written(operators), "0 0 m\n0 2 l\n-3 2 l\n-3 0 l\nh\nW*\nn\n");

    // A CTM without an inverse writes finite numbers and leaves no cm behind.
    state.ctm = Matrix(0, 0, 0, 0, 5, 5);
    path = std::shared_ptr<VectorImage>(PathOf(state, "0 0 2 3 re", EPOP_n));
    path->SetClipOperator(Parse("W")[0].get());
    operators.Clear();
    CVector_Clip_Object(path).WriteContent(operators, document.resources, document.document.file, textState);
    const std::string written = Written(operators);
    EXPECT_EQ(written.find("cm"), std::string::npos) << written;
    EXPECT_EQ(written.find("nan"), std::string::npos) << written;
    EXPECT_EQ(written.find("inf"), std::string::npos) << written;
}

// A clip path of the content is smooth even where it comes before the first painted path, while
// the page is still unsmoothed, and leaves that setting as it was: a whole-page fill through a
// slanted clip draws as the clip's shape filled.
TEST(PathElements, AClipIsSmoothBeforeAnyPathIsPainted)
{
    StateDocument document;
    const GraphicsState state = document.DefaultState();
    const char* const triangle = "3.3 2 m 36 9.7 l 12.5 37.2 l h";
    auto clipPath = std::shared_ptr<VectorImage>(PathOf(state, triangle, EPOP_n));
    clipPath->SetClipOperator(Parse("W")[0].get());
    CVector_Clip_Object clip(clipPath);
    // Covers the whole 40 by 40 image, so the only edges left in the clipped picture are those of
    // the clip.
    const std::unique_ptr<VectorImage> page = PathOf(state, "0 0 40 40 re");
    const std::unique_ptr<VectorImage> shape = PathOf(state, triangle);

    auto draw = [](const std::function<void(const DrawContext&)>& steps) {
        std::shared_ptr<Image> image = Image::Create(40, 40, PixelFormat::Argb32);
        {
            // The canvas lives in a scope of its own, so it is gone before the image is locked and
            // its pixels are read.
            CairoCanvas canvas(image);
            // Starts the canvas unsmoothed, as it is before a first painted path. The clip has to
            // turn smoothing on for itself, and the check after Apply sees that the setting is off
            // again.
            canvas.SetAntialias(false);
            canvas.Clear(0xFFFFFFFFu);
            // The all-zero cull rectangle does not hold drawing back; the count of mixed pixels at
            // the end could not be reached otherwise.
            DrawContext context{&canvas, Rectangle::ConstructFromValues(0, 0, 0, 0), nullptr};
            steps(context);
        }
        ImageBitsLock bits(*image, false);
        // The pixels are copied row by row into a vector, because the lock and the image both end
        // with this call.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 40; ++y)
            pixels.insert(pixels.end(), bits.Pixels(y), bits.Pixels(y) + 40);
        return pixels;
    };
    const std::vector<uint32_t> clipped = draw([&](const DrawContext& context) {
        // The clip must be applied before the page is drawn, since it limits only what is painted
        // after it.
        clip.Apply(context);
        EXPECT_FALSE(context.canvas->IsAntialias());
        page->Draw(context);
    });
    // The shape starts on the same unsmoothed canvas, yet its edges come out smooth: painting a
    // path sets smoothing by itself.
    const std::vector<uint32_t> filled = draw([&](const DrawContext& context) { shape->Draw(context); });
    EXPECT_EQ(clipped, filled);
    // Smooth: some pixels are neither the fill's black nor white.
    EXPECT_GT(std::count_if(filled.begin(), filled.end(),
                            [](uint32_t p) { return p != 0xFFFFFFFFu && p != 0xFF000000u; }),
              40);
}

TEST(ClipList, UseCountsFollowCopiesAddsAndDestruction)
{
    StateDocument document;
    auto first = std::make_shared<CVector_Clip_Object>(PathOf(document.DefaultState(), "0 0 1 1 re", EPOP_n));
    auto second =
        std::make_shared<CVector_Clip_Object>(PathOf(document.DefaultState(), "0 0 2 2 re", EPOP_n));
    auto list = std::make_shared<ClipList>();
    list->Add(first);
    list->Add(second);
    // The use count tells how often lists hold the clip, not how many shared pointers own it.
    EXPECT_EQ(first->GetUseCount(), 1);
    {
        // A copy of a list held by a shared pointer continues it: the clips stay held by that
        // list alone; a list copied whole holds them itself.
        auto copy = ClipList::Copy(list.get());
        EXPECT_EQ(first->GetUseCount(), 1);
        EXPECT_EQ(second->GetUseCount(), 1);
        EXPECT_TRUE(ClipList::IsEqual(copy.get(), list.get()));
        copy->Add(first);
        // Only the addition made after copying counts for the copy, so first goes from 1 to 2
        // while second stays at 1. The whole copy below then holds both clips, giving 3 and 2.
        EXPECT_EQ(first->GetUseCount(), 2);
        EXPECT_FALSE(ClipList::IsEqual(copy.get(), list.get()));
        ClipList whole(*list);
        EXPECT_EQ(first->GetUseCount(), 3);
        EXPECT_EQ(second->GetUseCount(), 2);
    }
    // Leaving the scope takes back one use of each clip for the whole copy and one of first for
    // the copy's own addition: 3 - 2 = 1 and 2 - 1 = 1.
    EXPECT_EQ(first->GetUseCount(), 1);
    EXPECT_EQ(second->GetUseCount(), 1);
    list.reset();
    // The count reaches zero although the test still owns the clip through its shared pointer.
    EXPECT_EQ(first->GetUseCount(), 0);
}

TEST(ClipList, EqualWhenThePathClipsAreEqualPairwise)
{
    StateDocument document;
    const GraphicsState state = document.DefaultState();
    // Each call makes a new clip object, so lists that compare equal below do so by the content of
    // their paths and not by identity.
    auto clipOf = [&](const char* content) {
        return std::make_shared<CVector_Clip_Object>(PathOf(state, content, EPOP_n));
    };
    auto listOf = [](std::initializer_list<std::shared_ptr<CClip_Object>> clips) {
        auto list = std::make_shared<ClipList>();
        for (const auto& clip : clips)
            list->Add(clip);
        return list;
    };
    const auto empty = listOf({});
    EXPECT_TRUE(ClipList::IsEqual(nullptr, nullptr));
    // A list without clips and no list at all mean the same, so callers may pass either.
    EXPECT_TRUE(ClipList::IsEqual(empty.get(), nullptr));
    // Both lists are temporaries that live until the end of the full expression, so the raw
    // pointers stay valid during the comparison.
    EXPECT_TRUE(
        ClipList::IsEqual(listOf({clipOf("0 0 1 1 re")}).get(), listOf({clipOf("0 0 1 1 re")}).get()));
    EXPECT_FALSE(
        ClipList::IsEqual(listOf({clipOf("0 0 1 1 re")}).get(), listOf({clipOf("0 0 1 2 re")}).get()));
    EXPECT_FALSE(ClipList::IsEqual(listOf({clipOf("0 0 1 1 re")}).get(), empty.get()));
    // Clips that are no path clips pair with each other, not with a path clip.
    EXPECT_TRUE(ClipList::IsEqual(MarkerList(1).get(), MarkerList(2).get()));
    EXPECT_FALSE(ClipList::IsEqual(MarkerList(1).get(), listOf({clipOf("0 0 1 1 re")}).get()));
}

TEST(CropClip, TheUnitSquareUnderTheMatrix)
{
    StateDocument document;
    auto element = PathOf(document.DefaultState(), "0 0 1 1 re");
    const Matrix matrix(100, 0, 0, 50, 10, 20);
    SetElementCropClip(*element, matrix, document.Repository());
    const auto* clip = dynamic_cast<const CVector_Clip_Object*>(element->GetCropClip().get());
    ASSERT_NE(clip, nullptr);
    // The crop clip hangs on the element itself and is in no ClipList, so its use count stays at
    // zero.
    EXPECT_EQ(clip->GetUseCount(), 0);
    EXPECT_EQ(clip->GetClipPath()->GetPaintCode(), EPOP_n);
    // The unit square's corners (0, 0), (0, 1), (1, 1) and (1, 0) go through x * 100 + 10 and y *
    // 50 + 20: (1, 1) becomes (110, 70). No cm is written, so the clip path already holds the
    // placed corners.
    EXPECT_EQ(WrittenElement(document, *clip->GetClipPath()), "10 20 m\n10 70 l\n110 70 l\n110 20 l\nh\nn\n");
    EXPECT_TRUE(element->GetCropMatrix() == matrix);
}

TEST(MarkedContent, WrittenBackWithTagsPropertiesAndEmc)
{
    StateDocument document;
    const char* content = "/A MP /B /Name DP /C <</K 1/L (x)>> DP /D BMC EMC /E /Props BDC /F MP EMC "
                          "/G <</MCID 3>> BDC /H BMC EMC EMC";
    const OperatorList operators = Parse(content);
    PageElementSequence root;
    // A stack of the blocks still open, with root at the bottom. BMC and BDC add a block to the
    // innermost one and push it, and EMC pops it. The content must be balanced: an EMC too many
    // would pop root and leave no block to add to.
    std::vector<PageElementSequence*> open{&root};
    for (const auto& op : operators) {
        switch (op->GetType()) {
        case EPOP_MP:
            open.back()->Add(std::make_unique<MPElement>(*op));
            break;
        case EPOP_DP:
            open.back()->Add(std::make_unique<DPElement>(*op));
            break;
        case EPOP_BMC:
        case EPOP_BDC: {
            std::unique_ptr<PageElementSequence> block;
            if (op->GetType() == EPOP_BMC)
                block = std::make_unique<BMCElement>(*op);
            else
                block = std::make_unique<BDCElement>(*op);
            // The plain pointer is taken before the move, which leaves block empty. The parent
            // sequence then owns the block, and root keeps the whole tree alive while the stack
            // points into it.
            PageElementSequence* inner = block.get();
            open.back()->Add(std::move(block));
            open.push_back(inner);
            break;
        }
        // EMC is the only other operator in this content. It makes no element; the block writes
        // its own EMC when it is written.
        default:
            open.pop_back();
        }
    }
    // The cast relies on the order of the content: root holds the MP for /A at index 0 and the two
    // DP elements for /B and /C at 1 and 2.
    const auto* named = static_cast<const DPElement*>(root.At(1));
    // Properties given by name stay a name and bring no dictionary; those written inline, as for
    // /C, are held as a dictionary.
    EXPECT_EQ(named->GetProperties(), nullptr);
    EXPECT_STREQ(named->GetPropertiesName().GetData(), "Name");
    EXPECT_NE(static_cast<const DPElement*>(root.At(2))->GetProperties(), nullptr);
    EXPECT_EQ(WrittenElement(document, root), Written(operators));
    EXPECT_TRUE(root.GetBoundingRect().IsEmpty());

    // Made from values, as other parts of the program make their blocks.
    auto properties = std::make_unique<PDFObjectDictionary>();
    properties->Set(CAString("Type"), PDFObjectName(CAString("Pagination")));
    BDCElement artifact(CAString("Artifact"), std::move(properties));
    artifact.Add(std::make_unique<BMCElement>(CAString("Tx")));
    EXPECT_EQ(WrittenElement(document, artifact), "/Artifact <</Type/Pagination>> BDC\n/Tx BMC\nEMC\nEMC\n");
}

} // namespace

namespace {

// An element that records what its own painting is handed.
class RecordingObject : public OwnStateObject
{
public:
    // The base class needs a kind; the shading image's is passed, and no check in these tests
    // depends on it.
    explicit RecordingObject(const GraphicsState& state) : OwnStateObject(state, kElementShadingImage) {}
    // Copies the values while the element is being painted, because Draw puts the canvas back
    // before it returns.
    void DrawInternal(const DrawContext& context) override
    {
        drawn = true;
        cull = context.cull;
        fillAlpha = context.canvas->fillAlpha;
        strokeAlpha = context.canvas->strokeAlpha;
        blendMode = context.canvas->blendMode;
        transform = context.canvas->GetMatrix();
    }
    void DrawHighlight(const DrawContext&) override {}
    // The values are left, top, right and bottom: x and y both run from 0 to 10. The box is fixed
    // and does not follow the state's CTM.
    Rectangle GetBoundingRect() const override { return Rectangle::ConstructFromValues(0, 10, 10, 0); }

    bool drawn = false;
    Rectangle cull;
    float fillAlpha = 0, strokeAlpha = 0;
    // Starts at a value no check expects, so a painting that never happened cannot look like a
    // correct one.
    int32_t blendMode = -1;
    Matrix transform;
};

TEST(GraphicsObject, DrawsUnderItsAlphasBlendModeAndCtmWithTheCullInItsOwnSpace)
{
    StateDocument document;
    GraphicsState state = document.DefaultState();
    state.ctm = Matrix(2, 0, 0, 2, 1, 0);
    state.fillAlpha = 0.5f;
    state.strokeAlpha = 0.25f;
    state.blendMode = 3;
    RecordingObject element(state);
    std::shared_ptr<Image> image = Image::Create(20, 20, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.fillAlpha = 0.5f;
    canvas.MatrixRef().SetValues(1, 0, 0, 1, 0, 3);
    DrawContext context{&canvas, Rectangle::ConstructFromValues(1, 8, 9, 0)};
    element.Draw(context);
    ASSERT_TRUE(element.drawn);
    // Multiplied with what the canvas had, then put back.
    EXPECT_EQ(element.fillAlpha, 0.25f);
    EXPECT_EQ(element.strokeAlpha, 0.25f);
    EXPECT_EQ(element.blendMode, 3);
    // The element's CTM applies first and the canvas's shift after it, so the offset of 3 in y is
    // added unscaled.
    EXPECT_TRUE(element.transform == Matrix(2, 0, 0, 2, 1, 3));
    // The cull runs from 1 to 9 in x and from 0 to 8 in y. Undoing the CTM gives (1 - 1) / 2 = 0
    // and (9 - 1) / 2 = 4, and 0 to 4 in y. The canvas's own shift of 3 plays no part.
    EXPECT_EQ(element.cull.x1, 0);
    EXPECT_EQ(element.cull.x2, 4);
    EXPECT_EQ(element.cull.y1, 0);
    EXPECT_EQ(element.cull.y2, 4);
    EXPECT_EQ(canvas.fillAlpha, 0.5f);
    EXPECT_EQ(canvas.blendMode, 0);
    EXPECT_TRUE(canvas.GetMatrix() == Matrix(1, 0, 0, 1, 0, 3));

    // A CTM without an inverse: nothing is culled inside instead of a cull of undefined numbers.
    element.GetState().ctm = Matrix(0, 0, 0, 0, 5, 5);
    element.Draw(context);
    // Wraps the recorded rectangle in a context only to ask whether it culls anything; nothing is
    // drawn with it, so it needs no canvas.
    const DrawContext inner{nullptr, element.cull};
    EXPECT_TRUE(inner.DrawsEverything());

    // Outside the cull rectangle: not drawn at all.
    RecordingObject outside(state);
    // This cull covers x from 20 to 30 and y from 30 to 40, clear of the element's box, so Draw
    // must return without calling DrawInternal.
    outside.Draw(DrawContext{&canvas, Rectangle::ConstructFromValues(20, 40, 30, 30)});
    EXPECT_FALSE(outside.drawn);
}

} // namespace
