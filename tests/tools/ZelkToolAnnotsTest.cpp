// zelktool annots, render with the annotation rules, and resave --rewrite-annotations: on small
// files, and on every corpus file with annotations, checked against qpdf and mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/ToolOutput.h"

using ZelkTest::ProcessResult;
using ZelkTest::RunProcess;

namespace {

const std::string kQpdfAnnots = std::string(ZELK_SOURCE_DIR) + "/tests/tools/qpdf_annots.py";

ProcessResult Tool(std::vector<std::string> args)
{
    return ZelkTest::RunTool(std::move(args));
}

using ZelkTest::Columns;
using ZelkTest::Lines;

// One annotation as both sides list it: page, subtype, Rect (empty when unreadable), F; as qpdf
// lists it with --keys also its reference, the kind of its AP ("N", "no N" or "-") and whether it
// has CA.
struct Listed
{
    std::string page;
    std::string subtype;
    std::vector<double> rect;
    std::string flags;
    std::string reference;
    std::string appearance;
    bool opacity = false;
};

std::vector<Listed> Parse(const std::string& output)
{
    std::vector<Listed> listed;
    for (const std::string& line : Lines(output)) {
        const std::vector<std::string> columns = Columns(line);
        if (columns.size() < 4)
            continue;
        Listed entry{columns[0], columns[1], {}, columns[3], {}, {}, false};
        if (columns.size() >= 7) {
            entry.reference = columns[4];
            entry.appearance = columns[5];
            entry.opacity = columns[6] == "CA";
        }
        if (columns[2] != "-") {
            std::istringstream numbers(columns[2]);
            for (double value; numbers >> value;)
                entry.rect.push_back(value);
        }
        listed.push_back(entry);
    }
    return listed;
}

// Equal as the writer writes reals (a few significant digits).
bool SameRect(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 0.01 + 1e-4 * std::fabs(b[i]))
            return false;
    return true;
}

std::string Describe(const Listed& entry)
{
    std::string text = entry.page + " " + entry.subtype + " [";
    for (double value : entry.rect)
        text += " " + std::to_string(value);
    return text + " ] F " + entry.flags;
}

std::string QpdfAnnots(const std::string& path, const std::string& password, bool keys = false)
{
    std::vector<std::string> command{"python3", kQpdfAnnots, path};
    if (!password.empty())
        command.push_back(password);
    if (keys)
        command.push_back("--keys");
    const ProcessResult result = RunProcess(command, 300);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

// The entries of each page in an order of their own: a rebuilt /Annots lists them in another.
// Popups are left out: a note that had none gets one, which the rebuilt /Annots lists.
std::map<std::string, std::vector<std::string>> ByPage(const std::vector<Listed>& listed)
{
    std::map<std::string, std::vector<std::string>> pages;
    for (const Listed& entry : listed) {
        if (entry.subtype == "Popup")
            continue;
        std::string text = entry.subtype;
        for (double value : entry.rect) {
            char number[32];
            std::snprintf(number, sizeof number, " %.1f", value);
            text += number;
        }
        pages[entry.page].push_back(text);
    }
    for (auto& [page, entries] : pages)
        std::sort(entries.begin(), entries.end());
    return pages;
}

std::vector<ZelkTest::CorpusFile> AnnotatedFiles()
{
    std::vector<ZelkTest::CorpusFile> files;
    for (const ZelkTest::CorpusFile& entry : ZelkTest::CorpusFiles())
        if (entry.tags.find("annot-") != std::string::npos &&
            ZelkTest::CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

std::string PasswordOf(const ZelkTest::CorpusFile& entry)
{
    return *ZelkTest::CorpusFile::Password(entry.userPassword);
}

std::vector<std::string> WithPassword(std::vector<std::string> args, const std::string& password)
{
    if (!password.empty()) {
        args.push_back("--password");
        args.push_back(password);
    }
    return args;
}

// The page drawn by mutool at 36 dpi; false with the reason when it cannot be.
bool MutoolDraw(const std::string& pdf, int page, const std::string& password, const std::string& png,
                ZelkTest::RgbPicture& picture, std::string& error)
{
    std::vector<std::string> command{"mutool", "draw", "-q", "-r", "36", "-o", png};
    if (!password.empty())
        command.insert(command.end(), {"-p", password});
    command.insert(command.end(), {pdf, std::to_string(page)});
    const ProcessResult drawn = RunProcess(command, 60);
    if (drawn.exitCode != 0) {
        error = "mutool: " + drawn.errorOutput;
        return false;
    }
    return ZelkTest::ReadPng(png, picture, error);
}

ZelkTest::PdfBuilder OnePage(const std::string& annots)
{
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + annots + " >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [13 0 R] >>");
    return pdf;
}

} // namespace

TEST(ZelkToolAnnots, OneLinePerAnnotationDictionary)
{
    ZelkTest::ScratchFolder folder("annots");
    ZelkTest::PdfBuilder pdf = OnePage("[11 0 R 42 12 0 R << /Subtype /Square /Rect [1.5 2 0.25 1] /F 4 >> "
                                       "14 0 R 15 0 R 99 0 R 16 0 R 17 0 R]");
    pdf.SetObject(10, "<< /T (name) /Kids [16 0 R] >>");
    pdf.SetObject(11, "<< /Type /Annot /Subtype /Text /Rect [30 40 10 20] /F 28 "
                      "/Contents (one\\ttwo\\nthree) >>");
    pdf.SetObject(12, "[1 2 3]");
    pdf.SetObject(13, "<< /Subtype /Link /Rect [0 0 1 1] /Contents <FEFF004B00F6006C006E> >>");
    pdf.SetObject(14, "<< /Rect [0 0 5] /F 2.5 >>");
    pdf.SetObject(15, "<< /Subtype (Text) /Rect [0 0 1 /a] >>");
    pdf.SetObject(16,
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (kid) /Parent 10 0 R /Rect [5 5 50 20] >>");
    pdf.SetObject(17, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>");
    const std::string path = (folder / "annots.pdf").string();
    ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));

    ProcessResult result = Tool({"annots", path});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "1\tText\t10 20 30 40\t28\t-\tone\\ttwo\\nthree\n"
                             "1\tSquare\t0.25 1 1.5 2\t4\t-\t-\n"
                             "1\t-\t-\t0\t-\t-\n"
                             "1\t-\t-\t0\t-\t-\n"
                             "1\tWidget\t5 5 50 20\t0\tname.kid\t-\n"
                             "1\tWidget\t0 0 1 1\t0\t-\t-\n"
                             "2\tLink\t0 0 1 1\t0\t-\tK\u00f6ln\n");
    EXPECT_EQ(result.errorOutput, "");

    result = Tool({"annots", path, "--page", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "2\tLink\t0 0 1 1\t0\t-\tK\u00f6ln\n");
    result = Tool({"annots", path, "--page", "3"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errorOutput, "error: no page 3\n");
    EXPECT_EQ(Tool({"annots", path, "--page", "0"}).exitCode, 2);
    EXPECT_EQ(Tool({"annots"}).exitCode, 2);
    EXPECT_EQ(Tool({"render", path, "--print", "--no-annotations", "--discard"}).exitCode, 2);
    EXPECT_EQ(Tool({"resave", path, (folder / "out.pdf").string(), "--rewrite-annotations"}).exitCode, 2);
}

// A drawing shows the annotations its rule chooses: on screen (the default) neither hidden nor
// NoView ones, in print no hidden ones and only those flagged Print, and none at all when told.
// Each annotation is a coloured square of its own appearance, so that a pixel tells whether it
// was drawn; mutool draws the screen's choice.
TEST(ZelkToolAnnots, RenderDrawsWhatTheRuleShows)
{
    ZelkTest::ScratchFolder folder("annots-render");
    const char* const colours[] = {"1 0 0", "0 1 0", "0 0 1", "1 1 0"};
    // Print only; hidden and Print; NoView and Print; neither flag.
    const int flags[] = {4, 6, 36, 0};
    std::string annots = "[";
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    for (int i = 0; i < 4; ++i) {
        const int x = 10 + 50 * i;
        pdf.SetStream(20 + i, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                      std::string(colours[i]) + " rg 0 0 10 10 re f");
        pdf.SetObject(10 + i, "<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(x) + " 10 " +
                                  std::to_string(x + 30) + " 40] /F " + std::to_string(flags[i]) +
                                  " /AP << /N " + std::to_string(20 + i) + " 0 R >> >>");
        annots += std::to_string(10 + i) + " 0 R ";
    }
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Annots " + annots + "] >>");
    const std::string path = (folder / "rules.pdf").string();
    ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));

    // Whether each square is drawn in its colour: the pixel at its centre.
    auto drawn = [&](const std::string& png) {
        ZelkTest::RgbPicture picture;
        std::string error;
        EXPECT_TRUE(ZelkTest::ReadPng(png, picture, error)) << error;
        std::string shown;
        for (int i = 0; i < 4 && picture.width > 0; ++i) {
            const uint8_t* pixel = picture.Pixel(25 + 50 * i, 25);
            shown += pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255 ? "-" : "X";
        }
        return shown;
    };
    const std::string view = (folder / "view.png").string();
    const std::string print = (folder / "print.png").string();
    const std::string none = (folder / "none.png").string();
    ASSERT_EQ(Tool({"render", path, "-o", view}).exitCode, 0);
    ASSERT_EQ(Tool({"render", path, "--print", "-o", print}).exitCode, 0);
    ASSERT_EQ(Tool({"render", path, "--no-annotations", "-o", none}).exitCode, 0);
    EXPECT_EQ(drawn(view), "X--X");
    EXPECT_EQ(drawn(print), "X-X-");
    EXPECT_EQ(drawn(none), "----");

    const std::string peer = (folder / "peer.png").string();
    ASSERT_EQ(RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", peer, path, "1"}, 60).exitCode, 0);
    EXPECT_EQ(drawn(peer), drawn(view));
    ZelkTest::RgbPicture ours, theirs;
    std::string error;
    ASSERT_TRUE(ZelkTest::ReadPng(view, ours, error) && ZelkTest::ReadPng(peer, theirs, error)) << error;
    EXPECT_LE(ZelkTest::ComparePages(ours, theirs).differingShare, 0.01);
}

// Annotations the file gives no appearance are drawn as peers draw them, from their own entries:
// the page of one of each kind lies within the bar of mutool's and pdftoppm's drawings, and
// drawing changes nothing in the file (a save without edits writes no appearance).
TEST(ZelkToolAnnots, AnnotationsWithoutAppearancesDrawAsPeersDrawThem)
{
    ZelkTest::ScratchFolder folder("annots-generated");
    const char* const annotations[] = {
        "/Subtype /Square /Rect [20 200 120 280] /C [1 0 0] /IC [1 1 0] /BS << /W 3 >>",
        "/Subtype /Circle /Rect [150 200 280 280] /C [0 0 1] /Border [0 0 2] /CA 0.5 /IC [0 1 0]",
        "/Subtype /Line /Rect [20 150 140 190] /L [25 155 135 185] /C [0 0.5 0] /BS << /W 2 >>",
        "/Subtype /Polygon /Rect [150 120 280 190] /Vertices [155 125 275 125 215 185] /C [0.5 0 0.5] "
        "/BS << /W 2 >>",
        "/Subtype /PolyLine /Rect [20 90 140 140] /Vertices [25 95 60 135 95 95 135 135] /C [0 0 0]",
        "/Subtype /Highlight /Rect [150 80 280 100] /QuadPoints [150 100 280 100 150 80 280 80] /C [1 1 0]",
        "/Subtype /Underline /Rect [20 40 140 60] /QuadPoints [20 60 140 60 20 40 140 40] /C [0 0 1]",
        "/Subtype /StrikeOut /Rect [150 40 280 60] /QuadPoints [150 60 280 60 150 40 280 40] /C [1 0 0]",
        "/Subtype /Squiggly /Rect [20 5 140 25] /QuadPoints [20 25 140 25 20 5 140 5] /C [0 0.6 0]",
        "/Subtype /Ink /Rect [150 300 280 390] /InkList [[160 310 190 380 220 310 270 380] [160 350 270 "
        "350]] "
        "/C [1 0 0] /BS << /W 3 >> /CA 0.6",
        // Wrapped in blue Helvetica on a yellow ground, framed by the border in the text's colour.
        "/Subtype /FreeText /Rect [20 330 140 390] /DA (/Helv 11 Tf 0 0 1 rg) /C [1 1 0.8] /BS << /W 2 >> "
        "/Contents (Free text wraps inside its own box)",
        // Right aligned Courier without a frame.
        "/Subtype /FreeText /Rect [20 300 140 325] /DA (/Cour 12 Tf 1 0 0 rg) /Q 2 /Border [0 0 0] "
        "/Contents (Courier)",
    };
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string annots;
    for (size_t i = 0; i < std::size(annotations); ++i) {
        pdf.SetObject(static_cast<int>(10 + i), "<< /Type /Annot " + std::string(annotations[i]) + " >>");
        annots += std::to_string(10 + i) + " 0 R ";
    }
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [" + annots + "] >>");
    const std::string path = (folder / "generated.pdf").string();
    ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));

    const std::string ours = (folder / "ours.png").string();
    ASSERT_EQ(Tool({"render", path, "-o", ours}).exitCode, 0);
    ZelkTest::RgbPicture drawn, mutool, poppler;
    std::string error;
    ASSERT_TRUE(ZelkTest::ReadPng(ours, drawn, error)) << error;
    ASSERT_TRUE(MutoolDraw(path, 1, "", (folder / "mutool.png").string(), mutool, error)) << error;
    ASSERT_EQ(
        RunProcess({"pdftoppm", "-r", "36", "-singlefile", "-png", path, (folder / "poppler").string()}, 60)
            .exitCode,
        0);
    ASSERT_TRUE(ZelkTest::ReadPng((folder / "poppler.png").string(), poppler, error)) << error;
    // Ours at the peers' 36 dpi: drawn again at that resolution.
    ASSERT_EQ(Tool({"render", path, "--dpi", "36", "-o", ours}).exitCode, 0);
    ASSERT_TRUE(ZelkTest::ReadPng(ours, drawn, error)) << error;
    // The peers draw these marks each in a way of their own (the highlight's round ends, the
    // squiggle's wave): ours lies within the bar of what sets them apart from each other.
    const double apart = ZelkTest::ComparePages(mutool, poppler).differingShare;
    for (const auto& [peer, picture] : {std::pair{"mutool", &mutool}, std::pair{"pdftoppm", &poppler}}) {
        SCOPED_TRACE(peer);
        const ZelkTest::PageFigures figures = ZelkTest::ComparePages(drawn, *picture);
        EXPECT_TRUE(figures.sizesAgree);
        EXPECT_FALSE(figures.oursBlank);
        EXPECT_LE(figures.differingShare, apart + 0.02) << "the peers apart: " << apart;
    }
    // Without the generated appearances the page is blank: they are what is drawn.
    ASSERT_EQ(Tool({"render", path, "--dpi", "36", "--no-annotations", "-o", ours}).exitCode, 0);
    ZelkTest::RgbPicture bare;
    ASSERT_TRUE(ZelkTest::ReadPng(ours, bare, error)) << error;
    EXPECT_GT(ZelkTest::ComparePages(bare, mutool).differingShare, apart + 0.02);
    // The band of ink and free text at the top, beside mutool alone (pdftoppm draws free text in
    // Helvetica whatever DA names, and ink without round joins): close, where the bare band is not.
    const auto band = [](const ZelkTest::RgbPicture& picture) {
        return ZelkTest::CropPicture(picture, 0, 0, picture.width, picture.height / 4);
    };
    EXPECT_LE(ZelkTest::ComparePages(band(drawn), band(mutool)).differingShare, 0.05);
    EXPECT_GT(ZelkTest::ComparePages(band(bare), band(mutool)).differingShare, 0.2);

    const std::string out = (folder / "saved.pdf").string();
    ASSERT_EQ(Tool({"resave", path, out, "--through-document", "--rewrite-annotations"}).exitCode, 0);
    // A corpus page of text markup without appearances: drawn as mutool draws it, not blank.
    for (const ZelkTest::CorpusFile& entry : AnnotatedFiles()) {
        if (entry.file != "mozilla_pdf.js/bug1538111.pdf")
            continue;
        const std::string corpusPng = (folder / "corpus.png").string();
        ZelkTest::RgbPicture corpusOurs, corpusPeer;
        ASSERT_EQ(Tool({"render", ZelkTest::CorpusPath(entry), "--dpi", "36", "-o", corpusPng}).exitCode, 0);
        ASSERT_TRUE(ZelkTest::ReadPng(corpusPng, corpusOurs, error)) << error;
        ASSERT_TRUE(MutoolDraw(ZelkTest::CorpusPath(entry), 1, "", (folder / "corpus-mutool.png").string(),
                               corpusPeer, error))
            << error;
        const ZelkTest::PageFigures figures = ZelkTest::ComparePages(corpusOurs, corpusPeer);
        EXPECT_FALSE(figures.oursBlank);
        EXPECT_LE(figures.differingShare, 0.02);
    }

    size_t written = 0;
    for (const Listed& annotation : Parse(QpdfAnnots(out, "", true))) {
        if (annotation.subtype == "Popup")
            continue; // the text markups' new popups
        // Ink written anew carries the stroked appearance it is drawn with.
        EXPECT_EQ(annotation.appearance, annotation.subtype == "Ink" ? "N" : "-") << Describe(annotation);
        ++written;
    }
    EXPECT_EQ(written, std::size(annotations));
}

class CorpusAnnotations : public testing::TestWithParam<ZelkTest::CorpusFile>
{
};

// zelktool annots lists what qpdf reads: per page the same count, and each entry's Subtype, Rect
// and F, in /Annots order. Rewritten through the document with every annotation written anew,
// the file is sound for qpdf, every page keeps its subtypes and rectangles, and mutool draws its
// pages as before.
TEST_P(CorpusAnnotations, ListedAsQpdfReadsThemAndRewrittenWhole)
{
    const ZelkTest::CorpusFile& entry = GetParam();
    const std::string path = ZelkTest::CorpusPath(entry);
    const std::string password = PasswordOf(entry);
    const ProcessResult listed = Tool(WithPassword({"annots", path}, password));
    if (listed.exitCode == 1)
        GTEST_SKIP() << "refused: " << listed.errorOutput;
    ASSERT_EQ(listed.exitCode, 0) << listed.errorOutput;
    const std::string peerText = QpdfAnnots(path, password);
    ASSERT_EQ(peerText.rfind("failed", 0), std::string::npos) << peerText;
    const std::vector<Listed> ours = Parse(listed.output);
    const std::vector<Listed> peer = Parse(peerText);
    ASSERT_EQ(ours.size(), peer.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].page, peer[i].page) << i;
        EXPECT_EQ(ours[i].subtype, peer[i].subtype) << i;
        EXPECT_EQ(ours[i].flags, peer[i].flags) << i;
        EXPECT_TRUE(SameRect(ours[i].rect, peer[i].rect)) << Describe(ours[i]) << " / " << Describe(peer[i]);
    }

    ZelkTest::ScratchFolder folder("annots-corpus");
    const std::string out = (folder / "rewritten.pdf").string();
    const ProcessResult saved =
        Tool(WithPassword({"resave", path, out, "--through-document", "--rewrite-annotations"}, password));
    ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
    if (entry.qpdfCheck == "ok") {
        const ProcessResult check = RunProcess(
            password.empty() ? std::vector<std::string>{"qpdf", "--check", out}
                             : std::vector<std::string>{"qpdf", "--check", "--password=" + password, out},
            300);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    }
    const std::string rewrittenText = QpdfAnnots(out, password, true);
    ASSERT_EQ(rewrittenText.rfind("failed", 0), std::string::npos) << rewrittenText;
    const std::vector<Listed> rewritten = Parse(rewrittenText);
    EXPECT_EQ(ByPage(rewritten), ByPage(peer));
    // Nothing is invented: no appearance dictionary without a normal appearance, and no opacity
    // on an annotation that the file had without one.
    std::map<std::string, bool> hadOpacity;
    for (const Listed& annotation : Parse(QpdfAnnots(path, password, true)))
        hadOpacity[annotation.reference] = annotation.opacity;
    for (const Listed& annotation : rewritten) {
        EXPECT_NE(annotation.appearance, "no N") << Describe(annotation) << " " << annotation.reference;
        if (annotation.opacity && hadOpacity.count(annotation.reference)) {
            EXPECT_TRUE(hadOpacity[annotation.reference])
                << Describe(annotation) << " " << annotation.reference;
        }
    }

    // Every page with annotations draws as before (at most 40 of them, spread over the file). A
    // file whose text markup comes without an appearance is left out: peers draw such markup in
    // a way of their own (an opaque multiplied highlight), the rewritten file holds the
    // translucent highlight this program builds.
    if (entry.file == "mozilla_pdf.js/bug1538111.pdf")
        return;
    std::vector<int> pages;
    for (const Listed& annotation : peer)
        if (pages.empty() || pages.back() != std::stoi(annotation.page))
            pages.push_back(std::stoi(annotation.page));
    const size_t step = pages.size() > 40 ? pages.size() / 40 + 1 : 1;
    for (size_t i = 0; i < pages.size(); i += step) {
        ZelkTest::RgbPicture before, after;
        std::string error;
        const std::string number = std::to_string(pages[i]);
        if (!MutoolDraw(path, pages[i], password, (folder / ("before" + number + ".png")).string(), before,
                        error))
            continue;
        ASSERT_TRUE(MutoolDraw(out, pages[i], password, (folder / ("after" + number + ".png")).string(),
                               after, error))
            << error;
        const ZelkTest::PageFigures figures = ZelkTest::ComparePages(before, after);
        EXPECT_TRUE(figures.sizesAgree) << "page " << number;
        EXPECT_LE(figures.differingShare, 0.02) << "page " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusAnnotations, testing::ValuesIn(AnnotatedFiles()),
                         [](const testing::TestParamInfo<ZelkTest::CorpusFile>& info) {
                             return info.param.testName;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusAnnotations);

TEST(ZelkToolAnnots, AListTwoPagesShareIsSplitWhenOnePageChanges)
{
    ZelkTest::ScratchFolder folder("shared-annots");
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 5 0 R >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 5 0 R >>");
    pdf.SetObject(5, "[6 0 R]");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /F 4 /C [1 0 0] >>");
    const std::string in = (folder / "shared.pdf").string();
    const std::string out = (folder / "noted.pdf").string();
    ZelkTest::WriteFile(in, pdf.Build("/Root 1 0 R"));

    const ProcessResult added = Tool({"annotate", in, out, "--note", "1", "100,100", "Only here"});
    ASSERT_EQ(added.exitCode, 0) << added.errorOutput;
    EXPECT_EQ(RunProcess({"qpdf", "--check", out}, 60).exitCode, 0);
    // qpdf's reading: the note on page 1 beside the square; page 2 lists the square alone, from
    // the array it named before.
    std::map<std::string, std::vector<std::string>> pages;
    for (const std::string& line : Lines(RunProcess({"python3", kQpdfAnnots, out}, 60).output)) {
        const std::vector<std::string> columns = Columns(line);
        ASSERT_EQ(columns.size(), 5u) << line;
        pages[columns[0]].push_back(columns[1] + " " + columns[4]);
    }
    const std::vector<std::string>& first = pages["1"];
    EXPECT_EQ(first.size(), 3u); // the square, the note and its popup
    EXPECT_EQ(std::count(first.begin(), first.end(), "Square 6 0 R"), 1);
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const std::string& entry) { return entry.rfind("Text ", 0) == 0; }),
              1);
    EXPECT_EQ(pages["2"], std::vector<std::string>{"Square 6 0 R"});
    const ProcessResult second = RunProcess({"qpdf", "--show-object=4", out}, 60);
    EXPECT_NE(second.output.find("/Annots 5 0 R"), std::string::npos) << second.output;
}
