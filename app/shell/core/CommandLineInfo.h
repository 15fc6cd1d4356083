#pragma once

// The command-line record of the application framework and its parser: the parser hands each
// parameter after the program name to ParseParam, saying whether it was a switch (written with a
// leading "-", which is taken off) and whether it is the last one. The standard handling takes
// the first plain parameter as the file name (made absolute), ignores switches it does not know,
// and at the last parameter turns the shell command new-file into open-file when a file name was
// seen. Its own switches "p" (print the file on the default printer) and "pt" (print it on the
// printer named by the next plain parameter; a driver and a port may follow and are kept out of
// the way) make the shell command a print. Subclasses add their own switches and pass the rest on.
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
        FilePrint,
        FilePrintTo,
    };

    virtual ~CommandLineInfo() = default;

    virtual void ParseParam(std::string_view param, bool isSwitch, bool isLast);

    Shell ShellCommand() const { return m_shellCommand; }
    // The file named on the command line as an absolute path; empty when none was.
    const std::string& FileName() const { return m_fileName; }
    // "pt": the printer named after the file; empty otherwise.
    const std::string& PrinterName() const { return m_printerName; }
    bool IsPrint() const
    {
        return m_shellCommand == Shell::FilePrint || m_shellCommand == Shell::FilePrintTo;
    }

private:
    Shell m_shellCommand = Shell::FileNew;
    std::string m_fileName;
    std::string m_printerName;
    // Plain parameters after the file that "pt" still takes (printer, driver, port).
    int m_printToParameters = 0;
};

// Feeds the parameters after the program name (arguments[0]) to the record. Only "-" marks a
// switch: "/" begins every absolute path here.
void ParseCommandLine(CommandLineInfo& info, std::span<const std::string_view> arguments);
void ParseCommandLine(CommandLineInfo& info, int argc, const char* const* argv);

} // namespace Zelk::App
