#pragma once

// Small pieces the commands share: their exit statuses, numbers read from the command line and
// numbers printed with two decimals (the document they open is CommandDocument.h's).
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Two decimals, never "-0.00".
inline std::string FormatCoordinate(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return std::string_view(text) == "-0.00" ? "0.00" : text;
}

} // namespace ZelkTool
