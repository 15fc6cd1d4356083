#pragma once

// Small pieces the find and text-copy commands share: their exit statuses and numbers printed
// with two decimals (the document they open is CommandDocument.h's).
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "tools/zelktool/CommandDocument.h"

namespace ZelkTool {

constexpr int kToolExitRefused = 1;
constexpr int kToolExitUsage = 2;

// Two decimals, never "-0.00".
inline std::string FormatCoordinate(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return std::string_view(text) == "-0.00" ? "0.00" : text;
}

} // namespace ZelkTool
