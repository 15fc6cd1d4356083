// The appearances button widgets build: a check box's ZapfDingbats symbol centred over its frame
// (and the bare frame for Off), a push button's icon and caption laid out by MK TP, the icon
// fitted by IF, and the rollover and pressed faces of the Push highlight, the pressed one inset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "tests/engine/interactive/widgets/ButtonFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr const char* kFormEntries =
    "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

struct Face
{
    const RasterImage* icon = nullptr;
    const TextObject* caption = nullptr;
    std::vector<const VectorImage*> paths;
};

// The elements of an appearance's form, by kind.
Face FaceOf(const std::shared_ptr<RasterImage>& element)
{
    Face face;
    const auto form = element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
    const auto content = form ? form->GetContent() : nullptr;
    if (!content)
        return face;
    for (int32_t i = 0; i < content->Count(); ++i) {
        const PageElement* item = content->At(i);
        if (const auto* image = dynamic_cast<const RasterImage*>(item))
            face.icon = image;
        else if (const auto* text = dynamic_cast<const TextObject*>(item))
            face.caption = text;
        else if (const auto* path = dynamic_cast<const VectorImage*>(item))
            face.paths.push_back(path);
    }
    return face;
}

// The box of a caption's one run.
Rectangle CaptionBox(const TextObject& caption)
{
    EXPECT_EQ(caption.Count(), 1);
    Rectangle box = caption.At(0)->GetBoundingRect();
    box.Normalize();
    return box;
}

// The box's centre is the point given as "x y" (within a hundredth).
void ExpectCentre(const Rectangle& box, const char* centre)
{
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(std::sscanf(centre, "%f %f", &x, &y), 2);
    EXPECT_NEAR((box.x1 + box.x2) / 2.0f, x, 0.01f);
    EXPECT_NEAR((box.y1 + box.y2) / 2.0f, y, 0.01f);
}

std::string Ctm(const RasterImage& element)
{
    float a, b, c, d, e, f;
    element.GetState().ctm.GetValues(a, b, c, d, e, f);
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %.2f %.2f", a, b, c, d, e, f);
    return text;
}

// A push button p merged with its widget, of Rect [0 0 100 50], with the MK and other entries;
// its icon 40 is a form of the box given.
ButtonFile PushButton(const std::string& mk, const std::string& extra = "",
                      const std::string& iconBox = "[0 0 10 10]")
{
    return ButtonFile(
        {{21, "<< /FT /Btn /Ff 65536 /T (p) /Type /Annot /Subtype /Widget /Rect [0 0 100 50] /MK << " + mk +
                  " >> " + extra + " >>"},
         {40, "<< /Type /XObject /Subtype /Form /BBox " + iconBox +
                  " /Resources << >> /Length 23 >>\nstream\n1 0 0 rg 0 0 10 10 re f\nendstream"}},
        "[21 0 R]", "[21 0 R]", kFormEntries);
}

} // namespace

// A new check box with caption "4" and states Off and Yes: N Yes holds the frame and one
// ZapfDingbats symbol of code "4", centred in the box; N Off the bare frame. Saved, the font stays
// the unembedded standard font.
TEST(ButtonAppearance, CheckBoxShowsOneDingbatCentred)
{
    ButtonFile file({}, "[]", "[]", kFormEntries);
    ASSERT_TRUE(file.opened);
    ASSERT_NE(file.page, nullptr);
    auto field = std::dynamic_pointer_cast<ButtonFormField>(
        file.document.GetAcroForm()->CreateButtonField(nullptr, 0));
    ASSERT_NE(field, nullptr);
    auto widget = std::make_shared<ButtonWidgetAnnotation>(
        file.document, file.Root(), Rectangle::ConstructFromValues(10.0f, 10.0f, 30.0f, 30.0f));
    widget->SetField(field);
    field->AddWidget(widget);
    ASSERT_TRUE(file.page->GetAnnotationsManager().AddWidgetAnnotation(widget));
    widget->SetCaption(CUString(u"4"));
    widget->SetStates(CAString("Yes"));

    EXPECT_EQ(widget->GetStateNames(), (std::set<CAString>{CAString("Off"), CAString("Yes")}));
    EXPECT_EQ(widget->GetAppearanceState().Str(), "Off");
    EXPECT_EQ(widget->GetAppearanceStream(), widget->GetAppearances().GetNormal(CAString("Off")));
    const Face on = FaceOf(widget->GetAppearances().GetNormal(CAString("Yes")));
    ASSERT_NE(on.caption, nullptr);
    ASSERT_EQ(on.caption->Count(), 1);
    const CPhrase& run = *on.caption->At(0);
    ASSERT_EQ(run.GetSymbolCount(), 1);
    EXPECT_EQ(run.GetSymbol(0).code, static_cast<uint32_t>('4'));
    ASSERT_NE(run.GetTextState().GetFont().GetFont(), nullptr);
    EXPECT_EQ(run.GetTextState().GetFont().GetFont()->GetBaseFont().Str(), "ZapfDingbats");
    // The inner box is [1 1 19 19] (Border width 1): the symbol lies in it, centred.
    const Rectangle box = CaptionBox(*on.caption);
    ExpectCentre(box, "10 10");
    EXPECT_GE(box.x1, 0.99f);
    EXPECT_LE(box.x2, 19.01f);
    EXPECT_GT(box.x2 - box.x1, 5.0f);
    EXPECT_EQ(on.paths.size(), 1u);
    const Face off = FaceOf(widget->GetAppearances().GetNormal(CAString("Off")));
    EXPECT_EQ(off.caption, nullptr);
    EXPECT_EQ(off.paths.size(), 1u);

    EXPECT_EQ(field->SetValueByStateName(CUString(u"Yes")), std::nullopt);
    const auto saved = file.Save("checkbox.pdf");
    ASSERT_TRUE(file.saved);
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const ProcessResult fonts = RunProcess({"qpdf", "--json", "--json-key=qpdf", saved.string()});
    ASSERT_EQ(fonts.exitCode, 0);
    EXPECT_NE(fonts.output.find("\"/BaseFont\": \"/ZapfDingbats\""), std::string::npos);
    EXPECT_EQ(fonts.output.find("\"/FontFile"), std::string::npos);
}

// TP places the icon and the caption in the inner box [2 2 98 48] (a push button without states
// gets a beveled border of width 1): the icon, scaled onto its part, and the caption centred in
// its part. Without a caption the icon still shows where TP puts it.
TEST(ButtonAppearance, TextPositionSharesTheBoxBetweenIconAndCaption)
{
    const struct
    {
        int tp;
        const char* icon;    // a d e f of the icon's placement; empty: no icon
        const char* caption; // centre of the caption's part; empty: no caption
    } cases[] = {
        {0, "", "50.00 25.00"},
        {1, "9.60 4.60 2.00 2.00", ""},
        {2, "9.60 3.68 2.00 11.20", "50.00 6.60"},
        {3, "9.60 3.68 2.00 2.00", "50.00 43.40"},
        {4, "6.34 4.60 2.00 2.00", "81.68 25.00"},
        {5, "6.34 4.60 34.64 2.00", "18.32 25.00"},
        {6, "9.60 4.60 2.00 2.00", "50.00 25.00"},
        {7, "", ""},
    };
    for (const bool withCaption : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("TP " + std::to_string(c.tp) + (withCaption ? " with" : " without") + " caption");
            ButtonFile file = PushButton(std::string("/I 40 0 R /TP ") + std::to_string(c.tp) +
                                         (withCaption ? " /CA (Go)" : "") + " /IF << /SW /A /S /A >>");
            ASSERT_TRUE(file.opened);
            ButtonWidgetAnnotation* widget = file.Widget(file.Field("p"), 0);
            ASSERT_NE(widget, nullptr);
            widget->BuildAppearance();
            EXPECT_EQ(widget->GetStateNames(), std::set<CAString>{CAString()});
            ASSERT_NE(widget->GetBorderStyleRecord(), nullptr);
            EXPECT_EQ(widget->GetBorderStyleRecord()->GetStyle(), BorderStyle::kBeveled);
            EXPECT_EQ(widget->GetAppearanceStream(), widget->GetAppearances().GetDefaultNormal());
            const Face face = FaceOf(widget->GetAppearances().GetDefaultNormal());
            if (*c.icon) {
                ASSERT_NE(face.icon, nullptr);
                float a, b, cc, d, e, f;
                face.icon->GetState().ctm.GetValues(a, b, cc, d, e, f);
                char text[64];
                std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", a, d, e, f);
                EXPECT_EQ(std::string(text), c.icon);
            } else {
                EXPECT_EQ(face.icon, nullptr);
            }
            if (*c.caption && withCaption) {
                ASSERT_NE(face.caption, nullptr);
                ExpectCentre(CaptionBox(*face.caption), c.caption);
            } else {
                EXPECT_EQ(face.caption, nullptr);
            }
        }
    }
}

// Turned by MK R, a button lays its caption out in the Rect's size turned (the box [0 0 50 100] for
// 90 and 270) and its form turns that box back onto the Rect [0 0 100 50].
TEST(ButtonAppearance, ATurnedButtonCentresItsCaptionInTheTurnedBox)
{
    const struct
    {
        const char* rotation;
        const char* box;
        const char* matrix;
        const char* centre;
    } cases[] = {
        {"0", "0 0 100 50", "1.00 0.00 0.00 1.00 0.00 0.00", "50 25"},
        {"90", "0 0 50 100", "0.00 1.00 -1.00 0.00 100.00 0.00", "25 50"},
        {"180", "0 0 100 50", "-1.00 0.00 0.00 -1.00 100.00 50.00", "50 25"},
        {"270", "0 0 50 100", "0.00 -1.00 1.00 0.00 0.00 50.00", "25 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        ButtonFile file = PushButton(std::string("/R ") + c.rotation + " /CA (Go)");
        ASSERT_TRUE(file.opened);
        ButtonWidgetAnnotation* widget = file.Widget(file.Field("p"), 0);
        ASSERT_NE(widget, nullptr);
        widget->BuildAppearance();
        const std::shared_ptr<RasterImage> element = widget->GetAppearances().GetDefaultNormal();
        ASSERT_NE(element, nullptr);
        const auto form = std::dynamic_pointer_cast<XObjectForm>(element->GetXObject());
        ASSERT_NE(form, nullptr);
        Rectangle box = form->GetBox();
        box.Normalize();
        char text[96];
        std::snprintf(text, sizeof text, "%g %g %g %g", box.x1, box.y1, box.x2, box.y2);
        EXPECT_EQ(std::string(text), c.box);
        float a, b, cc, d, e, f;
        form->GetFormMatrix().GetValues(a, b, cc, d, e, f);
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %.2f %.2f", a, b, cc, d, e, f);
        EXPECT_EQ(std::string(text), c.matrix);
        const Face face = FaceOf(element);
        ASSERT_NE(face.caption, nullptr);
        ExpectCentre(CaptionBox(*face.caption), c.centre);
    }
}

// IF: when to scale (A always, B when bigger, S when smaller, N never), how (P keeps the
// proportions) and where the free space goes (A).
TEST(ButtonAppearance, IconFitScalesAndPlacesTheIcon)
{
    const struct
    {
        const char* name;
        const char* fit;
        const char* iconBox;
        const char* placement;
    } cases[] = {
        {"B, smaller: unscaled, placed by A", "/SW /B /A [0 1]", "[0 0 10 10]",
         "1.00 0.00 0.00 1.00 2.00 38.00"},
        {"B, bigger: scaled proportionally", "/SW /B", "[0 0 200 200]", "0.23 0.00 0.00 0.23 27.00 2.00"},
        {"S, smaller: scaled up", "/SW /S", "[0 0 10 10]", "4.60 0.00 0.00 4.60 27.00 2.00"},
        {"S, bigger: unscaled", "/SW /S /A [1 0]", "[0 0 200 200]", "1.00 0.00 0.00 1.00 -102.00 2.00"},
        {"N: never", "/SW /N", "[5 5 15 15]", "1.00 0.00 0.00 1.00 40.00 15.00"},
        {"A, anamorphic, box off the origin", "/SW /A /S /A", "[5 5 15 15]",
         "9.60 0.00 0.00 4.60 -46.00 -21.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFile file = PushButton(std::string("/I 40 0 R /TP 1 /IF << ") + c.fit + " >>", "", c.iconBox);
        ASSERT_TRUE(file.opened);
        ButtonWidgetAnnotation* widget = file.Widget(file.Field("p"), 0);
        ASSERT_NE(widget, nullptr);
        widget->BuildAppearance();
        const Face face = FaceOf(widget->GetAppearances().GetDefaultNormal());
        ASSERT_NE(face.icon, nullptr);
        EXPECT_EQ(Ctm(*face.icon), c.placement);
    }
}

// Highlight Push and Toggle build R and D too, D inset (the light band below, the caption moved
// by (+1, -1)); the other highlights build N only.
TEST(ButtonAppearance, PushHighlightBuildsRolloverAndAnInsetDownFace)
{
    const struct
    {
        const char* highlight;
        bool pressedFaces;
    } cases[] = {{"/P", true}, {"/T", true}, {"/N", false}, {"/I", false}, {"/O", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highlight);
        ButtonFile file =
            PushButton("/BC [0] /CA (Go) /RC (Over) /AC (Down)", std::string("/H ") + c.highlight);
        ASSERT_TRUE(file.opened);
        ButtonWidgetAnnotation* widget = file.Widget(file.Field("p"), 0);
        ASSERT_NE(widget, nullptr);
        widget->BuildAppearance();
        const AppearanceDictionary& appearances = widget->GetAppearances();
        const Face normal = FaceOf(appearances.GetDefaultNormal());
        ASSERT_EQ(normal.paths.size(), 3u);
        ASSERT_NE(normal.caption, nullptr);
        // Beveled: the light band first.
        EXPECT_EQ(normal.paths[1]->GetState().fillColor->GetComponents(), std::vector<float>{1.0f});
        EXPECT_EQ(appearances.GetRollover(CAString()) != nullptr, c.pressedFaces);
        EXPECT_EQ(appearances.GetDown(CAString()) != nullptr, c.pressedFaces);
        if (!c.pressedFaces)
            continue;
        const Face down = FaceOf(appearances.GetDown(CAString()));
        ASSERT_EQ(down.paths.size(), 3u);
        EXPECT_EQ(down.paths[1]->GetState().fillColor->GetComponents(), std::vector<float>{0.5f});
        ASSERT_NE(down.caption, nullptr);
        EXPECT_EQ(down.caption->At(0)->GetText().ToUtf8(), "Down");
        const Rectangle up = CaptionBox(*normal.caption);
        const Rectangle pressed = CaptionBox(*down.caption);
        EXPECT_NEAR((pressed.y1 + pressed.y2) / 2.0f - (up.y1 + up.y2) / 2.0f, -1.0f, 0.01f);
        EXPECT_NEAR((pressed.x1 + pressed.x2) / 2.0f, 51.0f, 0.01f);
        const Face over = FaceOf(appearances.GetRollover(CAString()));
        ASSERT_NE(over.caption, nullptr);
        EXPECT_EQ(over.caption->At(0)->GetText().ToUtf8(), "Over");
        // The border style is beveled again afterwards.
        EXPECT_EQ(widget->GetBorderStyleRecord()->GetStyle(), BorderStyle::kBeveled);
    }
}
