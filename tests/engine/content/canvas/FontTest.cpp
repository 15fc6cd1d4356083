/*
 * Checks how a Font settles on a family and a size, using real system fonts. Names are compared
 * with the family the Font reports, and the fallback with what fontconfig itself answers through
 * MatchedFamily, so no particular sans-serif font is assumed. Size is judged from the ink cairo
 * leaves on a pixel surface.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>

#include "engine/content/canvas/Font.h"
#include "tests/engine/content/canvas/CairoPixels.h"

namespace Zelk {
namespace {

// The family fontconfig gives for a name, asked the plain way.
std::string MatchedFamily(const char* name)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // by the configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    // The string belongs to the match, so it is copied into family before the pattern is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

TEST(Font, FindsTheFamilyByName)
{
    // DejaVu Sans comes with the build's fonts (fonts-dejavu-core).
    const Font font(CUString(u"DejaVu Sans Mono"), 14);
    ASSERT_TRUE(font.IsValid());
    EXPECT_EQ(font.GetFamilyName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ(font.GetSize(), 14);

    // Case does not matter.
    EXPECT_EQ(Font(CUString(u"dejavu sans mono"), 14).GetFamilyName(), "DejaVu Sans Mono");
}

TEST(Font, AFamilyTheSystemLacksFallsBackToSansSerif)
{
    const std::string sans = MatchedFamily("sans-serif");
    ASSERT_FALSE(sans.empty());
    for (const char16_t* name : {u"No Such Family Zq", u""}) {
        const Font font(CUString(name), 12);
        ASSERT_TRUE(font.IsValid());
        EXPECT_EQ(font.GetFamilyName(), sans);
    }
}

TEST(Font, DrawsTextAtItsSizeInPixels)
{
    // The same letter at 10 and at 30 pixels: the ink grows about nine times.
    double ink[2] = {};
    const float sizes[2] = {10, 30};
    for (int i = 0; i < 2; ++i) {
        Zelk::Test::CairoPixels pixels(64, 64);
        const Font font(CUString(u"DejaVu Sans"), sizes[i]);
        font.Select(pixels.Context());
        // This is the baseline's left end; the letter rises from row 50 and stays inside the
        // surface at both sizes.
        cairo_move_to(pixels.Context(), 4, 50);
        cairo_show_text(pixels.Context(), "H");
        for (int y = 0; y < 64; ++y)
            ink[i] += pixels.RowCoverage(y);
    }
    EXPECT_GT(ink[0], 5.0);
    // Ink grows with area: (30 / 10)² = 9, with slack for antialiased edges.
    EXPECT_NEAR(ink[1] / ink[0], 9.0, 1.5);
}

} // namespace
} // namespace Zelk
