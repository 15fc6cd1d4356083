// drennick: the print server. This first form loads the printer's settings, hosts the end-of-job
// event and serves the settings socket until SIGTERM or SIGINT; the printer's installation, the
// class registration and the spool watch slot in beside them.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths/WindowsForms.h"
#include "platform/shell/ShellPrint.h"
#include "printserver/core/PrinterSettings.h"
#include "printserver/core/ServerCommandLine.h"
#include "printserver/core/ServerLock.h"
#include "printserver/core/SettingsPipeServer.h"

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

int Serve()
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

    int received = 0;
    while (sigwait(&ending, &received) != 0) {
    }
    // The connections first, then the printer's worker; the event's socket goes with the settings.
    server.Stop();
    settings.ShellPrinter().Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const ServerCommandLine line = ParseServerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    for (size_t index = 0; index < line.switches.size(); ++index)
        if (line.switches[index] != ServerSwitch::Other)
            std::fprintf(stderr, "drennick: the switch \"%s\" is not available in this build\n",
                         line.words[index].c_str());
    if (!line.runsServer)
        return line.switches.empty() ? 0 : 1;
    return Serve();
}
