// The printer's backend run as the scheduler runs it: argument vectors and environments of real
// jobs, the files it leaves in the spool root, and what it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Found relative to the built program, so the tests run the backend of the same build tree: from
// /b/bin/program the path becomes /b/lib/zelk-pdf/backend/zelkpdf once ".." is folded away.
std::string Backend()
{
    return (fs::path(ZELK_DRENNICK_PATH).parent_path() / "../lib/zelk-pdf/backend/zelkpdf")
        .lexically_normal();
}

// The effective user, since that is the one whose id names the job folder in the checks below.
// Empty when the id has no passwd entry.
std::string MyName()
{
    const passwd* me = ::getpwuid(::geteuid());
    return me ? me->pw_name : "";
}

// Every file below a folder, by its path relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    // A spool root that was never made counts as empty, so refused jobs can be checked without
    // making it first.
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class BackendTest : public ::testing::Test
{
protected:
    BackendTest()
    {
        // Open to every user on the way down, as /var/spool is: the backend becomes the job's user.
        ::chmod(scratch.Path().c_str(), 0711);
        std::ofstream(scratch / "job.ps")
            << "%!PS\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (job) show showpage\n";
    }
    // Only named here, not made: a test that needs the root beforehand creates it, the others
    // leave that to the backend.
    fs::path Root() const { return scratch / "spool"; }
    fs::path Folder(uid_t uid) const { return Root() / std::to_string(uid); }

    // The backend as the scheduler runs it; `input` is read as standard input when not empty.
    ProcessResult Run(std::vector<std::string> arguments, const std::string& type = "application/postscript",
                      const std::string& input = {})
    {
        // env sets the job's variables and sh only adds the redirection. The second "sh" becomes
        // $0, so "$@" starts at the backend's path, and exec puts the backend in the shell's
        // place, which makes the exit code its own.
        std::vector<std::string> command{"env",
                                         "DEVICE_URI=zelkpdf:" + Root().string(),
                                         "CONTENT_TYPE=" + type,
                                         "FINAL_CONTENT_TYPE=" + type,
                                         "sh",
                                         "-c",
                                         input.empty() ? "exec \"$@\"" : "exec \"$@\" <\"" + input + "\"",
                                         "sh",
                                         Backend()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProcess(command, 20);
    }

    ScratchFolder scratch{"backend"};
};

} // namespace

// Started directly instead of through Run, so the test passes no DEVICE_URI and the line names the
// standard spool folder, not the scratch one.
TEST_F(BackendTest, WithoutArgumentsItDescribesItself)
{
    const ProcessResult result = RunProcess({Backend()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "file zelkpdf:/var/spool/zelk-pdf \"Zelk PDF\" \"Zelk PDF\"\n");
}

TEST_F(BackendTest, JobsLandWholeInTheUsersFolderByType)
{
    const std::string job = (scratch / "job.ps").string();
    struct Case
    {
        std::vector<std::string> arguments;
        std::string type;
        std::string input;
        std::string written;
    };
    // Six arguments name the job file last; with five, as for job 9, the backend has to read
    // standard input. Job 8 asks for three copies and still leaves one file with the bytes
    // unchanged.
    const std::vector<Case> cases = {
        {{"7", MyName(), "report", "1", "", job}, "application/postscript", "", "job-7.ps"},
        {{"8", MyName(), "report", "3", "", job}, "application/vnd.cups-postscript", "", "job-8.ps"},
        {{"9", MyName(), "report", "1", ""}, "application/pdf", job, "job-9.pdf"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = Run(c.arguments, c.type, c.input);
        ASSERT_EQ(result.exitCode, 0) << c.written << ": " << result.errorOutput;
        const fs::path written = Folder(::geteuid()) / c.written;
        // Job 9 is sent the same PostScript bytes labelled as PDF, so the extension is shown to
        // follow the content type and not the content.
        EXPECT_EQ(ReadFile(written), ReadFile(job)) << c.written;
        struct stat info
        {
        };
        ASSERT_EQ(::stat(written.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.written;
    }
    struct stat folder
    {
    };
    // lstat does not follow links, so a link in place of the folder would show its own mode and
    // fail the check.
    ASSERT_EQ(::lstat(Folder(::geteuid()).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // The jobs share one user folder, so three cases must leave exactly three files; a forgotten
    // part would make it four.
    EXPECT_EQ(FilesBelow(Root()).size(), cases.size()) << "no part is left behind";
}

TEST_F(BackendTest, RefusedJobsWriteNothing)
{
    const std::string job = (scratch / "job.ps").string();
    struct Case
    {
        std::string what;
        std::vector<std::string> arguments;
        std::string type;
        int exitCode;
    };
    // An unknown user and a type without conversion end with 5, a bad job id and a missing file
    // with 1. The printer command counts as done, with 0, although nothing is spooled for it.
    const std::vector<Case> cases = {
        {"not a local user", {"3", "nosuchuser", "t", "1", "", job}, "application/postscript", 5},
        {"a printer command", {"4", MyName(), "t", "1", "", job}, "application/vnd.cups-command", 0},
        {"a type nobody converts", {"5", MyName(), "t", "1", "", job}, "image/png", 5},
        {"a job id that is no number", {"x", MyName(), "t", "1", "", job}, "application/postscript", 1},
        {"a missing file",
         {"6", MyName(), "t", "1", "", (scratch / "gone.ps").string()},
         "application/postscript",
         1},
    };
    for (const Case& c : cases) {
        const ProcessResult result = Run(c.arguments, c.type);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.errorOutput;
        // rfind with position 0 matches only at the start, so the message must begin with "ERROR:
        // ", the prefix by which the scheduler tells errors from other lines on standard error.
        if (c.exitCode != 0) {
            EXPECT_EQ(result.errorOutput.rfind("ERROR: ", 0), 0u) << c.what << ": " << result.errorOutput;
        }
        // The root is shared by the cases, so a file left by one fails this check for it and for
        // those after it.
        EXPECT_TRUE(FilesBelow(Root()).empty()) << c.what;
    }
}

// The link's target belongs to the same user and has mode 0700, as a proper job folder would, so
// the link itself is the only thing left to refuse.
TEST_F(BackendTest, AUserFolderThatIsALinkIsRefused)
{
    fs::create_directories(Root());
    fs::create_directories(scratch / "elsewhere");
    ::chmod((scratch / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(scratch / "elsewhere", Folder(::geteuid()));
    const ProcessResult result = Run({"3", MyName(), "t", "1", "", (scratch / "job.ps").string()});
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("ERROR: "), std::string::npos);
    // Both sides are checked: nothing was written through the link, and the link was not replaced
    // by a real folder.
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
    EXPECT_TRUE(fs::is_symlink(Folder(::geteuid())));
}

// Expects "nobody" to have the id 65534, which names the folder and must own both folder and file.
TEST_F(BackendTest, AsRootTheJobBelongsToTheUserWhoPrintedIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the backend changes to the job's user only as root";
    const ProcessResult result = Run({"11", "nobody", "t", "1", "", (scratch / "job.ps").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    struct stat root
    {
    };
    struct stat folder
    {
    };
    struct stat file
    {
    };
    ASSERT_EQ(::lstat(Root().c_str(), &root), 0);
    ASSERT_EQ(::lstat(Folder(65534).c_str(), &folder), 0);
    ASSERT_EQ(::lstat((Folder(65534) / "job-11.ps").c_str(), &file), 0);
    EXPECT_EQ(root.st_uid, 0u);
    // With 0711 a user can pass through the root to a folder of their own but cannot list the
    // folders of others.
    EXPECT_EQ(root.st_mode & 07777, 0711u);
    EXPECT_EQ(folder.st_uid, 65534u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_uid, 65534u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

TEST_F(BackendTest, ACancelledJobLeavesNoPart)
{
    const fs::path fifo = scratch / "input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // env and the shell's exec each replace the process, so the returned id is the backend's and
    // the signal below reaches it directly. Here $0 is the backend, $1 the user and $2 the pipe.
    const pid_t backend = Zelk::Platform::SpawnProcess(
        {"env", "DEVICE_URI=zelkpdf:" + Root().string(), "CONTENT_TYPE=application/postscript", "sh", "-c",
         "exec \"$0\" 12 \"$1\" t 1 '' <\"$2\"", Backend(), MyName(), fifo.string()});
    ASSERT_GT(backend, 0);
    // The writer holds the pipe open, so the backend waits on its input with the part made.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    // Opening a pipe for writing blocks until a reader opens it, so from here on the shell has got
    // as far as its redirection.
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "%!PS\n", 5), 5);
    const fs::path part = Folder(::geteuid()) / ".job-12.part";
    // Without this wait the signal could arrive before the part exists, and the test would pass
    // with nothing to clean up.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(part); }, 5s));
    ASSERT_EQ(::kill(backend, SIGTERM), 0);
    // Waits while the writer is still open: closing it first would end the input, and the backend
    // could finish the job instead of being cancelled.
    EXPECT_TRUE(Zelk::Platform::WaitForExit(backend, 5s));
    ::close(writer);
    EXPECT_TRUE(FilesBelow(Root()).empty());
}

TEST_F(BackendTest, AFullDiskFailsTheJobAndLeavesNoPart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // Even root may be denied a mount namespace, for example in a container, so a harmless command
    // tries it first.
    if (RunProcess({"unshare", "-m", "true"}).exitCode != 0)
        GTEST_SKIP() << "no mount namespace can be had here";
    {
        std::ofstream big(scratch / "big.ps", std::ios::binary);
        // About 3 MiB against a file system of 64 KiB, so the write must fail partway through the
        // job.
        big << "%!PS\n" << std::string(3 * 1024 * 1024, '%') << "\n";
    }
    // The mount point has to exist before the small file system can be put over it.
    fs::create_directories(Root());
    // The listing is taken inside the namespace, before the small file system goes with it.
    const ProcessResult result = RunProcess(
        {"env", "DEVICE_URI=zelkpdf:" + Root().string(), "CONTENT_TYPE=application/postscript", "unshare",
         "-m", "sh", "-c",
         "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; \"$0\" 13 root t 1 '' \"$2\"; code=$?; "
         "find \"$1\" -type f; exit $code",
         Backend(), Root().string(), (scratch / "big.ps").string()},
        30);
    // 77 is the script's own sign that the mount failed. The backend's code is saved before find
    // runs, so find cannot replace it.
    if (result.exitCode == 77)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << result.errorOutput;
    EXPECT_EQ(result.exitCode, 1) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("ERROR: the job cannot be spooled: the spool folder is full"),
              std::string::npos)
        << result.errorOutput;
    // find prints each regular file still under the root, so empty output means that the part was
    // removed although the disk was full.
    EXPECT_EQ(result.output, "") << "files left in the spool root";
}
