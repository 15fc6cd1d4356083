/*
 * Checks how the skin file's path is built from the program's folder, and how resources are found
 * by type and by id or name. The lookup runs against a null module, which reaches what the program
 * itself carries, and against a small table made in the test. Both answer with an optional run of
 * bytes.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/shell/core/ModulePath.h"
#include "app/shell/core/Resources.h"
#include "app/shell/core/Skin.h"

using namespace Zelk::App;

TEST(Skin, PathLiesInTheStylesFolderBesideTheProgram)
{
    EXPECT_EQ(MakeSkinPath("/opt/zelk/bin"), "/opt/zelk/bin/Styles/Office2007.cjstyles");
    // A program path without a folder (or at the root) gives an empty folder.
    EXPECT_EQ(MakeSkinPath(ModuleFolderOf("zelk")), "/Styles/Office2007.cjstyles");
    EXPECT_EQ(MakeSkinPath(ModuleFolderOf("/zelk")), "/Styles/Office2007.cjstyles");

    LoadSkin();
    EXPECT_EQ(GetSkinPath(), GetModuleFolder() + "/Styles/Office2007.cjstyles");
}

TEST(Resources, TheProgramCarriesTheProgressBarStrip)
{
    const auto strip = FindResource(nullptr, ResourceName::FromId(4500), "ICON_RES");
    ASSERT_TRUE(strip.has_value());
    const std::array<uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Stops here on a short entry, since std::equal below takes its length from the signature
    // alone.
    ASSERT_GE(strip->size(), pngSignature.size());
    EXPECT_TRUE(std::equal(pngSignature.begin(), pngSignature.end(), strip->begin()));
    // Types and ids are both part of the key.
    EXPECT_FALSE(FindResource(nullptr, ResourceName::FromId(4500), "PNG").has_value());
    EXPECT_FALSE(FindResource(nullptr, ResourceName::FromId(4599), "ICON_RES").has_value());
}

TEST(Resources, LookupByIdOrNameInAModuleOfOurOwn)
{
    // The three sizes differ, so the size alone tells which entry was found.
    const uint8_t one[] = {1};
    const uint8_t two[] = {2, 2};
    const uint8_t three[] = {3, 3, 3};
    const ResourceEntry entries[] = {
        {"PNG", "", 7, one},
        {"PNG", "LOGO", 0, two},
        {"ICON_RES", "", 7, three},
        {"PNG", "", 8, {}},
    };
    const ResourceModule module(entries);
    // Type and text match in either case: "png" and "logo" find their entries. Id 0 finds nothing
    // although the LOGO entry holds 0 as its id, so a named entry is not reached by number.
    const struct
    {
        ResourceName name;
        std::string_view type;
        size_t size; // 0: not found
    } cases[] = {
        {ResourceName::FromId(7), "PNG", 1},         {ResourceName::FromId(7), "png", 1},
        {ResourceName::FromText("logo"), "PNG", 2},  {ResourceName::FromId(7), "ICON_RES", 3},
        {ResourceName::FromId(0), "PNG", 0},         {ResourceName::FromText("LOGO"), "ICON_RES", 0},
        {ResourceName::FromText("LOGOS"), "PNG", 0}, {ResourceName::FromId(9), "PNG", 0},
    };
    for (const auto& c : cases) {
        const auto found = FindResource(&module, c.name, c.type);
        EXPECT_EQ(found.has_value() ? found->size() : 0u, c.size) << c.name.text << c.name.id << c.type;
    }
    // The loop above counts missing and empty both as 0, so the entry without bytes is checked
    // apart.
    const auto empty = FindResource(&module, ResourceName::FromId(8), "PNG");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}
