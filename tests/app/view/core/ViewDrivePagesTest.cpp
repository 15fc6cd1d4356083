// The page delete and move edits saved by view_drive and read back by the peers: pdfinfo counts
// the pages, pdftotext finds each page's text at its new place (and, after --undo, at its old
// one), qpdf --check finds the file sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

std::string ViewDrive()
{
    // The program is looked for in the folder of the page compare tool, so the two have to be
    // built into the same place.
    return (fs::path(ZELK_PAGE_COMPARE_PATH).parent_path() / "view_drive").string();
}

int32_t PageCount(const fs::path& file)
{
    // Takes the first line that begins with "Pages:" and converts what follows those six
    // characters; stoi skips the padding. A file pdfinfo cannot read gives no such line and so -1,
    // which fails the callers' comparisons.
    const ProcessResult info = RunProcess({"pdfinfo", file.string()});
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0)
            return std::stoi(line.substr(6));
    return -1;
}

std::string PageText(const fs::path& file, int32_t number)
{
    // Pages count from 1 here, and the same number as first and last limits the text to one page.
    // A failed run is not reported by itself; it shows as empty or partial text.
    const std::string n = std::to_string(number);
    return RunProcess({"pdftotext", "-q", "-f", n, "-l", n, file.string(), "-"}).output;
}

std::vector<int32_t> Numbers(const std::string& printed)
{
    // Turns "pages 1 4 2 3" into {1, 4, 2, 3}, stopping at the first word that is not a number.
    // Output with another first word gives an empty list, which matches none of the expected
    // orders.
    std::istringstream words(printed);
    std::string word;
    words >> word;
    std::vector<int32_t> numbers;
    for (int32_t n; words >> n;)
        numbers.push_back(n);
    return word == "pages" ? numbers : std::vector<int32_t>{};
}

} // namespace

TEST(ViewDrivePages, PeersFindThePagesInTheirNewOrder)
{
    // The options count pages from 0, while "order" names the original pages from 1. A move is
    // given as the page and the page it goes behind: "3:0" puts page 4 behind page 1, giving 1 4 2
    // 3, and "2:-1" puts page 3 before the first. "--delete 1" takes out page 2.
    const struct
    {
        const char* file;
        std::vector<std::string> edit;
        std::vector<int32_t> order;
    } cases[] = {
        {"pikepdf_pikepdf/fourpages.pdf", {"--move", "3:0"}, {1, 4, 2, 3}},
        {"pikepdf_pikepdf/fourpages.pdf", {"--move", "0:2"}, {2, 3, 1, 4}},
        {"py-pdf_sample-files/pdflatex-outline.pdf", {"--move", "2:-1"}, {3, 1, 2, 4}},
        {"mikehaertl_php-pdftk/document1.pdf", {"--delete", "1"}, {1, 3, 4, 5}},
        {"mikehaertl_php-pdftk/document1.pdf", {"--move", "4:1"}, {1, 2, 5, 3, 4}},
    };
    ScratchFolder folder("view-drive-pages");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.edit[0] + " " + c.edit[1]);
        const fs::path in = fs::path(ZELK_CORPUS_DIR) / c.file;
        const int32_t count = PageCount(in);
        // The orders above need at least four pages; this also stops on the -1 of a file that
        // could not be read.
        ASSERT_GE(count, 4);
        std::vector<std::string> texts;
        for (int32_t n = 1; n <= count; ++n)
            texts.push_back(PageText(in, n));
        // Moved pages are recognised by their text alone, so equal texts would let a wrong order
        // pass. Only the first two pages are compared.
        ASSERT_NE(texts[0], texts[1]) << "pages told apart by their text";

        // Both rounds start from the untouched input and write their own file; the second makes
        // the same edit again and takes it back within one run.
        for (bool undo : {false, true}) {
            SCOPED_TRACE(undo ? "undone" : "done");
            const fs::path out = folder.Path() / (undo ? "undone.pdf" : "done.pdf");
            std::vector<std::string> command = {ViewDrive(),  "pages",   in.string(),
                                                out.string(), c.edit[0], c.edit[1]};
            if (undo)
                command.push_back("--undo");
            const ProcessResult run = RunProcess(command, 60);
            ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
            std::vector<int32_t> expected = c.order;
            // After an undo the order is 1 to count, built from the input's own page count because
            // c.order is one page short for a delete.
            if (undo) {
                expected.clear();
                for (int32_t n = 1; n <= count; ++n)
                    expected.push_back(n);
            }
            // The order view_drive prints is its own account; the page count and the texts below
            // are read from the saved file by other programs.
            EXPECT_EQ(Numbers(run.output), expected) << run.output;
            EXPECT_EQ(PageCount(out), static_cast<int32_t>(expected.size()));
            const ProcessResult check = RunProcess({"qpdf", "--check", out.string()});
            EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
            // With the order 1 4 2 3, page 2 of the output must carry the text of original page 4,
            // which is texts[3].
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(PageText(out, static_cast<int32_t>(i) + 1),
                          texts[static_cast<size_t>(expected[i] - 1)])
                    << "page " << i + 1;
        }
    }
}

TEST(ViewDrivePages, WrongArgumentsAndMissingPagesAreRefused)
{
    ScratchFolder folder("view-drive-pages");
    const std::string in = std::string(ZELK_CORPUS_DIR) + "/pikepdf_pikepdf/fourpages.pdf";
    const std::string out = (folder.Path() / "out.pdf").string();
    // Code 2 is for arguments that are wrong in themselves: no edit, no colon, no number, or two
    // edits at once. Code 1 is for well-formed ones that cannot be carried out: with four pages
    // the last index is 3, so deleting 4 or moving behind 9 fails, as does a missing input.
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"pages", in, out}, 2},
        {{"pages", in, out, "--move", "3"}, 2},
        {{"pages", in, out, "--move", "x:1"}, 2},
        {{"pages", in, out, "--delete", "1", "--move", "1:2"}, 2},
        {{"pages", in, out, "--delete", "4"}, 1},
        {{"pages", in, out, "--move", "0:9"}, 1},
        {{"pages", (folder.Path() / "missing.pdf").string(), out, "--delete", "0"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command{ViewDrive()};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProcess(command, 60);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.errorOutput;
        // The cases share one output path that nothing has written before, so a file left by one
        // refused run would also fail the cases after it.
        EXPECT_FALSE(fs::exists(out)) << c.args.back();
    }
}
