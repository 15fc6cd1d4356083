// The font families a Word export names, against the fonts this system has installed (the URW
// standard fonts and DejaVu are dependencies of the build); fc-match tells which installed family
// stands for each generic kind.
#include <gtest/gtest.h>

#include <string>

#include "app/operations/core/WordFontNames.h"
#include "tests/support/RunProcess.h"

using namespace Zelk::App;

namespace {

std::string FcMatchFamily(const std::string& pattern)
{
    const ZelkTest::ProcessResult match =
        ZelkTest::RunProcess({"fc-match", "-f", "%{family[0]}", pattern}, 30);
    return match.exitCode == 0 ? match.output : std::string();
}

} // namespace

TEST(WordFontFamily, NamesAnInstalledFamilyWithoutTheSubsetTag)
{
    const std::string serif = FcMatchFamily("serif");
    const std::string sans = FcMatchFamily("sans-serif");
    const std::string mono = FcMatchFamily("monospace");
    ASSERT_FALSE(serif.empty());
    ASSERT_NE(serif, sans);
    constexpr int32_t kSymbolic = 4, kNonsymbolic = 32, kSerif = 2, kFixed = 1, kItalic = 64;
    const struct
    {
        const char* baseFont;
        PdfFontFace face;
        std::string family;
        bool bold;
        bool italic;
    } cases[] = {
        // Installed, by PostScript name and by family with a style.
        {"KUYGUP+NimbusRoman-Regular", {}, "Nimbus Roman", false, false},
        {"DejaVuSans,Bold", {}, "DejaVu Sans", true, false},
        {"ABCDEF+DejaVuSerif-Italic", {}, "DejaVu Serif", false, true},
        // A standard name: the family fontconfig stands in for it.
        {"Helvetica", {}, "Nimbus Sans", false, false},
        {"Times-Roman", {}, "Nimbus Roman", false, false},
        {"Helvetica-BoldOblique", {}, "Nimbus Sans", true, true},
        // The old URW names LaTeX papers embed: the standard fonts they are ("Medi" is their bold).
        {"KUYGUP+NimbusRomNo9L-Regu", {kSymbolic, 0, 0}, "Nimbus Roman", false, false},
        {"TACTGM+NimbusRomNo9L-Medi", {kSymbolic, 0, 0}, "Nimbus Roman", true, false},
        {"ABCDEF+NimbusRomNo9L-ReguItal", {kSymbolic, -15.5f, 0}, "Nimbus Roman", false, true},
        {"ABCDEF+NimbusSanL-Bold", {kSymbolic, 0, 0}, "Nimbus Sans", true, false},
        // TeX's fonts, not installed: their kind by the letters of the name, which also give the
        // style (a math font's slant in the descriptor makes no italic of a symbol font).
        {"DSQVLB+CMR10", {kSymbolic, 0, 0}, serif, false, false},
        {"DSQVLB+CMBX12", {kSymbolic, 0, 0}, serif, true, false},
        {"DSQVLB+CMTI10", {kSymbolic, -14.04f, 0}, serif, false, true},
        {"DSQVLB+CMSY8", {kSymbolic, -14.035f, 0}, serif, false, false},
        {"DSQVLB+CMTT9", {kSymbolic, 0, 0}, mono, false, false},
        {"IJWTEU+SFSX1440", {kSymbolic, 0, 0}, sans, true, false},
        // Neither installed nor known: the kind by the name, else by the descriptor's flags, and
        // the style by the descriptor where the name has none.
        {"NVCFEO+Calibri-Bold", {kNonsymbolic, 0, 700}, sans, true, false},
        {"NoSuchFontAnywhere,BoldItalic", {}, sans, true, true},
        {"ZQXWVU", {kNonsymbolic | kSerif | kItalic, 0, 0}, serif, false, true},
        {"ZQXWVU", {kNonsymbolic | kFixed, 0, 700}, mono, true, false},
        // Only six capitals and "+" make a tag.
        {"Abc+Def", {kNonsymbolic | kSerif, 0, 0}, serif, false, false},
        {"", {}, "", false, false},
    };
    for (const auto& c : cases) {
        const WordFont font = WordFontOf(c.baseFont, c.face);
        EXPECT_EQ(font.family, c.family) << c.baseFont;
        EXPECT_EQ(font.bold, c.bold) << c.baseFont;
        EXPECT_EQ(font.italic, c.italic) << c.baseFont;
        EXPECT_EQ(font.family.find('+'), std::string::npos) << c.baseFont;
    }
    EXPECT_EQ(WordFontFamily("KUYGUP+NimbusRomNo9L-Regu"), "Nimbus Roman");
}
