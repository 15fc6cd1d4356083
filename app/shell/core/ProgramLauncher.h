#pragma once

// Other programs the application starts: the desktop's opener for files and addresses (xdg-open),
// and short queries whose answer is their output (xdg-mime). Programs are started from an argument
// list, found through PATH, never through a shell. The launcher in use can be replaced (tests put a
// recording one in its place); the system's is the default. UI thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program of arguments[0] with the arguments and does not wait for it; whether it
    // was started.
    virtual bool Launch(const std::vector<std::string>& arguments) = 0;
};

// The launcher Launch calls go to; null (the default) gives the system's. Borrowed.
void SetProgramLauncher(ProgramLauncher* launcher);
ProgramLauncher& GetProgramLauncher();

// Opens the file or address with the desktop's opener; nothing is started for an empty target.
void OpenWithDesktop(std::string_view target);

// Runs the program to its end, input and errors from and to /dev/null, and gives what it wrote to
// its standard output (at most 64 KiB are kept); nothing when it could not start or did not end
// with status 0.
std::optional<std::string> RunForOutput(const std::vector<std::string>& arguments);

} // namespace Zelk::App
