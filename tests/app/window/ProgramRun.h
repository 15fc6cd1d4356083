#pragma once

// One run of the program as a process on the test's virtual screen, with settings, a runtime
// folder and a ready file of its own; the process is ended when the run goes. The ready file
// lists the pages the window shows once they are painted.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace ZelkTest {

struct PageLine
{
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline std::vector<PageLine> ParseReadyFile(const std::string& text)
{
    std::vector<PageLine> lines;
    std::istringstream in(text);
    std::string word;
    PageLine line;
    while (in >> word >> line.page >> line.x >> line.y >> line.width >> line.height) {
        if (word == "page")
            lines.push_back(line);
    }
    return lines;
}

// A "KIND ID X Y W H [REST]" line of the ready file: a pane, tab or control where it shows.
struct ReadyLine
{
    std::string kind;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // What follows the rectangle on the line (the page field's text).
    std::string rest;
};

// The ready file's lines of that kind, in their order.
inline std::vector<ReadyLine> ParseReadyLines(const std::string& text, const std::string& kind)
{
    std::vector<ReadyLine> lines;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::istringstream words(row);
        ReadyLine line;
        if (words >> line.kind >> line.id >> line.x >> line.y >> line.width >> line.height && line.kind == kind) {
            std::getline(words >> std::ws, line.rest);
            lines.push_back(line);
        }
    }
    return lines;
}

// One run of the program with settings of its own; the process is ended when the run goes.
class ProgramRun
{
public:
    ProgramRun()
    {
        std::filesystem::create_directories(m_folder / "config");
        std::filesystem::create_directories(m_folder / "runtime");
        ::chmod((m_folder / "runtime").c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 1);
        ::setenv("ZELK_UI_READY_FILE", ReadyPath().c_str(), 1);
        // The window does not stop at the offer to become the PDF viewer.
        Zelk::App::WriteRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                      Zelk::App::kShowAssociationDialogValue, 0);
    }
    ~ProgramRun() { Stop(); }

    // Settings as at the very first start: nothing stored (call before Place).
    void FreshProfile()
    {
        Zelk::App::DeleteRegistryKey(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey);
    }

    // The window's outer rectangle at the next start.
    void Place(int left, int top, int width, int height)
    {
        using Zelk::App::kSettingsSection;
        Zelk::App::WriteProfileInt(kSettingsSection, u"Left", left);
        Zelk::App::WriteProfileInt(kSettingsSection, u"Top", top);
        Zelk::App::WriteProfileInt(kSettingsSection, u"Width", width);
        Zelk::App::WriteProfileInt(kSettingsSection, u"Height", height);
        // Not the getting-started presentation: the window alone.
        Zelk::App::WriteRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                      u"show getting started", 0);
    }

    bool Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{ZELK_PROGRAM_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        return ::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    }

    // The ready file's lines once it lists a page (and, when given, once it differs from before).
    std::vector<PageLine> WaitReady(const std::string& before = {})
    {
        std::string text;
        WaitUntil(
            [&] {
                std::error_code error;
                if (!std::filesystem::exists(ReadyPath(), error))
                    return false;
                text = ReadFile(ReadyPath());
                return !text.empty() && text != before;
            },
            std::chrono::seconds(60));
        m_lastReady = text;
        return ParseReadyFile(text);
    }

    // The ready file's pages once the test accepts them (or as they are after a minute): the window
    // manager may still move and resize the window, and each layout rewrites the file.
    template <typename Test> std::vector<PageLine> WaitPages(Test test)
    {
        std::vector<PageLine> pages;
        WaitUntil(
            [&] {
                std::error_code error;
                if (!std::filesystem::exists(ReadyPath(), error))
                    return false;
                pages = ParseReadyFile(ReadFile(ReadyPath()));
                return !pages.empty() && test(pages);
            },
            std::chrono::seconds(60));
        return pages;
    }

    // The ready file's text once it has stayed the same for a second: the window manager may still
    // move the window, and each paint after a move rewrites the file.
    std::string WaitSettled()
    {
        std::string settled = ReadFile(ReadyPath());
        auto since = std::chrono::steady_clock::now();
        WaitUntil([&] {
            const std::string now = ReadFile(ReadyPath());
            if (now != settled) {
                settled = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
        });
        return settled;
    }

    const std::string& LastReadyText() const { return m_lastReady; }
    bool IsRunning() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return m_pid; }
    // Waits for the process to end by itself; false when it still runs after the limit (a guard
    // against a hang). The wait status goes to status when given.
    bool WaitEnded(std::chrono::seconds limit = std::chrono::seconds(60), int* status = nullptr)
    {
        int ended = 0;
        const bool done = WaitUntil([&] { return ::waitpid(m_pid, &ended, WNOHANG) == m_pid; }, limit);
        if (done)
            m_pid = -1;
        if (done && status)
            *status = ended;
        return done;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    std::filesystem::path ReadyPath() const { return m_folder / "ready"; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    ScratchFolder m_folder{"window"};
    pid_t m_pid = -1;
    std::string m_lastReady;
};

} // namespace ZelkTest
