// The widget wrapper's look and flag accessors over the generated form: colours stored in the
// colour space their components call for, the transparent background, the font's style falling
// back to one the face has, the rebuild step of a resize, and the flags of fields and of widgets
// without one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/shell/core/FontsManager.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Sets a widget's look and flags through its GUI wrapper, then checks both what the wrapper reads
// back and what the engine's widget or field below it holds. The two sides pack colours
// differently: the wrapper takes an integer with red in the lowest byte, while the engine keeps
// float components, or alpha-first integers for text. Each test works on a fresh form, and a test
// with several font cases builds one per case, so no setting leaks between them.
std::vector<float> Components(const std::shared_ptr<Color>& colour)
{
    // A missing colour becomes an empty list, so a comparison fails with a message instead of
    // dereferencing null.
    return colour ? colour->GetComponents() : std::vector<float>{};
}

} // namespace

TEST(WidgetAccessors, ColoursAreStoredAsGreyOrRgbByTheirComponents)
{
    FilledForm form("fill");
    GUIWidgetAnnotation& name = form.Widget("name");
    struct Case
    {
        uint32_t colorRef;
        std::vector<float> components;
    };
    // Three equal bytes collapse into one grey component, so 0x808080 is stored as 128 / 255,
    // about 0.502. Otherwise three components are stored, red first: 0x0000FF gives 1, 0, 0.
    const Case cases[] = {
        {0x808080, {128.0f / 255.0f}},
        {0x0000FF, {1.0f, 0.0f, 0.0f}},
        {0xFF0000, {0.0f, 0.0f, 1.0f}},
        {0x000000, {0.0f}},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so the check at its end cannot pass on a mark left by the round
        // before.
        form.document.FakeDocument().modified = false;
        name.SetBackgroundColor(c.colorRef);
        name.SetBorderColor(c.colorRef);
        for (const auto& stored :
             {name.GetWidget().GetBackgroundColor(), name.GetWidget().GetBorderColor()}) {
            const std::vector<float> components = Components(stored);
            // The sizes must agree before the loop indexes both lists; this is also what tells
            // grey storage from RGB.
            ASSERT_EQ(components.size(), c.components.size()) << std::hex << c.colorRef;
            for (size_t i = 0; i < components.size(); ++i)
                EXPECT_NEAR(components[i], c.components[i], 1e-5f) << std::hex << c.colorRef;
        }
        EXPECT_EQ(name.GetBackgroundColor(), c.colorRef);
        EXPECT_EQ(name.GetBorderColor(), c.colorRef);
        EXPECT_TRUE(form.document.FakeDocument().modified);
    }
    // The last case was black, so one grey component of 0 remains.
    EXPECT_NEAR(Components(name.GetWidget().GetBackgroundColor())[0], 0.0f, 1e-6f);
}

TEST(WidgetAccessors, ATransparentBackgroundReadsGreyAndTurnsWhite)
{
    FilledForm form("fill");
    GUIWidgetAnnotation& notes = form.Widget("notes");
    ASSERT_TRUE(notes.IsBackgroundTransparent());
    // A widget without a background still reads as a colour, so only IsBackgroundTransparent tells
    // a missing background from a real 0x787878.
    EXPECT_EQ(notes.GetBackgroundColor(), GUIWidgetAnnotation::kNoBackground);
    EXPECT_EQ(notes.GetBackgroundColor(), 0x787878u);
    notes.SetTransparentBackground(false);
    EXPECT_FALSE(notes.IsBackgroundTransparent());
    // Turning transparency off has no earlier colour to return to here and stores white as a
    // single grey component.
    EXPECT_EQ(Components(notes.GetWidget().GetBackgroundColor()), std::vector<float>{1.0f});
    notes.SetTransparentBackground(true);
    EXPECT_TRUE(notes.IsBackgroundTransparent());
    // Transparent means that no colour object is stored at all, not one with zero alpha.
    EXPECT_EQ(notes.GetWidget().GetBackgroundColor(), nullptr);
}

TEST(WidgetAccessors, AResizeBelowTheStepKeepsTheAppearanceAndOneAtItBuildsANewOne)
{
    FilledForm form("fill");
    GUIWidgetAnnotation& name = form.Widget("name");
    Rectangle rect = name.GetRect();
    rect.Normalize();
    // Grows the widget from its last size and reports whether the appearance was replaced. The
    // comparison is by pointer, and holding the old stream in "before" keeps it alive, so a new
    // one cannot reuse its address.
    const auto resized = [&](float dw, float dh) {
        const std::shared_ptr<RasterImage> before = name.GetWidget().GetAppearanceStream();
        Rectangle next = rect;
        next.x2 += dw;
        next.y2 += dh;
        name.SetRect(next);
        rect = next;
        return name.GetWidget().GetAppearanceStream() != before;
    };
    EXPECT_FALSE(resized(0.04f, 0.04f));
    // The 0.04 from the call above still counts, so the width is now about 0.09 beyond the size
    // last built.
    EXPECT_TRUE(resized(0.05f, 0.0f));
    // Height alone is enough to trigger a rebuild.
    EXPECT_TRUE(resized(0.0f, 0.05f));
    // Small steps add up: the size the appearance was built for counts, not the last one.
    EXPECT_FALSE(resized(0.03f, 0.0f));
    // 0.03 and 0.03 make 0.06, which passes the step of 0.05 that neither reaches alone.
    EXPECT_TRUE(resized(0.03f, 0.0f));
}

TEST(WidgetAccessors, AFontStyleTheFaceLacksFallsBackToRegular)
{
    // The test reads these font files from the system, so the DejaVu fonts must be installed
    // there.
    const std::string folder = "/usr/share/fonts/truetype/dejavu/";
    const App::RegisteredFont regular{u"DejaVu Sans (TrueType)", folder + "DejaVuSans.ttf", 0};
    const App::RegisteredFont bold{u"DejaVu Sans Bold (TrueType)", folder + "DejaVuSans-Bold.ttf", 0};
    struct Case
    {
        std::vector<App::RegisteredFont> fonts;
        uint32_t style;
        uint32_t kept;
        const char* name;
    };
    // Style 2 is kept only when the bold file is registered, and the name then gains ",Bold".
    // Style 4 matches neither file, so it falls back to 1 even with both present.
    const Case cases[] = {
        {{regular}, 2, 1, "Deja Vu Sans"},
        {{regular, bold}, 2, 2, "Deja Vu Sans,Bold"},
        {{regular, bold}, 4, 1, "Deja Vu Sans"},
    };
    for (const Case& c : cases) {
        FilledForm form("fill");
        GUIWidgetAnnotation& name = form.Widget("name");
        const App::FontsManager fonts(c.fonts);
        // The style is requested first, and choosing the font then settles it against the faces
        // that the catalogue has.
        name.SetFontStyle(c.style);
        // The catalogue names the face as it reads it from the files.
        name.SetFontFrom(fonts, u"Deja Vu Sans");
        EXPECT_EQ(name.GetFontStyle(), c.kept) << c.name;
        EXPECT_EQ(CUString(name.GetFontName()).ToUtf8(), c.name);
        // An unset size became the automatic one.
        EXPECT_GE(name.GetFontSize(), 0.0f);
    }
}

TEST(WidgetAccessors, FlagsTipAndTextAttributes)
{
    FilledForm form("fill");
    GUIWidgetAnnotation& name = form.Widget("name");
    EXPECT_FALSE(name.IsReadOnly());
    EXPECT_FALSE(name.IsRequired());
    EXPECT_FALSE(name.IsNoExport());
    name.SetRequired(true);
    name.SetNoExport(true);
    name.SetReadOnly(true);
    EXPECT_TRUE(name.IsRequired());
    EXPECT_TRUE(name.IsNoExport());
    EXPECT_TRUE(name.IsReadOnly());
    // A read-only field cannot take the focus.
    EXPECT_FALSE(name.IsFocusable());
    // The mask covers the PDF field flags ReadOnly (1) and Required (2); NoExport is the next bit
    // and is checked only through its accessor.
    EXPECT_EQ(name.GetField()->GetFlags() & 3u, 3u);

    EXPECT_EQ(CUString(name.GetTooltip()).ToUtf8(), "Your name");
    name.SetTooltip(u"Full name");
    // The tip is stored on the field as its alternate name, not on the widget.
    EXPECT_EQ(name.GetField()->GetAlternateName().ToUtf8(), "Full name");

    name.SetShown(false);
    EXPECT_FALSE(name.IsShown());
    name.SetShown(true);
    EXPECT_TRUE(name.IsShown());

    name.SetFontSize(9.0f);
    EXPECT_EQ(name.GetFontSize(), 9.0f);
    name.SetTextColor(0x0000FF);
    EXPECT_EQ(name.GetTextColor(), 0x0000FFu);
    // The same red in the engine's order: 0x0000FF with red lowest becomes opaque 0xFFFF0000 with
    // alpha first.
    EXPECT_EQ(name.GetWidget().GetTextAttributes().color, 0xFFFF0000u);

    name.SetBorderWidth(3.0f);
    EXPECT_EQ(name.GetBorderWidth(), 3.0f);
    name.SetHighlightMode(Annotation::kHighlightPush);
    EXPECT_EQ(name.GetHighlightMode(), Annotation::kHighlightPush);
}
