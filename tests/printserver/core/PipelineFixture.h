#pragma once

// The conversion pipeline for one test: the printer's settings over a private runtime folder,
// registry and home (with a documents folder), a scripted user interface, the print engine over a
// private conversion folder, job files made by the generator, and stand-in programs (shell
// scripts that append the arguments of every start to a log).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/events/NamedEvent.h"
#include "printserver/core/OutputName.h"
#include "printserver/core/PipelineUi.h"
#include "printserver/core/PrintEngine.h"
#include "printserver/core/PrinterSettings.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

// Answers the save dialog from a script and keeps every notification and log line.
class ScriptedUi : public Zelk::PrintServer::PipelineUi
{
public:
    bool CanChooseFile() override { return true; }
    std::optional<std::string> ChooseOutputFile(const std::string& initialName,
                                                const std::string& initialFolder) override
    {
        const std::lock_guard hold(lock);
        asked.push_back({initialName, initialFolder});
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowBalloon(std::string_view text) override
    {
        const std::lock_guard hold(lock);
        balloons.emplace_back(text);
    }
    std::vector<std::string> Balloons()
    {
        const std::lock_guard hold(lock);
        return balloons;
    }

    std::mutex lock;
    std::deque<std::optional<std::string>> answers; // nothing: Cancel
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::string> balloons;
};

class PipelineFixture : public ::testing::Test
{
protected:
    PipelineFixture()
    {
        for (const char* folder : {"run", "config", "home/Documents", "bin", "jobs", "spool", "tools"})
            std::filesystem::create_directories(scratch / folder);
        RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                    (scratch / "generated").string()});
        settings = std::make_unique<Zelk::PrintServer::PrinterSettings>((scratch / "bin").string());
        settings->Load();
        settings->SetApplicationFolder((scratch / "bin").string() + "/");
        settings->SetChooseFile(0);
        settings->SetOpenResultingPDF(0);
    }

    // The engine over the library (the stand-in unless given); made on first use.
    Zelk::PrintServer::PrintEngine& Engine(const char* library = nullptr)
    {
        if (!engine) {
            const ScopedEnvironment gs("ZELK_PDF_GHOSTSCRIPT",
                                       library ? library : ZELK_FAKE_GHOSTSCRIPT_PATH);
            engine = std::make_unique<Zelk::PrintServer::PrintEngine>(
                *settings, ui, (scratch / "run" / "convert").string(), [this](std::string_view line) {
                    const std::lock_guard hold(logLock);
                    logged.emplace_back(line);
                });
            engine->Start();
        }
        return *engine;
    }

    // A job file in the test's spool folder with the bytes of a generated file, or the given text.
    std::string Job(const std::string& name, const std::string& generated)
    {
        const std::filesystem::path job = scratch / "spool" / name;
        std::filesystem::copy_file(scratch / "generated" / generated, job,
                                   std::filesystem::copy_options::overwrite_existing);
        return job.string();
    }
    std::string TextJob(const std::string& name, const std::string& text)
    {
        WriteFile(scratch / "spool" / name, text);
        return (scratch / "spool" / name).string();
    }

    std::filesystem::path DefaultFolder() const { return scratch / "home" / "Documents" / "Zelk PDF Files"; }

    // A stand-in program in folder: a shell script that appends its arguments, each followed by
    // "|", as one line to "<name>.log" beside it, then runs the extra shell text.
    std::filesystem::path StandIn(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& extra = {})
    {
        const std::filesystem::path script = folder / name;
        const std::string log = (folder / (name + ".log")).string();
        WriteFile(script,
                  "#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line$a|\"; done\necho \"$line\" >> '" +
                      log + "'\n" + extra + "\n");
        ::chmod(script.c_str(), 0755);
        return script;
    }
    // The lines of a stand-in's log once it holds at least count of them (ten seconds at most).
    std::vector<std::string> StartsOf(const std::filesystem::path& folder, const std::string& name,
                                      size_t count = 1)
    {
        const std::filesystem::path log = folder / (name + ".log");
        std::vector<std::string> lines;
        WaitUntil(
            [&] {
                lines.clear();
                std::istringstream in(ReadFile(log));
                for (std::string line; std::getline(in, line);)
                    lines.push_back(line);
                return lines.size() >= count;
            },
            std::chrono::seconds(10));
        return lines;
    }

    bool EventSet() { return settings->EndOfJobEvent() && settings->EndOfJobEvent()->IsSet(); }

    // The files in the folder (names), without subfolders.
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder scratch{"pipeline"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    ScopedEnvironment display{"DISPLAY", nullptr};
    ScopedEnvironment record{"FAKE_GS_RECORD", (scratch / "gs.log").string()};
    ScopedEnvironment results{"FAKE_GS_RESULTS", nullptr};
    ScriptedUi ui;
    std::mutex logLock;
    std::vector<std::string> logged;
    std::vector<std::string> Logged()
    {
        const std::lock_guard hold(logLock);
        return logged;
    }
    std::unique_ptr<Zelk::PrintServer::PrinterSettings> settings;
    std::unique_ptr<Zelk::PrintServer::PrintEngine> engine;
};

} // namespace ZelkTest
