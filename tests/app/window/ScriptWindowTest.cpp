// The program with document scripts: a file whose opening script loops for ever opens once the
// script's time is up and the window answers; an instance embedded in a viewer runs no scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/shell/core/InstanceLock.h"
#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/Environment.h"
#include "tests/support/PipeClient.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

// The forms of the scripting tests, made in the folder.
fs::path MakeForms(const fs::path& folder)
{
    const ProcessResult made = RunProcess(
        {"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_form_fixtures.py", folder.string()},
        120);
    EXPECT_EQ(made.exitCode, 0) << made.errorOutput;
    return folder;
}

std::string ExecutionLog(const ProgramRun& run)
{
    const fs::path path = run.Folder() / "data" / "Ostvik" / "Execution.log";
    return fs::exists(path) ? ReadFile(path) : std::string();
}

} // namespace

TEST(ScriptWindow, AFileWhoseScriptLoopsForEverOpensAndTheWindowAnswers)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    const fs::path forms = MakeForms(run.Folder() / "forms");
    const ScopedEnvironment data("XDG_DATA_HOME", (run.Folder() / "data").string());
    const ScopedEnvironment budget("ZELK_SCRIPT_BUDGET_MS", static_cast<const char*>(nullptr));
    run.Place(40, 40, 900, 700);
    // The default bound (5 s): the open waits for it once, then the window paints.
    ASSERT_TRUE(run.Start({"-newInstance", (forms / "runaway.pdf").string()}));
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "the window never painted the page";
    EXPECT_TRUE(run.IsRunning());
    const ProcessResult search = RunProcess({"xdotool", "search", "--pid", std::to_string(run.Pid())}, 30);
    EXPECT_EQ(search.exitCode, 0);
    EXPECT_FALSE(search.output.empty());
    EXPECT_NE(ExecutionLog(run).find("Scripts: a script ran longer than 5 s and was stopped"),
              std::string::npos)
        << ExecutionLog(run);
}

TEST(ScriptWindow, AnEmbeddedInstanceRunsNoScripts)
{
    ProgramRun run;
    const fs::path forms = MakeForms(run.Folder() / "forms");
    const ScopedEnvironment data("XDG_DATA_HOME", (run.Folder() / "data").string());
    run.Place(40, 40, 900, 700);
    ASSERT_TRUE(run.Start({"-hideMode", "-empty", "-newInstance", "-startServerPipe", "s1"}));
    PipeClient client;
    ASSERT_TRUE(client.Connect(Zelk::Pipes::PipeSocketPath(Zelk::App::InstanceRuntimeFolder(), "s1"),
                               std::chrono::seconds(60)));
    // Open the file whose named script would loop: it opens at once, and nothing ran.
    const Zelk::Pipes::PipeMessage request(
        1, 11, Zelk::Pipes::TextPayload(Zelk::CUString::FromUtf8((forms / "runaway.pdf").string()).Str()));
    ASSERT_TRUE(client.Send(request.Raw()));
    ASSERT_TRUE(client.Receive(std::chrono::seconds(60)));
    const std::string log = ExecutionLog(run);
    EXPECT_NE(log.find("Scripts: documents embedded in another program or re-saved run no scripts"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Scripts: no script engine; the document's scripts do not run"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("was stopped"), std::string::npos) << log;
    client.Close();
    EXPECT_TRUE(run.WaitEnded());
}
