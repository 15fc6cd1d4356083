// The Word, Excel and PowerPoint drivers against the in-memory Office host: the calls each makes
// with their arguments, when an application is created, made visible, closed and quit, and what
// a failure leaves; and the LibreOffice stand-in's own answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "office/automation/libreoffice/LibreOfficeApplications.h"
#include "printcom/utilities/OfficeDocumentPrinter.h"
#include "tests/printcom/utilities/RecordingSettings.h"
#include "tests/support/office/FakeOffice.h"

using namespace Zelk::Quaddix;
using ZelkTest::FakeApplication;
using ZelkTest::FakeOffice;
using ZelkTest::RecordingSettings;
using Strings = std::vector<std::string>;

namespace {

// Checks the Office drivers by what they ask of an application. Each table row seeds a fake
// office, has a driver print one path, compares the recorded calls, may then disturb the
// application, and compares what CloseAll adds to the same recording. The recording is cumulative,
// so a row's print calls must be exact before its closing calls mean anything. A second test makes
// closing fail, and the last one leaves the drivers out and calls the LibreOffice-backed objects
// directly, with a callback in place of real printing.
struct DriverCase
{
    const char* situation;
    DocumentKind kind;
    std::string path;
    // Called for every row without a null check, so a row with nothing to prepare passes Nothing
    // instead of an empty function, which would throw.
    std::function<void(FakeOffice&, RecordingSettings&)> setUp;
    bool printed;
    // The whole recording after PrintDocument. Its length is also the point where the closing
    // calls are cut off from it.
    Strings printCalls;
    // The names the driver reports as opened by itself. It stays empty when Word prints by file
    // name, and when Open fails.
    Strings opened;
    // Between the print and CloseAll.
    std::function<void(FakeOffice&)> meanwhile;
    // Only the calls that CloseAll adds. An empty list asserts that CloseAll makes no recorded
    // call at all.
    Strings closeCalls;
};

// PowerPoint is the default branch, so a kind other than Word or Excel also lands there; the tests
// call this only for the three Office kinds.
FakeApplication& ApplicationOf(FakeOffice& office, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Word:
        return office.word;
    case DocumentKind::Excel:
        return office.excel;
    default:
        return office.powerPoint;
    }
}

void Nothing(FakeOffice&, RecordingSettings&) {}

} // namespace

TEST(OfficeDriversTest, EachDriverPrintsAndClosesAsItsApplicationExpects)
{
    const std::string book = "/in/Book.xlsx";
    const std::string letter = "/in/Letter.docx";
    const std::string slides = "/in/Deck.pptx";
    const DriverCase cases[] = {
        {"Excel running and visible with another workbook",
         DocumentKind::Excel,
         book,
         [](FakeOffice& office, RecordingSettings&) {
             // An instance that already runs is used as it is: the expected calls contain no
             // Create, no Visible and, at the end, no Quit.
             office.excel.running = true;
             // The user's workbook takes place 1, so the one the driver opens is number 2, and the
             // row expects Close on 2.
             office.excel.OpenByUser("Other.xlsx");
         },
         true,
         {"Open(\"/in/Book.xlsx\", 14 Missing)", "PrintOut(9 Missing)"},
         {"Book.xlsx"},
         {},
         {"Close(2: 3 Missing)"}},
        {"Excel not running",
         DocumentKind::Excel,
         book,
         Nothing,
         true,
         {"Create", "Visible=0", "Open(\"/in/Book.xlsx\", 14 Missing)", "PrintOut(9 Missing)"},
         {"Book.xlsx"},
         {},
         {"Close(1: 3 Missing)", "Quit"}},
        {"Word with a document open",
         DocumentKind::Word,
         letter,
         [](FakeOffice& office, RecordingSettings&) {
             // With Word already in use the driver opens nothing. PrintOut receives the path as
             // its third argument, so OpenedNames stays empty and CloseAll has nothing to close.
             // The active printer is still switched for the print and put back to ZelkTest.
             office.word.running = true;
             office.word.OpenByUser("Mine.docx");
         },
         true,
         {"ActivePrinter=Zelk PDF", "PrintOut(true, false, \"/in/Letter.docx\", 16 Missing) on Zelk PDF",
          "ActivePrinter=ZelkTest"},
         {},
         {},
         {}},
        {"Word not running",
         DocumentKind::Word,
         letter,
         Nothing,
         true,
         {"Create", "Visible=0", "Open(\"/in/Letter.docx\", 15 Missing)", "ActivePrinter=Zelk PDF",
          "PrintOut(true, false, \"/in/Letter.docx\", 16 Missing) on Zelk PDF", "ActivePrinter=ZelkTest"},
         {"Letter.docx"},
         {},
         {"Close(1: 3 Missing)", "Quit(3 Missing)"}},
        {"PowerPoint not running, seven slides",
         DocumentKind::PowerPoint,
         slides,
         [](FakeOffice& office, RecordingSettings&) { office.powerPoint.slides = 7; },
         true,
         {"Create", "Visible=-1", "Open(\"/in/Deck.pptx\", -1, 0, -1)", "PrintOut(1, 7, \"\", 1, 0)"},
         {"Deck.pptx"},
         {},
         {"Close(1)", "Quit"}},
        {"two open workbooks of the same name",
         DocumentKind::Excel,
         "/in/Same.xlsx",
         [](FakeOffice& office, RecordingSettings&) {
             office.excel.running = true;
             office.excel.OpenByUser("Same.xlsx");
             office.excel.OpenByUser("Same.xlsx");
         },
         true,
         {"Open(\"/in/Same.xlsx\", 14 Missing)", "PrintOut(9 Missing)"},
         {"Same.xlsx"},
         {},
         {"Close(1: 3 Missing)"}},
        {"the default printer cannot be set",
         DocumentKind::Excel,
         book,
         [](FakeOffice&, RecordingSettings& settings) {
             // The failure comes after Open and before PrintOut. PrintDocument returns false, but
             // the workbook is already open, so it is still listed and CloseAll must close it and
             // quit the application that was created.
             settings.failures["SetPDFPrinterAsDefault"] = 0x800706BA;
         },
         false,
         {"Create", "Visible=0", "Open(\"/in/Book.xlsx\", 14 Missing)"},
         {"Book.xlsx"},
         {},
         {"Close(1: 3 Missing)", "Quit"}},
        {"Open fails",
         DocumentKind::Word,
         letter,
         [](FakeOffice& office, RecordingSettings&) { office.word.failing.insert("Open"); },
         false,
         {"Create", "Visible=0", "Open(\"/in/Letter.docx\", 15 Missing)"},
         {},
         {},
         {}},
        {"Word's printing fails",
         DocumentKind::Word,
         letter,
         [](FakeOffice& office, RecordingSettings&) { office.word.failing.insert("PrintOut"); },
         false,
         {"Create", "Visible=0", "Open(\"/in/Letter.docx\", 15 Missing)", "ActivePrinter=Zelk PDF",
          "PrintOut(true, false, \"/in/Letter.docx\", 16 Missing) on Zelk PDF", "ActivePrinter=ZelkTest"},
         {"Letter.docx"},
         {},
         {"Close(1: 3 Missing)", "Quit(3 Missing)"}},
        {"the application gone before CloseAll",
         DocumentKind::PowerPoint,
         slides,
         Nothing,
         true,
         {"Create", "Visible=-1", "Open(\"/in/Deck.pptx\", -1, 0, -1)", "PrintOut(1, 1, \"\", 1, 0)"},
         {"Deck.pptx"},
         [](FakeOffice& office) { office.powerPoint.running = false; },
         {}},
        {"the application cannot be started",
         DocumentKind::Excel,
         book,
         [](FakeOffice& office, RecordingSettings&) { office.excel.creatable = false; },
         false,
         {},
         {},
         {},
         {}},
    };
    for (const DriverCase& row : cases) {
        SCOPED_TRACE(row.situation);
        // Fresh objects for each row keep recordings and failures from leaking into the next.
        // Declared before the driver, they are also destroyed after it.
        FakeOffice office;
        RecordingSettings settings;
        // The state has to be in place before the driver is made and prints, because whether an
        // application already runs decides between attaching and creating.
        row.setUp(office, settings);
        std::unique_ptr<OfficeDocumentPrinter> driver = MakeDocumentPrinter(row.kind, settings);
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->PrintDocument(row.path), row.printed);
        FakeApplication& application = ApplicationOf(office, row.kind);
        EXPECT_EQ(application.Calls(), row.printCalls);
        EXPECT_EQ(driver->OpenedNames(), row.opened);
        // Only Excel depends on the default printer; Word sets ActivePrinter on the application
        // instead. A row without print calls is the one where Excel cannot be created, and there
        // the default must stay untouched. The row whose default cannot be set still expects the
        // call, since a failing call is recorded too.
        EXPECT_EQ(settings.Calls(), row.kind == DocumentKind::Excel && !row.printCalls.empty()
                                        ? Strings{"SetPDFPrinterAsDefault"}
                                        : Strings{});
        // Unlike setUp this one may be empty, and most rows leave it so.
        if (row.meanwhile)
            row.meanwhile(office);
        driver->CloseAll();
        Strings closing = application.Calls();
        // Drops the calls already compared. For "Excel not running" the recording holds six calls
        // by now; removing the four print calls leaves Close and Quit.
        closing.erase(closing.begin(), closing.begin() + static_cast<ptrdiff_t>(row.printCalls.size()));
        EXPECT_EQ(closing, row.closeCalls);
        // The names are forgotten in every row, also when the application went away before
        // CloseAll and no Close could be recorded.
        EXPECT_TRUE(driver->OpenedNames().empty());
    }
    // Shell has no driver, so the result is null. The temporary settings object lives until the
    // end of the full expression, which covers the call that refers to it.
    EXPECT_FALSE(MakeDocumentPrinter(DocumentKind::Shell, *std::make_unique<RecordingSettings>()));
}

// Word's driver keeps a failing Close to itself, while the Excel and PowerPoint drivers let it out
// as a ComError, which a caller of CloseAll has to expect.
TEST(OfficeDriversTest, ClosingFailuresReachTheJobOnlyFromExcelAndPowerPoint)
{
    for (const DocumentKind kind : {DocumentKind::Word, DocumentKind::Excel, DocumentKind::PowerPoint}) {
        FakeOffice office;
        RecordingSettings settings;
        std::unique_ptr<OfficeDocumentPrinter> driver = MakeDocumentPrinter(kind, settings);
        ASSERT_TRUE(driver->PrintDocument("/in/x"));
        // Set only after the print has succeeded, so the failure can come from nowhere but
        // CloseAll.
        ApplicationOf(office, kind).failing.insert("Close");
        if (kind == DocumentKind::Word)
            EXPECT_NO_THROW(driver->CloseAll());
        else
            EXPECT_THROW(driver->CloseAll(), Zelk::Com::ComError) << static_cast<int>(kind);
    }
}

TEST(OfficeDriversTest, LibreOfficeAnswersThePrintingMembersAndPrintsToTheChosenQueue)
{
    using namespace Zelk::Office;
    using namespace Zelk::Com;
    EXPECT_EQ(LibreOffice::VersionOf("LibreOffice 7.4.7.2 40(Build:2)"), "7.4");
    EXPECT_EQ(LibreOffice::VersionOf("LibreOffice 24.2.1 x"), "24.2");
    EXPECT_EQ(LibreOffice::VersionOf("OpenOffice 4.1"), "");
    EXPECT_EQ(LibreOffice::VersionOf("LibreOffice x.y"), "");

    Strings printed;
    LibreOffice::Options options;
    // Takes the place of real printing. The record is written before the result is chosen, so a
    // failed print appears in the list as well, and the file name alone decides which print fails.
    options.print = [&printed](const std::string& file, const std::string& queue) {
        printed.push_back(queue + " " + file);
        return file.ends_with("bad.docx") ? Zelk::Com::E_FAIL : Zelk::Com::S_OK;
    };
    LibreOffice::RegisterLibreOfficeApplications(options, false);
    // Holds although the applications have just been registered: an instance can be had only
    // through CreateObject, so a driver asking for a running one is always sent on to create its
    // own.
    EXPECT_THROW(GetActiveObject(kWordProgId), ComError) << "never a running instance";

    const auto word = Query<IWordApplication>(CreateObject(kWordProgId).Get(), IID_IWordApplication);
    int32_t visible = 0;
    EXPECT_EQ(word->put_Visible(1), S_OK);
    EXPECT_EQ(word->get_Visible(&visible), S_OK);
    // The value is normalised: 1 goes in and msoTrue, which is -1, comes out.
    EXPECT_EQ(visible, msoTrue);
    const auto documents = Property(*word, &IWordApplication::get_Documents, IID_IWordApplication);
    ComPtr<IWordDocument> opened;
    // A failed Open must leave the out pointer null, which the next check relies on.
    EXPECT_EQ(documents->Open(LeadingArguments({Variant::Text(u"/nonexistent/a.docx")}, kWordOpenArguments),
                              opened.Put()),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(opened);
    // Any existing file will do, as nothing is converted here. The full path is split into the
    // name "hostname" and the folder "/etc", without a trailing slash.
    ASSERT_EQ(documents->Open(LeadingArguments({Variant::Text(u"/etc/hostname")}, kWordOpenArguments),
                              opened.Put()),
              S_OK);
    std::u16string text;
    EXPECT_EQ(opened->get_Name(&text), S_OK);
    EXPECT_EQ(text, u"hostname");
    EXPECT_EQ(opened->get_Path(&text), S_OK);
    EXPECT_EQ(text, u"/etc");
    int32_t count = 0;
    EXPECT_EQ(documents->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    ComPtr<IWordDocument> first;
    // Items count from 1, as in Office. With one document open, 1 returns it and 2 is already out
    // of range.
    ASSERT_EQ(documents->get_Item(Variant::Int(1), first.Put()), S_OK);
    EXPECT_EQ(first->get_Name(&text), S_OK);
    EXPECT_EQ(text, u"hostname");
    EXPECT_EQ(documents->get_Item(Variant::Int(2), first.Put()), E_INVALIDARG);
    // Names the three leading arguments of PrintOut; the third is the file to print. That file
    // need not be open: the record shows /in/letter.docx while the only open document is
    // /etc/hostname.
    const auto print = [](std::u16string file) {
        return LeadingArguments(
            {Variant::Boolean(true), Variant::Boolean(false), Variant::Text(std::move(file))},
            kWordPrintOutArguments);
    };
    EXPECT_EQ(word->put_ActivePrinter(u"Zelk PDF"), S_OK);
    EXPECT_EQ(word->PrintOut(print(u"/in/letter.docx")), S_OK);
    // The callback's result comes back to the caller unchanged.
    EXPECT_EQ(word->PrintOut(print(u"/in/bad.docx")), E_FAIL);
    // Closing takes the document out of the collection, so the count falls from 1 to 0.
    EXPECT_EQ(opened->Close(Variant::Missing(), Variant::Missing(), Variant::Missing()), S_OK);
    EXPECT_EQ(documents->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_THROW(Query<IExcelApplication>(word.Get(), IID_IExcelApplication), ComError);

    const auto powerPoint =
        Query<IPowerPointApplication>(CreateObject(kPowerPointProgId).Get(), IID_IPowerPointApplication);
    const auto presentations =
        Property(*powerPoint, &IPowerPointApplication::get_Presentations, IID_IPowerPointApplication);
    ComPtr<IPresentation> deck;
    ASSERT_EQ(presentations->Open(u"/etc/hostname", msoTrue, msoFalse, msoTrue, deck.Put()), S_OK);
    // For PowerPoint the printer belongs to the presentation's print options and not to the
    // application, and PrintOut prints the open deck's own file.
    EXPECT_EQ(Property(*deck, &IPresentation::get_PrintOptions, IID_IPresentation)
                  ->put_ActivePrinter(u"Some Printer"),
              S_OK);
    EXPECT_EQ(deck->PrintOut(1, 1, u"", 1, msoFalse), S_OK);
    // Spaces in a printer name become underscores to form the queue name, so "Zelk PDF" prints to
    // Zelk_PDF.
    EXPECT_EQ(printed,
              (Strings{"Zelk_PDF /in/letter.docx", "Zelk_PDF /in/bad.docx", "Some_Printer /etc/hostname"}));
    // The registrations outlast this test unless replaced, and their print callback refers to the
    // local list above, so all three are reset before it goes out of scope.
    for (const std::string_view progId : {kWordProgId, kExcelProgId, kPowerPointProgId})
        RegisterApplicationProvider(progId, nullptr);
}
