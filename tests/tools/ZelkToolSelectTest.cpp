// zelktool select: a click on the centre of a word as pdftotext places it selects that word (a
// double click), with its box and the caret where pdftotext has the word; the Shift+Right and
// block selections; the errors and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;

namespace {

struct PeerWord
{
    std::string text;
    double xMin, yMin, xMax, yMax; // user space, y upwards
};

// The words of one page as pdftotext -bbox places them, turned into user space (the pages used
// here have their media box at the origin and no rotation).
std::vector<PeerWord> PeerWords(const std::string& path, int page)
{
    const std::string number = std::to_string(page);
    const ProcessResult peer = RunProcess({"pdftotext", "-f", number, "-l", number, "-bbox", path, "-"});
    std::vector<PeerWord> words;
    std::smatch match;
    if (!std::regex_search(peer.output, match, std::regex(R"(<page width="[0-9.]+" height="([0-9.]+)\")")))
        return words;
    const double height = std::stod(match[1]);
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(peer.output.begin(), peer.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& w = *it;
        words.push_back(
            {w[5], std::stod(w[1]), height - std::stod(w[4]), std::stod(w[3]), height - std::stod(w[2])});
    }
    return words;
}

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The tool run with each argument list, side by side.
std::vector<ProcessResult> RunTools(const std::vector<std::vector<std::string>>& argumentLists)
{
    std::vector<std::future<ProcessResult>> running;
    for (const std::vector<std::string>& arguments : argumentLists)
        running.push_back(std::async(std::launch::async, RunTool, arguments, 300.0));
    std::vector<ProcessResult> results;
    for (std::future<ProcessResult>& result : running)
        results.push_back(result.get());
    return results;
}

// The numbers after the label on the output's line that starts with it.
std::vector<double> Numbers(const std::string& output, const std::string& label)
{
    std::vector<double> numbers;
    for (const std::string& line : Lines(output))
        if (line.rfind(label, 0) == 0) {
            std::istringstream in(line.substr(label.size()));
            for (double value; in >> value;)
                numbers.push_back(value);
        }
    return numbers;
}

TEST(ZelkToolSelect, AClickOnAWordsCentreSelectsThatWordWherePdftotextHasIt)
{
    const std::vector<std::pair<std::string, int>> pages{
        {"mozilla_pdf.js/TAMReview.pdf", 1},
        {"mozilla_pdf.js/bug1883609.pdf", 1},
        {"py-pdf_pypdf/SF424_page2.pdf", 1},
    };
    std::vector<std::pair<std::string, PeerWord>> clicked;
    std::vector<std::vector<std::string>> runs;
    for (const auto& [file, page] : pages) {
        const std::string path = CorpusFolder() + "/" + file;
        std::vector<PeerWord> words;
        // Plain words only: punctuation and ligatures are split and spelt differently by peers.
        for (const PeerWord& word : PeerWords(path, page))
            if (std::regex_match(word.text, std::regex("[A-Za-z]{4,}")))
                words.push_back(word);
        ASSERT_GE(words.size(), 3u) << file;
        // Two words spread over the page.
        for (size_t k = 1; k <= 2; ++k) {
            const PeerWord& word = words[k * words.size() / 3];
            const double x = (word.xMin + word.xMax) / 2.0;
            const double y = (word.yMin + word.yMax) / 2.0;
            clicked.emplace_back(file, word);
            runs.push_back(
                {"select", path, "--page", std::to_string(page), "--at", Fixed(x), Fixed(y), "--word"});
        }
    }
    const std::vector<ProcessResult> results = RunTools(runs);
    for (size_t i = 0; i < results.size(); ++i) {
        const ProcessResult& result = results[i];
        const auto& [file, word] = clicked[i];
        SCOPED_TRACE(file + ": " + word.text);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(Lines(result.output).at(0), "text: " + word.text);
        // The word's box reaches across the word as pdftotext measures it, and its height holds
        // the peer's; the caret stands at its end, before the trailing space.
        const std::vector<double> bounds = Numbers(result.output, "bounds: ");
        const std::vector<double> caret = Numbers(result.output, "caret: ");
        ASSERT_EQ(bounds.size(), 4u);
        ASSERT_EQ(caret.size(), 4u);
        EXPECT_NEAR(bounds[0], word.xMin, 0.5);
        EXPECT_NEAR(bounds[2], word.xMax, 0.5);
        EXPECT_LT(bounds[1], (word.yMin + word.yMax) / 2.0);
        EXPECT_GT(bounds[3], (word.yMin + word.yMax) / 2.0);
        EXPECT_NEAR(caret[0], word.xMax, 0.5);
        EXPECT_EQ(caret[0], caret[2]);
        EXPECT_EQ(caret[1], bounds[3]);
        EXPECT_EQ(caret[3], bounds[1]);
    }
}

TEST(ZelkToolSelect, ShiftRightAndBlockSelections)
{
    const std::string path = CorpusFolder() + "/mozilla_pdf.js/TAMReview.pdf";
    // The "r" of "Overview" in the title, which runs over two lines.
    const std::vector<std::string> at{"select", path, "--page", "1", "--at", "120", "733"};
    struct Case
    {
        std::vector<std::string> mode;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{"--right", "0"}, ""},
        {{"--right", "5"}, "rview"},
        {{"--right", "12"}, "rview of the"},
        {{"--blocks"},
         "Overview of the Technology Acceptance Model: Origins, Developments and Future Directions"},
    };
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases) {
        runs.push_back(at);
        runs.back().insert(runs.back().end(), c.mode.begin(), c.mode.end());
    }
    const std::vector<ProcessResult> results = RunTools(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ProcessResult& result = results[i];
        SCOPED_TRACE(c.text);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(Lines(result.output).at(0), "text: " + c.text);
        const std::vector<double> bounds = Numbers(result.output, "bounds: ");
        ASSERT_EQ(bounds.size(), 4u);
        if (c.text.empty())
            EXPECT_EQ(bounds, (std::vector<double>{0, 0, 0, 0}));
        else
            EXPECT_LT(bounds[0], 120.0);
    }
}

TEST(ZelkToolSelect, ErrorsAndWrongArguments)
{
    const std::string path = CorpusFolder() + "/mozilla_pdf.js/TAMReview.pdf";
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string error; // the start of standard error's first line
    };
    const std::vector<Case> cases{
        {{"select", path, "--page", "1", "--at", "300", "400.5"},
         1,
         "error: no text at 300.00 400.50 on page 1"},
        {{"select", path, "--page", "99", "--at", "100", "700"}, 1, "error: page 99 does not exist"},
        {{"select", path, "--page", "1"}, 2, "zelktool: select needs --page N and --at X Y"},
        {{"select", path, "--at", "1", "2"}, 2, "zelktool: select needs --page N and --at X Y"},
        {{"select", path, "--page", "0", "--at", "1", "2"}, 2, "zelktool: --page takes"},
        {{"select", path, "--page", "1", "--at", "1", "nan"}, 2, "zelktool: --at takes"},
        {{"select", path, "--page", "1", "--at", "1"}, 2, "zelktool: --at takes"},
        {{"select", path, "--page", "1", "--at", "1", "2", "--word", "--blocks"},
         2,
         "zelktool: select takes one"},
        {{"select", path, "--page", "1", "--at", "1", "2", "--right", "-3"}, 2, "zelktool: --right takes"},
        {{"select", path, "--page", "1", "--at", "1", "2", "--left"}, 2, "zelktool: unknown option"},
        {{"select", path, path, "--page", "1", "--at", "1", "2"}, 2, "zelktool: wrong number of arguments"},
        {{"select", CorpusFolder() + "/missing.pdf", "--page", "1", "--at", "1", "2"}, 1, "error: "},
    };
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases)
        runs.push_back(c.args);
    const std::vector<ProcessResult> results = RunTools(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ProcessResult& result = results[i];
        SCOPED_TRACE(c.error);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errorOutput.rfind(c.error, 0), 0u) << result.errorOutput;
        EXPECT_TRUE(result.output.empty()) << result.output;
    }
}

TEST(ZelkToolSelect, AnEncryptedFileOpensWithItsPassword)
{
    const std::string path = CorpusFolder() + "/MatthiasValvekens_pyHanko/minimal-rc4.pdf";
    // "Hello World" on a page 144 high; pdftotext has "Hello" from x 0 to 40.
    const std::vector<std::string> click{"select", path, "--page", "1", "--at", "20", "4", "--word"};
    std::vector<std::string> right = click, wrong = click;
    right.insert(right.end(), {"--password", "usersecret"});
    wrong.insert(wrong.end(), {"--password", "wrong"});
    const std::vector<ProcessResult> results = RunTools({right, wrong, click});
    EXPECT_EQ(results[0].exitCode, 0) << results[0].errorOutput;
    EXPECT_EQ(Lines(results[0].output).at(0), "text: Hello");
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(results[i].exitCode, 1);
        EXPECT_EQ(results[i].errorOutput, "error: Wrong password (code 14)\n");
        EXPECT_TRUE(results[i].output.empty());
    }
}

} // namespace
