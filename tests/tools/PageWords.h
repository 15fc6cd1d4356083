#pragma once

// For the tests of the text-editing commands (zelktool's, the view's keys): page 1's text as
// pdftotext reads it, its words counted and placed, so that an edit's effect on the words can be
// compared, and the page drawn by mutool and by us, with the rows where two drawings differ.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <utility>
#include <vector>

#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline std::string FirstPageText(const std::filesystem::path& pdf)
{
    const ProcessResult text = RunProcess({"pdftotext", "-f", "1", "-l", "1", pdf.string(), "-"}, 60);
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    return text.output;
}

// The words of a text, counted.
inline std::map<std::string, int> WordCounts(const std::string& text)
{
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        ++words[word];
    return words;
}

inline std::map<std::string, int> FirstPageWords(const std::filesystem::path& pdf)
{
    return WordCounts(FirstPageText(pdf));
}

// A word of a page as pdftotext places it: its text and box (points, from the top left).
struct PlacedWord
{
    std::string text;
    double xMin, yMin, xMax, yMax;
};

inline std::vector<PlacedWord> PlacedWords(const std::filesystem::path& pdf, int page = 1)
{
    const std::string number = std::to_string(page);
    const ProcessResult listed =
        RunProcess({"pdftotext", "-f", number, "-l", number, "-bbox", pdf.string(), "-"}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    static const std::regex word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<PlacedWord> words;
    for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), word);
         it != std::sregex_iterator(); ++it)
        words.push_back(
            {(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return words;
}

inline RgbPicture Draw(const std::vector<std::string>& command, const std::filesystem::path& png)
{
    RgbPicture picture;
    const ProcessResult drawn = RunProcess(command, 120);
    std::string error;
    if (drawn.exitCode != 0 || !ReadPng(png.string(), picture, error))
        ADD_FAILURE() << "cannot draw: " << drawn.errorOutput << error;
    return picture;
}

// Page 1 at 72 pixels per inch, so that a pixel row is a point.
inline RgbPicture MutoolDraw(const std::filesystem::path& pdf, const std::filesystem::path& png)
{
    return Draw({"mutool", "draw", "-q", "-r", "72", "-o", png.string(), pdf.string(), "1"}, png);
}

inline RgbPicture OurDraw(const std::filesystem::path& pdf, const std::filesystem::path& png)
{
    return Draw({ZELK_TOOL_PATH, "render", pdf.string(), "--page", "1", "--dpi", "72", "-o", png.string()},
                png);
}

// The first and the last pixel row where the pictures differ (by more than the comparison's
// levels); {-1, -1} when none does.
inline std::pair<int, int> DifferingRows(const RgbPicture& a, const RgbPicture& b)
{
    std::pair<int, int> rows{-1, -1};
    if (a.width != b.width || a.height != b.height) {
        ADD_FAILURE() << "sizes differ";
        return rows;
    }
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint8_t* p = a.Pixel(x, y);
            const uint8_t* q = b.Pixel(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > kDifferingLevels) {
                    if (rows.first < 0)
                        rows.first = y;
                    rows.second = y;
                }
        }
    return rows;
}


} // namespace ZelkTest
