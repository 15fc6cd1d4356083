// Widgets of real form files given new border and background colours and border styles through
// their setters, saved through the document: qpdf finds the saved file sound, and zelktool draws
// its widget pages as mutool and pdftoppm draw them. Files whose form asks viewers to make their
// own appearances are only checked by qpdf: the peers draw those widgets anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The share of differing pixels the frames may add beside each peer. mutool antialiases a
// frame's edges as we do (dod_character.pdf's first page, every text field and image button
// framed anew, adds 0.2 %). pdftoppm moves thin strokes onto whole pixels (stroke adjustment):
// there the frames add 2.1 %, as much as they add between pdftoppm's drawing and mutool's.
constexpr double kBars[] = {0.005, 0.025};

const char* const kFiles[] = {
    "Hopding_pdf-lib/form_to_flatten.pdf",
    "Hopding_pdf-lib/with_annots.pdf",
    "Hopding_pdf-lib/dod_character.pdf",
    "Hopding_pdf-lib/with_comments.pdf",
};

RgbPicture Png(const std::filesystem::path& path)
{
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(path.string(), picture, error)) << path << ": " << error;
    return picture;
}

struct Drawn
{
    RgbPicture ours;
    // Beside mutool's and pdftoppm's drawing; empty when a program fails.
    std::vector<PageFigures> figures;
};

// The page drawn by zelktool and by the peers.
Drawn BesidePeers(const std::filesystem::path& pdf, const std::string& page,
                  const std::filesystem::path& folder)
{
    const auto ours = folder / "ours.png";
    const auto mutool = folder / "mutool.png";
    const auto poppler = folder / "poppler";
    const ProcessResult drawn =
        RunProcess({ZELK_TOOL_PATH, "render", pdf.string(), "--page", page, "-o", ours.string()}, 240);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    const ProcessResult mu =
        RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", mutool.string(), pdf.string(), page}, 240);
    const ProcessResult pop = RunProcess({"pdftoppm", "-r", "72", "-f", page, "-l", page, "-singlefile",
                                          "-png", pdf.string(), poppler.string()},
                                         240);
    if (drawn.exitCode != 0 || mu.exitCode != 0 || pop.exitCode != 0)
        return {};
    Drawn result{Png(ours), {}};
    result.figures = {ComparePages(result.ours, Png(mutool)),
                      ComparePages(result.ours, Png(folder / "poppler.png"))};
    return result;
}

// Every widget of the page framed anew: the styles in turn, widths 1 and 2, colours that show.
int32_t Reframe(Document& document, Page& page, int32_t& turn)
{
    Repository& repository = *document.GetRepository();
    int32_t framed = 0;
    for (const std::shared_ptr<WidgetAnnotation>& widget :
         page.GetAnnotationsManager().GetWidgetAnnotations()) {
        const int32_t style = turn % 5;
        widget->SetBorderStyle(style);
        widget->SetBorderWidth(1.0f + static_cast<float>(turn % 2));
        widget->SetBorderColor(
            std::make_shared<ColorDeviceRGB>(repository.GetColorSpaces().GetDeviceRGB(), 0.8f, 0.1f, 0.1f));
        widget->SetBackgroundColor(
            std::make_shared<ColorDeviceGray>(repository.GetColorSpaces().GetDeviceGray(), 0.85f));
        ++turn;
        ++framed;
    }
    return framed;
}

} // namespace

TEST(WidgetFrameCorpus, ReframedWidgetsSaveSoundAndDrawAsPeersDraw)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("widget-frames");
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        std::optional<CorpusFile> entry;
        for (const CorpusFile& file : CorpusFiles())
            if (file.file == name)
                entry = file;
        ASSERT_TRUE(entry) << "not in the manifest";
        CountingDocument document;
        ASSERT_TRUE(document.Open(CorpusPath(*entry)));
        std::vector<int32_t> framedPages;
        int32_t turn = 0;
        for (int32_t index = 0; index < document.GetPageCount(); ++index)
            if (Page* page = document.GetPage(index); page && Reframe(document, *page, turn) > 0)
                framedPages.push_back(index + 1);
        ASSERT_FALSE(framedPages.empty());

        const auto saved = folder.Path() / (std::filesystem::path(name).stem().string() + "-framed.pdf");
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 120);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        if (entry->HasTag("need-appearances"))
            continue;

        // The first framed page, ours beside both peers, before and after: the frames add no
        // more differing pixels than the rendering check allows a page (some pages differ from a
        // peer already, for reasons of their own).
        const std::string page = std::to_string(framedPages.front());
        const Drawn original = BesidePeers(CorpusPath(*entry), page, folder.Path());
        const Drawn framed = BesidePeers(saved, page, folder.Path());
        const std::vector<PageFigures>& before = original.figures;
        const std::vector<PageFigures>& after = framed.figures;
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(after.size(), 2u);
        // The frames show.
        EXPECT_GT(ComparePages(original.ours, framed.ours).differingShare, 0.0);
        for (size_t peer = 0; peer < 2; ++peer) {
            SCOPED_TRACE(peer == 0 ? "mutool" : "pdftoppm");
            EXPECT_TRUE(after[peer].sizesAgree);
            EXPECT_FALSE(after[peer].oursBlank);
            EXPECT_LE(after[peer].differingShare, before[peer].differingShare + kBars[peer])
                << "PSNR " << after[peer].psnr << ", before " << before[peer].psnr;
        }
    }
}
