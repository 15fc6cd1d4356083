/*
 * Checks how a private temp root is chosen, how folders are named after the process that owns them
 * and swept once it has ended, and how files are created without reusing a name. The root test
 * points XDG_RUNTIME_DIR and TMPDIR at two folders of its own and spoils them one after the other,
 * so the choice can be followed from the first to the second and then to /tmp. The sweep test
 * builds names from its own live pid and from that of a reaped child.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/tempdir/PrivateTempFolder.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is judged itself and not what it points to. A path that cannot be read
// leaves the struct zeroed and gives mode 0, which matches no mode expected here.
mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {
    };
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

// Ends in the effective user's id, so user 1000 gets "Test Files-1000".
std::string RootName()
{
    return "Test Files-" + std::to_string(::geteuid());
}

// The pid of a process that has ended and been reaped.
pid_t EndedProcess()
{
    pid_t child = ::fork();
    // _exit ends the child without flushing buffers or running exit handlers it copied from the
    // test program.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(PrivateTempFolder, RootIsPrivateAndRefusesPlantedOrOpenFolders)
{
    ScratchFolder folder("privtmp");
    const fs::path a = folder / "a", b = folder / "b", evil = folder / "evil";
    fs::create_directories(a);
    fs::create_directories(b);
    fs::create_directories(evil);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", a.string());
    ScopedEnvironment tmp("TMPDIR", b.string());

    // Made with mode 0700 in the runtime folder.
    EXPECT_EQ(PrivateTempRoot("Test Files"), (a / RootName()).string());
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so those must be
    // clear too.
    EXPECT_EQ(ModeOf(a / RootName()) & 07777, 0700u);

    // A link planted in its place is not used, and what it points to is left as it was.
    fs::remove(a / RootName());
    fs::create_directory_symlink(evil, a / RootName());
    // The target is opened to 0777 so that a mode change made through the link would show.
    fs::permissions(evil, fs::perms::all);
    EXPECT_EQ(PrivateTempRoot("Test Files"), (b / RootName()).string());
    EXPECT_EQ(ModeOf(evil) & 0777, 0777u);
    EXPECT_TRUE(fs::is_symlink(a / RootName()));

    // A base that anyone may write into without the sticky bit is passed over.
    fs::remove_all(b / RootName());
    // The first base still holds the planted link, so with this one spoilt as well only /tmp is
    // left.
    fs::permissions(b, fs::perms::all);
    const std::string fallback = PrivateTempRoot("Test Files");
    EXPECT_NE(fallback, (b / RootName()).string());
    EXPECT_EQ(fallback, "/tmp/" + RootName());
    // The fallback lies outside the scratch folder and has to be removed by hand.
    fs::remove_all(fallback);

    // An own folder that others could enter is closed; one of another user is refused.
    const fs::path open = folder / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    EXPECT_TRUE(EnsurePrivateFolder(open.string()));
    EXPECT_EQ(ModeOf(open) & 07777, 0700u);
    // Giving a folder to another user takes root, so the refusal is checked only then.
    if (::geteuid() == 0) {
        const fs::path foreign = folder / "foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(EnsurePrivateFolder(foreign.string()));
    }
    WriteFile(folder / "file", "x");
    EXPECT_FALSE(EnsurePrivateFolder((folder / "file").string()));
}

TEST(PrivateTempFolder, ProcessFoldersLiveAsLongAsTheirProcess)
{
    const std::string own = ProcessFolderName();
    EXPECT_TRUE(own.starts_with(std::to_string(::getpid()) + "-"));
    EXPECT_TRUE(IsProcessFolderName(own));
    EXPECT_TRUE(IsLiveProcessFolder(own));

    const pid_t ended = EndedProcess();
    // The part after the first dash is kept, so the name below differs from our own in its pid
    // alone.
    const std::string start = own.substr(own.find('-') + 1);
    EXPECT_FALSE(IsLiveProcessFolder(std::to_string(ended) + "-" + start));
    // Our pid with another start time: a process that had our pid before us.
    EXPECT_FALSE(IsLiveProcessFolder(std::to_string(::getpid()) + "-1"));

    // Covers a missing dash, pid or start, parts that are not digits, pid 0, and a pid too large
    // for 64 bits.
    for (const char* name : {"notes", "12", "-5", "12-", "12-x", "x-12", "0-5", "99999999999999999999-1"})
        EXPECT_FALSE(IsProcessFolderName(name)) << name;

    ScratchFolder root("stale");
    const std::string dead = std::to_string(ended) + "-" + start;
    for (const std::string& name : {own, dead, std::string("notes")}) {
        fs::create_directories(root / name / "inner");
        WriteFile(root / name / "inner" / "f.tmp", "x");
    }
    WriteFile(root / (std::to_string(EndedProcess()) + "-1"), "a file, not a folder");
    RemoveStaleProcessFolders(root.Path().string());
    EXPECT_TRUE(fs::exists(root / own / "inner" / "f.tmp"));
    EXPECT_TRUE(fs::exists(root / "notes" / "inner" / "f.tmp"));
    EXPECT_FALSE(fs::exists(root / dead));
    // Three entries stay: our own folder, "notes", and the plain file, although its name is that
    // of an ended process.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root.Path()))
        ++entries;
    EXPECT_EQ(entries, 3u);
}

TEST(PrivateTempFolder, ExclusiveFilesNeverReuseANameOrFollowALink)
{
    ScratchFolder folder("excl");
    const std::string path = (folder / "new.tmp").string();
    const int fd = CreateExclusiveFile(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    EXPECT_EQ(CreateExclusiveFile(path), -1);
    EXPECT_EQ(errno, EEXIST);

    WriteFile(folder / "target", "keep");
    fs::create_symlink(folder / "target", folder / "link.tmp");
    EXPECT_EQ(CreateExclusiveFile((folder / "link.tmp").string()), -1);
    // A plain O_CREAT open would follow this link and create "absent", so the missing target is
    // checked as well as the result.
    fs::create_symlink(folder / "absent", folder / "dangling.tmp");
    EXPECT_EQ(CreateExclusiveFile((folder / "dangling.tmp").string()), -1);
    EXPECT_FALSE(fs::exists(folder / "absent"));
    EXPECT_EQ(ReadFile(folder / "target"), "keep");
}
