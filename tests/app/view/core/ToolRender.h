#pragma once

// Page 1 of a file as zelktool renders it at 72 dpi (one pixel a unit), read back for comparing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline RgbPicture RenderedFirstPage(const std::filesystem::path& file, const std::filesystem::path& png)
{
    const ProcessResult drawn = RunProcess(
        {ZELK_TOOL_PATH, "render", file.string(), "--page", "1", "--dpi", "72", "-o", png.string()}, 120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png.string(), picture, error)) << error;
    return picture;
}

} // namespace ZelkTest
