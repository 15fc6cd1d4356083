// Starts the V8 host once for the test program, with the test forms and a log of its own, and
// tells what starting it and making a document context cost here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "engine/objects/base/Execution_Log.h"
#include "tests/app/interactive/scripting/ScriptingFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

namespace {

// Both are empty until SetUp fills them and again after TearDown, so the functions below that use
// them may be called only while tests run, not from static initializers.
std::unique_ptr<ScratchFolder> g_folder;
std::unique_ptr<Zelk::App::V8ScriptHost> g_host;

std::filesystem::path LogPath()
{
    return g_folder->Path() / "log" / Zelk::kExecutionLogName;
}

class ScriptingEnvironment final : public ::testing::Environment
{
public:
    // A failed ASSERT returns from here at once, and googletest then runs no tests.
    void SetUp() override
    {
        g_folder = std::make_unique<ScratchFolder>("scripting");
        std::filesystem::create_directories(g_folder->Path() / "log");
        ASSERT_TRUE(Zelk::OpenExecutionLog((g_folder->Path() / "log").string()));
        const ProcessResult made =
            RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_form_fixtures.py",
                        (g_folder->Path() / "forms").string()},
                       120);
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;

        // The clock spans only construction and Initialize; the generator's run and the budget are
        // left out of the figure.
        const auto start = std::chrono::steady_clock::now();
        g_host = std::make_unique<Zelk::App::V8ScriptHost>();
        g_host->Initialize();
        const auto started = std::chrono::steady_clock::now();
        g_host->SetBudget(std::chrono::milliseconds(kGenerousBudgetMs));
        std::cout << "[scripting] V8 platform and isolate with the templates: "
                  << std::chrono::duration<double, std::milli>(started - start).count() << " ms\n";
    }

    void TearDown() override
    {
        // The host goes first, while the log is still open, and the log is closed before the
        // folder that holds its file is removed.
        g_host->Shutdown();
        g_host.reset();
        Zelk::CloseExecutionLog();
        g_folder.reset();
    }
};

// The initializer registers the environment before main runs; the variable has no other use.
// Googletest takes ownership of the object, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ScriptingEnvironment);

} // namespace

Zelk::App::V8ScriptHost& ScriptHostForTests()
{
    return *g_host;
}

std::filesystem::path FormFolder()
{
    return g_folder->Path() / "forms";
}

std::string FormPath(const std::string& name)
{
    return (FormFolder() / (name + ".pdf")).string();
}

// Changes the one host that all tests share, so the bound holds for every document until the
// destructor runs.
ShortBudget::ShortBudget()
{
    g_host->SetBudget(std::chrono::milliseconds(kTestBudgetMs));
}

// Sets the generous bound, not the one found on entry, so an inner ShortBudget would end the short
// bound for an outer one too.
ShortBudget::~ShortBudget()
{
    g_host->SetBudget(std::chrono::milliseconds(kGenerousBudgetMs));
}

// The mark is a byte offset: the log's size at this moment.
LogMark::LogMark() : m_size(ReadFile(LogPath()).size()) {}

std::vector<std::string> LogMark::NewLines() const
{
    const std::string text = ReadFile(LogPath());
    std::vector<std::string> lines;
    // Clamped so that a log now shorter than the mark gives no lines instead of an offset past its
    // end.
    size_t at = std::min(m_size, text.size());
    while (at < text.size()) {
        // A last line without a newline still counts: "a\r\nb" gives "a" and "b".
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Counts lines, not occurrences, and reads the log again on each call.
size_t LogMark::Count(const std::string& text) const
{
    size_t count = 0;
    for (const std::string& line : NewLines())
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

} // namespace ZelkTest
