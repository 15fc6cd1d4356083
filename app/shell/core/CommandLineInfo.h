#pragma once

// The command-line record of the application framework and its parser: the parser hands each
// parameter after the program name to ParseParam, saying whether it was a switch (written with a
// leading "-", which is taken off) and whether it is the last one. The standard handling takes
// the first plain parameter as the file name (made absolute), ignores switches it does not know,
// and at the last parameter turns the shell command new-file into open-file when a file name was
// seen. Subclasses add their own switches and pass the rest on.
#include <span>
#include <string>
#include <string_view>

namespace Zelk::App {

class CommandLineInfo
{
public:
    enum class Shell
    {
        FileNew,
        FileOpen,
    };

    virtual ~CommandLineInfo() = default;

    virtual void ParseParam(std::string_view param, bool isSwitch, bool isLast);

    Shell ShellCommand() const { return m_shellCommand; }
    // The file named on the command line as an absolute path; empty when none was.
    const std::string& FileName() const { return m_fileName; }

private:
    Shell m_shellCommand = Shell::FileNew;
    std::string m_fileName;
};

// Feeds the parameters after the program name (arguments[0]) to the record. Only "-" marks a
// switch: "/" begins every absolute path here.
void ParseCommandLine(CommandLineInfo& info, std::span<const std::string_view> arguments);
void ParseCommandLine(CommandLineInfo& info, int argc, const char* const* argv);

} // namespace Zelk::App
