#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/engine/interactive/annotations/PathAppearanceFixtures.h"
#include "tests/support/FileChecks.h"

// Text markup: a new highlight's rectangle, popup and rounded translucent shapes; the kinds read
// from Subtype; what a save writes (the kind's Subtype and Subj, every line's quadrilateral, the
// loaded QuadPoints untouched, the popup listed first), and a markup of no kind never written.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A text line as the view gives it: lower-left, upper-left, upper-right, lower-right.
Quadrangle Line(float x1, float y1, float x2, float y2)
{
    return Quadrangle(Rectangle::ConstructFromValues(x1, y2, x2, y1));
}

std::string SubjectOf(const PDFObjectDictionary& dictionary)
{
    const auto* subject = dynamic_cast<const PDFObjectString*>(dictionary.Get("Subj"));
    return subject ? CUString::Create_Text_String(*subject).ToUtf8() : "-";
}

std::string Entry(const PDFObjectDictionary& dictionary, const char* key)
{
    const PDFObject* value = dictionary.Get(key);
    return value ? Written(*value->Clone()) : "-";
}

} // namespace

TEST(TextMarkupAnnotation, ANewHighlightGrowsItsBoundsAndDrawsOneRoundedShapePerLine)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    const struct
    {
        const char* name;
        std::vector<Quadrangle> quads;
        Rectangle bounds;
        std::string rect;
        std::string box; // "-": no appearance
        std::string steps;
    } cases[] = {
        // A tenth of the line's height (1.2) all round; each end bulges outward by as much.
        {"one line",
         {Line(100, 700, 200, 712)},
         Rectangle::ConstructFromValues(100, 712, 200, 700),
         "98.8 698.8 201.2 713.2",
         "0 0 102.4 14.4",
         "m 1.2 1.2 | c 0 1.2 0 13.2 1.2 13.2 | l 101.2 13.2 | c 102.4 13.2 102.4 1.2 101.2 1.2 | l 1.2 1.2 "
         "| h"},
        // Bounds given top first are taken in order; the first line sets the margin for all.
        {"three lines",
         {Line(100, 700, 200, 712), Line(100, 680, 160, 690), Line(100, 660, 150, 670)},
         Rectangle::ConstructFromValues(100, 660, 200, 712),
         "98.8 658.8 201.2 713.2",
         "0 0 102.4 54.4",
         "m 1.2 41.2 | c 0 41.2 0 53.2 1.2 53.2 | l 101.2 53.2 | c 102.4 53.2 102.4 41.2 101.2 41.2 | "
         "l 1.2 41.2 | h | m 1.2 21.2 | c 0.2 21.2 0.2 31.2 1.2 31.2 | l 61.2 31.2 | "
         "c 62.2 31.2 62.2 21.2 61.2 21.2 | l 1.2 21.2 | h | m 1.2 1.2 | c 0.2 1.2 0.2 11.2 1.2 11.2 | "
         "l 51.2 11.2 | c 52.2 11.2 52.2 1.2 51.2 1.2 | l 1.2 1.2 | h"},
        // A line of no width has no direction to bulge in: its controls are its corners.
        {"a line of no width",
         {Line(100, 700, 100, 710)},
         Rectangle::ConstructFromValues(100, 710, 100, 700),
         "99 699 101 711",
         "0 0 2 12",
         "m 1 1 | c 1 1 1 11 1 11 | l 1 11 | c 1 11 1 1 1 1 | l 1 1 | h"},
        {"no lines", {}, Rectangle::ConstructFromValues(10, 30, 50, 20), "10 20 50 30", "-", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextMarkupAnnotation highlight(c.bounds, CUString(u"said"), CUString(u"id-1"), CUString(u"me"),
                                       0x00FFFFu, c.quads, file.document);
        EXPECT_EQ(highlight.GetKind(), TextMarkupAnnotation::kHighlight);
        EXPECT_TRUE(highlight.IsModified());
        EXPECT_NE(highlight.GetModificationDate(), nullptr);
        EXPECT_EQ(BoxText(highlight.GetRect()), c.rect);
        // The popup opens 50 right of the rectangle, its top 50 below the rectangle's bottom.
        const Rectangle& rect = highlight.GetRect();
        ASSERT_NE(highlight.GetPopup(), nullptr);
        EXPECT_EQ(BoxText(highlight.GetPopup()->GetRect()),
                  BoxText(Rectangle::ConstructFromValues(rect.x2 + 50, rect.y1 - 50, rect.x2 + 230,
                                                         rect.y1 - 170)));
        ASSERT_NE(highlight.GetPopup()->GetColor(), nullptr);
        EXPECT_EQ(highlight.GetPopup()->GetColor()->GetComponents(), (std::vector<float>{1, 1, 0}));

        const auto form = AppearanceForm(highlight);
        if (c.box == "-") {
            EXPECT_EQ(form, nullptr);
            continue;
        }
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(highlight.GetAppearances().GetDefaultNormal(), highlight.GetAppearanceStream());
        EXPECT_EQ(BoxText(form->GetBBox()), c.box);
        const VectorImage* path = FormPath(*form);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(PathSteps(*path), c.steps);
        EXPECT_EQ(path->GetPaintCode(), EPOP_f);
        EXPECT_EQ(path->GetState().fillAlpha, 0.35f);
        EXPECT_EQ(path->GetState().strokeAlpha, 0.35f);
        EXPECT_EQ(path->GetState().fillColor->GetComponents(), (std::vector<float>{1, 1, 0}));
        // The form itself is placed opaque: the shape alone is translucent.
        EXPECT_EQ(highlight.GetAppearanceStream()->GetState().fillAlpha, 1.0f);
    }
}

// Every line's quadrilateral in the order P0 P1 P3 P2; the popup before the highlight; qpdf reads
// the form with its translucent ExtGState.
TEST(TextMarkupAnnotation, ANewHighlightIsWrittenWithEveryLineAndItsPopupFirst)
{
    AnnotatedFile file({}, "[]", "[0 0 300 800]");
    ASSERT_TRUE(file.opened);
    TextMarkupAnnotation highlight(Rectangle::ConstructFromValues(100, 712, 200, 680), CUString(u"K\u00f6ln"),
                                   CUString(), CUString(u"me"), 0x0000FFu,
                                   {Line(100, 700, 200, 712), Line(100, 680, 160, 690)}, file.document);
    PDFObjectArray* annots = file.Annots();
    const auto reference = highlight.SaveSubtype(annots, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(highlight.IsModified());
    ASSERT_EQ(annots->Count(), 2);
    EXPECT_TRUE(annots->At(0)->IsEqual(highlight.GetPopup()->GetReference()));
    EXPECT_TRUE(annots->At(1)->IsEqual(reference.get()));
    file.document.GetFile().MarkChanged(4);
    const auto written = file.Dictionary(reference->GetObjectNumber());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(Entry(*written, "QuadPoints"),
              "[100 700 100 712 200 700 200 712 100 680 100 690 160 680 160 690]");

    const auto saved = file.folder / "highlight.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const std::string ref = std::to_string(reference->GetObjectNumber()) + " 0 R";
    const std::string popup =
        std::to_string(highlight.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R";
    EXPECT_EQ(QpdfMarkups(saved),
              "1\t" + ref +
                  "\tHighlight\t100 700 100 712 200 700 200 712 100 680 100 690 160 680 160 "
                  "690\t-\t-\tHighlight\t1 0 0\t" +
                  popup + " (parent ok)\tBBox 0 0 102.4 34.4 CA 0.35 ca 0.35\n");
}

// The kind comes from Subtype, a reference followed; another name leaves none, and such a markup
// is never written, however changed.
TEST(TextMarkupAnnotation, TheKindComesFromSubtypeAndAMarkupOfNoKindIsNotWritten)
{
    AnnotatedFile file({{9, "/Squiggly"},
                        {20, "<< /Subtype /Highlight /Rect [0 0 10 10] >>"},
                        {21, "<< /Subtype /Underline /Rect [0 0 10 10] >>"},
                        {22, "<< /Subtype /Squiggly /Rect [0 0 10 10] >>"},
                        {23, "<< /Subtype /StrikeOut /Rect [0 0 10 10] >>"},
                        {24, "<< /Subtype 9 0 R /Rect [0 0 10 10] >>"},
                        {25, "<< /Subtype /Square /Rect [0 0 10 10] >>"},
                        {26, "<< /Subtype (Highlight) /Rect [0 0 10 10] >>"}});
    ASSERT_TRUE(file.opened);
    const std::pair<uint32_t, int32_t> cases[] = {{20, 1}, {21, 2}, {22, 3}, {23, 4},
                                                  {24, 3}, {25, 0}, {26, 0}};
    for (const auto& [number, kind] : cases) {
        SCOPED_TRACE(number);
        TextMarkupAnnotation markup(file.document);
        const PDFObjectReference reference(number, 0);
        ASSERT_TRUE(markup.Load(*file.Dictionary(number), &reference));
        EXPECT_EQ(markup.GetKind(), kind);
        EXPECT_FALSE(markup.IsModified());
        if (kind != 0)
            continue;
        markup.SetColor(0xFFu);
        PDFObjectArray annots;
        EXPECT_EQ(markup.SaveSubtype(&annots, nullptr), nullptr);
        EXPECT_EQ(annots.Count(), 0);
        EXPECT_TRUE(markup.IsModified());
        EXPECT_EQ(Entry(*file.Dictionary(number), "C"), "-");
    }
    // Never loaded, a markup has no kind either.
    TextMarkupAnnotation empty(file.document);
    EXPECT_EQ(empty.GetKind(), TextMarkupAnnotation::kNone);
    EXPECT_EQ(empty.SaveSubtype(nullptr, nullptr), nullptr);
}

// A changed Underline takes its kind's Subtype and Subj and keeps the QuadPoints it was read with
// (by reference too); an unchanged StrikeOut is not written, but lists its popup and itself.
TEST(TextMarkupAnnotation, ALoadedMarkupKeepsItsQuadPointsAndTakesItsKindsSubject)
{
    AnnotatedFile file(
        {{20, "<< /Subtype /Underline /Rect [0 0 50 20] /Subj (Mine) /QuadPoints [1 2 3 4 5 6 7 8.5] >>"},
         {21, "<< /Subtype /Underline /Rect [0 0 50 20] /QuadPoints 40 0 R /Popup 31 0 R >>"},
         {31, "<< /Subtype /Popup /Rect [60 0 90 30] /Parent 21 0 R >>"},
         {40, "[10 20 30 40 50 60 70 80]"},
         {22, "<< /Subtype /StrikeOut /Rect [0 0 50 20] /QuadPoints [0 0 0 0 0 0 0 0] /Popup 32 0 R >>"},
         {32, "<< /Subtype /Popup /Rect [60 0 90 30] /Parent 22 0 R >>"}},
        "[20 0 R 21 0 R 31 0 R 22 0 R 32 0 R]");
    ASSERT_TRUE(file.opened);
    const struct
    {
        uint32_t number;
        bool change;
        std::string quadPoints;
        std::string subject;
    } cases[] = {{20, true, "[1 2 3 4 5 6 7 8.5]", "Underline"},
                 {21, true, "40 0 R", "Underline"},
                 {22, false, "[0 0 0 0 0 0 0 0]", "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        TextMarkupAnnotation markup(file.document);
        const PDFObjectReference reference(c.number, 0);
        ASSERT_TRUE(markup.Load(*file.Dictionary(c.number), &reference));
        if (c.change)
            markup.SetColor(0xFF0000u);
        PDFObjectArray annots;
        const auto returned = markup.SaveSubtype(&annots, nullptr);
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(returned->GetObjectNumber(), c.number);
        ASSERT_EQ(annots.Count(), 2);
        EXPECT_TRUE(annots.At(0)->IsEqual(markup.GetPopup()->GetReference()));
        EXPECT_TRUE(annots.At(1)->IsEqual(&reference));
        const auto written = file.Dictionary(c.number);
        EXPECT_EQ(Entry(*written, "Subtype"), c.number == 22 ? "/StrikeOut" : "/Underline");
        EXPECT_EQ(Entry(*written, "QuadPoints"), c.quadPoints);
        EXPECT_EQ(SubjectOf(*written), c.subject);
        EXPECT_EQ(Entry(*written, "C"), c.change ? "[0 0 1]" : "-");
    }
    EXPECT_EQ(Written(*file.document.GetFile().LoadObjByRef(40, 0)), "[10 20 30 40 50 60 70 80]");
}
