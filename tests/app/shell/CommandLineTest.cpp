#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/core/CommandLineInfoEx.h"

using namespace Zelk::App;
using Shell = CommandLineInfo::Shell;

namespace {

struct Expected
{
    Shell shell = Shell::FileNew;
    std::string fileName = {};
    bool hideMode = false;
    bool empty = false;
    bool newInstance = false;
    bool startServerPipe = false;
    bool cc = false;
    std::string pipeName = {};
    std::string printerName = {};
    std::string password = {};
};

std::string InWorkingFolder(const char* name)
{
    return (std::filesystem::current_path() / name).lexically_normal().string();
}

} // namespace

TEST(CommandLineInfoEx, ParsesAsTheFrameworkFeedsIt)
{
    struct Case
    {
        std::vector<std::string_view> arguments; // after the program name
        Expected expected;
    } cases[] = {
        {{}, {}},
        {{"/home/u/a.pdf"}, {.shell = Shell::FileOpen, .fileName = "/home/u/a.pdf"}},
        // Only "-" marks a switch: the absolute path above is no switch "home/u/a.pdf".
        {{"-hideMode", "-empty", "-newInstance", "-startServerPipe", "viewer-7"},
         {.hideMode = true,
          .empty = true,
          .newInstance = true,
          .startServerPipe = true,
          .pipeName = "viewer-7"}},
        // The last parameter is a switch that stops here: the file is not opened.
        {{"/home/u/a.pdf", "-hideMode"}, {.fileName = "/home/u/a.pdf", .hideMode = true}},
        // The print server's re-save: "cc" reaches the framework as the last parameter.
        {{"/home/u/a.pdf", "-cc"}, {.shell = Shell::FileOpen, .fileName = "/home/u/a.pdf", .cc = true}},
        {{"-HIDEMODE", "/home/u/a.pdf"}, {.shell = Shell::FileOpen, .fileName = "/home/u/a.pdf"}},
        {{"-startServerPipe", "-empty", "pipe word"},
         {.empty = true, .startServerPipe = true, .pipeName = "pipe word"}},
        // A plain word with a switch's text counts as the switch.
        {{"hideMode"}, {.hideMode = true}},
        // The first plain parameter is the file; a relative one means this folder.
        {{"docs/../a.pdf", "b.pdf"}, {.shell = Shell::FileOpen, .fileName = InWorkingFolder("a.pdf")}},
        {{"-unknown", "-", "/x.pdf", "-also-unknown"}, {.shell = Shell::FileOpen, .fileName = "/x.pdf"}},
        {{"-startServerPipe"}, {.startServerPipe = true}},
        // The framework's print switches: the file on the default printer, or on the one named
        // after it (a driver and a port may follow, and take nothing over).
        {{"-p", "/home/u/a.pdf"}, {.shell = Shell::FilePrint, .fileName = "/home/u/a.pdf"}},
        {{"-pt", "/home/u/a.pdf", "Office"},
         {.shell = Shell::FilePrintTo, .fileName = "/home/u/a.pdf", .printerName = "Office"}},
        {{"-pt", "/home/u/a.pdf", "Office", "driver", "port"},
         {.shell = Shell::FilePrintTo, .fileName = "/home/u/a.pdf", .printerName = "Office"}},
        {{"/home/u/a.pdf", "-pt", "Office"},
         {.shell = Shell::FilePrintTo, .fileName = "/home/u/a.pdf", .printerName = "Office"}},
        // "--password" takes the next parameter whatever it is, a leading "-" and a path's text
        // included; neither becomes the file or the printer.
        {{"-pt", "/home/u/a.pdf", "Office", "--password", "-secret"},
         {.shell = Shell::FilePrintTo,
          .fileName = "/home/u/a.pdf",
          .printerName = "Office",
          .password = "-secret"}},
        {{"--password", "/etc/x", "-p", "/home/u/a.pdf"},
         {.shell = Shell::FilePrint, .fileName = "/home/u/a.pdf", .password = "/etc/x"}},
        {{"/home/u/a.pdf", "--password", "pw"},
         {.shell = Shell::FileOpen, .fileName = "/home/u/a.pdf", .password = "pw"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> arguments = {"zelk-pdf"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string trace;
        for (std::string_view argument : c.arguments)
            trace += std::string(argument) + " ";
        SCOPED_TRACE(trace);

        CommandLineInfoEx info;
        ParseCommandLine(info, arguments);
        EXPECT_EQ(info.ShellCommand(), c.expected.shell);
        EXPECT_EQ(info.FileName(), c.expected.fileName);
        EXPECT_EQ(info.HideMode(), c.expected.hideMode);
        EXPECT_EQ(info.Empty(), c.expected.empty);
        EXPECT_EQ(info.NewInstance(), c.expected.newInstance);
        EXPECT_EQ(info.StartServerPipe(), c.expected.startServerPipe);
        EXPECT_EQ(info.Cc(), c.expected.cc);
        EXPECT_EQ(info.PipeName(), c.expected.pipeName);
        EXPECT_EQ(info.PrinterName(), c.expected.printerName);
        EXPECT_EQ(info.Password(), c.expected.password);
        EXPECT_EQ(info.IsPrint(),
                  c.expected.shell == Shell::FilePrint || c.expected.shell == Shell::FilePrintTo);
    }
}
