/*
 * Builds ink annotations in two ways, from point lists in memory and from dictionary text placed
 * in a small PDF, and compares them with expected strings. The helpers turn strokes and dash
 * lengths into short text, so a whole drawing fits in one expectation. The checks follow the
 * strokes into the annotation, from there into its appearance form, and then into the vector path
 * whose steps and graphics state are read. In the last test the order of calls matters: save
 * unchanged, change, save again, and only then write the file and read it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/engine/interactive/annotations/PathAppearanceFixtures.h"
#include "tests/support/FileChecks.h"

// Ink: a new drawing's rectangle around its strokes and its stroked path; the strokes moved and
// scaled with the rectangle; what loads (and what makes a load fail), the appearance built when
// the file has none, with the border style's width and dashes; and what a save writes.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// An empty inner list becomes a stroke without points and is not skipped, since the tests need
// such strokes too.
InkAnnotation::Strokes StrokesOf(const std::vector<std::vector<Point>>& points)
{
    InkAnnotation::Strokes strokes;
    for (const auto& stroke : points)
        strokes.push_back(std::make_shared<InkAnnotation::Stroke>(stroke));
    return strokes;
}

// "x y x y / x y ..." of the strokes.
std::string StrokesText(const InkAnnotation& ink)
{
    // From the second stroke on, " /" goes in front of the points, so an empty first stroke still
    // shows: [[] [1 1]] gives " / 1 1", and "/ 1 1" once the leading space is cut.
    std::string text;
    for (size_t i = 0; i < ink.GetStrokes().size(); ++i) {
        text += i ? " /" : "";
        for (const Point& point : *ink.GetStrokes()[i])
            text += " " + Rounded(point.x) + " " + Rounded(point.y);
    }
    return !text.empty() && text[0] == ' ' ? text.substr(1) : text;
}

// An empty pattern gives "[]", which the expectations use for an undashed line; {4, 2} gives "[4
// 2]".
std::string Dashes(const std::vector<float>& dashes)
{
    std::string text = "[";
    for (size_t i = 0; i < dashes.size(); ++i)
        text += (i ? " " : "") + ShortNumber(dashes[i]);
    return text + "]";
}

} // namespace

TEST(InkAnnotation, ANewDrawingFitsItsRectAroundTheInkAndStrokesEveryLine)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    // The rectangle is the bounds of the points widened by 12 on each side: x from 10 to 50 and y
    // from 10 to 90 give -2 -2 62 102. The form's box has the same size but starts at 0 0, so the
    // path is shifted with it: 10 + 2 = 12, 50 + 2 = 52 and 90 + 2 = 92.
    const struct
    {
        const char* name;
        std::vector<std::vector<Point>> strokes;
        std::string rect;
        // Without strokes there is no form at all, while an empty first stroke still leaves a
        // form. In that case the rectangle and the box stay at zero and the path is not shifted,
        // so the point 5 5 remains "m 5 5".
        std::string box; // "-": no appearance
        // Each stroke with points starts with its own "m", which keeps the strokes apart: no line
        // runs from 22 12 to 17 32.
        std::string steps;
    } cases[] = {
        {"one stroke", {{{10, 10}, {50, 90}}}, "-2 -2 62 102", "0 0 64 104", "m 12 12 | l 52 92"},
        // A stroke of one point moves there and draws nothing.
        {"two strokes",
         {{{0, 0}, {10, 0}}, {{5, 20}}},
         "-12 -12 22 32",
         "0 0 34 44",
         "m 12 12 | l 22 12 | m 17 32"},
        {"no strokes", {}, "0 0 0 0", "-", ""},
        {"a first stroke without points", {{}, {{5, 5}}}, "0 0 0 0", "0 0 0 0", "m 5 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Red is in the lowest byte of the colour, so 0x0000FF is read back below as 1 0 0. The
        // width does not enter the margin: the last test draws the first row's points with width 1
        // and gets the same 64 by 104 box.
        InkAnnotation ink(file.document, StrokesOf(c.strokes), CUString(u"me"), 0x0000FFu, 3.0f);
        EXPECT_TRUE(ink.IsModified());
        EXPECT_EQ(ink.GetSubject().ToUtf8(), "Pencil");
        EXPECT_EQ(ink.GetTitle().ToUtf8(), "me");
        EXPECT_NE(ink.GetModificationDate(), nullptr);
        EXPECT_EQ(ink.GetInkBorderWidth(), 3.0f);
        EXPECT_EQ(BoxText(ink.GetRect()), c.rect);
        const Rectangle& rect = ink.GetRect();
        // The popup is 180 wide and 120 high and starts 50 to the right of the ink. For the first
        // row x2 is 62, so it runs from x 112 to 292. It also takes over the colour of the
        // drawing.
        EXPECT_EQ(BoxText(ink.GetPopup()->GetRect()),
                  BoxText(Rectangle::ConstructFromValues(rect.x2 + 50, rect.y1 - 50, rect.x2 + 230,
                                                         rect.y1 - 170)));
        EXPECT_EQ(ink.GetPopup()->GetColor()->GetComponents(), (std::vector<float>{1, 0, 0}));
        const auto form = AppearanceForm(ink);
        // The row without a form has to end here, because the checks below dereference it.
        if (c.box == "-") {
            EXPECT_EQ(form, nullptr);
            continue;
        }
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(BoxText(form->GetBBox()), c.box);
        const VectorImage* path = FormPath(*form);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(PathSteps(*path), c.steps);
        // The path is stroked and not filled, so a bent stroke does not turn into a solid shape.
        EXPECT_EQ(path->GetPaintCode(), EPOP_S);
        EXPECT_EQ(path->GetState().lineWidth, 3.0f);
        EXPECT_TRUE(path->GetState().dashArray.empty());
        EXPECT_EQ(path->GetState().strokeColor->GetComponents(), (std::vector<float>{1, 0, 0}));
    }
}

// The strokes follow the rectangle: each axis scaled by the ratio of the sizes, an axis of no size
// only moved; the appearance stays as built.
TEST(InkAnnotation, SetRectMovesAndScalesTheStrokes)
{
    AnnotatedFile file({{20, "<< /Subtype /Ink /Rect [0 0 100 100] /InkList [[50 50 0 100]] >>"},
                        {21, "<< /Subtype /Ink /Rect [10 0 10 100] /InkList [[10 50]] >>"}});
    ASSERT_TRUE(file.opened);
    // Object 20 goes from 100 by 100 to 50 by 200, so x is halved and y doubled, counted from the
    // new corner 100 100: the point 50 50 lands on 100 + 25 and 100 + 100. Object 21 has no width,
    // so a ratio would divide by zero; its x moves from 10 to 20 while y 50 is halved to 25.
    const struct
    {
        uint32_t number;
        Rectangle to;
        std::string strokes;
    } cases[] = {
        {20, Rectangle::ConstructFromValues(100, 300, 150, 100), "125 200 100 300"},
        {20, Rectangle::ConstructFromValues(0, 100, 100, 0), "50 50 0 100"},
        {21, Rectangle::ConstructFromValues(20, 50, 20, 0), "20 25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Each row loads its own annotation, as SetRect changes the strokes and the next row would
        // start from the result.
        InkAnnotation ink(file.document);
        ASSERT_TRUE(ink.Load(*file.Dictionary(c.number), nullptr));
        // Held for the comparison of pointers at the end, which shows that the same stream is
        // still in place and not an equal one built anew.
        const auto appearance = ink.GetAppearanceStream();
        // Has to be worked out before SetRect, after which GetRect gives the new rectangle.
        const bool moves = c.to != ink.GetRect();
        ink.SetRect(c.to);
        EXPECT_EQ(StrokesText(ink), c.strokes);
        EXPECT_EQ(ink.IsModified(), moves);
        EXPECT_EQ(BoxText(ink.GetRect()), BoxText(c.to));
        EXPECT_EQ(ink.GetAppearanceStream(), appearance);
    }
}

// InkList must be an array of arrays of numbers; the strokes are read in pairs. Without an
// appearance of its own the annotation builds one, and fails without strokes to build it from.
TEST(InkAnnotation, LoadReadsTheStrokesAndFailsOnWhatIsNoInk)
{
    // The rows that fail because of a wrong or absent InkList carry an AP, so the failure cannot
    // come from having no appearance. One bad stroke is enough to fail the load, even after a good
    // one such as [1 2].
    const struct
    {
        const char* name;
        std::string entries;
        bool loads;
        std::string strokes;
    } cases[] = {
        {"pairs of integers and reals", "/InkList [[1 2 3.5 4] [5 6]]", true, "1 2 3.5 4 / 5 6"},
        {"an odd last number is dropped", "/InkList [[1 2 3]]", true, "1 2"},
        {"strokes by reference", "/InkList 40 0 R", true, "7 8 9 10"},
        {"an empty stroke is kept", "/InkList [[] [1 1]]", true, "/ 1 1"},
        {"no strokes but an appearance", "/InkList [] /AP << /N 10 0 R >>", true, ""},
        {"no strokes and no appearance", "/InkList []", false, ""},
        {"no InkList", "/AP << /N 10 0 R >>", false, ""},
        {"InkList of another kind", "/InkList /None /AP << /N 10 0 R >>", false, ""},
        {"a stroke that is no array", "/InkList [[1 2] /N] /AP << /N 10 0 R >>", false, ""},
        {"a stroke holding a name", "/InkList [[1 2] [3 /X]] /AP << /N 10 0 R >>", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 40 holds only a reference to 41, so the row with "/InkList 40 0 R" passes only if
        // both the list and the stroke inside it are followed.
        AnnotatedFile file({{10, kEmptyForm},
                            {20, "<< /Subtype /Ink /Rect [0 0 20 20] " + c.entries + " >>"},
                            {40, "[41 0 R]"},
                            {41, "[7 8 9 10]"}});
        ASSERT_TRUE(file.opened);
        InkAnnotation ink(file.document);
        EXPECT_EQ(ink.Load(*file.Dictionary(20), nullptr), c.loads);
        if (!c.loads)
            continue;
        // Building an appearance during the load does not count as a change.
        EXPECT_FALSE(ink.IsModified());
        EXPECT_EQ(StrokesText(ink), c.strokes);
    }
}

// A file's appearance is kept; without one the path is stroked in the annotation's colour, with
// the border style's width (1 without one, whatever Border says) and, for a dashed style only,
// its dashes.
TEST(InkAnnotation, TheBuiltAppearanceTakesTheBorderStylesWidthAndDashes)
{
    // Dashes are taken only with /S /D, so the solid row keeps an empty pattern despite its D. One
    // component in C is a grey and gives three equal parts; 0.5 comes back as 0.498039, which is
    // 127/255, so the colour passes through whole steps of 255.
    const struct
    {
        const char* name;
        std::string entries;
        std::string drawn; // "own": the file's form
    } cases[] = {
        {"an appearance of its own", "/AP << /N 10 0 R >> /BS << /W 4 >>", "own"},
        {"no border style", "/C [1 0 0] /Border [0 0 5]", "width 1 dash [] colour 1 0 0"},
        {"dashed", "/C [0 0 1] /BS << /W 3 /S /D /D [4 2] >>", "width 3 dash [4 2] colour 0 0 1"},
        {"solid with dashes", "/BS << /W 2 /S /S /D [4 2] >>", "width 2 dash [] colour 0 0 0"},
        {"a border style by reference", "/BS 30 0 R /C [0.5]",
         "width 6 dash [1] colour 0.498039 0.498039 0.498039"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file(
            {{10, kEmptyForm},
             {20, "<< /Subtype /Ink /Rect [0 0 20 20] /InkList [[5 5 15 15]] " + c.entries + " >>"},
             {30, "<< /W 6 /S /D /D [1] >>"}});
        ASSERT_TRUE(file.opened);
        InkAnnotation ink(file.document);
        ASSERT_TRUE(ink.Load(*file.Dictionary(20), nullptr));
        ASSERT_NE(ink.GetAppearanceStream(), nullptr);
        // The number 10 shows that the file's own form is in use. The width is still read from BS,
        // although nothing is drawn with it.
        if (std::string(c.drawn) == "own") {
            EXPECT_EQ(FormNumber(*ink.GetAppearanceStream()), 10u);
            EXPECT_EQ(ink.GetInkBorderWidth(), 4.0f);
            continue;
        }
        const auto built = AppearanceForm(ink);
        ASSERT_NE(built, nullptr);
        // The loaded Rect is used as it stands, without the margin of 12 that a new drawing gets.
        // It starts at 0 0, so the points keep their values in the path.
        EXPECT_EQ(BoxText(built->GetBBox()), "0 0 20 20");
        const VectorImage* path = FormPath(*built);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(PathSteps(*path), "m 5 5 | l 15 15");
        const GraphicsState& state = path->GetState();
        std::string colour;
        for (float component : state.strokeColor->GetComponents())
            colour += " " + ShortNumber(component);
        EXPECT_EQ("width " + ShortNumber(state.lineWidth) + " dash " + Dashes(state.dashArray) + " colour" +
                      colour,
                  c.drawn);
    }
}

// A new drawing is written with its strokes, border style and Subj, its popup listed first; a
// loaded one keeps its strokes when rewritten and is not written while unchanged.
TEST(InkAnnotation, ADrawingIsWrittenWithItsStrokesAndBorderStyle)
{
    AnnotatedFile file(
        {{20, "<< /Subtype /Ink /Rect [0 0 100 100] /InkList [[1.25 2 3 4] [5 6]] /Subj (Pen) >>"}},
        "[20 0 R]", "[0 0 300 300]");
    ASSERT_TRUE(file.opened);
    InkAnnotation drawing(file.document, StrokesOf({{{10, 10}, {50, 90}}}), CUString(u"me"), 0u, 1.0f);
    PDFObjectArray* annots = file.Annots();
    const auto reference = drawing.SaveSubtype(annots, nullptr);
    ASSERT_NE(reference, nullptr);
    // The page's array held 20 0 R alone, so the two new entries are at 1 and 2. The count is
    // asserted first to keep those reads in range.
    ASSERT_EQ(annots->Count(), 3);
    EXPECT_TRUE(annots->At(1)->IsEqual(drawing.GetPopup()->GetReference()));
    EXPECT_TRUE(annots->At(2)->IsEqual(reference.get()));
    const auto written = file.Dictionary(reference->GetObjectNumber());
    EXPECT_EQ(Written(*written->Get("InkList")->Clone()), "[[10 10 50 90]]");
    // D is written for a solid style too, with the default pattern of one length 3.
    EXPECT_EQ(Written(*written->Get("BS")->Clone()), "<</D[3]/S/S/W 1>>");

    InkAnnotation loaded(file.document);
    // With its own reference the annotation is saved over object 20, which is why the checks below
    // can read that object again.
    const PDFObjectReference r20(20, 0);
    ASSERT_TRUE(loaded.Load(*file.Dictionary(20), &r20));
    // A separate array takes this save's entries, because the page's Annots already lists 20 0 R.
    PDFObjectArray unchanged;
    loaded.SaveSubtype(&unchanged, nullptr);
    EXPECT_EQ(file.Dictionary(20)->Get("C"), nullptr);
    loaded.SetColor(0x00FF00u);
    loaded.SaveSubtype(nullptr, nullptr);
    EXPECT_EQ(Written(*file.Dictionary(20)->Get("InkList")->Clone()), "[[1.25 2 3 4] [5 6]]");
    file.document.GetFile().MarkChanged(4);

    const auto saved = file.folder / "ink.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    // The numbers are read from the popups after the saves, since new objects get theirs from the
    // file. Object 20 names no popup in its dictionary, yet the loaded ink has one by now.
    const std::string popup = std::to_string(loaded.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R";
    const std::string drawingPopup =
        std::to_string(drawing.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R";
    // The first line is object 20 with the green set above and its own Subj; the second is the new
    // drawing with its default subject and the box built by the constructor.
    EXPECT_EQ(QpdfMarkups(saved), "1\t20 0 R\tInk\t-\t1.25 2 3 4 / 5 6\t-\tPen\t0 1 0\t" + popup +
                                      " (parent ok)\tBBox 0 0 100 100\n" + "1\t" +
                                      std::to_string(reference->GetObjectNumber()) +
                                      " 0 R\tInk\t-\t10 10 50 90\t-\tPencil\t0 0 0\t" + drawingPopup +
                                      " (parent ok)\tBBox 0 0 64 104\n");
}
