// The files of the standard fonts: the package's, the same files fontconfig lists for their
// PostScript names (fc-list asked as a second process), and nothing for a name no font has.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fonts/StandardFontFiles.h"

using namespace Zelk::Platform;

namespace {

// What fc-list prints for the PostScript name and format: one file a line.
std::string FcListFiles(const std::string& postScriptName, const std::string& format)
{
    const std::string command =
        "fc-list ':postscriptname=" + postScriptName + ":fontformat=" + format + "' file 2>/dev/null";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 512> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        output += buffer.data();
    return output;
}

TEST(StandardFontFiles, PackageFilesAreTheOnesFontconfigLists)
{
    struct Case
    {
        StandardFontFormat format;
        const char* folder;
        const char* extension;
        const char* fontconfigFormat;
    };
    const Case cases[] = {
        {StandardFontFormat::OpenType, "/usr/share/fonts/opentype/urw-base35/", ".otf", "CFF"},
        {StandardFontFormat::Type1, "/usr/share/fonts/type1/urw-base35/", ".t1", "Type 1"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"NimbusSans-Regular", "NimbusRoman-BoldItalic", "NimbusMonoPS-Italic",
                                 "StandardSymbolsPS", "D050000L"}) {
            SCOPED_TRACE(std::string(name) + c.extension);
            const std::string inPackage = std::string(c.folder) + name + c.extension;
            if (!std::filesystem::is_regular_file(inPackage))
                GTEST_SKIP() << "the URW base 35 package is not installed";
            const auto path = FindStandardFontFile(name, c.format);
            ASSERT_TRUE(path);
            EXPECT_EQ(*path, inPackage);
            // Asked again: the same answer, remembered.
            EXPECT_EQ(FindStandardFontFile(name, c.format), path);
            const std::string listed = FcListFiles(name, c.fontconfigFormat);
            if (!listed.empty()) {
                EXPECT_NE(listed.find(inPackage + ":"), std::string::npos) << listed;
            }
        }
    }
    EXPECT_FALSE(FindStandardFontFile("NoSuchFont-Regular", StandardFontFormat::OpenType));
}

} // namespace
