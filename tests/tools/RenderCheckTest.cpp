// The corpus rendering test must be able to fail: it runs here over a corpus of one file with
// stand-ins for zelktool that crash, hang, report a sanitizer error or draw a blank page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

// Runs the Python script as a child process on a scratch folder laid out anew for each test, and
// judges it by its exit code and, in most tests, by the text it prints. A fault is brought in
// through the script's tool argument: a generated shell script misbehaves on render and hands
// other commands to the real tool. The exit codes expected are 0 for a pass, 1 for a failed run
// and 77 for a skipped one.
const std::string kScript = std::string(ZELK_SOURCE_DIR) + "/tests/corpus/render_check.py";

class RenderCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto corpus = m_folder.Path() / "corpus";
        std::filesystem::create_directories(corpus);
        std::filesystem::copy_file(std::string(ZELK_SOURCE_DIR) + "/tools/samples/hello.pdf",
                                   corpus / "hello.pdf");
        // Both password columns are empty, hence the three tabs in a row before the page count.
        WriteFile(corpus / "MANIFEST.tsv", "file\ttags\tuser_password\towner_password\tpages\n"
                                           "hello.pdf\tfont-std14\t\t\t1\n");
        // A page of the sample's size with nothing on it.
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
        WriteFile(m_folder.Path() / "blank.pdf", pdf.Build("/Root 1 0 R"));
        // A header with no rows excuses nothing, so a fault cannot pass as a known difference.
        WriteFile(m_folder.Path() / "known.tsv", "file\tpage\treason\tdiffering\tpsnr\n");
    }

    // A stand-in for zelktool: the shell lines run first for a render, then the real tool.
    std::string StandIn(const std::string& name, const std::string& onRender)
    {
        // Unless the lines in onRender end the shell or exec something else, control falls through
        // to the real tool, with the arguments unchanged.
        const auto path = m_folder.Path() / name;
        WriteFile(path, "#!/bin/sh\nif [ \"$1\" = render ]; then\n" + onRender + "\nfi\nexec " +
                            std::string(ZELK_TOOL_PATH) + " \"$@\"\n");
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    ProcessResult Check(const std::string& tool, double timeout = 60)
    {
        // The timeout is the script's own limit, passed as text such as "3.000000"; the 120
        // seconds bound the script itself, so the timeout must stay well below them for a hang to
        // be reported by the script.
        return RunProcess(
            {"python3", kScript, "--tool", tool, "--compare", ZELK_PAGE_COMPARE_PATH, "--corpus", (m_folder.Path() / "corpus").string(), "--known",
             (m_folder.Path() / "known.tsv").string(), "--timeout", std::to_string(timeout), "--jobs", "1"},
            120);
    }

    ScratchFolder m_folder;
};

} // namespace

// Shell lines that drop "render" and the PDF's path, then render blank.pdf with the options left
// over. This relies on the path coming directly after "render".
std::string BlankRender(const std::filesystem::path& folder)
{
    return "shift 2; exec " + std::string(ZELK_TOOL_PATH) + " render " + (folder / "blank.pdf").string() +
           " \"$@\"";
}

TEST_F(RenderCheck, PassesTheRealTool)
{
    const ProcessResult real = Check(ZELK_TOOL_PATH);
    ASSERT_EQ(real.exitCode, 0) << real.output << real.errorOutput;
    // The counts show that the page was really drawn; exit code 0 alone would not.
    EXPECT_NE(real.output.find("render: 1 files, 1 drawn, 1 pages"), std::string::npos) << real.output;
}

struct Fault
{
    const char* name;
    const char* onRender; // null: the blank page drawn instead
    double timeout;
    const char* failure;
};

class RenderCheckFault : public RenderCheck, public ::testing::WithParamInterface<Fault>
{
};

TEST_P(RenderCheckFault, FailsTheRun)
{
    const Fault& fault = GetParam();
    // The blank page's path is known only once the fixture has its folder, so the static table
    // marks that case with null.
    const ProcessResult result = Check(
        StandIn(fault.name, fault.onRender ? fault.onRender : BlankRender(m_folder.Path())), fault.timeout);
    EXPECT_EQ(result.exitCode, 1) << result.output << result.errorOutput;
    EXPECT_NE(result.output.find(std::string("failed: ") + fault.failure), std::string::npos)
        << result.output;
}

// The hang sleeps 30 seconds against a limit of 3. The sanitizer case only prints to stderr and
// then draws properly, so the report alone has to fail the run.
INSTANTIATE_TEST_SUITE_P(
    Faults, RenderCheckFault,
    ::testing::Values(Fault{"crash", "kill -SEGV $$", 60, "hello.pdf: render crashed"},
                      Fault{"hang", "exec sleep 30", 3, "hello.pdf: render hangs"},
                      Fault{"sanitizer", "echo '==1==ERROR: AddressSanitizer: heap-use-after-free' >&2", 60,
                            "hello.pdf: render: sanitizer report"},
                      Fault{"blank", nullptr, 60, "hello.pdf: page 1 is blank where the peer's is not"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST_F(RenderCheck, KnownDifferencesExcuseABlankPage)
{
    // Replaces the list from SetUp with a row for page 1, the page that fails as blank in the
    // Faults cases.
    WriteFile(m_folder.Path() / "known.tsv", "file\tpage\treason\tdiffering\tpsnr\n"
                                             "hello.pdf\t1\ta test of the excuse\t1.0\t0\n");
    const ProcessResult excused = Check(StandIn("excused", BlankRender(m_folder.Path())));
    EXPECT_EQ(excused.exitCode, 0) << excused.output << excused.errorOutput;
}

TEST_F(RenderCheck, SkippedWithoutTheCorpus)
{
    // The folder "none" is never created.
    const ProcessResult result = RunProcess(
        {"python3", kScript, "--tool", ZELK_TOOL_PATH, "--compare", ZELK_PAGE_COMPARE_PATH, "--corpus", (m_folder.Path() / "none").string()}, 60);
    EXPECT_EQ(result.exitCode, 77) << result.output;
}
