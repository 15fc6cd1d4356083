// view_drive script as its own process: the bound in a fresh process, and a calculated form
// saved and read back by zelktool and qpdf.
#include <gtest/gtest.h>

#include "tests/app/interactive/scripting/ScriptingFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

// The bound is passed on the command line because the budget of this program's own host does not
// reach another process. One script is stopped, yet both expressions are evaluated afterwards and
// the exit code stays 0.
TEST(ViewDriveScript, AStoppedScriptLeavesTheDocumentScriptable)
{
    const ProcessResult result =
        RunProcess({ZELK_VIEW_DRIVE_PATH, "script", FormPath("runaway"), "--budget-ms", "300", "--eval",
                    "1 + 1", "--eval", "xfa_version + 1"},
                   120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "result: 2\nresult: 8\nstopped: 1\n");
}

TEST(ViewDriveScript, CalculatedValuesAreSaved)
{
    // Must outlive every process below that reads out.pdf.
    ScratchFolder folder("calculated");
    const std::string out = (folder / "out.pdf").string();
    const ProcessResult result =
        RunProcess({ZELK_VIEW_DRIVE_PATH, "script", FormPath("calc"), "--calculate", "--out", out}, 120);
    // ASSERT, since without a saved file the checks that follow mean nothing.
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "stopped: 0\n");
    // A separate program reads the file back, so the values are known to be in it and not just in
    // memory.
    const ProcessResult fields = RunProcess({ZELK_TOOL_PATH, "fields", out}, 120);
    ASSERT_EQ(fields.exitCode, 0) << fields.errorOutput;
    EXPECT_EQ(fields.output, "answer\tTx\t0\t42\n"
                             "refused\tTx\t0\tkeep\n"
                             "conditional\tTx\t0\told\n"
                             "utf16\tTx\t0\tZo\u00eb\n"
                             "pdfdoc\tTx\t0\t\u2022\n");
    // qpdf must be installed; it exits with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(RunProcess({"qpdf", "--check", out}, 120).exitCode, 0);
}
