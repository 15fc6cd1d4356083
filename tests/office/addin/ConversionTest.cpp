// What a click on Convert (or Convert and mail) asks of the application and of the print server,
// per application, as office_host records it with printing left out.
#include <gtest/gtest.h>

#include "tests/office/addin/OfficeHostFixture.h"

using namespace ZelkTest;

namespace {

// Clicks an add-in's button in the host process and compares two records: the calls the
// application received, cut out of the host's transcript, and the requests that reached the
// settings server. Each test starts the server first, because connecting already makes two reads
// that open every expected request list. The host is told which document to open or create, which
// call should fail and which button to press. Documents live in a folder under the fixture's
// scratch folder, so expected paths are put together at run time.
class ConversionTest : public OfficeHostTest
{
protected:
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // host opens it. The two dots in the name matter: only the last extension is replaced, so
    // report.v2.docx has to become report.v2.pdf.
    ConversionTest() { std::ofstream(scratch / "docs/report.v2.docx") << "x"; }
    std::string Docs() const { return (scratch / "docs").string(); }

    // The transcript from the click to its result.
    static std::vector<std::string> Click(const std::string& output)
    {
        std::vector<std::string> lines = Lines(output, "OnStartupComplete");
        // The first line is the start-up marker itself and not part of the click. The check keeps
        // an empty result from being erased from.
        if (!lines.empty())
            lines.erase(lines.begin());
        // Searches for the first result line, so a second click in the same transcript would be
        // left out.
        const auto end = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("Click(", 0) == 0; });
        // One past the result line keeps that line in. Without any result line everything after
        // start-up is returned, so a comparison fails with the full list in view.
        return std::vector<std::string>(lines.begin(), end == lines.end() ? end : end + 1);
    }
};

} // namespace

TEST_F(ConversionTest, EachApplicationPrintsItsDocumentToThePdfPrinter)
{
    struct Case
    {
        const char* app;
        const char* version;
        // Names both the module to load and, with .Connect added, the ProgID.
        const char* deliverable;
        const char* file;
        std::vector<std::string> calls;    // {docs} stands for the folder
        std::vector<std::string> requests; // after the two reads of the connection
    };
    // Word and PowerPoint switch the application's active printer and put the old one back after
    // printing. Excel and Publisher leave it alone and instead send the server
    // SetPDFPrinterAsDefault after the output file. PowerPoint and Publisher print an explicit
    // range, 1 to 3 here, whose end comes from the slide or page count.
    const Case cases[] = {
        {"PowerPoint",
         "11.0",
         "NorbecPowerPointPlugIn2003",
         "deck.ppt",
         {"Application.ActivePresentation -> Presentation", "Presentation.Path -> \"{docs}\"",
          "Presentation.Name -> \"deck.ppt\"", "Presentation.PrintOptions -> PrintOptions",
          "PrintOptions.ActivePrinter -> \"Office Printer\"", "PrintOptions.ActivePrinter <- \"Zelk PDF\"",
          "Presentation.Slides -> Slides", "Slides.Count -> 3",
          "Presentation.PrintOut(1, 3, \"\", 1, 0) -> S_OK",
          "PrintOptions.ActivePrinter <- \"Office Printer\"", "Click(Control#1) -> S_OK"},
         {"PutOutputFile \"{docs}/deck.pdf\""}},
        {"Word",
         "11.0",
         "NorbecWordPlugIn2003",
         "report.v2.docx",
         {"Application.ActiveDocument -> Document", "Application.ActiveDocument -> Document",
          "Document.Path -> \"{docs}\"", "Application.ActiveDocument -> Document",
          "Document.Name -> \"report.v2.docx\"", "Application.ActivePrinter -> \"Office Printer\"",
          "Application.ActivePrinter <- \"Zelk PDF\"",
          "Application.PrintOut(-, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -) -> S_OK",
          "Application.ActivePrinter <- \"Office Printer\"", "Click(Control#1) -> S_OK"},
         {"PutOutputFile \"{docs}/report.v2.pdf\""}},
        {"Excel",
         "11.0",
         "NorbecExcelPlugIn2003",
         "budget.xlsx",
         {"Application.ActiveWorkbook -> Workbook", "Workbook.Path(0) -> \"{docs}\"",
          "Workbook.Name -> \"budget.xlsx\"", "Workbook.PrintOut(-, -, -, -, -, -, -, -) lcid 0 -> S_OK",
          "Click(Control#1) -> S_OK"},
         {"PutOutputFile \"{docs}/budget.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\""}},
        {"Publisher",
         "12.0",
         "NorbecPublisherPlugIn2007",
         "leaflet.pub",
         {"Application.ActiveDocument -> Document", "Document.Path -> \"{docs}\"",
          "Document.Name -> \"leaflet.pub\"", "Document.Pages -> Pages", "Pages.Count -> 3",
          "Document.PrintOut(1, 3, \"\", 1, 0) -> S_OK", "Click(Control#1) -> S_OK"},
         {"PutOutputFile \"{docs}/leaflet.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\""}},
    };
    // Replaces each placeholder, 6 characters long, with the real folder. The loop ends because
    // the folder's path does not contain the placeholder itself.
    const auto fill = [this](std::string text) {
        for (size_t at; (at = text.find("{docs}")) != std::string::npos;)
            text.replace(at, 6, Docs());
        return text;
    };
    for (const Case& c : cases) {
        // A new server for each application lets the whole request list be compared, with the two
        // connection reads at its head.
        StartSettingsServer();
        std::ofstream(scratch / "docs" / c.file) << "x";
        const std::string progId = std::string(c.deliverable) + ".Connect";
        // The page option is what the transcript shows as Slides.Count and Pages.Count; Word and
        // Excel never ask for it.
        const ProcessResult run = Host(c.app, c.version, AddinModule(c.deliverable), progId,
                                       {"--printer", "Office Printer", "--no-print", "--pages", "3", "--open",
                                        (scratch / "docs" / c.file).string(), "click", "button:1"});
        ASSERT_EQ(run.exitCode, 0) << c.app << run.output << run.errorOutput;
        std::vector<std::string> calls;
        for (const std::string& line : c.calls)
            calls.push_back(fill(line));
        // Compares the complete sequence, so an extra, missing or reordered call fails the test,
        // such as a printer put back before the print.
        EXPECT_EQ(Click(run.output), calls) << c.app << "\n" << run.output;
        std::vector<std::string> requests = {"GetOpenResultingPDF", "GetChooseFile"};
        for (const std::string& line : c.requests)
            requests.push_back(fill(line));
        EXPECT_EQ(Requests(), requests) << c.app;
        // Drops this case's server before the next one is started at the top of the loop.
        server.reset();
    }
}

TEST_F(ConversionTest, AFailedPrintPutsThePrinterBackAndIsLoggedAndReturned)
{
    StartSettingsServer();
    // The fail option makes the named call return 0x800A1066, while the calls around it still
    // work.
    const ProcessResult run =
        Host("Word", "11.0", AddinModule("NorbecWordPlugIn2003"), "NorbecWordPlugIn2003.Connect",
             {"--printer", "Office Printer", "--no-print", "--fail", "Application.PrintOut", "--open",
              (scratch / "docs/report.v2.docx").string(), "click", "button:1"});
    const std::vector<std::string> calls = Click(run.output);
    // Guards the step back by three from the end, which would be undefined on a shorter list.
    ASSERT_GE(calls.size(), 3u) << run.output;
    // The last three lines carry the order that matters: the print fails, the user's printer is
    // restored all the same, and the click then returns the print's own error code.
    EXPECT_EQ(
        std::vector<std::string>(calls.end() - 3, calls.end()),
        (std::vector<std::string>{
            "Application.PrintOut(-, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -) -> 0x800A1066",
            "Application.ActivePrinter <- \"Office Printer\"", "Click(Control#1) -> 0x800A1066"}))
        << run.output;
    // The add-in's module is unloaded only at exit: its logger has written by then.
    EXPECT_NE(LogOf("NorbecWordPlugIn2003").find("OnClick: \"Unknown error 0x800A1066\"\n"),
              std::string::npos)
        << LogOf("NorbecWordPlugIn2003");

    // Publisher reports the failure without logging it.
    std::ofstream(scratch / "docs/leaflet.pub") << "x";
    const ProcessResult publisher = Host("Publisher", "12.0", AddinModule("NorbecPublisherPlugIn2007"),
                                         "NorbecPublisherPlugIn2007.Connect",
                                         {"--no-print", "--fail", "Document.PrintOut", "--open",
                                          (scratch / "docs/leaflet.pub").string(), "click", "button:1"});
    EXPECT_NE(publisher.output.find("Click(Control#1) -> 0x800A1066"), std::string::npos) << publisher.output;
    const std::string log = LogOf("NorbecPublisherPlugIn2007");
    // Finding the header proves that the log was written, so the missing OnClick entry below is
    // not just an empty or absent file.
    EXPECT_NE(log.find("module name: libnorbecpublisherplugin2007.log"), std::string::npos) << log;
    EXPECT_EQ(log.find("OnClick"), std::string::npos) << log;
}

TEST_F(ConversionTest, WithoutADocumentNothingReachesThePrintServer)
{
    StartSettingsServer();
    // Neither a document to open nor a new one is given, so the application answers null for its
    // active document. The click then counts as a success, not an error.
    const ProcessResult run = Host("Word", "11.0", AddinModule("NorbecWordPlugIn2003"),
                                   "NorbecWordPlugIn2003.Connect", {"--no-print", "click", "button:1"});
    EXPECT_EQ(Click(run.output),
              (std::vector<std::string>{"Application.ActiveDocument -> null", "Click(Control#1) -> S_OK"}))
        << run.output;
    // Only the two reads from the connection appear; no output file is announced.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GetOpenResultingPDF", "GetChooseFile"}));
}

TEST_F(ConversionTest, ConvertAndMailAsksForTheMailFirstAndANewDocumentGivesABareName)
{
    StartSettingsServer();
    // A document made with the new option has not been saved to a folder, so the output name is
    // Document1.pdf with no path before it.
    const ProcessResult run =
        Host("Word", "11.0", AddinModule("NorbecWordPlugIn2003"), "NorbecWordPlugIn2003.Connect",
             {"--printer", "Office Printer", "--no-print", "--new", "Document1", "click", "button:2"});
    EXPECT_NE(run.output.find("Click(Control#2) -> S_OK"), std::string::npos) << run.output;
    // The mail request has to stand before the output file. The first button, in the tests above,
    // sends no PutSendMail at all.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GetOpenResultingPDF", "GetChooseFile", "PutSendMail 1",
                                                    "PutOutputFile \"Document1.pdf\""}));
}
