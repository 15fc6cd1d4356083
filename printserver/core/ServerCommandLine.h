#pragma once

// The print server's command line: switch words led by "-" or "/", each running to the next blank
// or tab, compared without regard to case and handled in their order. The server runs after the
// switches unless one of them registers, unregisters, installs or removes the printer or stops a
// server (a server is each user's, never root's); a command line without
// any switch runs nothing.
#include <string>
#include <vector>

namespace Zelk::PrintServer {

enum class ServerSwitch
{
    Other, // "embedded", "autorun", "debug" and any other word: nothing to do
    RegServer,
    UnregServer,
    InstallPrinter,
    UninstallPrinter,
    UnloadServer,
    RunAsUser,
};

struct ServerCommandLine
{
    std::vector<ServerSwitch> switches;
    // The words as they were given, beside switches.
    std::vector<std::string> words;
    // Whether the server runs once the switches are handled.
    bool runsServer = false;
};

// The arguments after the program's own path.
ServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments);

} // namespace Zelk::PrintServer
