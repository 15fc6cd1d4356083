/*
 * Checks what the program settles as it starts and closes: where its window goes, whether the
 * getting started page shows, which version it reports and where its files lie. The window tests
 * follow one round: stored numbers become a placement, the placement is fitted to the screens, and
 * closing writes the numbers back. Tests that touch the settings first create a ShellFolders, so
 * that reads and writes go to a store of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/core/ModulePath.h"
#include "app/shell/core/ProductVersion.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/Startup.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "zelk_version.h"

using namespace Zelk::App;
namespace fs = std::filesystem;

// A width or height of 0, or a full screen value of exactly 1, asks for a maximised window; 2 does
// not count. A negative left edge is kept, as a window may lie on a screen to the left.
TEST(Startup, WindowPlacementRule)
{
    struct Case
    {
        int32_t left, top, width, height, fullScreen;
        bool maximised;
    } cases[] = {
        {10, 20, 800, 600, 0, false}, {-1280, 0, 800, 600, 0, false}, {10, 20, 800, 0, 0, true},
        {10, 20, 0, 600, 0, true},    {10, 20, 800, 600, 1, true},    {10, 20, 800, 600, 2, false},
    };
    for (const Case& c : cases) {
        const WindowPlacement placement =
            PlacementFromSettings(c.left, c.top, c.width, c.height, c.fullScreen);
        EXPECT_EQ(placement.maximised, c.maximised)
            << c.width << "x" << c.height << " full screen " << c.fullScreen;
        // The rectangle is checked only for a window that is not maximised; for the others this
        // test leaves it open.
        if (!c.maximised) {
            EXPECT_EQ(placement.left, c.left);
            EXPECT_EQ(placement.top, c.top);
            EXPECT_EQ(placement.width, c.width);
            EXPECT_EQ(placement.height, c.height);
        }
    }
}

// Two screens side by side, the second taller and lower; a window stays where it was while it lies
// wholly on one, and otherwise comes onto the one it overlaps most (the first when none).
TEST(Startup, APlacementOffTheScreensComesBackOntoOne)
{
    // Left, top, width, height: the second screen spans 1600 to 2800 across and 100 to 1500 down.
    const ScreenArea screens[] = {{0, 0, 1600, 1000}, {1600, 100, 1200, 1400}};
    struct Case
    {
        WindowPlacement stored;
        WindowPlacement fitted;
    } cases[] = {
        {{false, 300, 200, 900, 700}, {false, 300, 200, 900, 700}},
        {{false, 1700, 900, 900, 500}, {false, 1700, 900, 900, 500}},
        // Gone with a screen that no longer exists: onto the first, where it fits.
        {{false, 4000, 200, 900, 700}, {false, 700, 200, 900, 700}},
        {{false, -2000, -900, 900, 700}, {false, 0, 0, 900, 700}},
        // Across the two screens: onto the one holding more of it.
        {{false, 1400, 300, 900, 700}, {false, 1600, 300, 900, 700}},
        // Larger than the screen it overlaps most: that screen's size.
        {{false, 100, 50, 2000, 1200}, {false, 0, 0, 1600, 1000}},
        // Maximised stays maximised, whatever its rectangle.
        {{true, 9000, 9000, 10, 10}, {true, 9000, 9000, 10, 10}},
    };
    // The window at 1400 with width 900 ends at 2300: 200 of it lies on the first screen and 700
    // on the second, so its left edge moves to 1600. The one at 4000 overlaps neither and goes to
    // the first, where 1600 - 900 gives 700; its top of 200 already fits and stays.
    for (const Case& c : cases) {
        const WindowPlacement fitted = FitPlacementOnScreen(c.stored, screens);
        SCOPED_TRACE(std::to_string(c.stored.left) + "," + std::to_string(c.stored.top));
        EXPECT_EQ(fitted.maximised, c.fitted.maximised);
        EXPECT_EQ(fitted.left, c.fitted.left);
        EXPECT_EQ(fitted.top, c.fitted.top);
        EXPECT_EQ(fitted.width, c.fitted.width);
        EXPECT_EQ(fitted.height, c.fitted.height);
    }
    // Without a screen known nothing changes.
    EXPECT_EQ(FitPlacementOnScreen({false, 4000, 200, 900, 700}, {}).left, 4000);
}

TEST(Startup, PlacementIsReadFromTheSettingsAndFullScreenReset)
{
    ZelkTest::ShellFolders folders;
    EXPECT_TRUE(ReadWindowPlacement().maximised) << "a first start has no placement";
    for (auto [entry, value] :
         {std::pair{u"Left", 40}, {u"Top", 30}, {u"Width", 900}, {u"Height", 700}, {u"FullScreen", 1}})
        ASSERT_TRUE(WriteProfileInt(kSettingsSection, entry, value));
    // This read answers maximised because of the stored 1 and also sets it back to 0, so the order
    // matters: only the next read gives the rectangle. The fallback of 7 below tells a stored 0
    // from a missing entry.
    EXPECT_TRUE(ReadWindowPlacement().maximised);
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"FullScreen", 7), 0);
    const WindowPlacement next = ReadWindowPlacement();
    EXPECT_FALSE(next.maximised);
    EXPECT_EQ(next.left, 40);
    EXPECT_EQ(next.height, 700);
}

TEST(Startup, GettingStartedRunsUnlessSwitchedOffOrANewInstance)
{
    ZelkTest::ShellFolders folders;
    CommandLineInfoEx normal;
    CommandLineInfoEx newInstance;
    const std::string_view arguments[] = {"zelk-pdf", "-newInstance"};
    ParseCommandLine(newInstance, arguments);

    EXPECT_TRUE(ShouldShowGettingStarted(normal)) << "absent";
    // Checked before the setting is written, so the argument alone accounts for the answer.
    EXPECT_FALSE(ShouldShowGettingStarted(newInstance));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, u"show getting started", 0));
    EXPECT_FALSE(ShouldShowGettingStarted(normal));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, u"show getting started", 1));
    EXPECT_TRUE(ShouldShowGettingStarted(normal));
}

TEST(Startup, EngineWarningsShowTheirUiText)
{
    // The text id is 0x10000 plus the warning's number: 65536 + 6 = 65542.
    EXPECT_EQ(EngineWarningTextId(6), 65542u); // "File not found. Possibly it was moved or deleted."
    EXPECT_EQ(EngineWarningTextId(0), 0x10000u);
}

TEST(ProductVersion, ResourceFormBecomesDottedText)
{
    EXPECT_EQ(ProductVersionFromResource(u"2, 1, 0, 7"), u"2.1.0.7");
    EXPECT_EQ(ProductVersionFromResource(u"1, 0, 0, 1"), u"1.0.0.1");
    // Only a comma followed by a space becomes a dot; the bare comma between 3 and 4 stays.
    EXPECT_EQ(ProductVersionFromResource(u"3,4, 5"), u"3,4.5");
    const std::string expected = std::string(ZELK_PRODUCT_VERSION) + ".0";
    EXPECT_EQ(ReadExeProductVersion(), std::u16string(expected.begin(), expected.end()));
}

TEST(ModulePath, FolderAndDataFolder)
{
    EXPECT_EQ(ModuleFolderOf("/a/b/x"), "/a/b");
    EXPECT_EQ(ModuleFolderOf("x"), "");
    EXPECT_EQ(ModuleFolderOf(""), "");

    const std::string module = GetModulePath();
    // Compares the files themselves, so a different spelling of the same path would pass.
    EXPECT_TRUE(fs::equivalent(module, "/proc/self/exe"));
    EXPECT_EQ(GetModuleFolder(), fs::path(module).parent_path().string());
    {
        // Without the variable the data folder is found from the program's path: /a/bin/x gives
        // /a/share/zelk-pdf. The block ends this setting before the next one starts.
        ZelkTest::ScopedEnvironment unset(kDataFolderVariable, nullptr);
        EXPECT_EQ(GetDataFolder(),
                  (fs::path(module).parent_path().parent_path() / "share/zelk-pdf").string());
    }
    ZelkTest::ScopedEnvironment set(kDataFolderVariable, "/opt/data");
    EXPECT_EQ(GetDataFolder(), "/opt/data");
}

TEST(Startup, ClosingStoresTheRectangleAndFullScreenOnlyForTheMinimisedAndMaximisedStates)
{
    struct Case
    {
        int32_t showCommand;
        int32_t storedBefore; // "FullScreen" before the close; -1: absent
        int32_t fullScreen;   // after; -1: absent
    } cases[] = {
        {kShowNormal, -1, -1},   {kShowNormal, 0, 0},    {kShowNormal, 1, 1},     {kShowMinimized, -1, 1},
        {kShowMaximized, 0, 1},  {kShowMinimize, 0, 1},  {0, 0, 0},               {4, 0, 0},
        {5, -1, -1},             {7, 0, 0},              {kShowMaximized, 1, 1},
    };
    // Minimised and maximised commands store 1. The others leave the entry as it was, so a 1
    // survives a normal close and a missing entry stays missing. Each case needs a fresh store, or
    // the entry of the case before would still be there.
    for (const Case& c : cases) {
        ZelkTest::ShellFolders folders;
        if (c.storedBefore >= 0) {
            ASSERT_TRUE(WriteProfileInt(kSettingsSection, u"FullScreen", c.storedBefore));
        }
        WriteWindowPlacement(c.showCommand, -300, 25, 1024, 700);
        // The fallback of -1 turns a missing entry into the table's mark for absent.
        EXPECT_EQ(GetProfileInt(kSettingsSection, u"FullScreen", -1), c.fullScreen)
            << "show command " << c.showCommand << ", before " << c.storedBefore;
        // The rectangle is stored whatever the state, negative positions included.
        EXPECT_EQ(GetProfileInt(kSettingsSection, u"Left", 0), -300) << c.showCommand;
        EXPECT_EQ(GetProfileInt(kSettingsSection, u"Top", 0), 25) << c.showCommand;
        EXPECT_EQ(GetProfileInt(kSettingsSection, u"Width", 0), 1024) << c.showCommand;
        EXPECT_EQ(GetProfileInt(kSettingsSection, u"Height", 0), 700) << c.showCommand;
    }
}
