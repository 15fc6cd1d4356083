/*
 * Runs office_host inside a scratch folder of its own and hands the test what the run left behind:
 * the transcript and exit code, the add-in's log and the settings requests it sent. As() points
 * the child programs at the private folders and SocketPath() works out the socket under the same
 * run folder, which is how the host and the recording server meet. A test that looks at requests
 * starts the server first, then calls Host(), then compares Requests() and Lines() with the
 * expected text.
 */
#pragma once

// Private folders for one run of office_host (runtime folder with the settings socket, registry,
// home, log folder), the programs' paths, and the settings requests of a recording server told
// as one line each ("PutOutputFile \"/x/y.pdf\"").
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"
#include "printcom/settings/PipeClient.h"
#include "tests/printcom/settings/ScriptedServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

const char* OfficeHostPath();
const char* AddinFolder();
const char* NoMaskAddinPath();
const char* NoIconAddinPath();
const char* AddinResourceFolder();

namespace ZelkTest {

namespace fs = std::filesystem;

// The module file of a deliverable.
inline std::string AddinModule(const std::string& deliverable)
{
    std::string lower = deliverable;
    // The whole name is lowered to match the file: "NorbecWordPlugIn2003" becomes
    // "libnorbecwordplugin2003.so". The cast to unsigned char is needed because tolower is
    // undefined for negative char values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(AddinFolder()) + "/lib" + lower + ".so";
}

// Turns the raw bytes into one comparable line. A missing flag byte or a payload that is no text
// shows as "?", and a command without a case here shows by its number, so an unexpected request
// turns up in a failed comparison as a readable line.
inline std::string DescribeRequest(const ScriptedServer::Bytes& bytes)
{
    using Zelk::Pipes::PipeCommand;
    Zelk::Pipes::PipeMessage message = Zelk::Pipes::PipeMessage::Received(bytes);
    message.Parse();
    const auto payload = message.Payload();
    const auto flag = [&] { return payload.empty() ? std::string("?") : std::to_string(payload[0]); };
    const auto text = [&] {
        const std::optional<std::u16string> value = Zelk::Pipes::PayloadText(payload);
        return value ? "\"" + Zelk::Platform::WideToAnsi(*value) + "\"" : std::string("?");
    };
    switch (static_cast<PipeCommand>(message.Command())) {
    case PipeCommand::GetChooseFile:
        return "GetChooseFile";
    case PipeCommand::PutChooseFile:
        return "PutChooseFile " + flag();
    case PipeCommand::GetOpenResultingPDF:
        return "GetOpenResultingPDF";
    case PipeCommand::PutOpenResultingPDF:
        return "PutOpenResultingPDF " + flag();
    case PipeCommand::PutOutputFile:
        return "PutOutputFile " + text();
    case PipeCommand::PutSendMail:
        return "PutSendMail " + flag();
    case PipeCommand::SetPDFPrinterAsDefault:
        return "SetPDFPrinterAsDefault " + text();
    default:
        return "command " + std::to_string(message.Command());
    }
}

class OfficeHostTest : public ::testing::Test
{
protected:
    OfficeHostTest()
    {
        for (const char* folder : {"run", "config", "home", "state", "docs"})
            fs::create_directories(scratch / folder);
        // Mode 0700, which the XDG rules demand of a runtime folder.
        fs::permissions(scratch / "run", fs::perms::owner_all);
    }

    std::string SocketPath() const
    {
        // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
        // variable counts as unset and is removed again afterwards.
        const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
        // Asked for while the variable names the scratch run folder, the same value As() gives the
        // programs.
        std::string path = Zelk::Pipes::RuntimeSocketPath("pipe", Zelk::Velmora::kSettingsPipeName);
        saved.empty() ? ::unsetenv("XDG_RUNTIME_DIR") : ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        return path;
    }

    // A recording settings server that keeps the two flags (starting at these values) as a print
    // server does, answers the failing command with the Win32 code 5 (access denied) and
    // everything else with success.
    void StartSettingsServer(int openResultingPdf = 0, int chooseFile = 0, int failing = 0)
    {
        // The handler captures the shared pointer by value, so the flags live as long as the
        // handler does, after this function has returned. Atomics let it run on another thread
        // than the test's.
        auto flags = std::make_shared<std::array<std::atomic<int>, 2>>();
        (*flags)[0] = openResultingPdf;
        (*flags)[1] = chooseFile;
        // make_unique builds the new server before the assignment destroys the old one, and both
        // would use the same path; a test that starts several resets `server` in between.
        server = std::make_unique<ScriptedServer>(SocketPath(), [=](const ScriptedServer::Bytes& request) {
            using Zelk::Pipes::PipeCommand;
            Zelk::Pipes::PipeMessage message = Zelk::Pipes::PipeMessage::Received(request);
            message.Parse();
            const auto command = static_cast<PipeCommand>(message.Command());
            const int put = message.Payload().empty() ? 0 : message.Payload()[0];
            // A refused put returns before the switch, so its flag keeps the old value.
            if (message.Command() == failing)
                return ScriptedServer::Result(request, 5);
            switch (command) {
            case PipeCommand::GetOpenResultingPDF:
                return ScriptedServer::Result(request, (*flags)[0]);
            case PipeCommand::GetChooseFile:
                return ScriptedServer::Result(request, (*flags)[1]);
            case PipeCommand::PutOpenResultingPDF:
                (*flags)[0] = put;
                break;
            case PipeCommand::PutChooseFile:
                (*flags)[1] = put;
                break;
            default:
                break;
            }
            return ScriptedServer::Result(request, 0);
        });
        // A fatal assertion needs a function returning void, and it ends only this function, not
        // the calling test.
        ASSERT_TRUE(server->IsListening());
    }

    // Needs StartSettingsServer() first; `server` is null until then.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        for (const ScriptedServer::Bytes& request : server->Requests())
            lines.push_back(DescribeRequest(request));
        return lines;
    }

    // The user's environment around a command: the private folders, no display.
    std::vector<std::string> As(std::vector<std::string> command) const
    {
        // env reads its options first, then the assignments, then the command, so the command has
        // to go last. Variables not named here stay as they are.
        std::vector<std::string> line = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                                         "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                                         "XDG_STATE_HOME=" + (scratch / "state").string(),
                                         "HOME=" + (scratch / "home").string()};
        line.insert(line.end(), command.begin(), command.end());
        return line;
    }

    // office_host with the module registered first; arguments follow --load.
    ProcessResult Host(const std::string& app, const std::string& version, const std::string& module,
                       const std::string& progId, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> command = {OfficeHostPath(), "--app", app,      "--version", version,
                                            "--register",     module,  "--load", progId};
        command.insert(command.end(), more.begin(), more.end());
        return RunProcess(As(command), 120);
    }

    // The log has the module's base name, as in "libnorbecexcelplugin2007.log". A log that was not
    // written reads as an empty text.
    std::string LogOf(const std::string& deliverable) const
    {
        std::string lower = deliverable;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ifstream in(scratch / "state/zelk-pdf" / ("lib" + lower + ".log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The transcript's lines from the first that starts with `from` (all of them when empty).
    static std::vector<std::string> Lines(const std::string& output, const std::string& from = {})
    {
        std::vector<std::string> lines;
        std::istringstream in(output);
        bool taking = from.empty();
        for (std::string line; std::getline(in, line);) {
            // rfind at position 0 is a plain prefix test. Once a line has matched, all later ones
            // are taken; if none matches, the result is empty.
            taking = taking || line.rfind(from, 0) == 0;
            if (taking)
                lines.push_back(line);
        }
        return lines;
    }

    // Declared before the server, so it is destroyed after it: the folder outlasts the socket
    // inside it.
    ScratchFolder scratch{"office-host"};
    std::unique_ptr<ScriptedServer> server;
};

} // namespace ZelkTest
