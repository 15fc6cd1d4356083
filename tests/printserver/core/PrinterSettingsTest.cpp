// The printer's settings: loading over registry states, the default printer against a private
// scheduler, and starting the main program and printing files through the settings socket, with
// recording stand-ins for zelkpdf and soffice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/codepage/CodePage.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "platform/shell/ShellPrint.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/RecordingProgram.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace Zelk::Platform;
using namespace std::chrono_literals;
using Zelk::PrintServer::PrinterSettings;
namespace fs = std::filesystem;

namespace {

// The value with the empty name under this key holds the program folder; the two flags are under
// the printer's key below.
constexpr std::u16string_view kKey = u"Software\\Zelk PDF\\Settings";
constexpr std::u16string_view kPrinterKey = u"Software\\Zelk PDF\\Settings\\PDF Printer";

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PrinterSettingsTest : public SettingsFixture
{
};

// A small PDF file the test queue takes as it is.
constexpr std::string_view kSmallPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                       "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                       "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                                       "trailer<</Root 1 0 R>>\n%%EOF\n";

// Asks lpstat rather than the code under test, so the change is confirmed from outside.
std::string SystemDefault()
{
    return RunProcess({"lpstat", "-d"}, 10).output;
}

} // namespace

TEST_F(PrinterSettingsTest, LoadsTheFlagsAndTheFolderFromTheRegistry)
{
    struct Case
    {
        const char* name;
        std::function<void()> store;
        uint8_t chooseFile;
        uint8_t openResult;
        std::string folder; // empty: the program's own
    };
    // A value of the wrong type counts as absent: ChooseFile stored as the text "0" still loads as
    // 1, and a folder stored as a number falls back to the program's own. Any nonzero DWORD
    // becomes 1, and a folder gets its closing slash.
    const std::vector<Case> cases = {
        {"no key at all", [] {}, 1, 1, ""},
        {"both 0 as DWORD",
         [] {
             WriteRegistryDword(HKEY_CURRENT_USER, kPrinterKey, u"ChooseFile", 0);
             WriteRegistryDword(HKEY_CURRENT_USER, kPrinterKey, u"OpenAfterConversion", 0);
         },
         0, 0, ""},
        {"nonzero DWORDs read as 1",
         [] {
             WriteRegistryDword(HKEY_CURRENT_USER, kPrinterKey, u"ChooseFile", 7);
             WriteRegistryDword(HKEY_CURRENT_USER, kPrinterKey, u"OpenAfterConversion", 0);
         },
         1, 0, ""},
        {"ChooseFile as a text",
         [] { WriteRegistryString(HKEY_CURRENT_USER, kPrinterKey, u"ChooseFile", u"0"); }, 1, 1, ""},
        {"the folder without its slash",
         [] { WriteRegistryString(HKEY_CURRENT_USER, kKey, u"", u"/opt/zelk/bin"); }, 1, 1, "/opt/zelk/bin/"},
        {"the folder as a number", [] { WriteRegistryDword(HKEY_CURRENT_USER, kKey, u"", 5); }, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the parent of both keys, so no row sees the values of an earlier one.
        ASSERT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, u"Software\\Zelk PDF"));
        c.store();
        PrinterSettings loaded((scratch / "bin").string());
        // Set before loading, so the checks below show that Load() also clears the state that
        // belongs to a single job.
        loaded.SetSendMail(1);
        loaded.SetOutputFile(u"left over");
        loaded.Load();
        EXPECT_EQ(loaded.ChooseFile(), c.chooseFile);
        EXPECT_EQ(loaded.OpenResultingPDF(), c.openResult);
        EXPECT_EQ(loaded.ApplicationFolder(), c.folder.empty() ? (scratch / "bin").string() + "/" : c.folder);
        EXPECT_EQ(loaded.SendMail(), 0);
        EXPECT_EQ(loaded.OutputFile(), u"");
        EXPECT_EQ(loaded.PrintingEndNotification(), 0);
    }
}

TEST_F(PrinterSettingsTest, AnUnreadableRegistryIsReportedAndNotFatal)
{
    // Stores 0, the opposite of the default, so reading 1 at the end proves that the default was
    // used and not the stored value.
    WriteRegistryDword(HKEY_CURRENT_USER, kPrinterKey, u"ChooseFile", 0);
    // A folder where the database should be: nothing can be read from it.
    const fs::path database = RegistryDatabasePath();
    // The file has to go first, because a folder cannot be created where a regular file stands.
    fs::remove(database);
    fs::create_directories(database);
    PrinterSettings loaded((scratch / "bin").string());
    testing::internal::CaptureStderr();
    loaded.Load();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("registry"), std::string::npos) << said;
    // One line in all, although several values are read from the broken database.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(loaded.ChooseFile(), 1);
    EXPECT_EQ(loaded.ApplicationFolder(), (scratch / "bin").string() + "/");
    // The event does not depend on the registry, so it exists even after the failed read.
    ASSERT_TRUE(loaded.EndOfJobEvent());
}

TEST_F(PrinterSettingsTest, MakesTheVirtualPrinterTheDefaultAndRestoresThePrevious)
{
    if (!CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    Serve();

    // Through the socket, as a client asks for it.
    EXPECT_EQ(ResultOf(Ask(TextRequest(8, u"Zelk PDF")), 8), 0);
    // The queue is named with an underscore because CUPS allows no spaces in queue names; clients
    // ask for "Zelk PDF".
    EXPECT_NE(SystemDefault().find("system default destination: Zelk_PDF"), std::string::npos)
        << SystemDefault();
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::optional<std::string>("ZelkTest"));

    // A second request before the conversion keeps what was saved.
    EXPECT_EQ(ResultOf(Ask(TextRequest(8, u"Zelk PDF")), 8), 0);
    // By now the virtual printer is itself the default. Saving again would replace "ZelkTest" with
    // it, and the user's own printer could not be restored.
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::optional<std::string>("ZelkTest"));
    EXPECT_EQ(settings->RestoreSavedDefaultPrinter(), 0u);
    EXPECT_EQ(DefaultPrinterQueue(), "ZelkTest");
    // Restoring uses up the saved name, which makes the second restore below a success that
    // changes nothing.
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::nullopt);
    EXPECT_EQ(settings->RestoreSavedDefaultPrinter(), 0u) << "nothing saved: nothing to do";
    EXPECT_EQ(DefaultPrinterQueue(), "ZelkTest");

    // No such printer: nothing changes.
    EXPECT_EQ(ResultOf(Ask(TextRequest(8, u"Nowhere")), 8), static_cast<int32_t>(0x80070709));
    EXPECT_EQ(DefaultPrinterQueue(), "ZelkTest");
    // A refused request must leave nothing saved, or a later restore would act on a change that
    // never took place.
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::nullopt);

    // With no default anywhere, restoring brings that state back.
    ASSERT_EQ(RunProcess({"lpadmin", "-h", scheduler.Socket(), "-x", CupsScheduler::kQueue}, 10).exitCode, 0);
    ASSERT_EQ(DefaultPrinterQueue(), "");
    EXPECT_EQ(settings->SetPDFPrinterAsDefault(u"Zelk PDF"), 0u);
    EXPECT_EQ(DefaultPrinterQueue(), "Zelk_PDF");
    // An empty name and no name differ: the empty one records that there was no default, so
    // restoring removes the default again, while nullopt means that there is nothing to restore.
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::optional<std::string>(""));
    EXPECT_EQ(settings->RestoreSavedDefaultPrinter(), 0u);
    EXPECT_EQ(DefaultPrinterQueue(), "");

    // The scheduler down: told at once, nothing saved.
    scheduler.Stop();
    // The time is measured because a stopped scheduler must be reported at once; waiting for a
    // timeout would hold up the client.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResultOf(Ask(TextRequest(8, u"Zelk PDF")), 8), static_cast<int32_t>(0x800706BA));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(settings->SavedDefaultPrinter(), std::nullopt);
}

TEST_F(PrinterSettingsTest, StartsTheMainProgramWithTheViewersSwitchesOnly)
{
    RecordingProgram zelkpdf("zelkpdf");
    // Serves with the recorder's folder as the program folder, so the server starts the recorder
    // as zelkpdf.
    Serve(zelkpdf.Folder().string());

    // Command 15 starts the main program, with the text of the request as its command line.
    EXPECT_EQ(ResultOf(Ask(TextRequest(15, u"")), 15), 0);
    // Started with no arguments (the recording of none is one empty word).
    EXPECT_EQ(zelkpdf.WaitForArguments(), std::vector<std::string>{""});

    // Refused, and nothing started: the next start records only its own words.
    for (const std::u16string_view refused :
         {u"-cc /etc/passwd", u"-hideMode x.pdf", u"-startServerPipe ../x", u"-startServerPipe",
          u"-hideMode -hideMode", u"-HideMode", u"/etc/passwd", u"-startServerPipe -empty"}) {
        // One bad word refuses the whole line. The rows cover a switch that is not on the list, a
        // file name, a repeated switch, another letter case, and -startServerPipe with no value,
        // with a path, or with another switch in place of its value.
        SCOPED_TRACE(Zelk::Platform::WideToAnsi(refused));
        EXPECT_EQ(ResultOf(Ask(TextRequest(15, refused)), 15), static_cast<int32_t>(0x80070005));
    }
    // Blanks and tabs both separate the words, which reach the program in the order given.
    EXPECT_EQ(
        ResultOf(Ask(TextRequest(15, u"-hideMode -empty\t-newInstance -startServerPipe 3F2A-TEST")), 15), 0);
    EXPECT_EQ(zelkpdf.WaitForArguments(), (std::vector<std::string>{"-hideMode", "-empty", "-newInstance",
                                                                    "-startServerPipe", "3F2A-TEST"}));
    // Switches may also begin with "/" and are passed on in that form. Without the C++ escapes the
    // pipe name is \\.\pipe\{AB-CD}, the second form of value that is accepted.
    EXPECT_EQ(ResultOf(Ask(TextRequest(15, u"/newInstance /startServerPipe \\\\.\\pipe\\{AB-CD}")), 15), 0);
    EXPECT_EQ(zelkpdf.WaitForArguments(),
              (std::vector<std::string>{"/newInstance", "/startServerPipe", "\\\\.\\pipe\\{AB-CD}"}));

    // Without the program.
    fs::remove(zelkpdf.Folder() / "zelkpdf");
    // The program is deleted while the server runs, so it must be looked for at each request and
    // not only at the start.
    EXPECT_EQ(ResultOf(Ask(TextRequest(15, u"-empty")), 15), static_cast<int32_t>(0x80070002));
}

TEST_F(PrinterSettingsTest, PrintsFilesByTheirContent)
{
    if (!CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    RecordingProgram soffice("soffice");
    Serve();
    const fs::path files = scratch / "files";
    fs::create_directories(files);

    // PDF goes to the scheduler's default queue, whatever its name says.
    WriteFile(files / "page.txt", kSmallPdf);
    // Job numbers grow, so a newer number after the request proves that a job was added.
    const int before = NewestCupsJob(CupsScheduler::kQueue).id;
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide((files / "page.txt").string()))), 16),
              0);
    EXPECT_GT(NewestCupsJob(CupsScheduler::kQueue).id, before);

    // An Office file goes to LibreOffice, with the server's own profile.
    const fs::path docx = fs::path(ZELK_TEST_SOURCE_DIR) / "app/operations/fixtures/report.docx";
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide(docx.string()))), 16), 0);
    const std::vector<std::string> recorded = soffice.WaitForArguments();
    // Guards the access to the last two words below.
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded[recorded.size() - 2], "-p");
    // The server passes on the resolved path, while the source folder may contain links, so the
    // expected path is resolved too.
    EXPECT_EQ(recorded.back(), fs::canonical(docx).string());
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "--headless"), recorded.end());
    // Exactly one profile is given, and it is a file URL with an absolute path.
    EXPECT_EQ(std::count_if(
                  recorded.begin(), recorded.end(),
                  [](const std::string& word) { return word.starts_with("-env:UserInstallation=file:///"); }),
              1);

    // Text through the text filter.
    WriteFile(files / "notes", "Zeile eins\nZeile zwei — Ende\n");
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide((files / "notes").string()))), 16), 0);
    const std::vector<std::string> text = soffice.WaitForArguments();
    // The filter names UTF-8 and line feeds outright, so the dash in the text does not depend on
    // LibreOffice's guess.
    EXPECT_NE(std::find(text.begin(), text.end(), "--infilter=Text (encoded):UTF8,LF,,,"), text.end());
    EXPECT_EQ(text.back(), (files / "notes").string());

    // Refused without running anything.
    const struct
    {
        std::string path;
        uint32_t result;
    } refused[] = {
        {"/proc/self/exe", 0x80070483}, // an ELF program: no printer takes it
        {(files / "missing.pdf").string(), 0x80070002},
        {files.string(), 0x80070002}, // a folder
        {"relative.pdf", 0x80070057},
    };
    // A folder gets the same answer as a missing file, while a relative path is refused with a
    // code of its own. /proc/self/exe leads to this test program, a file that exists but has no
    // printable type.
    for (const auto& row : refused) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide(row.path))), 16),
                  static_cast<int32_t>(row.result));
    }
    // Waits for started work to end first; a program started by mistake could otherwise write its
    // record after the check below.
    EXPECT_TRUE(settings->ShellPrinter().WaitIdle(10s));
    EXPECT_FALSE(fs::exists(soffice.Record()));

    // No default printer, then no scheduler.
    ASSERT_EQ(RunProcess({"lpadmin", "-h", scheduler.Socket(), "-x", CupsScheduler::kQueue}, 10).exitCode, 0);
    // The same file was printed above, so only the missing queue can cause this result.
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide((files / "page.txt").string()))), 16),
              static_cast<int32_t>(0x80070709));
    scheduler.Stop();
    // A stopped scheduler gives another code than a missing default printer, so the client can
    // tell them apart.
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide((files / "page.txt").string()))), 16),
              static_cast<int32_t>(0x800706BA));
}

TEST_F(PrinterSettingsTest, OfficeFilesNeedLibreOffice)
{
    // The fixture's "bin" folder is empty, so no soffice can be found even where LibreOffice is
    // installed.
    ScopedEnvironment path("PATH", (scratch / "bin").string());
    Serve();
    const fs::path docx = fs::path(ZELK_TEST_SOURCE_DIR) / "app/operations/fixtures/report.docx";
    // The document exists, so this code is about the missing program, although a missing file
    // gives the same one.
    EXPECT_EQ(ResultOf(Ask(TextRequest(16, Zelk::Platform::AnsiToWide(docx.string()))), 16),
              static_cast<int32_t>(0x80070002));
}
