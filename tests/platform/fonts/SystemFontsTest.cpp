#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fonts/SystemFonts.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;

// Over the URW base-35 fonts that the setup installs (each in OpenType, Type 1 and .pfb form).
TEST(SystemFonts, StyleEndingsFallbacksAndOtherNames)
{
    struct Case
    {
        const char* name;
        const char* file; // null: not found
        int32_t style;
    };
    const Case cases[] = {
        {"NimbusSans", "NimbusSans-Regular.otf", 0},
        {"NimbusSans,Bold", "NimbusSans-Bold.otf", 1},
        {"Nimbus Sans Italic", "NimbusSans-Italic.otf", 2},
        {"NimbusSans,BoldItalic", "NimbusSans-BoldItalic.otf", 3},
        {"nimbus sans Bold Italic", "NimbusSans-BoldItalic.otf", 3},
        // A family with one style: bold italic falls back through bold and italic to regular.
        {"D050000L,BoldItalic", "D050000L.otf", 0},
        {"D050000L,Italic", "D050000L.otf", 0},
        // Not a family, but a PostScript or full name.
        {"NimbusMonoPS-Bold", "NimbusMonoPS-Bold.otf", 1},
        {"Nimbus Mono PS Bold Italic", "NimbusMonoPS-BoldItalic.otf", 3},
        {"NoSuchFamilyAnywhere", nullptr, 0},
        {"NoSuchFamilyAnywhere,Bold", nullptr, 0},
        {"", nullptr, 0},
    };
    int32_t nimbusSans = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = FindSystemFont(c.name);
        if (!c.file) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(std::filesystem::path(found->path).filename(), c.file);
        EXPECT_TRUE(std::filesystem::exists(found->path));
        EXPECT_EQ(found->style, c.style);
        EXPECT_GT(found->familyNumber, 0);
        if (std::string_view(c.file).starts_with("NimbusSans-")) {
            if (nimbusSans == 0)
                nimbusSans = found->familyNumber;
            EXPECT_EQ(found->familyNumber, nimbusSans); // one number for all styles of a family
        }
    }
    EXPECT_NE(FindSystemFont("NimbusMonoPS")->familyNumber, nimbusSans);
}

// Only a path that the catalogue itself lists, to a regular file, counts as a font file of the
// catalogue: a name that merely looks like a path, or a copy of a font elsewhere, never does.
TEST(SystemFonts, CatalogueFontFilesAreTheListedFilesOnly)
{
    const std::string listed = FindSystemFont("NimbusSans")->path;
    const std::filesystem::path file(listed);
    ZelkTest::ScratchFolder folder("catalogue");
    std::filesystem::copy_file(listed, folder.Path() / file.filename());
    std::filesystem::create_symlink(listed, folder / "link.otf");

    struct Case
    {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {listed, true},
        // The same file spelled with "." and ".." steps.
        {(file.parent_path() / "." / ".." / file.parent_path().filename() / file.filename()).string(), true},
        {file.filename().string(), false}, // relative
        {(folder.Path() / file.filename()).string(), false},
        {(folder / "link.otf").string(), false},
        {file.parent_path().string(), false}, // a folder
        {"/etc/passwd", false},
        {"/dev/zero", false},
        {"", false},
        {listed + std::string(1, '\0') + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsCatalogueFontFile(c.path), c.accepted);
    }
}
