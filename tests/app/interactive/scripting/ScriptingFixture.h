#pragma once

// What the scripting tests share: one V8 host for the whole test program (V8 starts once per
// process), started by a test environment, the test forms made by
// tests/generators/make_form_fixtures.py, and the execution log in a folder of the test's own.
// The time bound is generous, so that a busy machine stops no script of the tests that do not
// test the bound; those that do make it 300 ms (ShortBudget).
#include <filesystem>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/V8ScriptHost.h"

namespace ZelkTest {

// The time bound of the tests that test it, and of the others.
inline constexpr int kTestBudgetMs = 300;
inline constexpr int kGenerousBudgetMs = 30000;

// The short bound for its lifetime.
class ShortBudget
{
public:
    ShortBudget();
    ~ShortBudget();
    ShortBudget(const ShortBudget&) = delete;
    ShortBudget& operator=(const ShortBudget&) = delete;
};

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
