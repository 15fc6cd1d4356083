// Text widgets of a document: the appearance they build from their field (font size, text box,
// character limit, password), two widgets of one field kept in step, appearance strings that
// cannot be used, and what a save writes (checked by qpdf as a second process).
#include "engine/interactive/widgets/TextWidgetAnnotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/TextFormField.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::CountingDocument;

namespace {

// A one-page file whose form holds the given fields and widgets (objects 21 on, all listed in
// /Annots when they are widgets), DR naming Helvetica as /Helv.
std::filesystem::path WidgetFile(const ZelkTest::ScratchFolder& folder, const std::string& fields,
                                 const std::string& annots, const std::map<int, std::string>& objects,
                                 const std::string& formDa = "(/Helv 0 Tf 0 g)")
{
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    pdf.SetObject(19, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(20, "<< /Fields [" + fields + "] /DR << /Font << /Helv 19 0 R >> >>" +
                          (formDa.empty() ? "" : " /DA " + formDa) + " >>");
    for (const auto& [number, body] : objects)
        pdf.SetObject(number, body);
    const auto path = folder / "in.pdf";
    ZelkTest::WriteFile(path.string(), pdf.Build("/Root 1 0 R"));
    return path;
}

std::vector<std::shared_ptr<TextWidgetAnnotation>> TextWidgets(Document& document)
{
    std::vector<std::shared_ptr<TextWidgetAnnotation>> widgets;
    for (const auto& widget : document.GetPage(0)->GetAnnotationsManager().GetWidgetAnnotations())
        if (auto text = std::dynamic_pointer_cast<TextWidgetAnnotation>(widget))
            widgets.push_back(text);
    return widgets;
}

// The first run of the text object inside the appearance's /Tx block.
const CPhrase* FirstLine(const TextWidgetAnnotation& widget)
{
    const std::shared_ptr<RasterImage> appearance = widget.GetAppearanceStream();
    const auto form = appearance ? std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()) : nullptr;
    if (!form || !form->GetContent())
        return nullptr;
    const CPhrase* line = nullptr;
    form->GetContent()->ForEachLeaf([&](PageElement& element) {
        if (!line && element.GetKind() == kElementTextObject && !static_cast<TextObject&>(element).IsEmpty())
            line = static_cast<TextObject&>(element).At(0);
    });
    return line;
}

std::string Widget(const std::string& rect, const std::string& extra = "")
{
    return "<< /Type /Annot /Subtype /Widget /Rect [" + rect + "] /P 3 0 R /MK << /BC [0] >> " + extra +
           " >>";
}

} // namespace

TEST(TextWidget, BuildsItsAppearanceFromTheField)
{
    struct Case
    {
        const char* name;
        const char* field; // the keys of a merged field and widget, object 21
        const char* rect;
        float size;        // the font size of the first line
        float inset;       // the text box's distance from the widget's edge
        const char* text;  // the widget's text (UTF-8)
        const char* value; // the field's value
    };
    const Case cases[] = {
        {"auto size of one line", "/DA (/Helv 0 Tf 0 g) /V (abc)", "0 0 100 20", 14.0f, 2.0f, "abc", "abc"},
        {"auto size of a short multiline box", "/Ff 4096 /DA (/Helv 0 Tf 0 g)", "0 0 100 80", 10.0f, 2.0f, "",
         ""},
        {"auto size of a tall multiline box", "/Ff 4096 /DA (/Helv 0 Tf 0 g)", "0 0 100 320",
         320.0f * 0.0625f / 1.15f, 2.0f, "", ""},
        {"the size DA gives, a border style of width 2", "/DA (/Helv 9 Tf 0 g) /BS << /W 2 >>", "0 0 100 20",
         9.0f, 3.0f, "", ""},
        {"a Border width of 3", "/DA (/Helv 9 Tf 0 g) /Border [0 0 3]", "0 0 100 20", 9.0f, 4.0f, "", ""},
        {"a character limit", "/DA (/Helv 9 Tf 0 g) /MaxLen 5 /V (abcdefgh)", "0 0 100 20", 9.0f, 2.0f,
         "abcde", "abcdefgh"},
        {"the form's DA when the field has none", "/V (x)", "10 10 110 30", 14.0f, 2.0f, "x", "x"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ZelkTest::ScratchFolder folder("text-widget");
        const auto in = WidgetFile(folder, "21 0 R", "21 0 R",
                                   {{21, Widget(test.rect, std::string("/FT /Tx /T (f) ") + test.field)}});
        CountingDocument document;
        ASSERT_TRUE(document.Open(in));
        const auto widgets = TextWidgets(document);
        ASSERT_EQ(widgets.size(), 1u);
        const TextWidgetAnnotation& widget = *widgets[0];
        const CPhrase* line = FirstLine(widget);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->GetTextState().GetFont().GetSize(), test.size, 0.01f);
        EXPECT_TRUE(line->GetTextState().GetFont().GetFont());
        const Rectangle box = widget.GetTextBox();
        EXPECT_FLOAT_EQ(std::min(box.x1, box.x2), test.inset);
        EXPECT_FLOAT_EQ(std::min(box.y1, box.y2), test.inset);
        EXPECT_EQ(widget.GetText().ToUtf8(), test.text);
        EXPECT_EQ(widget.GetField()->GetValue().ToUtf8(), test.value);
        EXPECT_FALSE(widget.IsModified());
    }
}

// An appearance string the widget cannot draw with does not cost the page its widgets: the
// text is drawn in Helvetica, entered as Helv in the appearance's resources.
TEST(TextWidget, AnUnusableAppearanceStringFallsBackToHelvetica)
{
    const char* const appearanceStrings[] = {"", "(0 g)", "(/Nowhere 12 Tf 0 g)",
                                             "(/Helv 12 Tf 0 0 0 0 0 0 re f)"};
    for (const char* da : appearanceStrings) {
        SCOPED_TRACE(da);
        ZelkTest::ScratchFolder folder("text-widget");
        const std::string keys =
            std::string("/FT /Tx /T (f) /V (abc)") + (*da ? std::string(" /DA ") + da : "");
        const auto in = WidgetFile(folder, "21 0 R", "21 0 R", {{21, Widget("0 0 100 20", keys)}}, "");
        CountingDocument document;
        ASSERT_TRUE(document.Open(in));
        const auto widgets = TextWidgets(document);
        ASSERT_EQ(widgets.size(), 1u);
        const CPhrase* line = FirstLine(*widgets[0]);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->GetTextState().GetFont().GetFont());
        EXPECT_GT(line->GetTextState().GetFont().GetSize(), 0.0f);
        EXPECT_EQ(widgets[0]->GetText().ToUtf8(), "abc");
    }
}

TEST(TextWidget, TwoWidgetsOfOneFieldFollowEachOther)
{
    ZelkTest::ScratchFolder folder("text-widget");
    const auto in =
        WidgetFile(folder, "21 0 R", "22 0 R 23 0 R",
                   {{21, "<< /FT /Tx /T (f) /DA (/Helv 0 Tf 0 g) /Kids [22 0 R 23 0 R] /DV (d) >>"},
                    {22, Widget("0 0 100 20", "/Parent 21 0 R")},
                    {23, Widget("0 40 100 60", "/Parent 21 0 R")}});
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    const auto widgets = TextWidgets(document);
    ASSERT_EQ(widgets.size(), 2u);
    const std::shared_ptr<FormField> field = widgets[0]->GetField();
    ASSERT_TRUE(field);
    for (const auto& widget : widgets)
        widget->SetFormatPending(false);

    // Typed into the first: the second takes the text and has its format pending.
    field->SetValueFrom(CUString(u"typed"), widgets[0].get());
    EXPECT_EQ(widgets[0]->GetText().ToUtf8(), "d");
    EXPECT_EQ(widgets[1]->GetText().ToUtf8(), "typed");
    EXPECT_FALSE(widgets[0]->IsFormatPending());
    EXPECT_TRUE(widgets[1]->IsFormatPending());
    EXPECT_TRUE(widgets[1]->IsModified());

    // The same text again marks nothing.
    widgets[1]->SetModified(false);
    widgets[1]->SetText(CUString(u"typed"));
    EXPECT_FALSE(widgets[1]->IsModified());

    // Reset: the default in both.
    field->Reset();
    EXPECT_EQ(widgets[0]->GetText().ToUtf8(), "d");
    EXPECT_EQ(widgets[1]->GetText().ToUtf8(), "d");
    EXPECT_EQ(field->GetValue().ToUtf8(), "d");
}

// A password is shown as asterisks and never written: qpdf reads no value from the saved file,
// and the saved appearance draws one asterisk a character.
TEST(TextWidget, APasswordStaysInMemory)
{
    ZelkTest::ScratchFolder folder("text-widget");
    const auto in =
        WidgetFile(folder, "21 0 R", "21 0 R",
                   {{21, Widget("0 0 100 20", "/FT /Tx /T (pw) /Ff 8192 /DA (/Helv 0 Tf 0 g) /V (old)")}});
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    const auto widgets = TextWidgets(document);
    ASSERT_EQ(widgets.size(), 1u);
    widgets[0]->GetField()->SetValueFrom(CUString(u"secret"), nullptr);
    EXPECT_EQ(widgets[0]->GetField()->GetValue().ToUtf8(), "secret");
    const auto out = folder / "out.pdf";
    ASSERT_EQ(document.Save(ZelkTest::WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");

    const ZelkTest::ProcessResult json =
        ZelkTest::RunProcess({"qpdf", "--json", "--json-key=acroform", out.string()}, 60);
    ASSERT_EQ(json.exitCode, 0) << json.errorOutput;
    EXPECT_NE(json.output.find("\"value\": null"), std::string::npos) << json.output;
    EXPECT_EQ(json.output.find("secret"), std::string::npos);
    EXPECT_EQ(json.output.find("old"), std::string::npos);

    // The widget's appearance stream: its number from qpdf's listing of the annotation.
    const ZelkTest::ProcessResult widget =
        ZelkTest::RunProcess({"qpdf", "--show-object=21", out.string()}, 60);
    const size_t normal = widget.output.find("/N ");
    ASSERT_NE(normal, std::string::npos) << widget.output;
    const std::string stream = std::to_string(std::stoi(widget.output.substr(normal + 3)));
    const ZelkTest::ProcessResult content =
        ZelkTest::RunProcess({"qpdf", "--show-object=" + stream, "--filtered-stream-data", out.string()}, 60);
    EXPECT_NE(content.output.find("(******) Tj"), std::string::npos) << content.output;
    EXPECT_EQ(content.output.find("secret"), std::string::npos);
}

// Turned by MK R 90, a widget's text runs up the page: the caret's rectangle lies inside the Rect
// and climbs with the caret, and a page point on a character puts the caret before it.
TEST(TextWidget, ATurnedWidgetMapsTheCaretThroughItsTurn)
{
    ZelkTest::ScratchFolder folder("text-widget");
    const auto in =
        WidgetFile(folder, "21 0 R", "21 0 R",
                   {{21, "<< /Type /Annot /Subtype /Widget /Rect [100 100 120 200] /P 3 0 R /FT /Tx "
                         "/T (f) /DA (/Helv 10 Tf 0 g) /V (abcdef) /MK << /R 90 /BC [0] >> >>"}});
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    const auto widgets = TextWidgets(document);
    ASSERT_EQ(widgets.size(), 1u);
    TextWidgetAnnotation& widget = *widgets[0];
    float below = 0.0f;
    for (int32_t position = 0; position <= 6; ++position) {
        SCOPED_TRACE(position);
        widget.SetCaretPosition(position);
        Rectangle caret = widget.GetCaretRect();
        caret.Normalize();
        EXPECT_GE(caret.x1, 100.0f);
        EXPECT_LE(caret.x2, 120.0f);
        EXPECT_LE(caret.y2, 200.0f);
        if (position == 0) {
            // The text box starts 2 in from the widget's edge.
            EXPECT_NEAR(caret.y1, 102.0f, 0.01f);
        } else {
            EXPECT_GT(caret.y1, below);
        }
        below = caret.y1;
        widget.SetCaretPosition(0);
        widget.SetCaretAt({(caret.x1 + caret.x2) / 2.0f, caret.y1 + (caret.y2 - caret.y1) / 4.0f});
        EXPECT_EQ(widget.GetCaretPosition(), position);
    }
}
