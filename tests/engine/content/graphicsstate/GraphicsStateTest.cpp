/*
 * Builds graphics states by hand and checks them in three ways: the values a fresh one holds and
 * what its copies share, the operators it writes, and the pen it configures. For writing, each
 * state is compared with what the stack says is already in force, so states written one after
 * another must use the same stack, and closing the levels comes last. The lists of clips decide
 * when a level is opened or left. The pen tests draw through cairo on a small surface and read the
 * pixels back, so that widths and dashes are checked as drawn and not just as stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/canvas/CairoPixels.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Counts the notices a state's CTM sends. The state is given only this object's address, so the
// listener has to be declared before the state and live longer than it.
struct CountingListener : ITransformer
{
    void MatrixChanged() override { ++changes; }
    int changes = 0;
};

// Makes a new colour object at each call, on the repository's own DeviceRGB space.
std::shared_ptr<Color> Red(Repository& repository)
{
    return std::make_shared<ColorDeviceRGB>(repository.GetColorSpaces().GetDeviceRGB(), 1.0f, 0.0f, 0.0f);
}

// Sets the space and the colour together, since a colour carries its own space and the two have to
// agree.
void SetRedFill(GraphicsState& state, Repository& repository)
{
    state.fillColorSpace = repository.GetColorSpaces().GetDeviceRGB();
    state.fillColor = Red(repository);
}

} // namespace

TEST(GraphicsState, DefaultsComeFromTheDocumentsDeviceGray)
{
    StateDocument doc;
    const GraphicsState state = doc.DefaultState();
    EXPECT_TRUE(state.ctm.IsIdentity());
    EXPECT_EQ(state.clipList, nullptr);
    EXPECT_EQ(state.fillColorSpace, doc.Repository().GetColorSpaces().GetDeviceGray());
    EXPECT_EQ(state.strokeColorSpace, doc.Repository().GetColorSpaces().GetDeviceGray());
    // The stroke colour can be checked against the fill space as well, because both spaces were
    // just found to be the same DeviceGray object.
    for (const std::shared_ptr<Color>& color : {state.fillColor, state.strokeColor}) {
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetColorSpace(), state.fillColorSpace);
        EXPECT_EQ(color->GetComponents(), std::vector<float>{0.0f});
    }
    EXPECT_EQ(state.lineWidth, 1.0f);
    EXPECT_EQ(state.miterLimit, 10.0f);
    EXPECT_EQ(state.renderingIntent, kIntentRelativeColorimetric);
    EXPECT_EQ(state.softMask, nullptr);
    EXPECT_EQ(state.fillAlpha, 1.0f);
    EXPECT_EQ(state.strokeAlpha, 1.0f);
    EXPECT_EQ(state.flatness, 1.0f);
    EXPECT_EQ(state.smoothness, 0.01f);
}

// A copy shares the clip list, spaces, colours and soft mask, owns its dash array and has a
// CTM without listener; assignment keeps the target's listener and tells it once.
TEST(GraphicsState, CopiesShareWhatNothingChangesInPlace)
{
    StateDocument doc;
    CountingListener listener;
    GraphicsState state(doc.Repository(), &listener);
    state.clipList = MarkerList(1);
    SetRedFill(state, doc.Repository());
    state.dashArray = {3.0f, 1.0f};
    // Six values are set in one call and the listener hears of it once, not once for each value.
    state.ctm.SetValues(2, 0, 0, 2, 5, 5);
    EXPECT_EQ(listener.changes, 1);

    GraphicsState copy(state);
    EXPECT_EQ(copy.clipList, state.clipList);
    EXPECT_EQ(copy.fillColor, state.fillColor);
    EXPECT_EQ(copy.fillColorSpace, state.fillColorSpace);
    EXPECT_EQ(copy.ctm, state.ctm);
    // Growing the copy's dash array must leave the original at its two entries; a shared array
    // would show three.
    copy.dashArray.push_back(7.0f);
    EXPECT_EQ(state.dashArray.size(), 2u);
    copy.ctm.Translate(1, 1, false);
    EXPECT_EQ(listener.changes, 1); // the copy's CTM tells no one

    // This state has no listener. Assigning it must bring over its values, here the identity CTM,
    // the width of 4 and the empty clip list, without also bringing over the missing listener.
    GraphicsState other = doc.DefaultState();
    other.lineWidth = 4.0f;
    state = other;
    EXPECT_EQ(listener.changes, 2);
    EXPECT_TRUE(state.ctm.IsIdentity());
    EXPECT_EQ(state.lineWidth, 4.0f);
    EXPECT_EQ(state.clipList, nullptr);
    state.ctm.Translate(1, 1, false);
    EXPECT_EQ(listener.changes, 3); // still bound after the assignment
}

// A clip counts the lists that hold it, not the shared pointers to it: the local variables here
// add nothing to the count.
TEST(ClipList, UseCountsFollowTheListsHoldingAClip)
{
    auto first = std::make_shared<MarkerClip>(1);
    auto second = std::make_shared<MarkerClip>(2);
    ClipList list;
    list.Add(first);
    list.Add(second);
    // A null clip is ignored, so the count stays at 2.
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(first->GetUseCount(), 1);
    {
        // The copy is a second list over the same clip objects, which raises each count to 2. The
        // inner block ends its life, and its destruction has to bring the counts down to 1 again.
        std::shared_ptr<ClipList> copy = ClipList::Copy(&list);
        EXPECT_EQ(first->GetUseCount(), 2);
        EXPECT_EQ(second->GetUseCount(), 2);
        // The third clip goes into the copy alone; the original still counts two, so the lists do
        // not share their storage.
        copy->Add(std::make_shared<MarkerClip>(3));
        EXPECT_EQ(list.Count(), 2);
    }
    EXPECT_EQ(first->GetUseCount(), 1);
    EXPECT_EQ(second->GetUseCount(), 1);
    // Copying no list gives an empty list and not null, so the result can be used without a check.
    EXPECT_EQ(ClipList::Copy(nullptr)->Count(), 0);
}

// ---- Writing the state back ----

namespace {

// One row of the table: the elements written in turn, and the text expected from them.
struct WriteCase
{
    const char* name;
    // Each step makes the state of one element from a default state.
    std::vector<std::function<void(GraphicsState&, Repository&)>> elements;
    std::string operators;       // what the elements' states write
    // Kept apart from the operators so that a level still open after the last element shows up
    // here as "Q", and one already left does not.
    std::string closing;         // what the closing call appends
    std::vector<std::string> gs; // the new ExtGStates in name order, as saved
};

// Held here so that the elements of a case get the very same list object, as elements under one
// clip do.
std::shared_ptr<ClipList> g_clipA;
std::shared_ptr<ClipList> g_clipB;

} // namespace

TEST(GraphicsStateWriting, WritesWhatDiffersAndBalancesItsLevels)
{
    g_clipA = MarkerList(1);
    g_clipB = MarkerList(2);
    const auto clipA = [](GraphicsState& s, Repository&) { s.clipList = g_clipA; };
    const auto clipB = [](GraphicsState& s, Repository&) { s.clipList = g_clipB; };
    const auto none = [](GraphicsState&, Repository&) {};
    const auto red = [](GraphicsState& s, Repository& r) { SetRedFill(s, r); };
    const auto halfFill = [](GraphicsState& s, Repository&) { s.fillAlpha = 0.5f; };
    // Joins two setters into one. They are captured by value because the returned function is
    // called long after this one has returned.
    const auto both = [](auto first, auto second) {
        return [=](GraphicsState& s, Repository& r) {
            first(s, r);
            second(s, r);
        };
    };
    // In "clip then none" the first element opens a level with q, its clip and the red fill. The
    // second has no clip, so the level is left with Q, which also undoes the red; the colour is
    // therefore written a second time outside. The three clips case does the same with the alpha,
    // and each level gets an ExtGState of its own. Smoothness is compared with some slack: 0.0105
    // is close enough to the default 0.01 to write nothing, while 0.02 is written.
    const std::vector<WriteCase> cases = {
        {"default state", {none, none}, "", "", {}},
        {"fill alpha", {halfFill}, "/Gs0 gs\n", "", {"<</ca 0.5>>"}},
        {"same clip twice", {clipA, clipA}, "q\n" + Marker(1), "Q\n", {}},
        {"clip then none", {both(clipA, red), red}, "q\n" + Marker(1) + "1 0 0 rg\nQ\n1 0 0 rg\n", "", {}},
        {"clips A, B, then none",
         {both(clipA, halfFill), both(clipB, halfFill), halfFill},
         "q\n" + Marker(1) + "/Gs0 gs\nQ\nq\n" + Marker(2) + "/Gs1 gs\nQ\n/Gs2 gs\n",
         "",
         {"<</ca 0.5>>", "<</ca 0.5>>", "<</ca 0.5>>"}},
        {"clipped level kept while unclipped parameters change",
         {clipA, both(clipA, red)},
         "q\n" + Marker(1) + "1 0 0 rg\n",
         "Q\n",
         {}},
        {"smoothness 0.02",
         {[](GraphicsState& s, Repository&) { s.smoothness = 0.02f; }},
         "/Gs0 gs\n",
         "",
         {"<</SM 0.02>>"}},
        {"smoothness 0.0105", {[](GraphicsState& s, Repository&) { s.smoothness = 0.0105f; }}, "", "", {}},
        {"back to RelativeColorimetric",
         {[](GraphicsState& s, Repository&) { s.renderingIntent = kIntentPerceptual; }, none},
         "/Perceptual ri\n/RelativeColorimetric ri\n",
         "",
         {}},
        {"line parameters and dash",
         {[](GraphicsState& s, Repository&) {
             // These have operators of their own and need no ExtGState. The dash array and its
             // phase go out as one operator, so "[3] 1 d" carries both.
             s.lineWidth = 2.0f;
             s.lineCap = 1;
             s.dashArray = {3.0f};
             s.dashPhase = 1.0f;
             s.flatness = 5.0f;
         }},
         "2 w\n1 J\n[3] 1 d\n5 i\n",
         "",
         {}},
        {"blend mode and overprint into one gs",
         {[](GraphicsState& s, Repository&) {
             // Two changes in one element share a single new ExtGState, and so a single gs.
             s.blendMode = 1;
             s.overprintFill = true;
         }},
         "/Gs0 gs\n",
         "",
         {"<</BM/Multiply/op true>>"}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case makes the resource names start at Gs0 again.
        StateDocument doc;
        // Lives across all elements of the case: it is what the second element is compared with. A
        // new stack for each element would write the same clip twice.
        GraphicsStateStack stack;
        OperatorList operators;
        for (const auto& element : c.elements) {
            GraphicsState state = doc.DefaultState();
            element(state, doc.Repository());
            state.WriteState(operators, doc.resources, stack, doc.document.file);
        }
        EXPECT_EQ(Written(operators), c.operators);
        OperatorList closing;
        // Must run on the stack the elements were written with, as that alone knows how many
        // levels are open. Afterwards just the base level is left, even in cases that never opened
        // another.
        GraphicsState::CloseLevels(closing, stack);
        EXPECT_EQ(Written(closing), c.closing);
        EXPECT_EQ(stack.GetCount(), 1u);

        std::vector<std::string> saved;
        for (const auto& [name, resource] : doc.resources.GetNames(ERK_GraphicsState))
            saved.push_back(WrittenThrough(doc.document.file, resource->Save(doc.Repository())));
        EXPECT_EQ(saved, c.gs);
    }
    // Lets go of the lists now, so that the clips do not stay alive until the program ends.
    g_clipA.reset();
    g_clipB.reset();
}

// A Q restores the text state too: after the writer leaves one clipped level for another, text
// parameters set inside the first are written again.
TEST(GraphicsStateWriting, LeavingAClippedLevelForgetsItsTextState)
{
    StateDocument doc;
    GraphicsStateStack stack;
    OperatorList operators;
    // The same unchanged parameters are written under both clips, so a second "2 Tc" can come only
    // from the level change.
    CText_Params text;
    text.SetCharacterSpacing(2.0f);
    for (int clip : {1, 2}) {
        GraphicsState state = doc.DefaultState();
        state.clipList = MarkerList(clip);
        state.WriteState(operators, doc.resources, stack, doc.document.file);
        // Text follows the graphics state: WriteState may put out Q and q, and the spacing has to
        // land inside the new level. Sharing the stack is how this call learns that the old
        // level's text state is gone.
        CText_Params::WriteOperators(doc.resources, text, operators, stack);
    }
    GraphicsState::CloseLevels(operators, stack);
    EXPECT_EQ(Written(operators), "q\n" + Marker(1) + "2 Tc\nQ\nq\n" + Marker(2) + "2 Tc\nQ\n");
}

// ---- Pens ----

namespace {

// Strokes a horizontal line across the surface at device row y + 0.5 under a uniform scale.
void StrokeRow(Zelk::Test::CairoPixels& pixels, const Pen& pen, double scale, double deviceY)
{
    cairo_t* context = pixels.Context();
    cairo_save(context);
    cairo_scale(context, scale, scale);
    // Coordinates are divided by the scale that cairo will multiply back. At scale 10, device row
    // 20.5 becomes 2.05 in user space and the line still spans the whole surface.
    Path path(Path::kFillWinding);
    path.AddLine(0.0f, static_cast<float>(deviceY / scale), static_cast<float>(pixels.Width() / scale),
                 static_cast<float>(deviceY / scale));
    // cairo_save does not cover the current path, so anything left from before is dropped here, or
    // it would be stroked too.
    cairo_new_path(context);
    path.Replay(context);
    // The scale is still in force, so the pen's width is scaled with the line.
    pen.Stroke(context);
    cairo_restore(context);
}

// The lengths of the covered and empty runs along a row, covered first.
std::vector<int> Runs(const Zelk::Test::CairoPixels& pixels, int y)
{
    std::vector<int> runs;
    // Starting as covered keeps the order fixed: a row that begins empty gives a first run of 0.
    bool covered = true;
    int length = 0;
    for (int x = 0; x < pixels.Width(); ++x) {
        // A pixel counts as covered from half coverage up, which settles antialiased edges one way
        // or the other.
        const bool now = pixels.Alpha(x, y) > 127;
        if (now == covered) {
            ++length;
            continue;
        }
        runs.push_back(length);
        covered = now;
        length = 1;
    }
    // The last run has no change of state after it to record it, so it is added here.
    runs.push_back(length);
    return runs;
}

} // namespace

// Dashes are given to the pen in multiples of the width, an odd count repeated; the phase is
// the offset as it is. Drawn, a dash of 3 at width 2 is 3 pixels on and 3 off.
TEST(GraphicsStatePen, DashesCountInWidthsAndOddCountsRepeat)
{
    StateDocument doc;
    GraphicsState state = doc.DefaultState();
    state.lineWidth = 2.0f;
    state.miterLimit = 4.0f;
    state.lineCap = 0;
    state.lineJoin = 2;
    // One dash of 3 at width 2 is 3 / 2 = 1.5 widths, and the odd count of one is repeated to give
    // {1.5, 1.5}.
    state.dashArray = {3.0f};
    Pen pen(0xFF000000u, 1.0f);
    state.ConfigurePen(pen);
    EXPECT_EQ(pen.GetWidth(), 2.0f);
    EXPECT_EQ(pen.GetMiterLimit(), 4.0f);
    EXPECT_EQ(pen.GetLineJoin(), 2);
    EXPECT_EQ(pen.GetDashArray(), (std::vector<float>{1.5f, 1.5f}));

    Zelk::Test::CairoPixels pixels(24, 8);
    // A line of width 2 centred on y = 4 fills rows 3 and 4 completely, so row 4 shows clean
    // dashes: 24 pixels in runs of 3 make eight runs.
    StrokeRow(pixels, pen, 1.0, 4.0);
    EXPECT_EQ(Runs(pixels, 4), (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 3}));

    state.dashArray = {4.0f, 2.0f, 1.0f};
    // Unlike the dashes, which become 2, 1 and 0.5, the phase stays 2 and is not divided by the
    // width.
    state.dashPhase = 2.0f;
    state.ConfigurePen(pen);
    EXPECT_EQ(pen.GetDashArray(), (std::vector<float>{2.0f, 1.0f, 0.5f, 2.0f, 1.0f, 0.5f}));
    EXPECT_EQ(pen.GetDashOffset(), 2.0f);
    // The pen still has the six dashes from before; configuring it again must take them away.
    state.dashArray.clear();
    state.ConfigurePen(pen);
    EXPECT_TRUE(pen.GetDashArray().empty());
}

// A line width of 0 strokes one device pixel at any scale, not an invisible line.
TEST(GraphicsStatePen, ZeroWidthIsAHairlineAtEveryScale)
{
    StateDocument doc;
    GraphicsState state = doc.DefaultState();
    state.lineWidth = 0.0f;
    // A width of one user unit would be a tenth of a pixel at the first scale and ten pixels at
    // the second.
    for (double scale : {0.1, 10.0}) {
        SCOPED_TRACE(scale);
        Pen pen(0xFF000000u, 1.0f);
        state.ConfigurePen(pen);
        Zelk::Test::CairoPixels pixels(40, 40);
        // 20.5 is the middle of row 20, so a line one pixel thick fills that row exactly. At 20.0
        // it would be split over two rows at half strength.
        StrokeRow(pixels, pen, scale, 20.5);
        EXPECT_NEAR(pixels.ColumnCoverage(20), 1.0, 0.01);
        EXPECT_EQ(pixels.Alpha(20, 20), 255);
    }
}
