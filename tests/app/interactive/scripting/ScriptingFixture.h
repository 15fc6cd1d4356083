#pragma once

// What the scripting tests share: one V8 host for the whole test program (V8 starts once per
// process), started by a test environment with a time bound of 300 ms, the test forms made by
// tests/generators/make_form_fixtures.py, and the execution log in a folder of the test's own.
#include <filesystem>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/V8ScriptHost.h"

namespace ZelkTest {

// The time bound the tests run with.
inline constexpr int kTestBudgetMs = 300;

Zelk::App::V8ScriptHost& ScriptHostForTests();
// The generated form of the name ("calc", "runaway", "hog", "storm", "fields").
std::string FormPath(const std::string& name);
// The folder the generated forms are in.
std::filesystem::path FormFolder();

// The lines the execution log gained since the mark was made.
class LogMark
{
public:
    LogMark();
    std::vector<std::string> NewLines() const;
    // How many new lines hold the text.
    size_t Count(const std::string& text) const;

private:
    size_t m_size;
};

} // namespace ZelkTest
