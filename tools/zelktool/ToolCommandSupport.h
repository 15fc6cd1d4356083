#pragma once

// Small pieces the commands share: their exit statuses, numbers read from the command line and
// numbers printed with two decimals (the document they open is CommandDocument.h's).
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/zelktool/CommandDocument.h"

namespace ZelkTool {

constexpr int kToolExitRefused = 1;
constexpr int kToolExitUsage = 2;

// A finite number, the whole text read.
inline std::optional<float> ParseFloat(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A whole number within [least, INT32_MAX], the whole text read.
inline std::optional<int32_t> ParseWhole(const std::string& text, long least)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < least || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Page numbers (from 1) and ranges apart by commas ("1,3-5"), appended in order; false when one is
// wrong (ZelkTool.cpp).
bool ParseToolPageList(std::string_view list, std::vector<int32_t>& pages);

// The message and the usage on standard error; false.
inline bool UsageError(const char* usage, const std::string& message)
{
    std::cerr << "zelktool: " << message << "\n" << usage;
    return false;
}

// What the commands that edit one page of a document read alike: --page N (from 1), --password PW
// and the positional arguments, in order.
struct PageCommandLine
{
    int32_t page = 0;
    std::string password;
    std::vector<std::string> positional;
};

// A command's own option: Taken, Unknown (not one of its options), or Failed after UsageError.
enum class OptionRead
{
    Taken,
    Unknown,
    Failed
};
// UsageError for a command's own option.
inline OptionRead OptionFailed(const char* usage, const std::string& message)
{
    UsageError(usage, message);
    return OptionRead::Failed;
}
// Gives the argument after the option, which may be empty or start with a dash; false at the end.
using OptionValue = std::function<bool(std::string& value)>;
using OptionReader = std::function<OptionRead(const std::string& option, const OptionValue& next)>;

// Reads argv[2] on: --page and --password into the common fields, every other argument that
// starts with a dash through the command's reader, the rest as positional arguments. False after
// UsageError.
inline bool ReadPageCommandLine(int argc, char** argv, const char* usage, PageCommandLine& line,
                                const OptionReader& readOption)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionValue next = [&](std::string& value) {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--page") {
            const auto page = next(value) ? ParseWhole(value, 1) : std::nullopt;
            if (!page)
                return UsageError(usage, "--page takes a page number from 1");
            line.page = *page;
        } else if (arg == "--password") {
            if (!next(line.password))
                return UsageError(usage, "--password needs a value");
        } else if (arg.size() > 1 && arg[0] == '-') {
            const OptionRead read = readOption(arg, next);
            if (read == OptionRead::Failed)
                return false;
            if (read == OptionRead::Unknown)
                return UsageError(usage, "unknown option '" + arg + "'");
        } else {
            line.positional.push_back(arg);
        }
    }
    return true;
}

// Two decimals, never "-0.00".
inline std::string FormatCoordinate(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return std::string_view(text) == "-0.00" ? "0.00" : text;
}

} // namespace ZelkTool
