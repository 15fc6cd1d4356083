// Choice widgets of a document: the list box's geometry and scrolling, selection limits, undo of a
// selection, clicks on the list's lines, the combo box's text (an editable one keeping a typed
// value), the drop-down list, the file's own appearance kept until the selection changes, and the
// drop-down button's pixels.
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/interactive/widgets/AppearanceRuns.h"
#include "tests/engine/interactive/widgets/ButtonFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using ZelkTest::ButtonFile;

namespace {

const char* const kFormEntries = "/DR << /Font << /Helv 19 0 R >> >> /DA (/Helv 0 Tf 0 g)";
const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Options "(o0) (o1) ..." whose display texts are "Option 0", "Option 1", ...
std::string Options(int count)
{
    std::string options;
    for (int i = 0; i < count; ++i)
        options += "[(o" + std::to_string(i) + ") (Option " + std::to_string(i) + ")] ";
    return "/Opt [" + options + "]";
}

// A file with one choice field merged with its widget (object 21).
struct ChoiceFile : ButtonFile
{
    explicit ChoiceFile(const std::string& field)
        : ButtonFile({{19, kHelvetica},
                      {21, "<< /Type /Annot /Subtype /Widget /FT /Ch /T (c) /P 3 0 R /MK << /BC [0] >> " +
                               field + " >>"}},
                     "[21 0 R]", "[21 0 R]", kFormEntries)
    {
    }
    std::shared_ptr<ChoiceFormField> ChoiceField() const
    {
        return std::dynamic_pointer_cast<ChoiceFormField>(document.GetAcroForm()->FindField(CAString("c")));
    }
    ChoiceWidgetAnnotation* Choice() const
    {
        const auto field = ChoiceField();
        return field && !field->GetWidgets().empty()
                   ? dynamic_cast<ChoiceWidgetAnnotation*>(field->GetWidgets().front().get())
                   : nullptr;
    }
};

float BaselineOf(const CPhrase& line)
{
    float a, b, c, d, e, f;
    line.GetState().ctm.GetValues(a, b, c, d, e, f);
    return f;
}

} // namespace

// The list box shows the options that fit, one more cut off by the clip, and scrolls the selected
// one into view; options that all fit are shown from the first whatever the top index was.
TEST(ChoiceWidget, ListGeometry)
{
    struct Case
    {
        const char* name;
        int options;
        const char* da;
        float height;
        float border;
        int32_t topBefore; // set before selecting (-1: not set)
        int32_t select;
        int32_t visible;
        int32_t top;
        int32_t firstLine;
        int32_t lastLine;
    };
    const Case cases[] = {
        {"10 of size 12 in 60, selecting 7", 10, "/Helv 12 Tf 0 g", 60.0f, 1.0f, -1, 7, 4, 4, 4, 8},
        {"auto size 10 (line 11.5)", 10, "/Helv 0 Tf 0 g", 60.0f, 1.0f, -1, 0, 4, 0, 0, 4},
        {"a border of 3 leaves 3 lines", 10, "/Helv 12 Tf 0 g", 60.0f, 3.0f, -1, 9, 3, 7, 7, 9},
        {"selecting above the top scrolls up", 10, "/Helv 12 Tf 0 g", 60.0f, 1.0f, 6, 2, 4, 2, 2, 6},
        {"too low for a line: one visible", 5, "/Helv 12 Tf 0 g", 10.0f, 1.0f, -1, 2, 1, 2, 2, 3},
        {"all fit: top back to 0", 3, "/Helv 12 Tf 0 g", 60.0f, 1.0f, 2, 1, 3, 0, 0, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string rect = "/Rect [0 0 100 " + std::to_string(test.height) + "]";
        ChoiceFile file(Options(test.options) + " " + rect + " /DA (" + test.da + ") /BS << /W " +
                        std::to_string(test.border) + " >>");
        ASSERT_TRUE(file.opened);
        ChoiceWidgetAnnotation* widget = file.Choice();
        ASSERT_NE(widget, nullptr);
        if (test.topBefore >= 0)
            widget->SetTopIndex(test.topBefore);
        widget->SelectOption(test.select);
        EXPECT_EQ(widget->GetSelectedIndex(), test.select);
        EXPECT_EQ(widget->GetVisibleCount(), test.visible);
        EXPECT_EQ(widget->GetTopIndex(), test.top);
        EXPECT_EQ(widget->IsScrollable(), test.visible < test.options);
        const std::vector<const CPhrase*> lines = ZelkTest::AppearanceRuns(*widget);
        ASSERT_EQ(static_cast<int32_t>(lines.size()), test.lastLine - test.firstLine + 1);
        EXPECT_EQ(lines.front()->GetText().ToUtf8(), "Option " + std::to_string(test.firstLine));
        EXPECT_EQ(lines.back()->GetText().ToUtf8(), "Option " + std::to_string(test.lastLine));
        // The first baseline lies a font size below the inner top.
        const float size = std::string(test.da).find(" 0 Tf") != std::string::npos ? 10.0f : 12.0f;
        const float margin = test.border + 1.0f;
        EXPECT_NEAR(BaselineOf(*lines.front()), test.height - margin - size, 1e-3f);
        // The selected line sits on the black bar, the whole width but one unit each side.
        const CPhrase* selected = lines.at(static_cast<size_t>(test.select - test.top));
        EXPECT_EQ(selected->GetText().ToUtf8(), "Option " + std::to_string(test.select));
        EXPECT_EQ(widget->GetSelectionRect().x1, 1.0f);
        EXPECT_EQ(widget->GetSelectionRect().x2, 99.0f);
        EXPECT_NEAR(widget->GetSelectionRect().y1,
                    std::min(selected->GetBoundingRect().y1, selected->GetBoundingRect().y2), 1e-3f);
        EXPECT_TRUE(widget->IsModified());
    }
}

TEST(ChoiceWidget, SelectionIsLimitedToTheOptions)
{
    const struct
    {
        int options;
        int32_t index;
        int32_t selected;
    } cases[] = {{3, 99, 2}, {3, -5, -1}, {3, 1, 1}, {0, 0, -1}, {0, 4, -1}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.options) + " options, index " + std::to_string(test.index));
        ChoiceFile file(Options(test.options) + " /Rect [0 0 100 60] /Ff 131072");
        ASSERT_TRUE(file.opened);
        ChoiceWidgetAnnotation* widget = file.Choice();
        ASSERT_NE(widget, nullptr);
        widget->SelectOption(test.index);
        EXPECT_EQ(widget->GetSelectedIndex(), test.selected);
        EXPECT_EQ(widget->GetText().ToUtf8(),
                  test.selected < 0 ? "" : "Option " + std::to_string(test.selected));
    }
}

// Undo selects again the first option showing the text shown before; redo the new one.
TEST(ChoiceWidget, UndoReselectsByDisplayText)
{
    ChoiceFile file("/Opt [[(a) (Same)] [(b) (Other)] [(c) (Same)]] /V (c) /Rect [0 0 100 60]");
    ASSERT_TRUE(file.opened);
    ChoiceWidgetAnnotation* widget = file.Choice();
    ASSERT_NE(widget, nullptr);
    widget->SelectOption(2);
    widget->ChangeSelection(1);
    EXPECT_EQ(widget->GetSelectedIndex(), 1);
    widget->Undo();
    EXPECT_EQ(widget->GetSelectedIndex(), 0);
    EXPECT_EQ(widget->GetCurrentText().ToUtf8(), "Same");
    widget->Redo();
    EXPECT_EQ(widget->GetSelectedIndex(), 1);

    // A combo box whose text no option shows gets that text back, its selection kept.
    ChoiceFile combo("/Opt [(a) (b)] /V (typed) /Ff 393216 /Rect [0 0 100 20]");
    ASSERT_TRUE(combo.opened);
    ChoiceWidgetAnnotation* box = combo.Choice();
    ASSERT_NE(box, nullptr);
    box->SelectOption(-1);
    EXPECT_EQ(box->GetCurrentText().ToUtf8(), "typed");
    box->ChangeSelection(1);
    EXPECT_EQ(box->GetCurrentText().ToUtf8(), "b");
    box->Undo();
    EXPECT_EQ(box->GetCurrentText().ToUtf8(), "typed");
    EXPECT_EQ(box->GetSelectedIndex(), 1);
}

// A click selects the line whose box holds it, edges included; a click off the lines and on a
// combo box selects nothing.
TEST(ChoiceWidget, ClickListSelectsTheLineUnderThePoint)
{
    ChoiceFile file(Options(10) + " /Rect [20 100 120 160] /DA (/Helv 12 Tf 0 g)");
    ASSERT_TRUE(file.opened);
    ChoiceWidgetAnnotation* widget = file.Choice();
    ASSERT_NE(widget, nullptr);
    widget->SelectOption(7); // top 4
    // The boxes are taken first: every selection builds new lines.
    std::vector<Rectangle> boxes;
    for (const CPhrase* line : ZelkTest::AppearanceRuns(*widget)) {
        boxes.push_back(line->GetBoundingRect());
        boxes.back().Normalize();
    }
    ASSERT_EQ(boxes.size(), 5u);
    for (size_t line = 0; line < 4; ++line) {
        const Rectangle& box = boxes[line];
        const int32_t expected = static_cast<int32_t>(line) + 4;
        const struct
        {
            float y;
            bool exact; // the line above reaches into a line's top: there it is found first
        } points[] = {{(box.y1 + box.y2) / 2.0f, true}, {box.y1 + 0.01f, true}, {box.y2 - 0.01f, false}};
        for (const auto& point : points) {
            SCOPED_TRACE(std::to_string(line) + " at " + std::to_string(point.y));
            widget->SelectOption(7);
            widget->SetTopIndex(4);
            widget->ClickList({50.0f, 100.0f + point.y});
            if (point.exact) {
                EXPECT_EQ(widget->GetSelectedIndex(), expected);
            } else {
                EXPECT_TRUE(widget->GetSelectedIndex() == expected ||
                            widget->GetSelectedIndex() == expected - 1)
                    << widget->GetSelectedIndex();
            }
        }
    }
    widget->SelectOption(7);
    widget->SetTopIndex(4);
    widget->ClickList({50.0f, 100.0f - 20.0f});
    EXPECT_EQ(widget->GetSelectedIndex(), 7);

    ChoiceFile combo(Options(3) + " /Ff 131072 /Rect [0 0 100 20]");
    ASSERT_TRUE(combo.opened);
    combo.Choice()->SelectOption(0);
    combo.Choice()->ClickList({50.0f, 10.0f});
    EXPECT_EQ(combo.Choice()->GetSelectedIndex(), 0);
}

// The combo box's single line: auto size 0.7 of its text box, the selected display text, with
// nothing selected the typed value of an editable box and nothing in any other.
TEST(ChoiceWidget, ComboText)
{
    const struct
    {
        const char* name;
        const char* entries;
        const char* text;
    } cases[] = {
        {"the selected option's display text", "/V (o1)", "Option 1"},
        {"I before V", "/V (o1) /I [2]", "Option 2"},
        {"a value no option holds: nothing", "/V (typed)", ""},
        {"editable: the value typed", "/V (typed) /Ff 393216", "typed"},
        {"nothing at all", "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string flags =
            std::string(test.entries).find("/Ff") == std::string::npos ? " /Ff 131072" : "";
        ChoiceFile file(Options(3) + " /Rect [0 0 100 24] " + test.entries + flags);
        ASSERT_TRUE(file.opened);
        ChoiceWidgetAnnotation* widget = file.Choice();
        ASSERT_NE(widget, nullptr);
        // Without an appearance of its own the widget is built at load, and marked modified.
        EXPECT_TRUE(widget->IsModified());
        EXPECT_EQ(widget->GetText().ToUtf8(), test.text);
        const std::vector<const CPhrase*> lines = ZelkTest::AppearanceRuns(*widget);
        ASSERT_EQ(lines.size(), 1u);
        // Box height 24 - 2 × 2.
        EXPECT_NEAR(lines[0]->GetTextState().GetFont().GetSize(), 20.0f * 0.7f, 1e-4f);
    }
}

// A widget with an appearance of its own shows it until its selection changes; the form's
// NeedAppearances has it built at load.
TEST(ChoiceWidget, KeepsTheFilesAppearanceUntilTheSelectionChanges)
{
    const std::string ap = " /AP << /N 30 0 R >>";
    for (const bool need : {false, true}) {
        SCOPED_TRACE(need ? "NeedAppearances" : "plain");
        ZelkTest::ButtonFile file(
            {{19, kHelvetica},
             {21, "<< /Type /Annot /Subtype /Widget /FT /Ch /T (c) /P 3 0 R /Ff 131072 /V (o1) " +
                      Options(3) + " /Rect [0 0 20 20]" + ap + " >>"}},
            "[21 0 R]", "[21 0 R]", std::string(kFormEntries) + (need ? " /NeedAppearances true" : ""));
        ASSERT_TRUE(file.opened);
        const auto field =
            std::dynamic_pointer_cast<ChoiceFormField>(file.document.GetAcroForm()->FindField(CAString("c")));
        ASSERT_NE(field, nullptr);
        auto* widget = dynamic_cast<ChoiceWidgetAnnotation*>(field->GetWidgets().front().get());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetSelectedIndex(), 1);
        EXPECT_EQ(widget->IsModified(), need);
        EXPECT_EQ(ZelkTest::AppearanceRuns(*widget).size(), need ? 1u : 0u);
        field->SetValueFrom(CUString::FromUtf8("o2"), nullptr);
        EXPECT_TRUE(widget->IsModified());
        EXPECT_EQ(widget->GetSelectedIndex(), 2);
        EXPECT_EQ(widget->GetText().ToUtf8(), "Option 2");
    }
}

// The drop-down list reaches down from the combo box's top as far as its options need, 50 at most,
// in the combo's colours or black on white.
TEST(ChoiceWidget, DropDownList)
{
    const struct
    {
        int options;
        float height;
    } cases[] = {{8, 50.0f}, {3, 3 * 11.5f + 4.0f}, {1, 11.5f + 4.0f}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        ChoiceFile file(Options(test.options) +
                        " /Ff 131072 /V (o0) /Rect [10 300 110 320] /DA (/Helv 10 Tf 0 g)");
        ASSERT_TRUE(file.opened);
        ChoiceWidgetAnnotation* combo = file.Choice();
        ASSERT_NE(combo, nullptr);
        const std::shared_ptr<ChoiceWidgetAnnotation> list = ChoiceWidgetAnnotation::MakeDropDownList(*combo);
        EXPECT_TRUE(list->IsDropDownList());
        EXPECT_EQ(list->GetSelectedIndex(), 0);
        EXPECT_EQ(list->GetField(), combo->GetField());
        ASSERT_NE(list->GetBackgroundColor(), nullptr);
        EXPECT_EQ(list->GetBackgroundColor()->ToARGB(1.0f), 0xFFFFFFFFu);
        EXPECT_EQ(list->GetBorderColor()->ToARGB(1.0f), 0xFF000000u);
        list->SetRect(Rectangle::ConstructFromValues(10.0f, 300.0f, 110.0f, 280.0f));
        list->BuildAppearance();
        Rectangle rect = list->GetRect();
        rect.Normalize();
        EXPECT_NEAR(rect.Height(), test.height, 1e-3f);
        EXPECT_EQ(rect.y2, 300.0f);
        const Rectangle box = ZelkTest::AppearanceForm(*list)->GetBox();
        EXPECT_NEAR(std::fabs(box.y2 - box.y1), test.height, 1e-3f);
        EXPECT_EQ(static_cast<int>(ZelkTest::AppearanceRuns(*list).size()),
                  std::min(test.options, list->GetVisibleCount() + 1));
        // The field stays a combo box.
        EXPECT_TRUE(file.ChoiceField()->IsCombo());
    }
}

// The button at the combo box's right edge: the light gradient, or the darker one while pressed,
// its outline and the arrow.
TEST(ChoiceWidget, DropDownButtonPixels)
{
    // Half-unit edges put the width-0 outline on whole pixels.
    ChoiceFile file(Options(3) + " /Ff 131072 /Rect [0.5 0.5 40.5 20.5] /BS << /W 1 >>");
    ASSERT_TRUE(file.opened);
    ChoiceWidgetAnnotation* widget = file.Choice();
    ASSERT_NE(widget, nullptr);
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "up");
        const std::shared_ptr<Image> image = Image::Create(40, 20, PixelFormat::Argb32);
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        widget->DrawDropDownButton(canvas, pressed, false);
        auto at = [&](int x, int y) { return Zelk::Test::PixelAt(image->GetSurface().get(), x, y); };
        // The button spans x 27.5 to 39.5, y 1.5 to 19.5; outside it nothing is drawn.
        EXPECT_EQ(at(10, 10), 0xFFFFFFFFu);
        EXPECT_EQ(at(26, 10), 0xFFFFFFFFu);
        EXPECT_EQ(at(33, 0), 0xFFFFFFFFu);
        // The outline, one pixel on the left edge.
        EXPECT_EQ(at(27, 5), 0xFF616F95u);
        // The gradient, left to right, between its end colours.
        const uint32_t left = at(28, 4);
        const uint32_t right = at(38, 4);
        const uint32_t start = pressed ? 0xFFC6D1DFu : 0xFFEDF0F4u;
        const uint32_t end = pressed ? 0xFF616F95u : 0xFFC6D1DFu;
        for (int shift : {16, 8, 0}) {
            const int s = static_cast<int>((start >> shift) & 0xFFu);
            const int e = static_cast<int>((end >> shift) & 0xFFu);
            const int l = static_cast<int>((left >> shift) & 0xFFu);
            const int r = static_cast<int>((right >> shift) & 0xFFu);
            EXPECT_NEAR(l, s, std::abs(e - s) / 6 + 2);
            EXPECT_NEAR(r, e, std::abs(e - s) / 6 + 2);
        }
        // The arrow: from the centre line (y 10.5) three units toward smaller y.
        EXPECT_EQ(at(33, 8), 0xFF445171u);
        EXPECT_NE(at(33, 12), 0xFF445171u);
    }
    // A hidden widget shows no button unless hidden ones are drawn.
    widget->SetFlags(widget->GetFlags() | Annotation::kFlagHidden);
    const std::shared_ptr<Image> image = Image::Create(40, 20, PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    widget->DrawDropDownButton(canvas, false, false);
    EXPECT_EQ(Zelk::Test::PixelAt(image->GetSurface().get(), 33, 8), 0xFFFFFFFFu);
    widget->DrawDropDownButton(canvas, false, true);
    EXPECT_EQ(Zelk::Test::PixelAt(image->GetSurface().get(), 33, 8), 0xFF445171u);
}

// Saved, the rebuilt appearances are sound and show the selection (qpdf and mutool as peers).
TEST(ChoiceWidget, SavedAppearanceShowsTheSelection)
{
    ChoiceFile file(Options(4) + " /Ff 393216 /V (typed here) /Rect [10 10 150 34]");
    ASSERT_TRUE(file.opened);
    const std::filesystem::path out = file.Save("saved.pdf");
    ASSERT_TRUE(file.saved);
    const ZelkTest::ProcessResult check = ZelkTest::RunProcess({"qpdf", "--check", out.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    const ZelkTest::ProcessResult text =
        ZelkTest::RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
    EXPECT_NE(text.output.find("typed here"), std::string::npos) << text.output;
}
