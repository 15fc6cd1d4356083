// zelktool make-header: the first line of a page turned into a header/footer block of the pages
// that repeat it, checked by qpdf, pdftotext and mutool; undone, the file draws as the input, and
// redone, as the first edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PaginationPeek.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PeerPictures.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The tests spell out results for four pages, such as "pages 0 1 2 3", "pages 1 3" and the
// artifact counts {0, 1, 0, 1}, and take page 9 as out of range, so a new count here means
// changing those too.
constexpr int kPages = 4;
// The render harness's bar: the share of a page's pixels that may differ.
constexpr double kBar = 0.02;

// Every page starts with the running title, then its own body; without a title on the page of
// the index given.
fs::path TitledPdf(const ScratchFolder& folder, const std::string& name, int untitled = -1)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        // Pages take even object numbers from 10 and their contents the odd number after, clear of
        // the fixed objects 1 to 3: index 2 gives page object 14 and content stream 15.
        const int page = 10 + 2 * i;
        pdf.SetObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                                std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // The default of -1 matches no index, so every page gets the title. It is both written
        // first and placed higher (y 180 against 90), which makes it the page's first line by
        // either order.
        std::string content = i == untitled ? "" : "BT /F1 10 Tf 1 0 0 1 20 180 Tm (Running title) Tj ET ";
        content += "BT /F1 12 Tf 1 0 0 1 40 90 Tm (Chapter body " + std::to_string(i + 1) + ") Tj ET";
        pdf.SetStream(page + 1, "", content);
        kids += std::to_string(page) + " 0 R ";
    }
    // The page tree is set last because its list of kids is complete only after the loop; the
    // catalog and the pages refer to it by number.
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    const fs::path path = folder / name;
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Every page drawn by zelktool render.
std::vector<RgbPicture> Rendered(const fs::path& pdf, const ScratchFolder& folder)
{
    // The file's stem in the pattern keeps the drawings of several PDFs apart in one folder.
    const std::string pattern = (folder / (pdf.stem().string() + "-%d.png")).string();
    const ProcessResult drawn = RunTool({"render", pdf.string(), "-o", pattern}, 120);
    // An ASSERT would not compile here, since it returns without a value from a function that must
    // return the pictures.
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    std::vector<RgbPicture> pictures;
    for (int page = 1; page <= kPages; ++page)
        pictures.push_back(Picture(folder / (pdf.stem().string() + "-" + std::to_string(page) + ".png")));
    return pictures;
}

void ExpectSameDrawings(const std::vector<RgbPicture>& ours, const std::vector<RgbPicture>& expected)
{
    // Stops before the loop would index past the shorter list; it leaves this helper only, and the
    // calling test goes on.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t page = 0; page < ours.size(); ++page) {
        const PageFigures figures = ComparePages(ours[page], expected[page]);
        EXPECT_TRUE(figures.sizesAgree) << "page " << page + 1;
        EXPECT_LE(figures.differingShare, kBar) << "page " << page + 1;
    }
}

TEST(ZelkToolMakeHeader, ARepeatedLineBecomesABlockOfEveryPageAndUndoRedoDrawAsBeforeAndAfter)
{
    ScratchFolder folder("tool-make-header");
    const fs::path input = TitledPdf(folder, "titled.pdf");
    const fs::path made = folder / "made.pdf";
    const ProcessResult result = RunTool({"make-header", input.string(), made.string(), "--page", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    // The pages reported are indices from 0, while --page counts from 1.
    EXPECT_EQ(result.output, "line Running title\nmode 1\npages 0 1 2 3\n");
    EXPECT_EQ(QpdfCheckFailure(made), "");
    // One header artifact a page, the title shown once on each.
    EXPECT_EQ(PaginationArtifactsPerPage(made), std::vector<int>(kPages, 1));
    for (int page = 1; page <= kPages; ++page) {
        const std::string text = PdftotextPage(made, page);
        EXPECT_EQ(Occurrences(text, "Running title"), 1) << "page " << page;
        EXPECT_EQ(Occurrences(text, "Chapter body " + std::to_string(page)), 1) << "page " << page;
        // Both files are drawn by mutool, so this comparison does not depend on zelktool's own
        // renderer.
        const PageFigures figures =
            ComparePages(MutoolPage(made, page, folder), MutoolPage(input, page, folder));
        EXPECT_LE(figures.differingShare, kBar) << "page " << page;
    }

    // Opened and saved again, the block is found again and written back.
    const fs::path again = folder / "again.pdf";
    ASSERT_EQ(RunTool({"resave", made.string(), again.string(), "--through-document", "--rewrite-content"})
                  .exitCode,
              0);
    EXPECT_EQ(PaginationArtifactsPerPage(again), std::vector<int>(kPages, 1));
    for (int page = 1; page <= kPages; ++page)
        EXPECT_EQ(Occurrences(PdftotextPage(again, page), "Running title"), 1) << "page " << page;

    const fs::path undone = folder / "undone.pdf";
    // Each run starts from the untouched input: the edit is made and undone within one process
    // before the file is saved.
    ASSERT_EQ(RunTool({"make-header", input.string(), undone.string(), "--page", "1", "--undo"}).exitCode, 0);
    EXPECT_EQ(PaginationArtifactsPerPage(undone), std::vector<int>(kPages, 0)) << "no block left";
    const fs::path redone = folder / "redone.pdf";
    ASSERT_EQ(
        RunTool({"make-header", input.string(), redone.string(), "--page", "1", "--undo", "--redo"}).exitCode,
        0);
    EXPECT_EQ(PaginationArtifactsPerPage(redone), std::vector<int>(kPages, 1));

    const std::vector<RgbPicture> before = Rendered(input, folder);
    // The input drawn by the same renderer is the reference, so a difference comes from the edit
    // and not from how two programs smooth edges.
    ExpectSameDrawings(Rendered(made, folder), before);
    ExpectSameDrawings(Rendered(undone, folder), before);
    // The redone file is held against the first edit, not the input.
    ExpectSameDrawings(Rendered(redone, folder), Rendered(made, folder));
}

TEST(ZelkToolMakeHeader, ALineMissingOnAPageOfItsParityMakesNothing)
{
    ScratchFolder folder("tool-make-header-none");
    // Index 2 is page 3, of the same parity as page 1 (index 0), so neither all pages nor those of
    // even index share the title.
    const fs::path input = TitledPdf(folder, "gap.pdf", 2);
    const fs::path out = folder / "out.pdf";
    const ProcessResult result = RunTool({"make-header", input.string(), out.string(), "--page", "1"});
    // Finding nothing to make still counts as success, and the output is written, as the checks
    // below read it.
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "line Running title\nnone\n");
    EXPECT_EQ(PaginationArtifactsPerPage(out), std::vector<int>(kPages, 0));
    for (int page = 1; page <= kPages; ++page)
        EXPECT_EQ(Occurrences(PdftotextPage(out, page), "Running title"), page == 3 ? 0 : 1)
            << "page " << page;

    // From page 2 the pages of odd index all have it: a block of those only.
    const fs::path odd = folder / "odd.pdf";
    const ProcessResult second = RunTool({"make-header", input.string(), odd.string(), "--page", "2"});
    ASSERT_EQ(second.exitCode, 0) << second.errorOutput;
    // Page 2 is index 1; indices 1 and 3 both carry the title, so the gap at index 2 does not
    // matter, and mode 2 is reported instead of 1.
    EXPECT_EQ(second.output, "line Running title\nmode 2\npages 1 3\n");
    EXPECT_EQ(PaginationArtifactsPerPage(odd), (std::vector<int>{0, 1, 0, 1}));
    for (int page = 1; page <= kPages; ++page)
        EXPECT_EQ(Occurrences(PdftotextPage(odd, page), "Running title"), page == 3 ? 0 : 1)
            << "page " << page;

    // A missing --page is a usage error with exit code 2; a page number beyond the file's four
    // pages fails with 1.
    EXPECT_EQ(RunTool({"make-header", input.string(), odd.string()}).exitCode, 2);
    EXPECT_EQ(RunTool({"make-header", input.string(), odd.string(), "--page", "9"}).exitCode, 1);
}

} // namespace
