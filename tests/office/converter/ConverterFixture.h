#pragma once

// Private folders for the word converter's tests (runtime folder, registry, home) and a run of
// wordproc_host in them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

const char* WordprocHostPath();
const char* TrondalPath();

namespace ZelkTest {

namespace fs = std::filesystem;

class ConverterTest : public ::testing::Test
{
protected:
    ConverterTest()
    {
        for (const char* folder : {"run", "config", "home", "docs"})
            fs::create_directories(scratch / folder);
        ::chmod((scratch / "run").c_str(), 0700);
    }

    // The user's environment around a command; without a scheduler of the test's own, none is
    // reached.
    std::vector<std::string> As(std::vector<std::string> command, bool scheduler = false) const
    {
        std::vector<std::string> line = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                                         "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                                         "HOME=" + (scratch / "home").string()};
        if (!scheduler)
            line.push_back("CUPS_SERVER=" + (scratch / "no-scheduler.sock").string());
        line.insert(line.end(), command.begin(), command.end());
        return line;
    }

    ProcessResult Save(std::vector<std::string> options, bool scheduler = false) const
    {
        std::vector<std::string> command = {WordprocHostPath(), TrondalPath()};
        command.insert(command.end(), options.begin(), options.end());
        return RunProcess(As(command, scheduler), 200);
    }

    ScratchFolder scratch{"converter"};
};

} // namespace ZelkTest
