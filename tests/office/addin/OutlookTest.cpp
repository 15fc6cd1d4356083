// The older Outlook build in office_host playing Outlook: a toolbar in each mail window as it
// opens, conversions numbered across the process's windows, and toolbars that go with their
// windows.
#include <gtest/gtest.h>

#include "tests/office/addin/OfficeHostFixture.h"

using namespace ZelkTest;

namespace {

class OutlookTest : public OfficeHostTest
{
protected:
    // The lines from the first that starts with `from` to the next that starts with `to`.
    static std::vector<std::string> Segment(const std::vector<std::string>& lines, const std::string& from,
                                            const std::string& to)
    {
        const auto begin = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.rfind(from, 0) == 0; });
        const auto end =
            std::find_if(begin, lines.end(), [&](const std::string& line) { return line.rfind(to, 0) == 0; });
        return std::vector<std::string>(begin, end == lines.end() ? end : end + 1);
    }
};

} // namespace

TEST_F(OutlookTest, MailWindowsGetToolbarsAndConversionsAreNumberedAcrossThem)
{
    StartSettingsServer();
    const ProcessResult run =
        Host("Outlook", "11.0.6568.5000", AddinModule("NorbecOutlookPlugIn2003"),
             "NorbecOutlookPlugIn2003.Connect", {"--no-print", "open-mail",   "One",          "open-mail",
                                                 "Two",        "open-mail",   "Three",        "activate",
                                                 "1",          "click",       "button:1",     "activate",
                                                 "3",          "click",       "button:1",     "activate",
                                                 "2",          "click",       "button:1",     "open-mail",
                                                 "Edited",     "--word-mail", "open-contact", "Bob",
                                                 "click",      "button:1",    "close",        "2",
                                                 "open-mail",  "Four"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    const std::vector<std::string> lines = Lines(run.output);

    // Conversions from windows 1, 3 and 2 take the numbers 1, 2 and 3; the contact sends nothing.
    std::vector<std::string> outputs;
    for (const std::string& request : Requests())
        if (request.rfind("PutOutputFile", 0) == 0 || request.rfind("SetPDFPrinterAsDefault", 0) == 0)
            outputs.push_back(request);
    EXPECT_EQ(outputs, (std::vector<std::string>{
                           "PutOutputFile \"OutlookLetter~1.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\"",
                           "PutOutputFile \"OutlookLetter~2.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\"",
                           "PutOutputFile \"OutlookLetter~3.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\""}));
    EXPECT_NE(run.output.find("Application.ActiveInspector -> Inspector#5\nInspector#5.CurrentItem -> "
                              "ContactItem(\"Bob\")\nClick(Control#16) -> S_OK\n"),
              std::string::npos)
        << run.output;
    // Icon-only buttons.
    EXPECT_NE(run.output.find("Control#1.Style <- 1\n"), std::string::npos);

    // A mail edited with the word processor gets no toolbar.
    EXPECT_EQ(Segment(lines, "open Inspector#4", "NewInspector(Inspector#4)"),
              (std::vector<std::string>{"open Inspector#4", "Inspector#4.IsWordMail -> true",
                                        "NewInspector(Inspector#4) -> S_OK"}));

    // Closing window 2 takes its toolbar down; the window opened afterwards gets a new one.
    EXPECT_EQ(Segment(lines, "Inspector#2.Unadvise", "Inspector#2 Close"),
              (std::vector<std::string>{"Inspector#2.Unadvise(1) -> S_OK", "Control#10.Unadvise(1) -> S_OK",
                                        "Control#9.Unadvise(1) -> S_OK", "Control#7.Unadvise(1) -> S_OK",
                                        "Control#6.Unadvise(1) -> S_OK", "Control#10.Delete(-) -> S_OK",
                                        "Control#9.Delete(-) -> S_OK", "Control#8.Delete(-) -> S_OK",
                                        "Control#7.Delete(-) -> S_OK", "Control#6.Delete(-) -> S_OK",
                                        "Inspector#2 Close -> S_OK"}));
    EXPECT_NE(run.output.find("Control#25.Caption <- \"Chose the file name\""), std::string::npos)
        << run.output;

    // At shut-down the watch goes first; the windows still open keep their toolbars until they close.
    const std::vector<std::string> end = Lines(run.output, "Inspectors.Unadvise");
    ASSERT_GE(end.size(), 2u) << run.output;
    EXPECT_EQ(end[1], "OnBeginShutdown -> S_OK");
    EXPECT_EQ(Segment(end, "Inspector#1.Unadvise", "Inspector#1 Close").size(), 11u) << run.output;
}
