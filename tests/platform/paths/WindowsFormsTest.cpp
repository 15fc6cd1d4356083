// The Windows forms of the satellites, each under a private home and XDG environment.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/paths/WindowsForms.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;
namespace fs = std::filesystem;

namespace {

// The scratch folder comes first because the variables below take their values from its path. A
// test may lay another ScopedEnvironment over these, which ends with the test body, before the
// fixture's own are put back.
class WindowsFormsTest : public ::testing::Test
{
protected:
    ZelkTest::ScratchFolder home{"forms"};
    ZelkTest::ScopedEnvironment homeVariable{"HOME", home.Path().string()};
    ZelkTest::ScopedEnvironment config{"XDG_CONFIG_HOME", (home / "config").string()};
    ZelkTest::ScopedEnvironment state{"XDG_STATE_HOME", nullptr};
};

} // namespace

TEST_F(WindowsFormsTest, TheOutputFolderIsInTheDocumentsOrTheHomeFolder)
{
    // The documents folder named in user-dirs.dirs, once it exists.
    fs::create_directories(home / "config");
    ZelkTest::WriteFile(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    // Papiers is named in the file but does not exist yet, so the home folder takes its place.
    EXPECT_EQ(DefaultOutputFolder(), (home / "Zelk PDF Files").string());
    fs::create_directories(home / "Papiers");
    EXPECT_EQ(DefaultOutputFolder(), (home / "Papiers" / "Zelk PDF Files").string());

    // Neither a documents folder nor a home folder: no default folder at all.
    ZelkTest::ScopedEnvironment noHome("HOME", (home / "absent").string());
    // HOME and the configuration both point at a folder that does not exist, which leaves no place
    // to choose. The empty string is the answer, not a relative path.
    ZelkTest::ScopedEnvironment noConfig("XDG_CONFIG_HOME", (home / "absent").string());
    EXPECT_EQ(DefaultOutputFolder(), "");
}

TEST_F(WindowsFormsTest, LogsGoToAPrivateStateFolder)
{
    // With no XDG_STATE_HOME the path is built from the home folder. It ends in a slash, so a file
    // name can be appended as it is.
    const std::string expected = (home / ".local" / "state" / "zelk-pdf").string() + "/";
    EXPECT_EQ(LogFolder(), expected);
    struct stat info
    {
    };
    // Nothing in the test made this folder: the call above has created it, open to its owner only.
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(LogFilePath("drennick"), expected + "drennick.log");
    EXPECT_EQ(LogFilePath(std::nullopt), expected + "Log.txt");
    // A name never leads the log out of its folder.
    EXPECT_EQ(LogFilePath("../../x"), expected + "x.log");
    // Nothing usable is left of this name, so "Log" stands in for it and still gets the .log
    // ending. Only a call with no name at all gives Log.txt.
    EXPECT_EQ(LogFilePath(".."), expected + "Log.log");

    ZelkTest::ScopedEnvironment stateHome("XDG_STATE_HOME", (home / "state").string());
    EXPECT_EQ(LogFolder(), (home / "state" / "zelk-pdf").string() + "/");
}

TEST(WindowsForms, NamesAndPlaces)
{
    const std::string folder = ApplicationFolder();
    // The folder comes from the running program, here the test binary, and not from the current
    // directory.
    EXPECT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
    EXPECT_EQ(MainProgramPath(), folder + "zelkpdf");

    EXPECT_EQ(SpoolRootOfDeviceUri("zelkpdf:/srv/spool/"), "/srv/spool");
    // An empty, relative or foreign address and one with a ".." step all fall back to the default
    // root.
    for (const char* other : {"zelkpdf:", "zelkpdf:relative", "file:/tmp/x", "zelkpdf:/a/../etc", ""})
        EXPECT_EQ(SpoolRootOfDeviceUri(other), "/var/spool/zelk-pdf") << other;
    // Each user has a folder of their own below the root, named by the numeric user id.
    EXPECT_EQ(UserSpoolFolder("/var/spool/zelk-pdf"),
              "/var/spool/zelk-pdf/" + std::to_string(::getuid()) + "/");

    EXPECT_TRUE(IsAbsolutePath("/a/b"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_EQ(FileNamePart("/a/b/c.pdf"), "c.pdf");
    EXPECT_EQ(FileNamePart("c.pdf"), "c.pdf");
    EXPECT_EQ(FileNamePart("/a/"), "");
    // Every element is one argument, so the blank in the path needs no quoting.
    EXPECT_EQ(MailWithAttachmentCommand("/tmp/a b.pdf"),
              (std::vector<std::string>{"xdg-email", "--utf8", "--attach", "/tmp/a b.pdf"}));
}
