// drennick: the print server. It loads the printer's settings, hosts the end-of-job event, serves
// the settings socket and converts every job of the user's spool folder until SIGTERM or SIGINT;
// the printer's installation and the class registration slot in beside them. With a display the
// main thread runs the toolkit for the save dialog and the notifications, and a thread of its own
// waits for the ending signals.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "office/logger/Logger.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/shell/ShellPrint.h"
#include "platform/tempdir/PrivateTempFolder.h"
#include "printserver/core/PrintEngine.h"
#include "printserver/core/PrinterManager.h"
#include "printserver/core/PrinterSettings.h"
#include "printserver/core/ServerCommandLine.h"
#include "printserver/core/ServerLock.h"
#include "printserver/core/SettingsPipeServer.h"
#include "printserver/core/SpoolWatcher.h"
#include "printserver/gui/WxPipelineUi.h"

using namespace Zelk::PrintServer;

namespace {

// The signals that end the server, taken by the main thread alone: blocked before any thread
// starts, so that every thread inherits the mask, and waited for with sigwait.
sigset_t EndingSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// The folder Ghostscript writes into: this process's own below the user's private folder.
std::string ConversionFolder()
{
    const std::string root = Zelk::Platform::PrivateTempRoot("Zelk PDF Printing");
    if (root.empty())
        return {};
    return Zelk::Platform::JoinPath(root, "convert-" + Zelk::Platform::ProcessFolderName());
}

void WaitForEnd(const sigset_t& ending)
{
    int received = 0;
    while (sigwait(&ending, &received) != 0) {
    }
}

int Serve(int& argc, char** argv)
{
    ServerLock lock;
    switch (lock.Acquire()) {
    case ServerLock::State::Acquired:
        break;
    case ServerLock::State::HeldElsewhere:
        std::puts("drennick: the print server already runs for this user");
        return 0;
    case ServerLock::State::Unavailable:
        std::fputs("drennick: no private runtime folder can be had; the print server cannot run\n", stderr);
        return 1;
    }

    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PrinterSettings settings(Zelk::Platform::ApplicationFolder());
    settings.Load();
    SettingsPipeServer server(settings);
    if (!server.Start()) {
        std::fputs("drennick: the settings socket cannot be served\n", stderr);
        return 1;
    }

    std::unique_ptr<WxPipelineUi> windows = WxPipelineUi::Create(argc, argv, LogToStandardError);
    HeadlessPipelineUi headless(LogToStandardError);
    PipelineUi& ui = windows ? static_cast<PipelineUi&>(*windows) : headless;
    const std::string conversions = ConversionFolder();
    PrintEngine engine(settings, ui, conversions);
    engine.Start();
    SpoolWatcher watcher(engine);
    if (!watcher.Start())
        LogToStandardError("the spool folder cannot be watched; no job will be converted");

    if (windows) {
        std::thread ender([&] {
            WaitForEnd(ending);
            windows->Quit();
        });
        windows->Run();
        // The loop ends only through Quit, after the signal.
        ender.join();
    } else {
        WaitForEnd(ending);
    }
    // A pending dialog was answered Cancel by Quit, so the watcher's job ends; then the
    // connections, then the printer's worker; the event's socket goes with the settings.
    watcher.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(conversions, ignored);
    server.Stop();
    settings.ShellPrinter().Stop();
    return 0;
}

logger::LogManager& ServerLog()
{
    return logger::LogManager::GetInstance("Drennick.log");
}

// The printer's install and removal: root's alone. Ends the program with its exit code.
int ManagePrinter(ServerSwitch which)
{
    const bool install = which == ServerSwitch::InstallPrinter;
    if (!PrinterManager::IsPrivileged()) {
        const char* line = install
                               ? "drennick: installing the printer needs root: sudo drennick -installprinter"
                               : "drennick: removing the printer needs root: sudo drennick -uninstallprinter";
        std::fprintf(stderr, "%s\n", line);
        ServerLog().Log("drennick", line + std::strlen("drennick: "));
        return 1;
    }
    PrinterManager manager(PrinterPlaces::Default(),
                           [](const std::string& record) { ServerLog().Log(record, ""); });
    return (install ? manager.Install() : manager.Uninstall()) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const ServerCommandLine line = ParseServerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.switches.empty())
        return 0;
    ServerLog();
    for (size_t index = 0; index < line.switches.size(); ++index) {
        switch (line.switches[index]) {
        case ServerSwitch::Other:
            break;
        case ServerSwitch::InstallPrinter:
        case ServerSwitch::UninstallPrinter:
            return ManagePrinter(line.switches[index]);
        case ServerSwitch::RunAsUser:
            std::fputs("drennick: runAsUser is not used here: the print server runs in each user's desktop\n",
                       stderr);
            ServerLog().Log("drennick",
                            "runAsUser is not used here: the print server runs in each user's desktop");
            break;
        default:
            std::fprintf(stderr, "drennick: the switch \"%s\" is not available in this build\n",
                         line.words[index].c_str());
            return 1;
        }
    }
    if (!line.runsServer)
        return 0;
    return Serve(argc, argv);
}
