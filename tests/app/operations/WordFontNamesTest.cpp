// The font families a Word export names, against the fonts this system has installed (the URW
// standard fonts and DejaVu are dependencies of the build).
#include <gtest/gtest.h>

#include "app/operations/core/WordFontNames.h"

using namespace Zelk::App;

TEST(WordFontFamily, NamesAnInstalledFamilyWithoutTheSubsetTag)
{
    const struct
    {
        const char* baseFont;
        const char* family;
    } cases[] = {
        // Installed, by PostScript name and by family with a style.
        {"KUYGUP+NimbusRoman-Regular", "Nimbus Roman"},
        {"DejaVuSans,Bold", "DejaVu Sans"},
        {"ABCDEF+DejaVuSerif-Italic", "DejaVu Serif"},
        // A standard name: the family fontconfig stands in for it.
        {"Helvetica", "Nimbus Sans"},
        {"Times-Roman", "Nimbus Roman"},
        // Not installed: the family part, never fontconfig's generic fallback nor the tag.
        {"KUYGUP+NimbusRomNo9L-Regu", "NimbusRomNo9L"},
        {"NoSuchFontAnywhere,BoldItalic", "NoSuchFontAnywhere"},
        // Only six capitals and "+" make a tag.
        {"Abc+Def", "Abc+Def"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordFontFamily(c.baseFont), c.family) << c.baseFont;
}
