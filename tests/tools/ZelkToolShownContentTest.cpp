// What a page shows of content that depends on a choice: a widget's appearance state (a stream
// given directly is drawn whatever /AS says; /AS picks among a dictionary's states), and optional
// content under the document's default configuration (groups turned off, membership policies,
// visibility expressions, on marked content, XObjects and annotations),
// and text in a CID font the document does not carry. Drawn by `zelktool render` and by mutool
// or pdftoppm as second processes, compared pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PeerPictures.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The render harness's bar: the share of a page's pixels that may differ.
constexpr double kBar = 0.02;

RgbPicture Ours(const fs::path& pdf, const ScratchFolder& folder)
{
    const fs::path png = folder / (pdf.stem().string() + "-ours.png");
    const ProcessResult drawn = RunTool({"render", pdf.string(), "-o", png.string()}, 120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    return Picture(png);
}

RgbPicture Poppler(const fs::path& pdf, const ScratchFolder& folder)
{
    const fs::path stem = folder / (pdf.stem().string() + "-poppler");
    const ProcessResult drawn =
        RunProcess({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), stem.string()}, 60);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    return Picture(stem.string() + ".png");
}

void ExpectAlike(const RgbPicture& ours, const RgbPicture& peer)
{
    const PageFigures figures = ComparePages(ours, peer);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_FALSE(figures.oursBlank);
    EXPECT_LE(figures.differingShare, kBar);
}

} // namespace

// A text field filled by a reader that wrote /AS /N beside a stream /N, and a check box whose /AS
// picks its On state from a dictionary: both drawn as mutool draws them.
TEST(ZelkToolShownContent, AppearanceStateChoosesOnlyAmongADictionarysStates)
{
    ScratchFolder folder("shown-states");
    PdfBuilder pdf;
    pdf.SetObject(1,
                  "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 9 0 R] /DA (/Helv 12 Tf 0 g) "
                  "/DR << /Font << /Helv 8 0 R >> >> >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 160] /Annots [6 0 R 9 0 R] >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Filled) /Rect [20 90 180 130] "
                     "/P 3 0 R /AS /N /AP << /N 7 0 R >> /DA (/Helv 12 Tf 0 g) >>");
    pdf.SetStream(7,
                  "/Type /XObject /Subtype /Form /BBox [0 0 160 40] /Resources << /Font << /Helv 8 0 R >> >>",
                  "0 0 1 rg 0 0 160 40 re f 1 g BT /Helv 24 Tf 10 10 Td (Filled) Tj ET");
    pdf.SetObject(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(9, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /V /On /AS /On /Rect [20 20 60 60] "
                     "/P 3 0 R /AP << /N << /On 10 0 R /Off 11 0 R >> >> >>");
    pdf.SetStream(10, "/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 0 0 rg 0 0 40 40 re f");
    pdf.SetStream(11, "/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 1 0 rg 0 0 40 40 re f");
    const fs::path path = folder / "states.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ExpectAlike(Ours(path, folder), MutoolPage(path, 1, folder));
}

// Squares of each case of optional content, drawn as poppler draws them under the document's
// default configuration; a second document turns every group off but one by its base state.
TEST(ZelkToolShownContent, OptionalContentFollowsTheDefaultConfiguration)
{
    ScratchFolder folder("shown-optional");
    const std::string content = "/OC /Off BDC 1 0 0 rg 10 10 30 30 re f EMC "
                                "/OC /On BDC 0 1 0 rg 50 10 30 30 re f EMC "
                                "/OC /AllOn BDC 0 0 1 rg 90 10 30 30 re f EMC "
                                "/OC /AnyOn BDC 1 1 0 rg 130 10 30 30 re f EMC "
                                "/OC /AnyOff BDC 0 1 1 rg 10 50 30 30 re f EMC "
                                "/OC /AllOff BDC 1 0 1 rg 50 50 30 30 re f EMC "
                                "/OC /NotOff BDC 0.5 0 0 rg 90 50 30 30 re f EMC "
                                "/OC /AndBoth BDC 0 0.5 0 rg 130 50 30 30 re f EMC "
                                "/OC /Off BDC /OC /On BDC 0 0 0.5 rg 10 90 30 30 re f EMC EMC "
                                "q 1 0 0 1 50 90 cm /Hidden Do Q q 1 0 0 1 90 90 cm /Shown Do Q "
                                "/OC /Off BDC BT /F1 10 Tf 130 100 Td (Hidden) Tj ET EMC";
    const auto make = [&](const std::string& configuration, const std::string& name) {
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R] /D " +
                             configuration + " >> >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources "
                      "<< /Properties << /Off 10 0 R /On 11 0 R /AllOn 12 0 R /AnyOn 13 0 R /AnyOff 14 0 R "
                      "/AllOff 15 0 R /NotOff 16 0 R /AndBoth 17 0 R >> "
                      "/XObject << /Hidden 18 0 R /Shown 19 0 R >> /Font << /F1 21 0 R >> >> "
                      "/Annots [20 0 R] >>");
        pdf.SetStream(4, "", content);
        pdf.SetObject(10, "<< /Type /OCG /Name (off) >>");
        pdf.SetObject(11, "<< /Type /OCG /Name (on) >>");
        pdf.SetObject(12, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>");
        pdf.SetObject(13, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>");
        pdf.SetObject(14, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>");
        pdf.SetObject(15, "<< /Type /OCMD /OCGs [10 0 R] /P /AllOff >>");
        pdf.SetObject(16, "<< /Type /OCMD /VE [/Not 10 0 R] >>");
        pdf.SetObject(17, "<< /Type /OCMD /VE [/And 10 0 R [/Or 11 0 R 10 0 R]] >>");
        pdf.SetStream(18, "/Type /XObject /Subtype /Form /BBox [0 0 30 30] /OC 10 0 R",
                      "0.5 0.5 0 rg 0 0 30 30 re f");
        pdf.SetStream(19, "/Type /XObject /Subtype /Form /BBox [0 0 30 30] /OC 11 0 R",
                      "0 0.5 0.5 rg 0 0 30 30 re f");
        pdf.SetObject(
            20, "<< /Type /Annot /Subtype /Square /Rect [10 130 190 190] /OC 10 0 R /AP << /N 22 0 R >> >>");
        pdf.SetObject(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        pdf.SetStream(22, "/Type /XObject /Subtype /Form /BBox [0 0 180 60]", "0 0 0 RG 4 w 2 2 176 56 re S");
        const fs::path path = folder / name;
        WriteFile(path, pdf.Build("/Root 1 0 R"));
        return path;
    };
    for (const auto& [configuration, name] :
         {std::pair<std::string, std::string>{"<< /OFF [10 0 R] >>", "off-listed.pdf"},
          {"<< /BaseState /OFF /ON [11 0 R] >>", "base-off.pdf"},
          {"<< /BaseState /OFF >>", "all-off.pdf"},
          {"<< >>", "all-on.pdf"}}) {
        SCOPED_TRACE(name);
        const fs::path path = make(configuration, name);
        ExpectAlike(Ours(path, folder), Poppler(path, folder));
    }
}

// Text in a TrueType CID font under Identity-H that the document names ("ArialMT") but does not
// carry: drawn in a stand-in by the characters of its ToUnicode map, as mutool draws it, not
// left out.
TEST(ZelkToolShownContent, ANonEmbeddedIdentityFontIsDrawnInAStandIn)
{
    ScratchFolder folder("shown-stand-in");
    // The codes are ArialMT's glyph ids of the letters.
    const std::vector<std::pair<char, int>> glyphs{{'H', 43}, {'e', 72}, {'l', 79}, {'o', 82},
                                                   {' ', 3},  {'W', 58}, {'r', 85}, {'d', 71}};
    const std::string text = "Hello World";
    std::string codes;
    for (const char c : text)
        for (const auto& [letter, glyph] : glyphs)
            if (letter == c) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", glyph);
                codes += hex;
            }
    std::string entries;
    for (const auto& [letter, glyph] : glyphs) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", glyph, static_cast<unsigned>(letter));
        entries += entry;
    }
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 20 40 Td <" + codes + "> Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type0 /BaseFont /ArialMT /Encoding /Identity-H "
                     "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>");
    pdf.SetObject(6,
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ArialMT /CIDSystemInfo << /Registry "
                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 556 /W [3 [278] "
                  "43 [722] 58 [944] 71 [556] 72 [556] 79 [222] 82 [556] 85 [333]] >>");
    pdf.SetObject(7, "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1006] "
                     "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>");
    pdf.SetStream(8, "",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 "
                  "begincodespacerange <0000> <FFFF> endcodespacerange " +
                      std::to_string(glyphs.size()) + " beginbfchar\n" + entries +
                      "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
    const fs::path path = folder / "stand-in.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ExpectAlike(Ours(path, folder), MutoolPage(path, 1, folder));
}
