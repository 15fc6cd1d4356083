// The main program's conversions through the print server: with the user's server and the
// virtual printer's queue running, an Office file turned into a PDF the program's way leaves a job
// on the queue and gives the PDF. The class layer keeps one link to the server per process, so the
// conversion runs in a child process of this program of its own, with the user's folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "app/operations/core/OfficeConverter.h"
#include "platform/process/Process.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Carries the input path from the parent test to its child run; when it is unset, the child test
// skips, so an ordinary run of the whole program passes it by.
constexpr const char* kInputVariable = "ZELK_TEST_PRINTED_INPUT";

} // namespace

// The child's part: converts the input named in the environment as the open, combine and batch
// operations do.
TEST(PrintServerRoad, ConvertsInTheChild)
{
    const char* input = std::getenv(kInputVariable);
    if (!input)
        GTEST_SKIP() << "run as the child of PrintServerRoad.OfficeFilesPrintThroughTheRunningServer";
    // A failed expectation here does not end the test, so the conversion is still tried and both
    // results reach the parent's output.
    EXPECT_TRUE(Zelk::App::PDFUtilities::CreatePrinted()) << "no print server answers";
    // The suffix is added to the whole name: minutes.docx gives minutes.docx.pdf, the path the
    // parent later hands to pdftotext.
    const std::string output = std::string(input) + ".pdf";
    EXPECT_TRUE(Zelk::App::PrintToPdf(input, output));
}

TEST(PrintServerRoad, OfficeFilesPrintThroughTheRunningServer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing the printer needs root";
    if (!CupsScheduler::IsInstalled() || Zelk::Platform::FindProgramOnPath("soffice").empty())
        GTEST_SKIP() << "cupsd or LibreOffice is not installed";
    ScratchFolder scratch("printed-road");
    // The mode 0711 set below lets other users pass through the folder to a path they know without
    // listing it.
    for (const char* folder : {"run", "config", "home/Documents", "in"})
        fs::create_directories(scratch / folder);
    ::chmod(scratch.Path().c_str(), 0711);
    // Declared after the scratch folder, so it is destroyed before the folder that holds the
    // queue's spool.
    CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    ASSERT_EQ(scheduler.AddZelkPdfQueue(scratch / "spool").exitCode, 0) << scheduler.Diagnostics();

    // A command prefix for env, shared by the server and the child: both must see the same runtime
    // folder, and neither a display nor a spool root from outside.
    const std::vector<std::string> user = {"env",
                                           "-u",
                                           "DISPLAY",
                                           "-u",
                                           "WAYLAND_DISPLAY",
                                           "-u",
                                           "ZELK_PDF_SPOOL_ROOT",
                                           "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                                           "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                                           "HOME=" + (scratch / "home").string()};
    std::vector<std::string> serve = user;
    // The shell takes the program as $0 and the log as $1; exec puts the program in the shell's
    // place, so the spawned pid is the server's own and SIGTERM reaches it.
    serve.insert(serve.end(), {"sh", "-c", "exec \"$0\" -autorun 2>\"$1\"", ZELK_DRENNICK_PATH,
                               (scratch / "log").string()});
    const pid_t server = Zelk::Platform::SpawnProcess(serve);
    ASSERT_GT(server, 0);
    // Ends the server on each way out, failed assertions included; declared last, it runs before
    // the scheduler and the folder go.
    struct Ender
    {
        pid_t pid;
        ~Ender()
        {
            ::kill(pid, SIGTERM);
            Zelk::Platform::WaitForExit(pid, 10s);
        }
    } ender{server};
    // The server counts as up once an entry beginning with "drennick-" appears under its runtime
    // folder. A folder that cannot be opened sets the error code and gives an empty range, so
    // polling goes on.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(scratch / "run", error))
                if (entry.path().filename().string().starts_with("drennick-"))
                    return true;
            return false;
        },
        10s))
        << ReadFile(scratch / "log");

    const fs::path text = scratch / "in/minutes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // soffice reads it.
    std::ofstream(text) << "Minutes of the lighthouse keepers\nSecond line\n";
    RunProcess({"soffice", "--headless", "--norestore",
                "-env:UserInstallation=file://" + (scratch / "profile").string(), "--convert-to", "docx",
                "--outdir", (scratch / "in").string(), text.string()},
               120);
    const fs::path minutes = scratch / "in/minutes.docx";
    // The exit code of soffice is not looked at; the file itself shows whether the input was made.
    ASSERT_TRUE(fs::exists(minutes));

    std::vector<std::string> child = user;
    // env reads assignments up to the first other word, so the variable must precede the program.
    // The link is resolved here because inside env /proc/self/exe would name env.
    child.insert(child.end(), {std::string(kInputVariable) + "=" + minutes.string(),
                               fs::read_symlink("/proc/self/exe").string(),
                               "--gtest_filter=PrintServerRoad.ConvertsInTheChild"});
    // A skipped test also exits with 0, so the job and the PDF's text are checked as well.
    const ProcessResult converted = RunProcess(child, 200);
    EXPECT_EQ(converted.exitCode, 0) << converted.output << converted.errorOutput
                                     << ReadFile(scratch / "log");
    EXPECT_GT(NewestCupsJob("Zelk_PDF").id, 0) << "the conversion went past the printer";
    const ProcessResult read = RunProcess({"pdftotext", minutes.string() + ".pdf", "-"});
    EXPECT_NE(read.output.find("Minutes of the lighthouse keepers"), std::string::npos) << read.output;
}
