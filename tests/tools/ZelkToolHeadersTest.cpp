// zelktool with header and footer artifacts: resave --through-document regroups them into blocks
// as pages load and, with --rewrite-content, writes them back into every page of their range, the
// file drawing and reading as before; render --jobs draws pages whose loads regroup artifacts on
// several threads at once, as the pages draw one by one.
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

constexpr int kPages = 6;

// Every page has its number and a running head drawn by one form; the pages of even index also a
// footer, a form moved down to the bottom by the placing matrix.
fs::path HeadedPdf(const ScratchFolder& folder)
{
    const std::string artifact = "/Artifact <</Type /Pagination /Subtype /Header>> BDC ";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.SetStream(
        4, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string("\xC0\x20\x20\x20\x20\xC0", 6));
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> "
                  "/XObject << /Im 4 0 R >> >>",
                  "BT /F1 10 Tf 1 0 0 1 40 182 Tm (Running head) Tj ET q 20 0 0 10 10 180 cm /Im Do Q");
    pdf.SetStream(6,
                  "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> >>",
                  "BT /F1 8 Tf 1 0 0 1 60 180 Tm (Odd footer) Tj ET");
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        const int page = 10 + 2 * i;
        pdf.SetObject(page,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                          std::to_string(page + 1) +
                          " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /H 5 0 R /B 6 0 R >> >> >>");
        std::string content = "BT /F1 12 Tf 1 0 0 1 90 90 Tm (Page " + std::to_string(i + 1) + ") Tj ET " +
                              artifact + "/H Do EMC";
        if (i % 2 == 0)
            content += " " + artifact + "q 1 0 0 1 0 -170 cm /B Do Q EMC";
        pdf.SetStream(page + 1, "", content);
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    const fs::path path = folder / "headed.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

TEST(ZelkToolHeaders, ArtifactsRegroupedOnLoadAreWrittenBackLosingNothing)
{
    ScratchFolder folder("tool-headers");
    const fs::path input = HeadedPdf(folder);
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "content rewritten" : "content kept");
        const fs::path output = folder / (rewrite ? "rewritten.pdf" : "kept.pdf");
        std::vector<std::string> args{"resave", input.string(), output.string(), "--through-document"};
        if (rewrite)
            args.push_back("--rewrite-content");
        const ProcessResult saved = RunTool(args);
        ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(output), "");
        // Once each, the footer on the pages of even index only: no header doubled or spread.
        EXPECT_EQ(PaginationArtifactsPerPage(output), (std::vector<int>{2, 1, 2, 1, 2, 1}));
        for (int page = 1; page <= kPages; ++page) {
            const std::string text = PdftotextPage(output, page);
            EXPECT_EQ(text, PdftotextPage(input, page)) << "page " << page;
            EXPECT_EQ(Occurrences(text, "Running head"), 1) << "page " << page;
            EXPECT_EQ(Occurrences(text, "Odd footer"), page % 2) << "page " << page;
            const PageFigures figures =
                ComparePages(MutoolPage(output, page, folder), MutoolPage(input, page, folder));
            EXPECT_TRUE(figures.sizesAgree);
            EXPECT_LE(figures.differingShare, 0.001) << "page " << page;
        }
    }
}

TEST(ZelkToolHeaders, PagesLoadingOnSeveralThreadsRegroupTheirArtifactsAndDrawAsOneByOne)
{
    ScratchFolder folder("tool-headers-jobs");
    const fs::path input = HeadedPdf(folder);
    const std::string one = (folder / "one-%d.png").string();
    const std::string four = (folder / "four-%d.png").string();
    const ProcessResult single = RunTool({"render", input.string(), "-o", one}, 120);
    ASSERT_EQ(single.exitCode, 0) << single.errorOutput;
    const ProcessResult jobs = RunTool({"render", input.string(), "--jobs", "4", "-o", four}, 120);
    ASSERT_EQ(jobs.exitCode, 0) << jobs.errorOutput;
    for (int page = 1; page <= kPages; ++page) {
        const RgbPicture alone = Picture(folder / ("one-" + std::to_string(page) + ".png"));
        const PageFigures together =
            ComparePages(Picture(folder / ("four-" + std::to_string(page) + ".png")), alone);
        EXPECT_EQ(together.differingShare, 0.0) << "page " << page;
        // The blocks draw what the artifacts drew.
        const PageFigures peer = ComparePages(alone, MutoolPage(input, page, folder));
        EXPECT_LE(peer.differingShare, 0.01) << "page " << page;
    }
}

} // namespace
