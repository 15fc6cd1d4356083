/*
 * Checks that settings written through the profile functions, and the recent-file list kept with
 * them, can be read back from storage. Each test creates its own ShellFolders before touching a
 * value. It then reads by a second route, the registry functions or a new RecentFileList, so state
 * held only in the first object cannot pass.
 */
#include <gtest/gtest.h>

#include "app/shell/core/Profile.h"
#include "app/shell/core/RecentFileList.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;

TEST(Profile, ValuesLiveInTheirSectionAndFallBackToTheDefault)
{
    ZelkTest::ShellFolders folders;
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"Left", 17), 17);
    ASSERT_TRUE(WriteProfileInt(kSettingsSection, u"Left", -1280)); // a screen left of the main one
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"Left", 0), -1280);
    ASSERT_TRUE(WriteProfileString(kSettingsSection, u"Name", u"Ärger.pdf"));
    EXPECT_EQ(GetProfileString(kSettingsSection, u"Name"), u"Ärger.pdf");

    // The section is the key the registry functions use directly.
    uint32_t raw = 0;
    // A negative int is stored as its 32-bit pattern: -1280 reads back raw as 0xFFFFFB00.
    ASSERT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Zelk PDF\\Settings", u"Left", raw));
    EXPECT_EQ(raw, static_cast<uint32_t>(-1280));

    // A value of another type counts as missing.
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"Name", 5), 5);
    EXPECT_EQ(GetProfileString(kSettingsSection, u"Left", u"none"), u"none");
}

TEST(RecentFileList, KeepsTheFourNewestAndStoresThemAsFileOneToFour)
{
    ZelkTest::ShellFolders folders;
    RecentFileList list;
    for (const char16_t* path :
         {u"/d/a.pdf", u"/d/b.pdf", u"/d/c.pdf", u"/d/a.pdf", u"/d/e.pdf", u"/d/f.pdf", u""})
        list.Add(path);
    // The newest entry comes first. The second a.pdf moves the existing entry to the front (a, c,
    // b), e.pdf makes four, f.pdf pushes out b.pdf, and the empty path adds nothing.
    const std::vector<std::u16string> expected = {u"/d/f.pdf", u"/d/e.pdf", u"/d/a.pdf", u"/d/c.pdf"};
    EXPECT_EQ(list.Entries(), expected);
    ASSERT_TRUE(list.WriteList());
    EXPECT_EQ(GetProfileString(kRecentFileSection, u"File1"), u"/d/f.pdf");
    EXPECT_EQ(GetProfileString(kRecentFileSection, u"File4"), u"/d/c.pdf");

    // A shorter list leaves no stale entry behind.
    list.Remove(3);
    // Index 9 is past the end and must leave the three remaining entries alone.
    list.Remove(9);
    ASSERT_TRUE(list.WriteList());
    RecentFileList read;
    read.ReadList();
    EXPECT_EQ(read.Entries(), (std::vector<std::u16string>{u"/d/f.pdf", u"/d/e.pdf", u"/d/a.pdf"}));
    EXPECT_EQ(GetProfileString(kRecentFileSection, u"File4", u"gone"), u"gone");
}
