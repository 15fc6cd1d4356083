// drennick: the print server. It loads the printer's settings, hosts the end-of-job event, serves
// the settings socket and converts every job of the user's spool folder until SIGTERM or SIGINT;
// the printer's installation and the class registration slot in beside them. With a display the
// main thread runs the toolkit for the save dialog and the notifications, and a thread of its own
// waits for the ending signals.
#include <signal.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "office/logger/Logger.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/tempdir/PrivateTempFolder.h"
#include "printserver/core/ControlSocket.h"
#include "printserver/core/PDFPrinter.h"
#include "printserver/core/PrinterManager.h"
#include "printserver/core/ServerClasses.h"
#include "printserver/core/ServerCommandLine.h"
#include "printserver/core/ServerLock.h"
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

// How long the end waits for a conversion under way.
constexpr std::chrono::milliseconds kWorkerLimit{5000};

void WaitForEnd(const sigset_t& ending)
{
    int received = 0;
    while (sigwait(&ending, &received) != 0) {
    }
}

logger::LogManager& ServerLog()
{
    return logger::LogManager::GetInstance("Drennick.log");
}

// A runtime record: into the log, and on standard error for whoever started the server.
void LogServerRecord(std::string_view source, std::string_view text)
{
    LogToStandardError(text);
    ServerLog().Log(source, text);
}

// Waits for the watcher to let go, at most kWorkerLimit; false when it still works then.
bool StopWithin(PDFPrinter& printer, std::chrono::milliseconds limit)
{
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread stopper([&printer, stopped] {
        printer.StopPrinterNotifications();
        stopped->set_value();
    });
    if (done.wait_for(limit) == std::future_status::ready) {
        stopper.join();
        return true;
    }
    stopper.detach();
    return false;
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

    const LogSink uiLog = [](std::string_view text) { LogServerRecord("PipelineUi", text); };
    std::unique_ptr<WxPipelineUi> windows = WxPipelineUi::Create(argc, argv, uiLog);
    HeadlessPipelineUi headless(uiLog);
    PipelineUi& ui = windows ? static_cast<PipelineUi&>(*windows) : headless;
    const std::string conversions = ConversionFolder();
    PDFPrinterEventsHandler handler(Zelk::Platform::ApplicationFolder(), ui, conversions, LogServerRecord);
    // UnloadServer ends the loop as the ending signals do: the signal is taken by the waiting
    // thread, whichever thread sends it.
    PDFPrinter printer(handler, LogServerRecord, [] { ::kill(::getpid(), SIGTERM); });
    ControlSocketServer control(printer);
    if (!control.Start())
        LogServerRecord(
            "drennick",
            "the control socket cannot be served; drennick -unloadserver cannot reach this server");
    printer.StartPrinterNotificationsLoop();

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
    // A pending dialog was answered Cancel by Quit, so the watcher's job ends; a conversion still
    // running at the limit is left to the process's end. Then the connections; the event's
    // socket goes with the settings.
    const bool watcherEnded = StopWithin(printer, kWorkerLimit);
    control.Stop();
    handler.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(conversions, ignored);
    if (!watcherEnded) {
        LogServerRecord("drennick", "a conversion was still running at the end and was left unfinished");
        ServerLog().Stop();
        // The watcher's thread still uses the objects: end without unwinding them.
        std::_Exit(0);
    }
    return 0;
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

// The program's own path, for the classes' LocalServer32.
std::string ProgramPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("drennick") : self.string();
}

int ManageRegistration(ServerSwitch which)
{
    const bool registering = which == ServerSwitch::RegServer;
    const Zelk::Com::HRESULT result = registering ? RegisterServer(ProgramPath()) : UnregisterServer();
    if (Zelk::Com::SUCCEEDED(result))
        return 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s failed: 0x%08X",
                  registering ? "registering the classes" : "removing the classes",
                  static_cast<uint32_t>(result));
    std::fprintf(stderr, "drennick: %s\n", text);
    ServerLog().Log("drennick", text);
    return 1;
}

int Unload()
{
    switch (UnloadRunningServer()) {
    case UnloadOutcome::NotRunning:
    case UnloadOutcome::Unloaded:
        return 0;
    case UnloadOutcome::StillRunning:
        std::fputs("drennick: the print server was asked to end and still runs\n", stderr);
        return 1;
    case UnloadOutcome::Refused:
        break;
    }
    std::fputs("drennick: the running print server cannot be reached\n", stderr);
    return 1;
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
        case ServerSwitch::RegServer:
        case ServerSwitch::UnregServer:
            if (const int code = ManageRegistration(line.switches[index]); code != 0)
                return code;
            break;
        case ServerSwitch::UnloadServer:
            if (const int code = Unload(); code != 0)
                return code;
            break;
        }
    }
    if (!line.runsServer)
        return 0;
    return Serve(argc, argv);
}
