/*
 * Checks the engine's start-up and shut-down, the folders it picks for data, documents and
 * temporary files, and its recursive file search. Tests that touch those folders first build an
 * EngineFolders, which points the environment at a scratch folder so that paths from the engine
 * can be compared with known ones. The engine's state belongs to the process, so a test that calls
 * Initialize ends with Shutdown before the next one starts. One test runs this same program a
 * second time, and the two processes signal each other through files in an exchange folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"
#include "zelk_version.h"

// POSIX leaves this declaration to the program. The two-process test walks the array to copy the
// environment for its child.
extern char** environ;

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The engine's folders of one test: runtime (temporary files), data, home and configuration
// all inside a scratch folder.
class EngineFolders
{
public:
    // Creates the run and home folders but not data or config, so a test that finds something
    // under data knows the engine made the folder itself.
    EngineFolders()
        : m_folder("engine"), m_runtime("XDG_RUNTIME_DIR", (m_folder / "run").string()),
          m_data("XDG_DATA_HOME", (m_folder / "data").string()), m_home("HOME", (m_folder / "home").string()),
          m_config("XDG_CONFIG_HOME", (m_folder / "config").string()), m_tmp("TMPDIR", nullptr)
    {
        fs::create_directories(m_folder / "run");
        // The XDG rules ask for a runtime folder open to its owner alone; without this line the
        // mode would depend on the umask.
        fs::permissions(m_folder / "run", fs::perms::owner_all);
        fs::create_directories(m_folder / "home");
    }
    fs::path operator/(std::string_view name) const { return m_folder / name; }
    // The per-user folder that holds one subfolder for each engine process. For user id 1000 it is
    // run/Temporary PDF Files-1000.
    fs::path TempRoot() const
    {
        return m_folder / "run" / ("Temporary PDF Files-" + std::to_string(::geteuid()));
    }

private:
    // Must stay declared before the environment members: members are initialised in declaration
    // order, and their initialisers read this folder's path.
    ScratchFolder m_folder;
    ScopedEnvironment m_runtime, m_data, m_home, m_config, m_tmp;
};

fs::path ToPath(const CUString& text)
{
    return fs::path(text.ToUtf8());
}

} // namespace

TEST(PDFZelk, StartUpKeepsCallbacksAndOpensTheLogInTheDataFolder)
{
    EngineFolders folders;
    std::vector<int32_t> warnings;
    int32_t faceNumber = -1;
    // The warning callback holds the local vector by reference, so it may be called only while
    // this test is running; the Shutdown below comes before the vector goes away.
    ASSERT_TRUE(PDFZelk::Initialize([](const CAString& name) { return CAString("/fonts/") + name; },
                                    [](const CAString& name, int32_t& number) {
                                        number = 42;
                                        return CAString("/faces/") + name;
                                    },
                                    [] { return CUString(u"9.8.7"); },
                                    [&](int32_t id) { warnings.push_back(id); }, CUString(u"Zelk PDF")));

    EXPECT_EQ(PDFZelk::GetProductName(), CUString(u"Zelk PDF"));
    EXPECT_EQ(PDFZelk::GetFontPath("Arial,Bold").Str(), "/fonts/Arial,Bold");
    EXPECT_EQ(PDFZelk::GetFontFile("Arial", faceNumber).Str(), "/faces/Arial");
    EXPECT_EQ(faceNumber, 42);
    PDFZelk::ShowWarning(6);
    EXPECT_EQ(warnings, std::vector<int32_t>{6});

    const fs::path log = folders / "data" / "Ostvik" / "Execution.log";
    EXPECT_EQ(ToPath(PDFZelk::GetDataDirectory()), folders / "data" / "Ostvik");
    ASSERT_TRUE(fs::exists(log));
    try {
        ThrowDecorated<CFile_Exception>(7, "File is blocked for reading");
    } catch (const CFile_Exception& e) {
        EXPECT_NE(e.GetText().Str().find("\nProduct Version: 9.8.7\n"), std::string::npos);
    }
    EXPECT_NE(ReadFile(log).find("Message: File is blocked for reading"), std::string::npos);

    // After shut-down: the version is the build's again and nothing more is logged.
    PDFZelk::Shutdown();
    EXPECT_EQ(GetProductVersionText().Str(), ZELK_PRODUCT_VERSION);
    // Measured after Shutdown, so whatever shutting down wrote is already counted and growth from
    // here on could only come from the exception.
    const auto size = fs::file_size(log);
    EXPECT_THROW(ThrowPlain<CFile_Exception>(7, "File is blocked for reading"), CFile_Exception);
    EXPECT_EQ(fs::file_size(log), size);

    // Empty callbacks keep the built-in ones: system fonts, and warnings into the log.
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    PDFZelk::ShowWarning(6);
    EXPECT_NE(ReadFile(log).find("\tEngine warning 6\r\n"), std::string::npos);
    const CAString bold = PDFZelk::GetFontFile("NimbusSans,Bold", faceNumber);
    EXPECT_EQ(fs::path(bold.Str()).filename(), "NimbusSans-Bold.otf");
    // Starts at -1 so that a lookup that leaves the number alone is caught: -1 fails both the
    // remainder and the greater-than-zero check below.
    int32_t regularNumber = -1;
    PDFZelk::GetFontFile("NimbusSans", regularNumber);
    // The regular face sits on a multiple of four and the bold one directly after it: if regular
    // is 8, bold must be 9. The test needs the Nimbus Sans fonts installed on the system.
    EXPECT_EQ(faceNumber, regularNumber + 1);
    EXPECT_EQ(regularNumber % 4, 0);
    EXPECT_GT(regularNumber, 0);
    EXPECT_TRUE(PDFZelk::GetFontPath("NoSuchFamilyAnywhere").IsEmpty());
    PDFZelk::Shutdown();
}

// Shutdown steps run at every shutdown, the one added last first (a part started later may use
// one started earlier, so it stops first). They stay for the rest of the process, so they record
// into storage that outlives the test.
TEST(PDFZelk, ShutdownRunsItsStepsLastAddedFirst)
{
    static std::vector<int> ran;
    EngineFolders folders;
    PDFZelk::AddShutdownStep([] { ran.push_back(1); });
    PDFZelk::AddShutdownStep([] { ran.push_back(2); });
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    PDFZelk::Shutdown();
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    PDFZelk::Shutdown();
    // Had the first Shutdown used up the list of steps, this would still read 2, 1.
    EXPECT_EQ(ran, (std::vector<int>{2, 1, 2, 1}));
}

TEST(PDFZelk, DocumentsAndDataFolders)
{
    EngineFolders folders;
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    // No user-dirs.dirs exists yet, so the folder falls back to Documents under HOME. Only home
    // itself was there before, so the call also creates the levels below it.
    EXPECT_EQ(ToPath(PDFZelk::GetDocumentsDirectory()), folders / "home" / "Documents" / "Zelk PDF Files");
    EXPECT_TRUE(fs::is_directory(folders / "home" / "Documents" / "Zelk PDF Files"));

    fs::create_directories(folders / "config");
    WriteFile(folders / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    // The engine is not restarted in between, so the setting has to be read again on each call.
    // $HOME expands to the scratch home, which gives home/Papiers.
    EXPECT_EQ(ToPath(PDFZelk::GetDocumentsDirectory()), folders / "home" / "Papiers" / "Zelk PDF Files");
    PDFZelk::Shutdown();

    // A folder whose parent cannot be made (a file stands in its way) is an error; so is a data
    // folder with no home to put it in.
    WriteFile(folders / "blocker", "");
    struct Case
    {
        const char* variable;
        std::string value;
        std::function<CUString()> folder;
    };
    // Both paths run through a regular file, so making a folder there fails even for root. In the
    // second case the user-dirs.dirs written above still applies, and $HOME/Papiers becomes
    // blocker/Papiers.
    const Case cases[] = {
        {"XDG_DATA_HOME", (folders / "blocker" / "data").string(), PDFZelk::GetDataDirectory},
        {"HOME", (folders / "blocker").string(), PDFZelk::GetDocumentsDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        ScopedEnvironment variable(c.variable, c.value);
        const RaisedError error = CatchEngineError([&] { c.folder(); });
        EXPECT_EQ(error.code, 6);
        EXPECT_TRUE(error.HasLine("Message: No data directory found"));
    }
}

TEST(PDFZelk, GuidsAndTemporaryNames)
{
    EngineFolders folders;
    EXPECT_TRUE(std::regex_match(PDFZelk::NewGuidString().ToUtf8(),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_TRUE(std::regex_match(PDFZelk::NewGuidName().ToUtf8(), std::regex("[0-9A-F]{32}")));

    // Nothing in this test calls Initialize, yet the folder must exist on return, as the lstat
    // below requires.
    const fs::path temp = ToPath(PDFZelk::GetTempDirectory());
    EXPECT_EQ(temp.parent_path(), folders.TempRoot());
    EXPECT_TRUE(temp.filename().string().starts_with(std::to_string(::getpid()) + "-"));
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link standing in for the folder would show its
    // own mode and fail. The mask 07777 also covers the set-id and sticky bits.
    ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(folders.TempRoot().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const fs::path first = ToPath(PDFZelk::MakeTempFileName(u"pdf"));
    const fs::path second = ToPath(PDFZelk::MakeTempFileName(CUString(u"tmp")));
    EXPECT_EQ(first.parent_path(), temp);
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex("[0-9A-F]{32}\\.pdf")));
    EXPECT_TRUE(std::regex_match(second.filename().string(), std::regex("[0-9A-F]{32}\\.tmp")));
    // The name is held by an empty file of the user's alone.
    ASSERT_EQ(::lstat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // An extension cannot lead out of the folder.
    EXPECT_EQ(ToPath(PDFZelk::MakeTempFileName(u"x/../../y")).parent_path(), temp);
}

TEST(PDFZelk, DeleteTempFilesLeavesSubfolders)
{
    EngineFolders folders;
    const fs::path temp = ToPath(PDFZelk::GetTempDirectory());
    const fs::path file = ToPath(PDFZelk::MakeTempFileName(u"tmp"));
    WriteFile(file, "data");
    fs::create_directories(temp / "kept");
    WriteFile(temp / "kept" / "inner.tmp", "x");
    fs::create_symlink(folders / "home", temp / "link"); // removed as a link, never followed
    WriteFile(folders / "home" / "precious", "x");

    PDFZelk::DeleteTempFiles();
    EXPECT_FALSE(fs::exists(file));
    // fs::exists would follow the link to home, which is still there, and so could not show
    // whether the link was removed.
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_TRUE(fs::exists(temp / "kept" / "inner.tmp"));
    EXPECT_TRUE(fs::exists(folders / "home" / "precious"));
}

// Run only as the second engine process of TwoEngineProcessesKeepTheirOwnTempFiles.
TEST(PDFZelkProcess, HoldsATempFileUntilTold)
{
    // The variable both marks this run as the helper and carries the path of the exchange folder;
    // in an ordinary run it is unset and the test is skipped.
    const char* folder = std::getenv("ZELK_TEMP_HELPER_DIR");
    if (!folder)
        GTEST_SKIP() << "started by TwoEngineProcessesKeepTheirOwnTempFiles";
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    const std::string name = PDFZelk::MakeTempFileName(u"tmp").ToUtf8();
    WriteFile(fs::path(folder) / "name.part", name);
    // A rename within one folder is atomic, so the waiting parent can't see the file "name" before
    // its content is complete.
    fs::rename(fs::path(folder) / "name.part", fs::path(folder) / "name");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(fs::path(folder) / "go"); }));
    PDFZelk::Shutdown();
}

TEST(PDFZelk, TwoEngineProcessesKeepTheirOwnTempFiles)
{
    EngineFolders folders;
    // Starts this test program again as a second engine process that makes one temporary file
    // and reports its name.
    auto startHelper = [&](const fs::path& exchange, pid_t& pid) -> fs::path {
        fs::create_directories(exchange);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        environment.push_back("ZELK_TEMP_HELPER_DIR=" + exchange.string());
        // Pointers are taken only once the vector of strings is complete: a later push_back could
        // move the strings and leave the pointers dangling.
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=PDFZelkProcess.HoldsATempFileUntilTold";
        char* argv[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the helper's standard output to /dev/null so that its test report does not mix
        // with this one.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // EXPECT is used because ASSERT returns without a value, which a lambda that returns a
        // path does not allow. posix_spawn reports failure through its result, not errno.
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(exchange / "name"); }));
        return fs::path(ReadFile(exchange / "name"));
    };

    pid_t helper = 0;
    const fs::path helperFile = startHelper(folders / "exchange1", helper);
    ASSERT_TRUE(fs::exists(helperFile));
    EXPECT_EQ(helperFile.parent_path().parent_path(), folders.TempRoot());

    // Our start-up does not touch the running process's file, nor its shut-down ours.
    ASSERT_TRUE(PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")));
    EXPECT_TRUE(fs::exists(helperFile));
    const fs::path ownFile = ToPath(PDFZelk::MakeTempFileName(u"tmp"));
    EXPECT_NE(ownFile.parent_path(), helperFile.parent_path());
    WriteFile(folders / "exchange1" / "go", "");
    int status = -1;
    // Waiting for the exit ensures the helper's Shutdown has finished before its folder is
    // checked. A failed assertion in the helper shows up as a non-zero exit status.
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(helperFile.parent_path())); // it removed its own folder
    EXPECT_TRUE(fs::exists(ownFile));

    // A process that dies without shutting down leaves its folder to the next clean-up.
    const fs::path orphan = startHelper(folders / "exchange2", helper);
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    // SIGKILL cannot be handled, so the helper's Shutdown does not run. Until it is reaped here,
    // the dead child would still occupy its process id.
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(fs::exists(orphan));
    PDFZelk::DeleteTempFiles();
    EXPECT_FALSE(fs::exists(orphan.parent_path()));
    // Checks the folder and not the file, because DeleteTempFiles does remove plain files from the
    // calling process's own folder.
    EXPECT_TRUE(fs::exists(ownFile.parent_path()));
    PDFZelk::Shutdown();
    EXPECT_FALSE(fs::exists(ownFile.parent_path()));
}

TEST(PDFZelk, ListFilesRecursive)
{
    ScratchFolder folder("list");
    const fs::path root = folder.Path();
    WriteFile(root / "a.certificate", "");
    // Upper case on purpose: the pattern has to match without regard to case.
    WriteFile(root / "B.CERTIFICATE", "");
    WriteFile(root / "notes.txt", "");
    // A folder whose name matches is entered but not listed itself; of its two files only
    // c.certificate is expected.
    fs::create_directories(root / "x.certificate");
    WriteFile(root / "x.certificate" / "c.certificate", "");
    WriteFile(root / "x.certificate" / "d.txt", "");
    fs::create_directories(root / "plain");
    WriteFile(root / "plain" / "hidden.certificate", ""); // its folder does not match: not entered
    // The link's name matches the pattern and it points back at the root, so following it would
    // list files twice or go round in circles.
    fs::create_directory_symlink(root, root / "loop.certificate");
    fs::create_directories(root / "empty");

    ZelkList<CUString> list;
    EXPECT_TRUE(ListFilesRecursive(list, WidePath(root), CUString(u"*.certificate")));
    std::vector<std::string> found;
    for (const CUString& path : list)
        found.push_back(path.ToUtf8());
    // The order in which a folder is read is not fixed. Sorted by bytes, "B" (66) comes before "a"
    // (97), as in the expected list.
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected = {(root / "B.CERTIFICATE").string(),
                                               (root / "a.certificate").string(),
                                               (root / "x.certificate" / "c.certificate").string()};
    EXPECT_EQ(found, expected);

    ZelkList<CUString> all;
    EXPECT_TRUE(ListFilesRecursive(all, WidePath(root), CUString(u"*.*")));
    // The six are a.certificate, B.CERTIFICATE, notes.txt, c.certificate, d.txt and
    // hidden.certificate. The last is reached because *.* also matches the folder "plain", which
    // has no dot.
    EXPECT_EQ(all.Count(), 6); // every file, through every real folder

    // One list serves all the failing calls: an empty folder, a missing one, an empty path and a
    // pattern without matches each return false and must add nothing.
    ZelkList<CUString> none;
    EXPECT_FALSE(ListFilesRecursive(none, WidePath(root / "empty"), CUString(u"*.*")));
    EXPECT_FALSE(ListFilesRecursive(none, WidePath(root / "missing"), CUString(u"*.*")));
    EXPECT_FALSE(ListFilesRecursive(none, CUString(), CUString(u"*.*")));
    EXPECT_FALSE(ListFilesRecursive(none, WidePath(root), CUString(u"*.nothing")));
    EXPECT_EQ(none.Count(), 0);
}
