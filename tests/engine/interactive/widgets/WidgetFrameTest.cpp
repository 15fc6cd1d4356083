// The frame a widget draws under its content (background, border, shaded bands, underline), read
// back by qpdf from the saved appearance stream; the appearance forms that hold it; the Invert
// highlight and the outline drawn on a cairo canvas.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/Image.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

CPDF_Root& RootOf(AnnotatedFile& file)
{
    return *file.document.GetPDFDocument()->GetRoot();
}

std::shared_ptr<Color> Rgb(AnnotatedFile& file, float r, float g, float b)
{
    Repository& repository = *file.document.GetRepository();
    return std::make_shared<ColorDeviceRGB>(repository.GetColorSpaces().GetDeviceRGB(), r, g, b);
}

std::string Num(const std::string& token)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::stod(token));
    return text;
}

std::string Joined(const std::vector<std::string>& numbers)
{
    std::string text;
    for (const std::string& number : numbers)
        text += (text.empty() ? "" : " ") + Num(number);
    return text;
}

// Each painted path of a content stream as one line: the painting operator, the line width and
// dashes (for stroking), the colours it paints with and its steps. The state follows q and Q.
std::string PaintedPaths(const std::string& content)
{
    struct State
    {
        std::string width = "1", dash, fill = "0", stroke = "0";
    };
    std::vector<State> saved;
    State state;
    std::vector<std::string> operands, path, lines;
    std::istringstream in(content);
    for (std::string token; in >> token;) {
        const bool number = token.find_first_not_of("0123456789.-+") == std::string::npos;
        if (number || token[0] == '/') {
            operands.push_back(token);
            continue;
        }
        if (token == "[") {
            std::string dash;
            for (std::string part; in >> part && part != "]";)
                dash += (dash.empty() ? "" : " ") + Num(part);
            operands.push_back("[" + dash + "]");
            continue;
        }
        if (token[0] == '[') {
            // "[3" ... "2]" written without spaces inside the brackets
            std::string dash = token.substr(1);
            while (dash.empty() || dash.back() != ']') {
                std::string part;
                if (!(in >> part))
                    break;
                dash += " " + part;
            }
            dash.pop_back();
            std::istringstream parts(dash);
            std::string normal;
            for (std::string part; parts >> part;)
                normal += (normal.empty() ? "" : " ") + Num(part);
            operands.push_back("[" + normal + "]");
            continue;
        }
        std::vector<std::string> numbers;
        for (const std::string& operand : operands)
            if (operand[0] != '/' && operand[0] != '[')
                numbers.push_back(operand);
        if (token == "q")
            saved.push_back(state);
        else if (token == "Q" && !saved.empty()) {
            state = saved.back();
            saved.pop_back();
        } else if (token == "w" && !numbers.empty())
            state.width = Num(numbers.back());
        else if (token == "d" && !operands.empty())
            state.dash = operands.front() == "[]" ? "" : operands.front();
        else if (token == "g" || token == "rg" || token == "k" || token == "sc" || token == "scn")
            state.fill = Joined(numbers);
        else if (token == "G" || token == "RG" || token == "K" || token == "SC" || token == "SCN")
            state.stroke = Joined(numbers);
        else if (token == "re" || token == "m" || token == "l")
            path.push_back(token + "(" + Joined(numbers) + ")");
        else if (token == "S" || token == "f" || token == "B") {
            std::string line = token;
            if (token != "f")
                line += " w=" + state.width + (state.dash.empty() ? "" : " d=" + state.dash);
            if (token != "S")
                line += " fill=" + state.fill;
            if (token != "f")
                line += " stroke=" + state.stroke;
            for (const std::string& step : path)
                line += " " + step;
            lines.push_back(line);
            path.clear();
        }
        operands.clear();
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The decoded stream of the object as qpdf shows it.
std::string QpdfStream(const std::filesystem::path& path, uint32_t number)
{
    const ProcessResult shown = RunProcess(
        {"qpdf", "--show-object=" + std::to_string(number), "--filtered-stream-data", path.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    return shown.output;
}

// The widget written into the file (a new one listed in the page's Annots, so that the save keeps
// it) and the file saved; the number of its normal appearance's form.
uint32_t SaveWidget(AnnotatedFile& file, WidgetAnnotation& widget, const std::filesystem::path& saved)
{
    widget.SaveSubtype(widget.GetReference() ? nullptr : file.Annots(), nullptr);
    const std::shared_ptr<RasterImage> element =
        widget.GetAppearances().GetNormal(widget.GetAppearanceState());
    EXPECT_NE(element, nullptr);
    EXPECT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    return element ? FormNumber(*element) : 0;
}

// Widget 20 of the file loaded and framed in red on blue, width 2, and saved; the number of its
// normal appearance's form.
uint32_t FrameLoadedWidget(AnnotatedFile& file, const std::filesystem::path& saved)
{
    WidgetAnnotation widget(file.document, RootOf(file));
    const PDFObjectReference own(20, 0);
    EXPECT_TRUE(widget.Load(*file.Dictionary(20), &own));
    widget.SetBorderColor(Rgb(file, 1.0f, 0.0f, 0.0f));
    widget.SetBackgroundColor(Rgb(file, 0.0f, 0.0f, 1.0f));
    widget.SetBorderWidth(2.0f);
    return SaveWidget(file, widget, saved);
}

constexpr const char* kBandLight = "f fill=1 m(1 1) l(1 19) l(99 19) l(98 18) l(2 18) l(2 2)\n";
constexpr const char* kBandLightLower = "f fill=1 m(1 1) l(99 1) l(99 19) l(98 18) l(98 2) l(2 2)\n";
constexpr const char* kBandShadow = "f fill=0.5 m(1 1) l(1 19) l(99 19) l(98 18) l(2 18) l(2 2)\n";
constexpr const char* kBandShadowLower = "f fill=0.5 m(1 1) l(99 1) l(99 19) l(98 18) l(98 2) l(2 2)\n";

} // namespace

// Colours, border style and width, dashes: the paint operator, the rectangle, the bands and the
// underline of a new widget of Rect [10 10 110 30], as qpdf reads the saved appearance.
TEST(WidgetFrame, FrameOfColoursAndBorderStyles)
{
    const struct
    {
        const char* name;
        bool border, background;
        int32_t style; // -1: no border style, the Border array
        float width;
        std::vector<float> dash;
        std::string painted;
    } cases[] = {
        {"both, Border width 1",
         true,
         true,
         -1,
         1.0f,
         {},
         "B w=1 fill=0 0 1 stroke=1 0 0 re(0.5 0.5 99 19)\n"},
        {"both, width 2",
         true,
         true,
         BorderStyle::kSolid,
         2.0f,
         {},
         "B w=2 fill=0 0 1 stroke=1 0 0 re(1 1 98 18)\n"},
        {"background only", false, true, BorderStyle::kSolid, 1.0f, {}, "f fill=0 0 1 re(0.5 0.5 99 19)\n"},
        {"border only", true, false, BorderStyle::kSolid, 1.0f, {}, "S w=1 stroke=1 0 0 re(0.5 0.5 99 19)\n"},
        {"neither, beveled: nothing at all", false, false, BorderStyle::kBeveled, 3.0f, {}, ""},
        {"background only, beveled",
         false,
         true,
         BorderStyle::kBeveled,
         1.0f,
         {},
         std::string("f fill=0 0 1 re(0.5 0.5 99 19)\n") + kBandLight + kBandShadowLower},
        {"inset of width 3: the bands keep offsets 1 and 2",
         true,
         false,
         BorderStyle::kInset,
         3.0f,
         {},
         std::string("S w=3 stroke=1 0 0 re(1.5 1.5 97 17)\n") + kBandShadow + kBandLightLower},
        {"dashed",
         true,
         false,
         BorderStyle::kDashed,
         1.0f,
         {3.0f, 2.0f},
         "S w=1 d=[3 2] stroke=1 0 0 re(0.5 0.5 99 19)\n"},
        {"underline",
         true,
         true,
         BorderStyle::kUnderline,
         2.0f,
         {},
         "B w=0 fill=0 0 1 stroke=1 0 0 re(0 0 100 20)\nS w=2 stroke=1 0 0 m(0 -1) l(100 -1)\n"},
        {"Border width 2 with a dash",
         true,
         false,
         -1,
         2.0f,
         {1.0f},
         "S w=2 d=[1] stroke=1 0 0 re(1 1 98 18)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file({});
        ASSERT_TRUE(file.opened);
        WidgetAnnotation widget(file.document, RootOf(file));
        widget.SetRect(Rectangle::ConstructFromValues(10.0f, 30.0f, 110.0f, 10.0f));
        if (c.style < 0) {
            widget.GetBorder()->width = c.width;
            widget.GetBorder()->dash = c.dash;
        } else {
            widget.SetBorderStyle(c.style);
            widget.SetBorderWidth(c.width);
            widget.GetBorderStyleRecord()->GetDashArray() = c.dash;
        }
        // The colours last: each setter rebuilds the appearance, and the frame is the latest one.
        if (c.border)
            widget.SetBorderColor(Rgb(file, 1.0f, 0.0f, 0.0f));
        if (c.background)
            widget.SetBackgroundColor(Rgb(file, 0.0f, 0.0f, 1.0f));
        const auto saved = file.folder / "frame.pdf";
        const uint32_t form = SaveWidget(file, widget, saved);
        ASSERT_NE(form, 0u);
        EXPECT_EQ(PaintedPaths(QpdfStream(saved, form)), c.painted);
    }
}

// A loaded widget keeps what its appearance draws and gets one frame over it, however often it
// is rebuilt, inside the form's box wherever the box lies; the changed form is written as a new
// stream instead of handing back the old one.
TEST(WidgetFrame, TheBaseBuilderAddsOneFrameToTheLoadedAppearance)
{
    const struct
    {
        const char* box;
        std::string painted;
    } cases[] = {
        {"[0 0 100 20]", "f fill=0 1 0 re(0 0 50 10)\nB w=2 fill=0 0 1 stroke=1 0 0 re(1 1 98 18)\n"},
        {"[80 200 180 220]", "f fill=0 1 0 re(0 0 50 10)\nB w=2 fill=0 0 1 stroke=1 0 0 re(81 201 98 18)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        AnnotatedFile file(
            {{5, std::string("<< /Type /XObject /Subtype /Form /BBox ") + c.box +
                     " /Resources << >> /Length 23 >>\nstream\n0 1 0 rg 0 0 50 10 re f\nendstream"},
             {20, "<< /Type /Annot /Subtype /Widget /Rect [10 10 110 30] /AP << /N 5 0 R >> >>"}},
            "[20 0 R]");
        ASSERT_TRUE(file.opened);
        const auto saved = file.folder / "rebuilt.pdf";
        const uint32_t form = FrameLoadedWidget(file, saved);
        ASSERT_NE(form, 0u);
        EXPECT_NE(form, 5u);
        EXPECT_EQ(PaintedPaths(QpdfStream(saved, form)), c.painted);
    }
}

// The entry of the object's dictionary ("/BBox", "/Matrix") as qpdf shows it, its numbers as %g.
std::string QpdfArrayEntry(const std::filesystem::path& path, uint32_t number, const std::string& key)
{
    const ProcessResult shown =
        RunProcess({"qpdf", "--show-object=" + std::to_string(number), path.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    const size_t at = shown.output.find(key + " [");
    if (at == std::string::npos)
        return "-";
    const size_t from = at + key.size() + 2;
    std::istringstream numbers(shown.output.substr(from, shown.output.find(']', from) - from));
    std::vector<std::string> values;
    for (std::string value; numbers >> value;)
        values.push_back(value);
    return Joined(values);
}

// A widget turned by MK R frames its box turned the same way: a form the builder makes is the
// Rect's size turned by R and turned back onto the Rect by its matrix; a form of the file keeps
// its matrix and gets its frame inside its own turned box. An R that is no multiple of 90 is none.
TEST(WidgetFrame, TurnedWidgetsFrameTheirTurnedBox)
{
    const struct
    {
        const char* name;
        const char* rotation;
        bool ownForm;
        std::string box, matrix, painted;
    } cases[] = {
        {"90, the file's form", "90", true, "0 0 20 100", "0 1 -1 0 100 0",
         "f fill=0 1 0 re(0 0 50 10)\nB w=2 fill=0 0 1 stroke=1 0 0 re(1 1 18 98)\n"},
        {"90", "90", false, "0 0 20 100", "0 1 -1 0 100 0", "B w=2 fill=0 0 1 stroke=1 0 0 re(1 1 18 98)\n"},
        {"180", "180", false, "0 0 100 20", "-1 0 0 -1 100 20",
         "B w=2 fill=0 0 1 stroke=1 0 0 re(1 1 98 18)\n"},
        {"-90 is 270", "-90", false, "0 0 20 100", "0 -1 1 0 0 20",
         "B w=2 fill=0 0 1 stroke=1 0 0 re(1 1 18 98)\n"},
        {"45 is none", "45", false, "0 0 100 20", "1 0 0 1 0 0",
         "B w=2 fill=0 0 1 stroke=1 0 0 re(1 1 98 18)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string appearance = c.ownForm ? " /AP << /N 5 0 R >>" : "";
        AnnotatedFile file(
            {{5, "<< /Type /XObject /Subtype /Form /BBox [0 0 20 100] /Matrix [0 1 -1 0 100 0] "
                 "/Resources << >> /Length 23 >>\nstream\n0 1 0 rg 0 0 50 10 re f\nendstream"},
             {20, std::string("<< /Type /Annot /Subtype /Widget /Rect [10 10 110 30] /MK << /R ") +
                      c.rotation + " >>" + appearance + " >>"}},
            "[20 0 R]");
        ASSERT_TRUE(file.opened);
        const auto saved = file.folder / "turned.pdf";
        const uint32_t form = FrameLoadedWidget(file, saved);
        ASSERT_NE(form, 0u);
        EXPECT_EQ(QpdfArrayEntry(saved, form, "/BBox"), c.box);
        EXPECT_EQ(QpdfArrayEntry(saved, form, "/Matrix"), c.matrix);
        EXPECT_EQ(PaintedPaths(QpdfStream(saved, form)), c.painted);
    }
}

// A fresh form is [0 0 W H] with its own resources over the form's DR; an existing element keeps
// its form and resources and gets new content holding only the latest frame.
TEST(WidgetFrame, CreateAppearanceFormMakesOrReusesTheForm)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    AcroForm& acroForm = *file.document.GetAcroForm();
    WidgetAnnotation widget(file.document, RootOf(file));
    auto field = std::make_shared<TextFormField>(&acroForm, nullptr, CAString("name"), 0);
    widget.SetField(field);
    widget.SetRect(Rectangle::ConstructFromValues(110.0f, 30.0f, 10.0f, 10.0f)); // x reversed
    widget.SetBorderColor(Rgb(file, 1.0f, 0.0f, 0.0f));

    std::shared_ptr<RasterImage> first;
    widget.CreateAppearanceForm(first, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetName().IsEmpty());
    auto form = std::dynamic_pointer_cast<XObjectForm>(first->GetXObject());
    ASSERT_NE(form, nullptr);
    const Rectangle box = form->GetBox();
    EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}), std::vector<float>({0, 0, 100, 20}));
    ASSERT_NE(form->GetResources(), nullptr);
    EXPECT_EQ(form->GetResources()->GetParent(), acroForm.GetDefaultResources());
    ASSERT_NE(form->GetContent(), nullptr);
    EXPECT_EQ(form->GetContent()->Count(), 1);

    const std::shared_ptr<PageRepository> resources = form->GetResources();
    widget.SetBorderStyle(BorderStyle::kBeveled);
    for (int time = 0; time < 2; ++time) {
        std::shared_ptr<RasterImage> again;
        widget.CreateAppearanceForm(again, first);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, first);
        EXPECT_EQ(again->GetXObject(), form);
        EXPECT_EQ(form->GetResources(), resources);
        // The frame and its two bands, once.
        EXPECT_EQ(form->GetContent()->Count(), 3);
    }
}

namespace {

constexpr int kCanvasWidth = 60;
constexpr int kCanvasHeight = 40;

struct Canvas60x40
{
    explicit Canvas60x40(uint32_t argb)
        : image(Image::Create(kCanvasWidth, kCanvasHeight, PixelFormat::Argb32)), canvas(image)
    {
        canvas.Clear(argb);
    }
    uint32_t At(int x, int y) { return Test::PixelAt(image->GetSurface().get(), x, y); }
    std::vector<uint32_t> All()
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }
    std::shared_ptr<Image> image;
    CairoCanvas canvas;
};

} // namespace

// Pressed with highlight Invert the widget's Rect is inverted, exactly, and a second drawing
// gives the pixels back; shown hidden, not pressed or highlighted otherwise, nothing changes.
TEST(WidgetFrame, PressedInvertInvertsExactlyTheRect)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    const struct
    {
        const char* name;
        int32_t mode;
        int32_t highlight;
        bool showHidden;
        bool inverts;
    } cases[] = {
        {"down, Invert", Annotation::kModeDown, WidgetAnnotation::kHighlightInvert, false, true},
        {"showing hidden ones", Annotation::kModeDown, WidgetAnnotation::kHighlightInvert, true, false},
        {"not pressed", Annotation::kModeNormal, WidgetAnnotation::kHighlightInvert, false, false},
        {"down, Outline", Annotation::kModeDown, WidgetAnnotation::kHighlightOutline, false, false},
    };
    constexpr uint32_t kBackground = 0xFF336699u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetAnnotation widget(file.document, RootOf(file));
        widget.SetRect(Rectangle::ConstructFromValues(10.0f, 20.0f, 30.0f, 5.0f));
        widget.SetHighlight(c.highlight);
        widget.SetAppearanceMode(c.mode);
        Canvas60x40 page(kBackground);
        widget.Draw(page.canvas, c.showHidden);
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x) {
                const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
                ASSERT_EQ(page.At(x, y), c.inverts && inside ? 0xFFCC9966u : kBackground) << x << "," << y;
            }
        widget.Draw(page.canvas, c.showHidden);
        EXPECT_EQ(page.All(), Canvas60x40(kBackground).All());
    }
}

// The outline's colour: BC, else C, else black, opaque; pressed with highlight Outline, the
// complement. It runs along the Rect's edges, one pixel wide.
TEST(WidgetFrame, OutlineColours)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    const struct
    {
        const char* name;
        bool border;
        bool color;
        int32_t mode;
        int32_t highlight;
        uint32_t drawn;
    } cases[] = {
        {"BC", true, true, Annotation::kModeNormal, WidgetAnnotation::kHighlightOutline, 0xFFFF0000u},
        {"BC down with Outline: the complement", true, false, Annotation::kModeDown,
         WidgetAnnotation::kHighlightOutline, 0xFF00FFFFu},
        {"BC down with Invert", true, false, Annotation::kModeDown, WidgetAnnotation::kHighlightInvert,
         0xFFFF0000u},
        {"C without BC", false, true, Annotation::kModeNormal, WidgetAnnotation::kHighlightInvert,
         0xFF00FF00u},
        {"neither: black", false, false, Annotation::kModeNormal, WidgetAnnotation::kHighlightInvert,
         0xFF000000u},
        {"black down with Outline: white", false, false, Annotation::kModeDown,
         WidgetAnnotation::kHighlightOutline, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetAnnotation widget(file.document, RootOf(file));
        widget.SetRect(Rectangle::ConstructFromValues(10.5f, 20.5f, 30.5f, 5.5f));
        if (c.border)
            widget.SetBorderColor(Rgb(file, 1.0f, 0.0f, 0.0f));
        if (c.color)
            widget.SetColor(0x00FF00u); // green, red in the low byte
        widget.SetHighlight(c.highlight);
        widget.SetAppearanceMode(c.mode);
        // On grey, so that white and black both show.
        Canvas60x40 page(0xFF808080u);
        widget.DrawOutline(page.canvas);
        // The four edges through pixel centres, the inside and the outside untouched.
        for (const auto& [x, y] : {std::pair{10, 12}, {30, 12}, {20, 5}, {20, 20}})
            EXPECT_EQ(page.At(x, y), c.drawn) << x << "," << y;
        EXPECT_EQ(page.At(20, 12), 0xFF808080u);
        EXPECT_EQ(page.At(5, 12), 0xFF808080u);
        EXPECT_EQ(page.At(35, 12), 0xFF808080u);
    }
}
