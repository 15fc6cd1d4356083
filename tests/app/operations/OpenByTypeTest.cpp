/*
 * Checks how a path is classified by its extension, turned into a PDF where needed and handed to
 * an open callback, and what stays on disk when that fails. Most tests drive an Opener, which
 * joins the core to a recording prompter and a list of opened paths, so results are read from
 * those two and from the folder. Shell scripts stand in for soffice where arguments, time limits,
 * memory bounds and stops matter, and the last test uses the real program if there is one. Several
 * tests change PATH for the whole process, so they must not run beside others in it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/operations/core/OfficeConverter.h"
#include "app/operations/core/OpenManagerCore.h"
#include "app/operations/core/UserPrompter.h"
#include "tests/app/operations/OfficeEnvironment.h"
#include "tests/support/Environment.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Answers no to each question and keeps questions and warnings in one list, told apart by their
// prefix. A test that expects a single "warn" line thereby also proves that no question was asked.
class RecordingPrompter final : public UserPrompter
{
public:
    bool AskYesNo(std::u16string_view question) override
    {
        lines.push_back("ask " + Zelk::CUString(question).ToUtf8());
        return false;
    }
    void ShowWarning(std::u16string_view text) override
    {
        lines.push_back("warn " + Zelk::CUString(text).ToUtf8());
    }
    std::vector<std::string> lines;
};

// A converter that fails as a crashed or timed-out soffice does.
class FailingConverter final : public PDFUtilities
{
public:
    int Print(std::string_view, std::string_view) override { return kTimedOut; }
};

// Read from the source tree, so the tests need that tree at run time and not just the built
// program.
std::string EmptyTemplate()
{
    return (fs::path(ZelkTestPaths::SourceDir()) / "app/resources/Templates/Empty.template").string();
}

// The core is given a callback that holds this object's address and is built with its prompter, so
// an Opener has to stay where it was made. The core is declared last: it is built after the
// members it uses and destroyed before them.
struct Opener
{
    // The callback records the path and reports success. Without an argument the core gets no
    // converter from the test.
    explicit Opener(PDFUtilities* utilities = nullptr)
        : core([this](const std::string& path) { return opened.push_back(path), true; }, prompter, utilities,
               EmptyTemplate())
    {
    }
    std::vector<std::string> opened;
    RecordingPrompter prompter;
    OpenManagerCore core;
};

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order, so they are sorted before a comparison
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// A stand-in soffice: a shell script of the test's, run by its path.
std::string FakeOffice(const fs::path& folder, const std::string& name, const std::string& body)
{
    const fs::path script = folder / name;
    WriteFile(script, "#!/bin/sh\n" + body);
    // The file is run by its path, so it needs the execute permission that a newly written file
    // lacks.
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// Whether the process is gone (or only a zombie waiting for its reaper).
bool ProcessEnded(const std::string& pid)
{
    // The file is missing once the process has been reaped, and the text read is then taken to be
    // empty.
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    // The program name stands in parentheses and may itself contain spaces or a closing one, so
    // the last is searched for. The state letter follows after one space: in "812 (sleep) Z" it is
    // two places on.
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// Begins with the prefix that RecordingPrompter puts before a warning.
const char* const kOpenErrorLine = "warn There was an error opening this document. This file may be already "
                                   "open or in use by another application.";

} // namespace

// Runs all paths through one Opener, so that what an earlier path left in the core could show up
// in a later one.
TEST(OpenByType, KindsComeFromTheTargetsExtensionInLowerCase)
{
    ScratchFolder folder("open-kinds");
    // "a.PDF" and "a.pdf" are two files here, which requires a file system that tells case apart.
    for (const char* name :
         {"Report.DOCX", "scan.jpeg", "notes.TXT", "a.PDF", "x.lnk", "x.odt", "README", "a.pdf"})
        WriteFile(folder / name, "x");
    fs::create_symlink(folder / "a.pdf", folder / "link");
    struct Case
    {
        std::string name;
        int kind; // -1: unsupported
    };
    // "README" comes a second time right after a supported file, when the core holds a fresh
    // folder and name that it must not take over. The link has no extension and gets its kind and
    // name from "a.pdf". "missing.png" was not created.
    const std::vector<Case> cases = {{"Report.DOCX", kFileWord},
                                     {"scan.jpeg", kFileJpeg},
                                     {"notes.TXT", kFileText},
                                     {"a.PDF", kFilePdf},
                                     {"x.lnk", -1},
                                     {"x.odt", -1},
                                     {"README", -1},
                                     {"a.pdf", kFilePdf},
                                     {"README", -1},
                                     {"link", kFilePdf},
                                     {"missing.png", kFilePng}};
    Opener opener;
    // The scratch folder may be reached through a symbolic link, while the core reports the
    // resolved folder with a slash at its end.
    const std::string canonical = fs::canonical(folder.Path()).string() + "/";
    for (const Case& c : cases) {
        const std::string before = opener.core.GetFolder() + opener.core.GetName();
        const bool known = opener.core.GetFileKind((folder / c.name).string());
        EXPECT_EQ(known, c.kind >= 0) << c.name;
        if (known) {
            EXPECT_EQ(opener.core.GetKind(), c.kind) << c.name;
            EXPECT_EQ(opener.core.GetFolder(), canonical) << c.name;
            EXPECT_EQ(opener.core.GetName(), c.name == "link" ? "a.pdf" : c.name) << c.name;
        } else {
            // An unsupported path never borrows the folder and name of an earlier one.
            EXPECT_EQ(opener.core.GetFolder() + opener.core.GetName(), before) << c.name;
            EXPECT_FALSE(opener.core.OpenPath((folder / c.name).string())) << c.name;
        }
    }
    EXPECT_TRUE(opener.opened.empty());
    // The unsupported paths were refused in silence, so the single warning expected below belongs
    // to the missing file.
    EXPECT_TRUE(opener.prompter.lines.empty());
    // A file that is not there is still classified, so that its open says what is wrong.
    EXPECT_FALSE(opener.core.OpenPath((folder / "missing.png").string()));
    EXPECT_EQ(opener.prompter.lines, std::vector<std::string>{kOpenErrorLine});
    EXPECT_FALSE(fs::exists(folder / "missing.pdf"));
}

// The picture is opened twice and a false picture once, all through one Opener, so the later
// counts include the earlier opens.
TEST(OpenByType, APictureBecomesAOnePagePdfOfItsSizeUnderAFreeName)
{
    ScratchFolder folder("open-picture");
    const fs::path picture = folder / "scan.png";
    {
        // A 300 x 200 picture: a page of that size in points drawn at 72 dots per inch by a peer.
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>");
        pdf.SetStream(4, "", "0.8 0.2 0.2 rg 20 20 200 100 re f");
        WriteFile(folder / "source.pdf", pdf.Build("/Root 1 0 R"));
        // At 72 dots per inch a point becomes a pixel, which makes the picture 300 by 200. With
        // -singlefile the output is "scan.png", without a page number.
        const ProcessResult made = RunProcess({"pdftoppm", "-png", "-r", "72", "-singlefile",
                                               (folder / "source.pdf").string(), (folder / "scan").string()},
                                              60);
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
        // Removed so that the folder listing below contains the picture and its results alone.
        fs::remove(folder / "source.pdf");
    }

    Opener opener;
    ASSERT_TRUE(opener.core.OpenPath(picture.string()));
    const fs::path first = fs::canonical(folder.Path()) / "scan.pdf";
    ASSERT_EQ(opener.opened, std::vector<std::string>{first.string()});
    const ProcessResult info = RunProcess({"pdfinfo", first.string()}, 60);
    ASSERT_EQ(info.exitCode, 0) << info.errorOutput;
    EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
    // One pixel of the picture has become one point of the page.
    EXPECT_NE(info.output.find("Page size:       300 x 200 pts"), std::string::npos) << info.output;
    const ProcessResult check = RunProcess({"qpdf", "--check", first.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;

    // A second open never overwrites the first result.
    const std::string firstBytes = ReadFile(first);
    ASSERT_TRUE(opener.core.OpenPath(picture.string()));
    // "scan.pdf" is taken by the first open, so the second result gets "~1" before its extension.
    EXPECT_EQ(opener.opened.back(), (fs::canonical(folder.Path()) / "scan~1.pdf").string());
    EXPECT_EQ(ReadFile(first), firstBytes);
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"scan.pdf", "scan.png", "scan~1.pdf"}));

    // A file that only claims to be a picture opens nothing and leaves nothing.
    WriteFile(folder / "fake.jpg", "not a picture");
    EXPECT_FALSE(opener.core.OpenPath((folder / "fake.jpg").string()));
    // Still the two opens from before. The one warning checked next is thus from the false
    // picture, and the good opens gave none.
    EXPECT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(opener.prompter.lines, std::vector<std::string>{kOpenErrorLine});
    EXPECT_FALSE(fs::exists(folder / "fake.pdf"));
}

// Tries the same failing converter through the opener and through both conversion functions, then
// repeats the open with no converter to be found.
TEST(OpenByType, AFailedConversionOpensNothingAndLeavesNothing)
{
    ScratchFolder folder("open-failed");
    WriteFile(folder / "notes.txt", "text\n");
    FailingConverter converter;
    Opener opener(&converter);
    EXPECT_FALSE(opener.core.OpenPath((folder / "notes.txt").string()));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(opener.prompter.lines, std::vector<std::string>{kOpenErrorLine});
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"notes.txt"});
    // The two functions report the same failure differently: this one returns false, and
    // PrintToPdf throws.
    EXPECT_FALSE(ConvertToPdf((folder / "notes.txt").string(), (folder / "out.pdf").string(), &converter));
    EXPECT_THROW(PrintToPdf((folder / "notes.txt").string(), (folder / "out.pdf").string(), &converter),
                 PrintToPdfError);

    // Without soffice on PATH there is no converter, and an open of a text file opens nothing.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder holds no soffice. Only EXPECT checks stand between here and the line that puts
    // PATH back, so a failed one does not leave the changed value to later tests.
    setenv("PATH", folder.Path().c_str(), 1);
    EXPECT_EQ(PDFUtilities::Create(), nullptr);
    Opener withoutOffice;
    EXPECT_FALSE(withoutOffice.core.OpenPath((folder / "notes.txt").string()));
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(withoutOffice.opened.empty());
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"notes.txt"});
}

// The scripts play a converter that works, one that does nothing, one that fails and one that
// hangs. The first records its arguments, and the last records the child it started.
TEST(OpenByType, TheConverterRunsSofficeWithAnArgumentVectorAndAnEndInTime)
{
    ScratchFolder folder("open-fake-office");
    const std::string log = (folder / "arguments.log").string();
    // Writes its arguments, one a line, and a PDF file for the input into the output folder.
    const std::string converting =
        FakeOffice(folder.Path(), "converting", R"(printf '%s\n' "$@" > ")" + log + R"("
for argument; do
    if [ "$previous" = "--outdir" ]; then outdir="$argument"; fi
    previous="$argument"
done
name=$(basename "$previous")
printf '%%PDF-1.4 converted' > "$outdir/${name%.*}.pdf"
)");
    // Exits with 0 but writes no file, so it shows that a good exit code alone does not count as a
    // conversion.
    const std::string silent = FakeOffice(folder.Path(), "silent", "exit 0\n");
    const std::string failing = FakeOffice(folder.Path(), "failing", "exit 1\n");
    // Leaves a sleeping child and writes its process id over the argument log, so the arguments
    // have to be read before this script runs.
    const std::string hanging =
        FakeOffice(folder.Path(), "hanging", "sleep 30 &\necho $! > \"" + log + "\"\nwait\n");

    // A name a shell would read as commands stays one argument.
    const fs::path source = folder / "Q3 $(touch pwned) 'x'.txt";
    WriteFile(source, "text\n");
    const fs::path output = folder / "out.pdf";
    // The script names its file after the input, inside the folder given with --outdir. Finding
    // the contents in out.pdf shows that Print brings the result to the requested path.
    ASSERT_EQ(OfficeConverter(converting).Print(source.string(), output.string()), PDFUtilities::kPrinted);
    EXPECT_EQ(ReadFile(output), "%PDF-1.4 converted");
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    std::vector<std::string> arguments;
    {
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line);
    }
    // Stops the test when the count differs, since fixed positions are read below.
    ASSERT_EQ(arguments.size(), 11u) << ReadFile(log);
    const std::vector<std::string> fixed = {"--headless", "--norestore", "--nologo", "--nodefault"};
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 4), fixed);
    // The profile folder is passed as a file URL, in which a space must not appear as it is.
    EXPECT_EQ(arguments[4].rfind("-env:UserInstallation=file:///", 0), 0u) << arguments[4];
    EXPECT_EQ(arguments[4].find(' '), std::string::npos) << arguments[4];
    // Tells soffice to read the text file as UTF-8 with line feeds.
    EXPECT_EQ(arguments[5], "--infilter=Text (encoded):UTF8,LF,,,");
    EXPECT_EQ(arguments[6], "--convert-to");
    EXPECT_EQ(arguments[7], "pdf");
    EXPECT_EQ(arguments[8], "--outdir");
    // Names the folder the script wrote to. It must be gone once Print has returned.
    EXPECT_FALSE(fs::exists(arguments[9])) << "the output folder stays behind";
    EXPECT_EQ(arguments[10], source.string());

    struct Case
    {
        std::string program;
        int result;
    };
    // The short limit applies to all four programs, but only the hanging one should reach it. The
    // last program does not exist, so it fails at the start and not in the conversion.
    for (const Case& c :
         {Case{silent, PDFUtilities::kConversionFailed}, Case{failing, PDFUtilities::kConversionFailed},
          Case{hanging, PDFUtilities::kTimedOut},
          Case{(folder / "missing").string(), PDFUtilities::kCannotStart}}) {
        const fs::path target = folder / "never.pdf";
        EXPECT_EQ(OfficeConverter(c.program, std::chrono::milliseconds(500))
                      .Print(source.string(), target.string()),
                  c.result)
            << c.program;
        EXPECT_FALSE(fs::exists(target)) << c.program;
    }
    // The time limit ends what the converter started as well.
    std::string sleeper = ReadFile(log);
    sleeper.erase(sleeper.find_last_not_of("\n") + 1);
    // An empty id would lead to /proc//stat, which is the file of the whole system and not of a
    // process.
    ASSERT_FALSE(sleeper.empty());
    // Waits up to two seconds, in 100 steps of 20 milliseconds, because the end of the child may
    // show a little after Print returns.
    for (int wait = 0; wait < 100 && !ProcessEnded(sleeper); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessEnded(sleeper)) << sleeper;
}

// The converter runs bounded in memory, and a stop ends it (and what it started) at once: opening
// a file whose conversion is stopped opens nothing and shows no error.
TEST(OpenByType, AConversionIsBoundedInMemoryAndEndsWhenStopped)
{
    ScratchFolder folder("open-stop-office");
    // The script fills "record.part" and then renames it. Once this file exists, both the bound
    // and the child's process id are complete in it.
    const std::string record = (folder / "record").string();
    // Writes its address-space bound, then hangs with a child as a stuck soffice does.
    const std::string stuck =
        FakeOffice(folder.Path(), "soffice",
                   "ulimit -v > \"" + record + ".part\"\nsleep 60 &\necho $! >> \"" + record +
                       ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\nwait\n");
    const fs::path source = folder / "report.docx";
    WriteFile(source, "PK not really a document");

    std::atomic<bool> stop{false};
    // Sets the flag even if the record does not appear in 20 seconds, so a script that fails to
    // start cannot leave the test without a stop.
    std::thread stopper([&] {
        WaitUntil([&] { return fs::exists(record); }, std::chrono::seconds(20));
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const int result = OfficeConverter(stuck, OfficeConverter::kTimeLimit, &stop)
                           .Print(source.string(), (folder / "out.pdf").string());
    const auto took = std::chrono::steady_clock::now() - started;
    // A thread that is still joinable when destroyed ends the program, so the join comes before
    // the checks.
    stopper.join();
    EXPECT_EQ(result, PDFUtilities::kStopped);
    EXPECT_LT(took, std::chrono::seconds(20))
        << "a guard against a hang: the stop, not the time limit, ended it";
    EXPECT_FALSE(fs::exists(folder / "out.pdf"));
    std::istringstream lines(ReadFile(record));
    std::string bound, sleeper;
    lines >> bound >> sleeper;
    // The shell reports this limit in units of 1024 bytes, hence the division.
    EXPECT_EQ(bound, std::to_string(OfficeConverter::kMemoryLimitBytes / 1024)) << "the bound in KiB";
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(sleeper); }, std::chrono::seconds(5))) << sleeper;

    // Through the opener, with soffice on PATH: a runner that stops the work as the dialog's Stop
    // does; nothing opens, no error is shown, nothing is left beside the source.
    fs::remove(record);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script is named "soffice" and its folder comes first, so it is found before an installed
    // one. The rest of PATH stays because the script itself needs sleep and mv.
    ScopedEnvironment onPath("PATH", folder.Path().string() + ":" + path);
    Opener opener;
    // The runner gets the file's name without its folder, and the work to call with a stop flag.
    // It passes on what the work returns.
    opener.core.SetConversionRunner(
        [&](const std::string& name, const OpenManagerCore::ConversionWork& work) {
            EXPECT_EQ(name, "report.docx");
            std::atomic<bool> stopped{false};
            std::thread pressStop([&] {
                WaitUntil([&] { return fs::exists(record); }, std::chrono::seconds(20));
                stopped = true;
            });
            const bool converted = work(stopped);
            // The thread uses the local flag by reference, so it has to finish before this
            // function returns.
            pressStop.join();
            return converted;
        });
    EXPECT_FALSE(opener.core.OpenPath(source.string()));
    EXPECT_TRUE(opener.opened.empty());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(opener.prompter.lines.empty()) << opener.prompter.lines.front();
    EXPECT_FALSE(fs::exists(folder / "report.pdf"));
}

TEST(OpenByType, LibreOfficeConvertsTextAndWordFiles)
{
    // The shared converter is empty when soffice was not found, and the test is then skipped, not
    // failed.
    if (!OfficeEnvironment::Converter())
        GTEST_SKIP() << "soffice not installed";
    ScratchFolder folder("open-office");
    const fs::path fixtures = fs::path(ZelkTestPaths::TestSourceDir()) / "app/operations/fixtures";
    struct Case
    {
        const char* name;
        const char* pdf;
        const char* secondLine;
    };
    for (const Case& c : {Case{"notes.txt", "notes.pdf", "Second line of the note"},
                          Case{"report.docx", "report.pdf", "Second line of the report"}}) {
        // The PDF is written beside its source, so the fixture is copied to keep the source tree
        // unchanged.
        fs::copy_file(fixtures / c.name, folder / c.name);
        // A new Opener for each file, so that its list holds this result alone.
        Opener opener(OfficeEnvironment::Converter());
        ASSERT_TRUE(opener.core.OpenPath((folder / c.name).string())) << c.name;
        const fs::path pdf = fs::canonical(folder.Path()) / c.pdf;
        ASSERT_EQ(opener.opened, std::vector<std::string>{pdf.string()});
        // The encoding is fixed to match the bytes of the literal below, whose umlauts and dash
        // would show a wrong reading of the source.
        const ProcessResult text = RunProcess({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}, 60);
        ASSERT_EQ(text.exitCode, 0) << text.errorOutput;
        EXPECT_NE(text.output.find("Zelk conversion – ÄÖÜ"), std::string::npos)
            << c.name << ": " << text.output;
        // Finding the second line too shows that the conversion went past the first.
        EXPECT_NE(text.output.find(c.secondLine), std::string::npos) << c.name << ": " << text.output;
    }
}
