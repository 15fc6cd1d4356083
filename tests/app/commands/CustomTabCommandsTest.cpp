/*
 * Lists of command ids go into a binary registry value and come back out, four little-endian bytes
 * to an id. The tests check both ends: what the reader returns, and the raw type and bytes stored
 * under the settings key.
 */
#include <gtest/gtest.h>

#include "app/commands/core/services/CustomTabCommands.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;

TEST(CustomTabCommands, RoundTripAsLittleEndianIds)
{
    ZelkTest::ShellFolders folders;
    EXPECT_TRUE(ReadCustomTabCommands().empty()); // missing
    const std::vector<uint32_t> ids = {2306, 57603, 0x12345678, 0};
    ASSERT_TRUE(WriteCustomTabCommands(ids));
    EXPECT_EQ(ReadCustomTabCommands(), ids);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, u"Custom Tab", bytes));
    // 2306 is 0x0902 and 57603 is 0xE103, so their low bytes come first; the trailing zero id is
    // kept too.
    EXPECT_EQ(bytes,
              (std::vector<uint8_t>{0x02, 0x09, 0, 0, 0x03, 0xE1, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}));
    const auto stored = Zelk::Platform::QueryRegistryValue(HKEY_CURRENT_USER, kSettingsKey, u"Custom Tab");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, Zelk::Platform::REG_BINARY);
}

TEST(CustomTabCommands, ValuesThatHoldNoWholeIdsGiveNone)
{
    ZelkTest::ShellFolders folders;
    // One whole id and two bytes over: the reader returns nothing rather than the id 1.
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, u"Custom Tab",
                                    std::vector<uint8_t>{1, 0, 0, 0, 2, 0}));
    EXPECT_TRUE(ReadCustomTabCommands().empty());

    ASSERT_TRUE(WriteCustomTabCommands({}));
    const auto stored = Zelk::Platform::QueryRegistryValue(HKEY_CURRENT_USER, kSettingsKey, u"Custom Tab");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, Zelk::Platform::REG_BINARY);
    EXPECT_TRUE(stored->data.empty());
    EXPECT_TRUE(ReadCustomTabCommands().empty());
}
