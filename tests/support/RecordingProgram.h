#pragma once

// A stand-in for a program the product starts, first on PATH for as long as it lives: a shell
// script, run as a real second process, that writes the arguments it was started with
// (NUL-separated, without its own name) into a file the test reads.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

class RecordingProgram
{
public:
    explicit RecordingProgram(std::string_view name)
        : m_path("PATH", (m_folder / "bin").string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"))
    {
        std::filesystem::create_directories(m_folder / "bin");
        const std::filesystem::path script = m_folder / "bin" / name;
        const std::string record = Record().string();
        // Written aside and moved, so that the test never reads half a record.
        WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + ".part'\nmv '" + record +
                              ".part' '" + record + "'\n");
        ::chmod(script.c_str(), 0755);
    }
    RecordingProgram(const RecordingProgram&) = delete;
    RecordingProgram& operator=(const RecordingProgram&) = delete;

    std::filesystem::path Record() const { return m_folder / "argv"; }
    // The folder that holds the program.
    std::filesystem::path Folder() const { return m_folder / "bin"; }
    // The arguments of the next start, once the program has written them (the record is then
    // removed); {"(not started)"} when none came within ten seconds.
    std::vector<std::string> WaitForArguments() const
    {
        if (!WaitUntil([&] { return std::filesystem::exists(Record()); }, std::chrono::seconds(10)))
            return {"(not started)"};
        std::vector<std::string> arguments;
        const std::string bytes = ReadFile(Record());
        for (size_t start = 0; start < bytes.size();) {
            const size_t end = bytes.find('\0', start);
            arguments.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        std::filesystem::remove(Record());
        return arguments;
    }

private:
    ScratchFolder m_folder{"recording"};
    ScopedEnvironment m_path;
};

} // namespace ZelkTest
