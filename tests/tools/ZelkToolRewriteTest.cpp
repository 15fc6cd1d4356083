// zelktool resave --through-document --rewrite-content: small pages of one content feature each,
// their content written anew from the elements, drawn by mutool before and after; and pages whose
// content did not load whole, which keep their Contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

const std::string kTool = ZELK_TOOL_PATH;

const char* const kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >>";
// A luminosity mask whose group paints a white square of the given size at the origin.
std::string MaskGroup(int size)
{
    const std::string data = "1 1 1 rg 0 0 " + std::to_string(size) + " " + std::to_string(size) + " re f";
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceRGB >>"
           " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}
const char* const kMaskState = "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 6 0 R >> >> >>";

struct Page
{
    std::string content;
    std::string resources;
    std::string mediaBox = "0 0 100 100";
};

// A one-page file: the page's content and resources, and further objects (5 and up) as given;
// the catalog's entries beyond Pages as given.
std::string OnePageFile(const Page& page, const std::vector<std::pair<int, std::string>>& objects = {},
                        const std::string& catalogEntries = "")
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + page.mediaBox +
                         "] /Contents 4 0 R /Resources << " + page.resources + " >> >>");
    pdf.SetStream(4, "", page.content);
    for (const auto& [number, body] : objects)
        pdf.SetObject(number, body);
    return pdf.Build("/Root 1 0 R");
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

enum class Peer
{
    Mutool,
    Poppler,
};

// Page 1 drawn by the peer at 72 dpi; false with the reason when it cannot be.
bool Draw(const std::filesystem::path& pdf, RgbPicture& picture, std::string& error, Peer peer = Peer::Mutool)
{
    const std::string png = pdf.string() + ".png";
    const ProcessResult drawn =
        peer == Peer::Mutool
            ? RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", png, pdf.string(), "1"}, 60)
            : RunProcess({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", pdf.string(),
                          pdf.string()},
                         60);
    if (drawn.exitCode != 0) {
        error = (peer == Peer::Mutool ? "mutool: " : "pdftoppm: ") + drawn.errorOutput;
        return false;
    }
    return ReadPng(png, picture, error);
}

// Page 1 of the file written anew drawn by the peer as the original's: at most 0.2 % of the
// pixels more than 16 levels apart, never one colour all over where the original is not.
void ExpectDrawnAlike(const std::filesystem::path& in, const std::filesystem::path& out, Peer peer)
{
    RgbPicture before, after;
    std::string error;
    EXPECT_TRUE(Draw(in, before, error, peer)) << error;
    EXPECT_TRUE(Draw(out, after, error, peer)) << error;
    const PageFigures figures = ComparePages(before, after);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_LE(figures.differingShare, 0.002);
    if (!figures.peerBlank) {
        EXPECT_FALSE(figures.oursBlank);
    }
}

std::string Rewrite(const std::filesystem::path& in, const std::filesystem::path& out)
{
    const ProcessResult result = RunProcess(
        {kTool, "resave", in.string(), out.string(), "--through-document", "--rewrite-content"}, 120);
    return result.exitCode == 0 ? "" : "exit " + std::to_string(result.exitCode) + ": " + result.errorOutput;
}

// The decoded data of the page's first content stream, as qpdf reads it; "" when none.
std::string PageContent(const std::filesystem::path& pdf, int pageNumber = 1)
{
    const ProcessResult pages = RunProcess({"qpdf", "--show-pages", pdf.string()});
    std::istringstream lines(pages.output);
    const std::string wanted = "page " + std::to_string(pageNumber) + ":";
    bool inPage = false, inContent = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("page ", 0) == 0) {
            inPage = line.rfind(wanted, 0) == 0;
            inContent = false;
        } else if (inPage && line.find("content:") != std::string::npos) {
            inContent = true;
        } else if (inContent) {
            std::istringstream reference(line);
            std::string number;
            reference >> number;
            return RunProcess({"qpdf", "--show-object=" + number, "--filtered-stream-data", pdf.string()})
                .output;
        }
    }
    return "";
}

struct RewriteCase
{
    const char* name;
    Page page;
    std::vector<std::pair<int, std::string>> objects = {};
    std::string catalogEntries = {};
};

// The page of the case written anew draws as the original: at most 0.2 % of the pixels more
// than 16 levels apart, never one colour all over where the original is not; qpdf finds nothing
// wrong, and pdftoppm finds every name it looks up. Returns the written file.
std::filesystem::path ExpectRewrittenAsDrawn(const RewriteCase& c, const ScratchFolder& folder, int row)
{
    const auto in = folder.Path() / ("in" + std::to_string(row) + ".pdf");
    const auto out = folder.Path() / ("out" + std::to_string(row) + ".pdf");
    WriteFile(in, OnePageFile(c.page, c.objects, c.catalogEntries));
    const std::string rewritten = Rewrite(in, out);
    EXPECT_EQ(rewritten, "");
    if (!rewritten.empty())
        return out;
    // Written anew, not kept: the content differs from the original's bytes.
    EXPECT_NE(PageContent(out), PageContent(in));
    ExpectDrawnAlike(in, out, Peer::Mutool);
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
    const ProcessResult poppler =
        RunProcess({"pdftoppm", "-r", "10", "-png", out.string(), (folder.Path() / "poppler").string()});
    EXPECT_EQ(poppler.errorOutput.find("unknown"), std::string::npos) << poppler.errorOutput;
    return out;
}

// A page's entries that were direct dictionaries are written back direct: readers take a page's
// additional actions only so. One held by reference stays a reference.
TEST(ZelkToolRewrite, DirectDictionariesOfAPageStayDirect)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R ") +
                         "/Resources << " + kFont + " >> /AA << /O << /S /Named /N /NextPage >> >> " +
                         "/Group << /S /Transparency /CS /DeviceRGB >> /Trans 5 0 R >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 10 50 Td (Actions) Tj ET");
    pdf.SetObject(5, "<< /Type /Trans /S /Dissolve >>");
    ScratchFolder folder("rewrite-direct");
    const auto in = folder.Path() / "in.pdf";
    const auto out = folder.Path() / "out.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));
    const ProcessResult resaved =
        RunProcess({kTool, "resave", in.string(), out.string(), "--through-document"});
    ASSERT_EQ(resaved.exitCode, 0) << resaved.errorOutput;

    const ProcessResult text = RunProcess({"pdftotext", out.string(), "-"});
    EXPECT_EQ(text.errorOutput, "");
    EXPECT_NE(text.output.find("Actions"), std::string::npos);
    const ProcessResult expanded = RunProcess(
        {"qpdf", "--qdf", "--object-streams=disable", out.string(), (folder / "qdf.pdf").string()});
    ASSERT_EQ(expanded.exitCode, 0) << expanded.errorOutput;
    const std::string qdf = ReadFile(folder / "qdf.pdf");
    EXPECT_NE(qdf.find("/AA <<"), std::string::npos);
    EXPECT_NE(qdf.find("/Group <<"), std::string::npos);
    EXPECT_NE(qdf.find("/Trans "), std::string::npos);
    EXPECT_EQ(qdf.find("/Trans <<"), std::string::npos);
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
}

} // namespace

// Each page, written anew, draws as the original: at most 0.2 % of the pixels more than 16
// levels apart, never one colour all over where the original is not; qpdf finds nothing wrong,
// and pdftoppm finds every marked-content name it looks up.
TEST(ZelkToolRewrite, RewrittenPagesDrawAsTheOriginals)
{
    const std::string font = kFont;
    const std::string maskFont = std::string(kMaskState) + " " + kFont;
    const RewriteCase cases[] = {
        // A text clip set inside q ... Q ends with that level: the fill after Q covers the page.
        {"text clip inside a level",
         {"q BT /F1 80 Tf 7 Tr 10 20 Td (I) Tj ET 1 0 0 rg 0 0 50 50 re f Q 0 0 1 rg 0 0 60 100 re f", font}},
        {"filled text clip",
         {"q BT /F1 80 Tf 4 Tr 10 20 Td (IW) Tj ET 1 0 0 rg 0 0 50 50 re f Q 0 1 0 rg 60 60 30 30 re f",
          font}},
        {"text clip with a path clip after it",
         {"q BT /F1 80 Tf 7 Tr 5 20 Td (W) Tj ET 1 0 0 rg 0 0 40 40 re f 50 0 50 100 re W n 0 1 0 rg 0 0 100 "
          "100 "
          "re f Q 0 0 1 rg 70 70 30 30 re f",
          font}},
        {"stroked and filled clipping text",
         {"BT /F1 60 Tf 1 0 0 rg 0 0 1 RG 3 w 6 Tr 5 20 Td (W) Tj ET 0 1 0 rg 0 0 100 100 re f", font}},
        // A matrix near the identity still moves what it places.
        {"matrix near the identity",
         {"1.009 0 0 1.009 0 0 cm 0 0 1 rg 520 520 40 40 re f", "", "500 500 600 600"}},
        // An optional-content group set off hides its block after the rewrite too.
        {"optional content off",
         {"/OC /MC0 BDC 1 0 0 rg 0 0 100 100 re f EMC 0 0 1 rg 10 10 20 20 re f",
          "/Properties << /MC0 5 0 R >>"},
         {{5, "<< /Type /OCG /Name (Layer) >>"}},
         "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>"},
        // Soft masks placed by the CTM in force where gs set them.
        {"soft mask under a translation",
         {"1 0 0 1 30 30 cm /GS1 gs 0 0 1 rg 0 0 50 50 re f", kMaskState},
         {{6, MaskGroup(20)}}},
        {"soft mask set before the translation",
         {"/GS1 gs 1 0 0 1 30 30 cm 0 0 1 rg 0 0 50 50 re f", kMaskState},
         {{6, MaskGroup(40)}}},
        {"soft mask on text",
         {"1 0 0 1 30 30 cm /GS1 gs BT /F1 40 Tf 0 0 1 rg 0 0 Td (W) Tj ET", maskFont},
         {{6, MaskGroup(20)}}},
        // Text in every painting mode, stroked text under a scaled matrix, and spacing.
        {"render modes",
         {"BT /F1 30 Tf 2 w 1 0 0 rg 0 0 1 RG 0 Tr 5 70 Td (A) Tj 1 Tr (B) Tj 2 Tr (C) Tj 3 Tr (D) Tj 0 -40 "
          "Td 0 Tr "
          "(E) Tj 5 Tr (F) Tj ET 0 1 0 rg 0 0 100 100 re f",
          font}},
        {"stroked text under a scale", {"3 0 0 3 0 0 cm BT /F1 20 Tf 1 w 1 Tr 2 5 Td (W) Tj ET", font}},
        {"spacing and scaling under a scale",
         {"2 0 0 2 0 0 cm BT /F1 12 Tf 0.5 w 1 Tc 4 Tw 80 Tz 2 Tr 1 0 0 rg 2 20 Td (a b) Tj ET", font}},
        {"character, word and horizontal spacing",
         {"BT /F1 14 Tf 3 Tc 10 Tw 150 Tz 5 50 Td (a b c) Tj ET", font}},
    };
    ScratchFolder folder("rewrite-table");
    int row = 0;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRewrittenAsDrawn(c, folder, row++);
    }
}

// A page whose content did not load whole (a stray ID took the rest of the stream as image data)
// keeps its Contents and Resources when every page is written anew; the sound page beside it is
// written anew.
TEST(ZelkToolRewrite, APageThatDidNotLoadWholeKeepsItsContents)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    const std::string resources = std::string("/Resources << ") + kFont + " >>";
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R " + resources +
                         " >>");
    const std::string damaged = "ID\n  /F1 24 Tf\n  72 50 Td\n  (Potato) Tj\nET";
    pdf.SetStream(4, "", damaged);
    pdf.SetObject(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 7 0 R " + resources +
                         " >>");
    pdf.SetStream(7, "", "BT /F1 24 Tf 10 50 Td (Sound) Tj ET");
    ScratchFolder folder("rewrite-incomplete");
    const auto in = folder.Path() / "in.pdf";
    const auto out = folder.Path() / "out.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));
    ASSERT_EQ(Rewrite(in, out), "");

    EXPECT_EQ(PageContent(out, 1), PageContent(in, 1));
    EXPECT_EQ(PageContent(in, 1).substr(0, 3), "ID\n");
    EXPECT_NE(PageContent(out, 2), PageContent(in, 2));
    // Its resources stay: the text still has its font.
    const ProcessResult text = RunProcess({"pdftotext", "-f", "2", "-l", "2", out.string(), "-"});
    EXPECT_NE(text.output.find("Sound"), std::string::npos);
    const ProcessResult fonts = RunProcess({"pdffonts", "-f", "1", "-l", "1", out.string()});
    EXPECT_NE(fonts.output.find("Helvetica-Bold"), std::string::npos) << fonts.output;
    // qpdf warns of the damaged content as it warns of the original's; nothing worse.
    EXPECT_NE(RunProcess({"qpdf", "--check", out.string()}).exitCode, 2);
}

namespace {

// The names the page's content gives to the operator (Do, sh), in content order.
std::vector<std::string> NamesBefore(const std::string& content, const std::string& op)
{
    std::vector<std::string> names;
    std::istringstream tokens(content);
    std::string previous;
    for (std::string token; tokens >> token; previous = token)
        if (token == op && previous.size() > 1 && previous[0] == '/')
            names.push_back(previous.substr(1));
    return names;
}

// The page dictionary of page 1 as qpdf shows it.
std::string PageDictionary(const std::filesystem::path& pdf)
{
    std::istringstream lines(RunProcess({"qpdf", "--show-pages", pdf.string()}).output);
    std::string word, number;
    lines >> word >> word >> number;
    return RunProcess({"qpdf", "--show-object=" + number, pdf.string()}).output;
}

// A separation space whose tint transform gives one output where DeviceRGB takes three.
const char* const kShortTint =
    "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]";

std::string Stream(const std::string& entries, const std::string& data)
{
    const std::string length = std::to_string(data.size());
    return "<< " + entries + " /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

} // namespace

// Pages written anew keep what they read: a picture, form, shading or font the loader declined
// keeps its operator and its entry (every XObject and shading named is in the page's resources,
// and mutool finds each); an inline image or a colour its space cannot convert keeps that space
// and its samples or operands; text
// parameters at the edges, and the state a form inherits at its Do, come back as they were.
TEST(ZelkToolRewrite, PagesWrittenAnewKeepWhatTheyRead)
{
    const std::string font = kFont;
    std::string gradient;
    for (int i = 0; i < 256; ++i)
        gradient.push_back(static_cast<char>(i));
    const std::string stripes =
        Stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
               "/YStep 10 /Resources << >>",
               "0 0 5 10 re f");
    const RewriteCase cases[] = {
        {"image in a separation space of a short tint transform",
         {"q 80 0 0 80 10 10 cm /Im1 Do Q 0 0 1 rg 0 0 10 10 re f", "/XObject << /Im1 5 0 R >>"},
         {{5, Stream(std::string("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 "
                                 "/ColorSpace ") +
                         kShortTint,
                     gradient)}}},
        {"form of a short bounding box",
         {"/X Do 0 0 1 rg 0 0 10 10 re f", "/XObject << /X 5 0 R >>"},
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100]", "1 0 0 rg 20 20 50 50 re f")}}},
        {"shading of a short function",
         {"q 10 10 80 80 re W n /Sh1 sh Q 0 0 1 rg 0 0 10 10 re f",
          std::string("/Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>")}},
        // A font that cannot load shows in the default font at its size, and keeps its name and
        // entry for readers that can show it.
        {"font of a missing descendant",
         {"BT /F9 30 Tf 10 40 Td (Hello) Tj ET",
          "/Font << /F9 << /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
          "/DescendantFonts [5] >> >>"}},
        // An ExtGState that does not load (an entry of the wrong kind) is set again inside the
        // elements it applied to, for readers that take the rest of it (here its opacity).
        {"ExtGState of an entry of the wrong kind",
         {"0 0 1 rg 10 10 80 80 re f q /GS1 gs 1 0 0 rg 30 30 60 60 re f "
          "BT /F1 30 Tf 5 5 Td (Ha) Tj ET Q 0 1 0 rg 0 0 10 10 re f",
          "/ExtGState << /GS1 << /ca 0.3 /D 5 >> >> " + font}},
        // An inline image whose space cannot convert its samples is written back as read, its
        // space with its entry.
        {"inline image in a separation space of a short tint transform",
         {"q 80 0 0 80 10 10 cm BI /W 16 /H 16 /BPC 8 /CS /CS0 ID\n" + gradient +
              "\nEI Q 0 0 1 rg 0 0 10 10 re f",
          std::string("/ColorSpace << /CS0 ") + kShortTint + " >>"}},
        // An uncoloured pattern keeps its components where its underlying space cannot convert
        // them.
        {"uncoloured pattern over a separation space of a short tint transform",
         {"/CS1 cs 0.3 /P1 scn 10 10 80 80 re f",
          std::string("/ColorSpace << /CS1 [/Pattern ") + kShortTint + "] >> /Pattern << /P1 5 0 R >>"},
         {{5, stripes}}},
        // A space selected without a colour after it paints in its initial colour (the
        // Separation's full tint, DeviceRGB's black), not in the colour in force before.
        {"spaces selected without a colour",
         {"1 0 0 rg 0 0 1 RG /DeviceRGB cs 10 10 40 40 re f /CS0 CS 8 w 55 55 30 30 re S",
          "/ColorSpace << /CS0 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
          "/C1 [0 0.5 0] /N 1 >>] >>"}},
        // Colour spaces that cannot convert the operands keep the space and the operands.
        {"fill in a separation space of a short tint transform",
         {"/CS0 cs 0.5 scn 10 10 80 80 re f", std::string("/ColorSpace << /CS0 ") + kShortTint + " >>"}},
        {"stroke in a DeviceN space of a short tint transform",
         {"/CS0 CS 0.2 0.7 SCN 8 w 20 20 60 60 re S",
          "/ColorSpace << /CS0 [/DeviceN [/A /B] /DeviceCMYK "
          "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] >>"}},
        // Text parameters at the edges of what readers draw: a size of 0, a size and a horizontal
        // scale below 0, a far rise, and render modes that stroke, fill and clip in one object
        // (the clipping run last: mutool clips what follows it in the object by it at once).
        {"extreme text parameters",
         {"BT /F1 0 Tf 10 50 Td (Hidden) Tj ET BT /F1 -30 Tf 50 50 Td (Neg) Tj ET "
          "BT /F1 20 Tf -100 Tz 90 50 Td (Mirror) Tj ET BT /F1 20 Tf 1000000000 Ts 10 10 Td (Up) Tj ET "
          "q BT /F1 40 Tf 100 Tz 0 Ts 1 0 0 rg 0 0 1 RG 1 Tr 5 20 Td (W) Tj 2 Tr (M) Tj 7 Tr (I) Tj ET "
          "0 1 0 rg 0 0 100 100 re f Q",
          font}},
        // One form of no colour, line width or font of its own, drawn in four states: it draws
        // in each as the state at its Do gives.
        {"form drawn in four states",
         {"BT /F1 14 Tf 2 Tc 150 Tz 1 Tr ET 0 0 1 RG q 1 0 0 rg /X Do Q "
          "q 0 0 50 50 re W n 0 1 0 rg 5 w 1 0 0 1 50 0 cm /X Do Q "
          "BT 0 Tr /F1 9 Tf 0 Tc ET q 1 0 0 1 0 50 cm /X Do Q "
          "3 w 1 0 1 RG 1 0 0 1 50 50 cm /X Do",
          "/XObject << /X 5 0 R >> " + font},
         {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << " + font + " >>",
                     "5 5 20 20 re f 30 30 15 15 re S BT 5 35 Td (Fx) Tj ET")}}},
    };
    ScratchFolder folder("rewrite-as-read");
    int row = 0;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = ExpectRewrittenAsDrawn(c, folder, row++);
        const std::string content = PageContent(out);
        const std::string page = PageDictionary(out);
        std::vector<std::string> names = NamesBefore(content, "Do");
        const std::vector<std::string> shadings = NamesBefore(content, "sh");
        names.insert(names.end(), shadings.begin(), shadings.end());
        EXPECT_EQ(names.size(),
                  NamesBefore(c.page.content, "Do").size() + NamesBefore(c.page.content, "sh").size())
            << content;
        for (const std::string& name : names)
            EXPECT_NE(page.find("/" + name + " "), std::string::npos) << name << " in " << page;
        const ProcessResult drawn =
            RunProcess({"mutool", "draw", "-q", "-o", "/dev/null", out.string(), "1"});
        EXPECT_EQ(drawn.errorOutput.find("cannot find"), std::string::npos) << drawn.errorOutput;
    }
}

// A space the resources lack, named by an inline image or under a Pattern space, is written back
// by its name with the samples and components read: mutool reports the missing space (and exits
// 1) for the original as for the page written anew, so poppler judges the drawing here.
TEST(ZelkToolRewrite, MissingSpacesStayNamedAsRead)
{
    std::string gradient;
    for (int i = 0; i < 256; i += 16)
        gradient.append(16, static_cast<char>(i));
    struct MissingCase
    {
        RewriteCase rewrite;
        const char* kept; // in the content written anew
    };
    const MissingCase cases[] = {
        {{"inline image",
          {"q 80 0 0 80 10 10 cm BI /W 16 /H 16 /BPC 8 /CS /Nope ID\n" + gradient +
               "\nEI Q 0 0 1 rg 0 0 10 10 re f",
           ""}},
         "/CS /Nope"},
        {{"uncoloured pattern",
          {"/CS1 cs 0.3 /P1 scn 10 10 80 80 re f",
           "/ColorSpace << /CS1 [/Pattern /Nope] >> /Pattern << /P1 5 0 R >>"},
          {{5, Stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                      "/Resources << >>",
                      "0 0 5 10 re f")}}},
         "0.3 /P"},
    };
    ScratchFolder folder("rewrite-missing-spaces");
    int row = 0;
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.rewrite.name);
        const auto in = folder.Path() / ("in" + std::to_string(row) + ".pdf");
        const auto out = folder.Path() / ("out" + std::to_string(row++) + ".pdf");
        WriteFile(in, OnePageFile(c.rewrite.page, c.rewrite.objects));
        ASSERT_EQ(Rewrite(in, out), "");
        const std::string content = PageContent(out);
        EXPECT_NE(content, PageContent(in));
        EXPECT_NE(content.find(c.kept), std::string::npos) << content;
        EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
        ExpectDrawnAlike(in, out, Peer::Poppler);
    }
}

namespace {

// The rows pdffonts lists (a font kept in place shows "[none]" for its object).
std::vector<std::string> FontRows(const std::filesystem::path& pdf)
{
    std::istringstream lines(RunProcess({"pdffonts", pdf.string()}).output);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

} // namespace

// A font dictionary written in place in the page's resources (no object of its own) is written
// back as read, as one held by reference is: its encoding CMap (here a vertical one of two-byte
// codes), its ToUnicode map and its glyph procedures stay, so that readers draw and read the
// same text. The codes shown keep their lengths, three bytes among them.
TEST(ZelkToolRewrite, FontsWrittenInPlaceComeBackAsRead)
{
    const std::string descriptor = "/FontDescriptor << /Type /FontDescriptor /FontName /KozMinPr6N-Regular "
                                   "/Flags 4 /FontBBox [-437 -340 1147 1317] /ItalicAngle 0 /Ascent 1317 "
                                   "/Descent -349 /CapHeight 742 /StemV 80 >>";
    const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                  "1 begincodespacerange <00> <FF> endcodespacerange "
                                  "2 beginbfchar <41> <005A> <42> <0059> endbfchar endcmap";
    const RewriteCase cases[] = {
        {"composite font of a vertical predefined encoding",
         {"BT /F2 20 Tf 40 180 Td <6162632082a082a282a4> Tj ET",
          "/Font << /F2 << /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /90ms-RKSJ-V "
          "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> " +
              descriptor + " >>] >> >>",
          "0 0 100 200"}},
        {"simple font with a ToUnicode map",
         {"BT /F3 30 Tf 10 40 Td (AB) Tj ET",
          "/Font << /F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >> >>"},
         {{5, Stream("", toUnicode)}}},
        {"glyph-procedure font",
         {"BT /F4 20 Tf 10 40 Td (AAA) Tj ET",
          "/Font << /F4 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
          "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /square 5 0 R >> "
          "/Encoding << /Type /Encoding /Differences [65 /square] >> /FirstChar 65 /LastChar 65 "
          "/Widths [1200] >> >>"},
         {{5, Stream("", "1200 0 0 0 1000 1000 d1 0 0 1000 1000 re f")}}},
        // Codes of one, three and four bytes (UTF-8 as the codes): each is written back whole.
        {"composite font of an embedded CMap of three-byte codes",
         {"BT /F5 20 Tf 10 40 Td <61e38081f0a8a78062> Tj ET",
          "/Font << /F5 << /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding 5 0 R /ToUnicode 6 0 R "
          "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>] >> >>"},
         {{5,
           Stream("/Type /CMap /CMapName /Utf8 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                  "/Supplement 0 >>",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                  "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> endcodespacerange "
                  "4 begincidchar <61> 36 <62> 37 <e38081> 15 <f0a8a780> 18 endcidchar endcmap")},
          {6, Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                         "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> "
                         "endcodespacerange 4 beginbfchar <61> <0061> <62> <0062> <e38081> <3001> "
                         "<f0a8a780> <0058> endbfchar endcmap")}}},
    };
    ScratchFolder folder("rewrite-fonts-in-place");
    int row = 0;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = ExpectRewrittenAsDrawn(c, folder, row);
        const std::filesystem::path in = folder.Path() / ("in" + std::to_string(row++) + ".pdf");
        EXPECT_EQ(FontRows(out), FontRows(in));
        EXPECT_EQ(RunProcess({"pdftotext", out.string(), "-"}).output,
                  RunProcess({"pdftotext", in.string(), "-"}).output);
    }
}

namespace {

// The right edge of the last word pdftotext finds on page 1, in points.
double LastWordRightEdge(const std::filesystem::path& pdf)
{
    const std::string boxes = RunProcess({"pdftotext", "-bbox", pdf.string(), "-"}).output;
    const size_t word = boxes.rfind("<word ");
    const size_t edge = word == std::string::npos ? word : boxes.find("xMax=\"", word);
    return edge == std::string::npos ? -1.0 : std::stod(boxes.substr(edge + 6));
}

} // namespace

// Text of a composite font whose widths have fractions is placed by those fractions when written
// anew: a run that follows others on the line starts where poppler puts it, not a whole thousandth
// of an em short for every glyph before it. (mutool rounds such widths to whole thousandths, so it
// is no judge here.)
TEST(ZelkToolRewrite, RunsOfFractionalWidthsStayWhereTheyWere)
{
    const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                  "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                  "1 beginbfrange <0001> <0002> <0069> endbfrange endcmap";
    std::string glyphs;
    for (int i = 0; i < 40; ++i)
        glyphs += "0001";
    const Page page{"BT /F1 10 Tf 10 50 Td [<" + glyphs + "> 0.586 <" + glyphs + "> 74.577 <00020002>] TJ ET",
                    "/Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H "
                    "/ToUnicode 5 0 R /DescendantFonts [6 0 R] >> >>",
                    "0 0 300 100"};
    const std::string descendant =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /Arial "
        "/Flags 32 /FontBBox [-665 -325 2000 1006] /ItalicAngle 0 /Ascent 905 /Descent -212 "
        "/CapHeight 716 /StemV 80 >> /DW 1000 /W [1 [277.83203] 2 [556.15234]] >>";
    ScratchFolder folder("rewrite-fractional-widths");
    const auto in = folder.Path() / "in.pdf";
    const auto out = folder.Path() / "out.pdf";
    WriteFile(in, OnePageFile(page, {{5, Stream("", toUnicode)}, {6, descendant}}));
    ASSERT_EQ(Rewrite(in, out), "");
    EXPECT_NE(PageContent(out), PageContent(in));
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
    const double before = LastWordRightEdge(in);
    ASSERT_GT(before, 200.0);
    EXPECT_NEAR(LastWordRightEdge(out), before, 0.001);
}
