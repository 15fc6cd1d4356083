#pragma once

// For the tests of zelktool's text-editing commands: page 1's text as pdftotext reads it, and its
// words counted, so that an edit's effect on the words can be compared.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/RunProcess.h"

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

} // namespace ZelkTest
