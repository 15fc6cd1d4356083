#pragma once

// For the tool tests that compare pages: a PNG read as an RGB picture, and one page drawn by
// mutool into the scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

inline RgbPicture Picture(const std::filesystem::path& png)
{
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png.string(), picture, error)) << error;
    return picture;
}

// Page (from 1) drawn at 72 dpi into "<stem>-mutool-<page>.png" of the folder.
inline RgbPicture MutoolPage(const std::filesystem::path& pdf, int page, const ScratchFolder& folder)
{
    const std::filesystem::path png =
        folder / (pdf.stem().string() + "-mutool-" + std::to_string(page) + ".png");
    const ProcessResult drawn = RunProcess(
        {"mutool", "draw", "-q", "-r", "72", "-o", png.string(), pdf.string(), std::to_string(page)}, 60);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    return Picture(png);
}

} // namespace ZelkTest
