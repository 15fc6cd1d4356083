/*
 * Sets the home and XDG variables for the length of a test and compares the folders that the
 * lookup functions then report. The documents folder is read from a user-dirs.dirs file written
 * anew for each case, with a fixed folder under the home as the fallback. The data folder depends
 * on variables alone, so its test writes no files.
 */
#include <gtest/gtest.h>

#include "platform/folders/UserFolders.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;
using namespace ZelkTest;

TEST(UserFolders, DocumentsFolderFromTheUserDirsFile)
{
    ScratchFolder folder("userdirs");
    const std::string home = (folder / "home").string();
    const std::string config = (folder / "config").string();
    std::filesystem::create_directories(config);
    ScopedEnvironment homeVariable("HOME", home);
    ScopedEnvironment configVariable("XDG_CONFIG_HOME", config);

    struct Case
    {
        const char* file; // null: no user-dirs file
        std::string expected;
    };
    // A value counts only when it is quoted and, once $HOME is filled in, absolute. A trailing
    // slash is dropped and \" becomes a plain quote. Other entries, comments and leading blanks do
    // not disturb the search.
    const Case cases[] = {
        {nullptr, home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home + "/Dokumente"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_DOCUMENTS_DIR=\"/srv/shared docs/\"\n",
         "/srv/shared docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"\"\n", home + "/My \"Papers\""},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // Without this the file of the case before would still be found by a case that writes
        // none.
        std::filesystem::remove(folder / "config" / "user-dirs.dirs");
        if (c.file)
            WriteFile(folder / "config" / "user-dirs.dirs", c.file);
        EXPECT_EQ(DocumentsFolder(), c.expected);
    }
}

TEST(UserFolders, DataHomeFolder)
{
    ScopedEnvironment home("HOME", "/home/someone");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/var/data");
        EXPECT_EQ(DataHomeFolder(), "/var/data");
    }
    {
        ScopedEnvironment data("XDG_DATA_HOME", "relative"); // ignored, as the XDG rules ask
        EXPECT_EQ(DataHomeFolder(), "/home/someone/.local/share");
    }
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(DataHomeFolder(), "/home/someone/.local/share");
    EXPECT_EQ(HomeFolder(), "/home/someone");
}
