// The ribbon builds loaded by office_host as Office 2007 loads them: the ribbon asked for, its
// callbacks resolved by name and called, and the conversions behind its buttons.
#include <gtest/gtest.h>

#include "tests/office/addin/OfficeHostFixture.h"

using namespace ZelkTest;

namespace {

// Compares stretches of the host's transcript line by line, so the order of the calls counts as
// much as their results.
class RibbonHostTest : public OfficeHostTest
{
protected:
    std::string Docs() const { return (scratch / "docs").string(); }
    // The lines from the first that starts with `from` to the first that starts with `to`, both
    // included.
    static std::vector<std::string> Between(const std::string& output, const std::string& from,
                                            const std::string& to)
    {
        std::vector<std::string> lines = Lines(output, from);
        const auto end = std::find_if(lines.begin(), lines.end(),
                                      [&](const std::string& line) { return line.rfind(to, 0) == 0; });
        // If no line starts with `to`, everything up to the end is returned, and the failed
        // comparison shows what came instead.
        return std::vector<std::string>(lines.begin(), end == lines.end() ? end : end + 1);
    }
};

// The answers in the order the host asks for them, for a server started with OpenResultingPDF 0
// and ChooseFile 1. A checked box is -1, the true value of COM's VARIANT_BOOL.
const char* const kLoadGetters[] = {
    "GetImage(PDFBUTTON_DOC2PDF) -> S_OK picture 32x32x3",
    "GetConvAndMailImage(PDFBUTTON_CONV_MAIL) -> S_OK picture 32x32x3",
    "IsDefaultOutputPath(PDFCHECKBOX_FILENAME) -> S_OK -1",
    "IsShowAfterCBPressed(PDFCHECKBOX_SHOWPDF) -> S_OK 0",
    "IsAttachFileCBEnabled(PDFCHECKBOX_ATTACH) -> S_OK 0",
    "GetMenuImage(PDFMENU_SAVEAS) -> S_OK picture 32x32x3",
    "GetEnabled(PDFMENU_SAVEAS) -> S_OK 1",
};

} // namespace

// Runs each build through the same steps: load the ribbon, press the convert button, then compare
// the load, the calls into the application and the settings requests, each with its own expected
// list.
TEST_F(RibbonHostTest, EachRibbonBuildLoadsItsRibbonAndConvertsFromItsButton)
{
    struct Case
    {
        const char* app;
        const char* deliverable;
        const char* ribbonId;
        // The ids belong to the build: GetImage is 2 in Word and 4 in the other three. The host
        // therefore has to look them up by name, and the table holds them for each case.
        const char* callbacks;
        std::vector<std::string> document; // the document options or actions before the press
        std::vector<std::string> calls;    // {docs} stands for the folder
        std::vector<std::string> requests; // after the reads of the load
    };
    // Word and PowerPoint switch the printer through their own object model and set it back, so
    // their only request is the output file. Excel and Outlook print without naming a printer
    // here, so SetPDFPrinterAsDefault follows the output file.
    const Case cases[] = {
        {"Word",
         "NorbecWordPlugIn2007",
         "Microsoft.Word.Document",
         "Callbacks Convert=1 GetImage=2 GetEnabled=4 GetMenuImage=5 CheckFileName=6 CheckShowPdf=7 "
         "CheckAttachFile=8 GetConvAndMailImage=9 ConvertAndMail=10 IsAttachFileCBEnabled=11 "
         "IsShowAfterCBPressed=12 IsDefaultOutputPath=13",
         {"--open", "report.docx"},
         {"Application.ActiveDocument -> Document", "Document.Path -> \"{docs}\"",
          "Document.Name -> \"report.docx\"", "Application.ActivePrinter -> \"Office Printer\"",
          "Application.ActivePrinter <- \"Zelk PDF\"",
          "Application.PrintOut(-, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -) -> S_OK",
          "Application.ActivePrinter <- \"Office Printer\"", "Convert(PDFBUTTON_DOC2PDF) -> S_OK"},
         {"PutOutputFile \"{docs}/report.pdf\""}},
        {"PowerPoint",
         "NorbecPowerPointPlugIn2007",
         "Microsoft.PowerPoint.Presentation",
         "Callbacks Convert=1 GetEnabled=3 GetImage=4 GetMenuImage=5 CheckFileName=6 CheckShowPdf=7 "
         "CheckAttachFile=8 GetConvAndMailImage=9 IsAttachFileCBEnabled=10 IsShowAfterCBPressed=11 "
         "IsDefaultOutputPath=12 ConvertAndMail=13",
         {"--open", "deck.pptx"},
         {"Application.ActivePresentation -> Presentation", "Presentation.Path -> \"{docs}\"",
          "Presentation.Name -> \"deck.pptx\"", "Presentation.PrintOptions -> PrintOptions",
          "PrintOptions.ActivePrinter -> \"Office Printer\"", "PrintOptions.ActivePrinter <- \"Zelk PDF\"",
          "Presentation.Slides -> Slides", "Slides.Count -> 1",
          "Presentation.PrintOut(1, 1, \"\", 1, 0) -> S_OK",
          "PrintOptions.ActivePrinter <- \"Office Printer\"", "Convert(PDFBUTTON_DOC2PDF) -> S_OK"},
         {"PutOutputFile \"{docs}/deck.pdf\""}},
        {"Excel",
         "NorbecExcelPlugIn2007",
         "Microsoft.Excel.Workbook",
         "Callbacks Convert=1 GetEnabled=3 GetImage=4 GetMenuImage=5 CheckFileName=6 CheckShowPdf=7 "
         "CheckAttachFile=8 GetConvAndMailImage=9 IsAttachFileCBEnabled=10 IsShowAfterCBPressed=11 "
         "IsDefaultOutputPath=12 ConvertAndMail=13",
         {"--open", "budget.xlsx"},
         {"Application.ActiveWorkbook -> Workbook", "Workbook.Path(0) -> \"{docs}\"",
          "Workbook.Name -> \"budget.xlsx\"", "Application.ActiveWorkbook -> Workbook",
          "Workbook.PrintOut(-, -, -, -, -, -, -, -, -) lcid 0 -> S_OK",
          "Convert(PDFBUTTON_DOC2PDF) -> S_OK"},
         {"PutOutputFile \"{docs}/budget.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\""}},
        {"Outlook",
         "NorbecOutLookPlugIn2007",
         "Microsoft.Outlook.Mail.Read",
         "Callbacks Convert=1 GetEnabled=3 GetImage=4 GetMenuImage=5 CheckFileName=6 CheckShowPdf=7 "
         "CheckAttachFile=8 GetConvAndMailImage=9 ConvertAndMail=10 IsAttachFileCBEnabled=11 "
         "IsShowAfterCBPressed=12 IsDefaultOutputPath=13",
         {"open-mail", "Hello"},
         {"Application.ActiveInspector -> Inspector#1", "Inspector#1.CurrentItem -> MailItem(\"Hello\")",
          "MailItem(\"Hello\").PrintOut() -> S_OK", "Convert(PDFBUTTON_DOC2PDF) -> S_OK"},
         {"PutOutputFile \"OutlookLetter~1.pdf\"", "SetPDFPrinterAsDefault \"Zelk PDF\""}},
    };
    // Puts the scratch folder in for each "{docs}", which is 6 characters long. The search starts
    // over from the beginning each time, so the folder's own path must not contain the marker.
    const auto fill = [this](std::string text) {
        for (size_t at; (at = text.find("{docs}")) != std::string::npos;)
            text.replace(at, 6, Docs());
        return text;
    };
    for (const Case& c : cases) {
        // The two flags differ on purpose of the check: with 0 and 1, a build that mixed up the
        // two boxes would give the wrong getter lines.
        StartSettingsServer(0, 1);
        std::vector<std::string> options = {"--printer", "Office Printer", "--no-print"};
        // An "--open" case names only the file; it is created here with a single letter and passed
        // with its full path. Other cases, such as Outlook's "open-mail", go through unchanged.
        if (c.document[0] == "--open") {
            std::ofstream(scratch / "docs" / c.document[1]) << "x";
            options.insert(options.end(), {"--open", (scratch / "docs" / c.document[1]).string()});
        } else {
            options.insert(options.end(), c.document.begin(), c.document.end());
        }
        // Added last, so that the document or mail window is there when the button is pressed.
        options.insert(options.end(), {"press", "PDFBUTTON_DOC2PDF"});
        const ProcessResult run =
            Host(c.app, "12.0", AddinModule(c.deliverable), std::string(c.deliverable) + ".Connect", options);
        ASSERT_EQ(run.exitCode, 0) << c.app << run.output << run.errorOutput;
        std::vector<std::string> load = {"GetCustomUI(\"" + std::string(c.ribbonId) +
                                             "\") -> S_OK (2 groups, 5 controls, 1 menu entry)",
                                         c.callbacks};
        load.insert(load.end(), std::begin(kLoadGetters), std::end(kLoadGetters));
        EXPECT_EQ(Between(run.output, "GetCustomUI", "GetEnabled("), load) << c.app << "\n" << run.output;
        std::vector<std::string> calls;
        for (const std::string& line : c.calls)
            calls.push_back(fill(line));
        // The first word of the first expected call, such as "Application.ActiveDocument", marks
        // where the conversion starts in the transcript.
        const std::string first = c.calls.front().substr(0, c.calls.front().find(' '));
        // Searching from OnStartupComplete keeps calls made during the load out of the comparison.
        // If that line is missing, substr throws and the test fails. The bracket in "Convert("
        // keeps ConvertAndMail from matching.
        EXPECT_EQ(Between(run.output.substr(run.output.find("OnStartupComplete")), first, "Convert("), calls)
            << c.app << "\n"
            << run.output;
        std::vector<std::string> requests = Requests();
        // Each ribbon loaded reads the two flags.
        const size_t loads = std::string(c.app) == "Outlook" ? 2 : 1;
        // Takes one pair of reads off the front for each load, two pairs for Outlook. What is left
        // must be exactly the conversion's requests, so a further read would fail the comparison
        // below.
        for (size_t load = 0; load < loads; ++load) {
            // Guards the begin() + 2 below against a list that is too short.
            ASSERT_GE(requests.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2),
                      (std::vector<std::string>{"GetChooseFile", "GetOpenResultingPDF"}))
                << c.app;
            requests.erase(requests.begin(), requests.begin() + 2);
        }
        std::vector<std::string> expected;
        for (const std::string& line : c.requests)
            expected.push_back(fill(line));
        EXPECT_EQ(requests, expected) << c.app;
        // The next round listens on the same path, so this server has to be gone before the new
        // one is built.
        server.reset();
    }
}

// The mail setting is switched on and then off again, so it does not stay on for a later print.
// The full list also shows that no output file is sent, and the callback still returns S_OK.
TEST_F(RibbonHostTest, ConvertAndMailWithoutADocumentCallsTheMailOffAgain)
{
    StartSettingsServer();
    const ProcessResult run =
        Host("Word", "12.0", AddinModule("NorbecWordPlugIn2007"), "NorbecWordPlugIn2007.Connect",
             {"--no-print", "press", "PDFBUTTON_CONV_MAIL"});
    EXPECT_NE(
        run.output.find("Application.ActiveDocument -> null\nConvertAndMail(PDFBUTTON_CONV_MAIL) -> S_OK\n"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GetChooseFile", "GetOpenResultingPDF", "PutSendMail 1",
                                                    "PutSendMail 0"}));
}

TEST_F(RibbonHostTest, ACheckBoxsFailingSettingIsLoggedUnderItsOwnNameAndReturned)
{
    // The server refuses OpenResultingPDF's writes (command 4).
    StartSettingsServer(0, 0, 4);
    // Only the write is refused, so the ribbon still loads with its two reads answered. The "1"
    // given to the host reaches the callback as -1.
    const ProcessResult run = Host("Excel", "12.0", AddinModule("NorbecExcelPlugIn2007"),
                                   "NorbecExcelPlugIn2007.Connect", {"check", "PDFCHECKBOX_SHOWPDF", "1"});
    // The server's Win32 code 5 comes back as an HRESULT: 0x80070000 with 5 in the low word is
    // 0x80070005. The log has the text for the same code behind the callback's name.
    EXPECT_NE(run.output.find("CheckShowPdf(PDFCHECKBOX_SHOWPDF, -1) -> 0x80070005\n"), std::string::npos)
        << run.output;
    EXPECT_NE(LogOf("NorbecExcelPlugIn2007").find("CheckShowPdf: \"Access is denied.\"\n"), std::string::npos)
        << LogOf("NorbecExcelPlugIn2007");
}
