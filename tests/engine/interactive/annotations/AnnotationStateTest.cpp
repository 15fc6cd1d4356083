/*
 * Sets values on annotations and reads them back through the getters, with no save in between. The
 * appearance test loads a widget whose states and modes point at three small forms, while the
 * other tests start from fresh annotations on a file without annotations. Nothing here resets the
 * modified mark, so a check that expects an unmodified annotation must come before the first
 * marking setter or use an annotation of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/interactive/annotations/Annotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"

// What the setters of an annotation change: the appearance chosen for a mode and state, the
// colour taken from a packed value, the flags and the visibility, and which of them mark the
// annotation modified.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The forms differ in their object numbers alone, which is how a test tells them apart. Length 8
// counts the seven characters of content and the line break after them.
const std::map<int, std::string> kForms = {
    {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 8 >>\nstream\n0 0 m h\nendstream"},
    {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 8 >>\nstream\n0 0 m h\nendstream"},
    {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 8 >>\nstream\n0 0 m h\nendstream"},
};

uint32_t Current(const Annotation& annotation)
{
    const auto element = annotation.GetAppearanceStream();
    return element ? FormNumber(*element) : 0;
}

} // namespace

// Rollover and down fall back to the normal appearance of the state; any other mode is stored
// and keeps what was chosen; a new state counts from the next choice on.
TEST(AnnotationState, AppearanceModesChooseByStateAndFallBackToNormal)
{
    std::map<int, std::string> objects = kForms;
    objects[20] = "<< /Subtype /Widget /Rect [0 0 10 10] /AS /On "
                  "/AP << /N << /On 5 0 R /Off 6 0 R >> /R << /Off 7 0 R >> /D << /On 7 0 R >> >> >>";
    AnnotatedFile file(objects);
    ASSERT_TRUE(file.opened);
    PlainAnnotation annotation(file.document, Annotation::kWidget);
    ASSERT_TRUE(annotation.Load(*file.Dictionary(20), nullptr));
    EXPECT_EQ(annotation.GetAppearances().GetStateNames(), (std::set<CAString>{"Off", "On"}));

    // The steps build on each other, so their order matters. In state On, rollover has no entry
    // and falls back to form 5, and down gives 7. Mode 7 keeps that 7, even after the state
    // becomes Off. In Off, rollover gives 7, and down, having no Off entry, falls back to 6. A
    // state without a normal appearance leaves none, read as 0.
    const struct
    {
        const char* state; // null: unchanged
        int32_t mode;
        uint32_t form;
    } steps[] = {
        {nullptr, 0, 5}, {nullptr, 1, 5}, {nullptr, 2, 7}, {nullptr, 7, 7}, {"Off", 7, 7},
        {nullptr, 1, 7}, {nullptr, 2, 6}, {nullptr, 0, 6}, {"Gone", 0, 0},  {"Gone", 2, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.state ? step.state : "-") + " " + std::to_string(step.mode));
        if (step.state)
            annotation.SetAppearanceState(CAString(step.state));
        annotation.SetAppearanceMode(step.mode);
        EXPECT_EQ(annotation.GetAppearanceMode(), step.mode);
        EXPECT_EQ(Current(annotation), step.form);
    }
    EXPECT_FALSE(annotation.IsModified());
}

TEST(AnnotationState, ColoursComeFromPackedValuesRedInTheLowByte)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    // In 0xFF336699 the low byte 0x99 is red (153 / 255 = 0.6), 0x66 is green (0.4) and 0x33 is
    // blue (0.2); the top byte changes nothing.
    const struct
    {
        uint32_t packed;
        std::vector<float> rgb;
    } cases[] = {
        {255u, {1, 0, 0}}, {16711680u, {0, 0, 1}}, {0x00FF00u, {0, 1, 0}}, {0xFF336699u, {0.6f, 0.4f, 0.2f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        PlainAnnotation annotation(file.document);
        annotation.SetColor(c.packed);
        EXPECT_TRUE(annotation.IsModified());
        const auto color = annotation.GetColor();
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetColorSpace(), file.document.GetRepository()->GetColorSpaces().GetDeviceRGB());
        const std::vector<float> components = color->GetComponents();
        ASSERT_EQ(components.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(components[i], c.rgb[i], 1e-6f) << i;
    }
}

TEST(AnnotationState, FlagsVisibilityAndWhatMarksModified)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    PlainAnnotation annotation(file.document);
    annotation.SetFlags(0);
    EXPECT_FALSE(annotation.IsModified()) << "the same flags change nothing";
    for (int32_t flags : {2, 0x20, 0x22}) {
        // Bit 4 is set beside each hiding bit to show that it does not bring the annotation back
        // into view.
        annotation.SetFlags(flags | 4);
        EXPECT_FALSE(annotation.IsVisible()) << flags;
    }
    EXPECT_TRUE(annotation.IsModified());

    PlainAnnotation other(file.document);
    other.SetVisible(false);
    EXPECT_EQ(other.GetFlags(), 2);
    EXPECT_FALSE(other.IsVisible());
    // 0x26 is 0x20, 4 and 2 together: showing the annotation clears both hiding bits and keeps 4,
    // whereas hiding it above set just bit 2.
    other.SetFlags(0x26);
    other.SetVisible(true);
    EXPECT_EQ(other.GetFlags(), 4);
    EXPECT_TRUE(other.IsVisible());

    PlainAnnotation quiet(file.document);
    quiet.SetVisible(false);
    quiet.SetAppearanceState(CAString("On"));
    quiet.SetAppearanceMode(2);
    quiet.SetDeleted(true);
    EXPECT_TRUE(quiet.IsDeleted());
    EXPECT_FALSE(quiet.IsModified()) << "visibility, state, mode and deletion leave it unmodified";
}
