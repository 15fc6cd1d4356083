// The program as an embedding viewer drives it: started hidden with a pipe of the viewer's own, it
// shows nothing until asked, opens the viewer's file, shows its window maximised, hands out the
// window's id as the display knows it, and ends without a question when the viewer goes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/core/InstanceLock.h"
#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/PipeClient.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;
using Zelk::Pipes::PipeMessage;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// The reply's result, once the 13-byte reply of the command has come.
std::optional<uint32_t> Ask(PipeClient& client, int32_t command, std::u16string_view path = {})
{
    const PipeMessage request(1, command,
                              command == 11 ? Zelk::Pipes::TextPayload(path) : std::vector<uint8_t>());
    if (!client.Send(request.Raw()))
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> bytes = client.Receive(std::chrono::seconds(60));
    if (!bytes)
        return std::nullopt;
    PipeMessage reply = PipeMessage::Received(*bytes);
    if (bytes->size() != 13 || !reply.Parse() || reply.Command() != command || reply.ExpectsReply() != 0)
        return std::nullopt;
    return static_cast<uint32_t>(*reply.ResultValue());
}

std::vector<uint32_t> SearchByName(const std::string& name)
{
    std::vector<uint32_t> ids;
    std::istringstream lines(RunProcess({"xdotool", "search", "--name", name}, 30).output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            ids.push_back(static_cast<uint32_t>(std::stoul(line)));
    }
    return ids;
}

} // namespace

TEST(ViewerPipe, AHiddenInstanceServesItsViewerAndEndsWithIt)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(40, 40, 900, 700);
    ASSERT_TRUE(run.Start({"-hideMode", "-empty", "-newInstance", "-startServerPipe", "t1"}));
    PipeClient client;
    ASSERT_TRUE(client.Connect(Zelk::Pipes::PipeSocketPath(Zelk::App::InstanceRuntimeFolder(), "t1"),
                               std::chrono::seconds(60)));

    // The file opens in the hidden window.
    EXPECT_EQ(Ask(client, 11, Zelk::CUString::FromUtf8(kFourPages.string()).Str()), 0u);
    EXPECT_EQ(ViewableWindow(display, run.Pid()), 0u) << "the window showed before it was asked to";

    EXPECT_EQ(Ask(client, 13), 0u);
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no page drawn after the window was shown";
    EXPECT_EQ(pages.front().page, 1);
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return display.IsMaximised(window); }));
    EXPECT_NE(WindowTitle(window).find("fourpages.pdf"), std::string::npos) << WindowTitle(window);

    // The id the viewer gets is the window the display knows by the program's name.
    const std::optional<uint32_t> id = Ask(client, 14);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, static_cast<uint32_t>(window));
    const std::vector<uint32_t> named = SearchByName("Zelk PDF");
    EXPECT_NE(std::find(named.begin(), named.end(), *id), named.end());

    // Files that cannot be opened: the viewer gets E_FAIL at once, and nothing appears on the
    // screen that would hold up the next request.
    ScratchFolder scratch("viewer-pipe");
    WriteFile(scratch / "notes.txt", "not a PDF\n");
    const std::u16string deep = u"/" + std::u16string(2048, u'd') + u".pdf";
    const std::u16string badPaths[] = {
        u"/nonexistent/missing.pdf",
        Zelk::CUString::FromUtf8(scratch.Path().string()).Str(),
        Zelk::CUString::FromUtf8((scratch / "notes.txt").string()).Str(),
        u"fourpages.pdf",
        // One that needs a password: nobody is asked.
        Zelk::CUString::FromUtf8(std::string(ZELK_CORPUS_DIR) + "/MatthiasValvekens_pyHanko/minimal-rc4.pdf")
            .Str(),
        std::u16string(u"/tmp/") + char16_t(0xD800) + u".pdf",
        deep,
    };
    for (const std::u16string& path : badPaths) {
        SCOPED_TRACE(Zelk::CUString(path).ToUtf8().substr(0, 80));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(Ask(client, 11, path), 0x80004005u);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10))
            << "a guard against a hang";
        EXPECT_TRUE(OtherViewableWindows(display, run.Pid(), window).empty()) << "a box stands on the screen";
    }
    EXPECT_EQ(Ask(client, 14), id) << "the pipe still answers";

    // Exit: the program closes its documents and window and ends, the pipe still open.
    EXPECT_EQ(Ask(client, 17), 0u);
    int exitStatus = -1;
    ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(20), &exitStatus)) << "exit did not end the program";
    EXPECT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
}

TEST(ViewerPipe, TheProgramEndsWhenItsViewerGoes)
{
    ProgramRun run;
    run.Place(40, 40, 900, 700);
    ASSERT_TRUE(run.Start({"-hideMode", "-empty", "-newInstance", "-startServerPipe", "t2"}));
    PipeClient client;
    ASSERT_TRUE(client.Connect(Zelk::Pipes::PipeSocketPath(Zelk::App::InstanceRuntimeFolder(), "t2"),
                               std::chrono::seconds(60)));
    EXPECT_EQ(Ask(client, 11, Zelk::CUString::FromUtf8(kFourPages.string()).Str()), 0u);

    // The viewer goes: the program ends at once, without a question.
    client.Close();
    int status = -1;
    ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(5), &status)) << "the program did not end with its viewer";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(Zelk::Pipes::PipeSocketPath(Zelk::App::InstanceRuntimeFolder(), "t2")));
}

TEST(ViewerPipe, AnInstanceGivenANameThatIsNotPlainEndsAndMakesNoPipe)
{
    ProgramRun run;
    run.Place(40, 40, 900, 700);
    ASSERT_TRUE(run.Start({"-hideMode", "-empty", "-newInstance", "-startServerPipe", "../t1"}));
    int status = -1;
    ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(60), &status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run.Folder()))
        EXPECT_EQ(entry.path().filename().string().find("t1"), std::string::npos) << entry.path();
}
