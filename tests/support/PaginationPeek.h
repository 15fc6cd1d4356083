#pragma once

// What peers read of written pages, for the header/footer tests: a page's text as pdftotext
// extracts it, how often a word stands in a text, and how many Pagination artifacts each page's
// content streams hold as qpdf decodes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"

namespace ZelkTest {

// The page's text (1-based page number).
inline std::string PdftotextPage(const std::filesystem::path& pdf, int page)
{
    const ProcessResult result = RunProcess(
        {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

inline int Occurrences(const std::string& text, const std::string& word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// For each page in order, the Pagination artifacts of its content streams.
inline std::vector<int> PaginationArtifactsPerPage(const std::filesystem::path& pdf)
{
    const ProcessResult pages = RunProcess({"qpdf", "--show-pages", pdf.string()}, 60);
    EXPECT_EQ(pages.exitCode, 0) << pages.errorOutput;
    std::vector<int> counts;
    size_t at = 0;
    while ((at = pages.output.find("content:", at)) != std::string::npos) {
        // The lines below "content:" name the page's content streams ("    N 0 R").
        int count = 0;
        size_t line = pages.output.find('\n', at) + 1;
        while (line < pages.output.size() && pages.output.compare(line, 4, "    ") == 0) {
            const int object = std::stoi(pages.output.substr(line + 4));
            const ProcessResult stream = RunProcess(
                {"qpdf", "--show-object=" + std::to_string(object), "--filtered-stream-data", pdf.string()},
                60);
            count += Occurrences(stream.output, "/Pagination");
            line = pages.output.find('\n', line) + 1;
        }
        counts.push_back(count);
        at = line;
    }
    return counts;
}

} // namespace ZelkTest
