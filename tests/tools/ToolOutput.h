#pragma once

// For the tests of zelktool's listing commands: the tool run as a process, and its output split
// into lines and tab-separated columns.
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline ProcessResult RunTool(std::vector<std::string> args, double timeoutSeconds = 300)
{
    args.insert(args.begin(), ZELK_TOOL_PATH);
    return RunProcess(args, timeoutSeconds);
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Columns(const std::string& line)
{
    std::vector<std::string> columns;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        columns.push_back(line.substr(start, tab - start));
    columns.push_back(line.substr(start));
    return columns;
}

} // namespace ZelkTest
