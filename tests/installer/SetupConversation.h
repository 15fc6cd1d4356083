#pragma once

// The installer tests' stage: a private runtime folder for the pipe's socket, setup_server playing
// the setup program as a process, and tolvane (or the conversation in the test's own process) as
// its client; an Office automation fake that records what the closers ask of it.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/OfficeAutomation.h"
#include "installer/core/SetupPipe.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"

const char* TolvanePath();
const char* SetupServerPath();
const char* CloseStandInPath();

namespace ZelkTest {

// A fresh folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelk-installer-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The runtime folder (and so the pipe's socket) of this test and the processes it starts.
class PrivateRuntime
{
public:
    PrivateRuntime() : m_runtime("XDG_RUNTIME_DIR", m_folder.Path().string()) {}
    std::string SocketPath() const { return Zelk::Installer::SetupPipe::DefaultSocketPath(); }

private:
    TempFolder m_folder;
    ScopedEnvironment m_runtime;
};

inline bool IsSocket(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Runs setup_server with the requests, and the client once the server's socket is there; what the
// server printed (its listening line left out), or "server did not listen".
inline std::string Converse(const std::vector<std::string>& requests, const std::function<void()>& client)
{
    const std::string socket = Zelk::Installer::SetupPipe::DefaultSocketPath();
    std::vector<std::string> arguments{SetupServerPath()};
    arguments.insert(arguments.end(), requests.begin(), requests.end());
    ProcessResult server;
    std::thread serverThread([&] { server = RunProcess(arguments, 60); });
    const bool listening = WaitUntil([&] { return IsSocket(socket); }, std::chrono::seconds(20));
    if (listening)
        client();
    serverThread.join();
    if (!listening)
        return "server did not listen";
    const std::string prefix = "listening\n";
    return server.output.starts_with(prefix) ? server.output.substr(prefix.size()) : server.output;
}

// The automation's fake: running instances by ProgID with their version texts (nothing: the
// version cannot be read), and a log of what the closers asked.
class FakeAutomation final : public Zelk::Installer::OfficeAutomation
{
public:
    struct Instance
    {
        std::optional<std::u16string> version;
        bool quitFails = false;
    };
    std::map<std::u16string, Instance> running;
    bool findFails = false;
    std::vector<std::u16string> asked;                 // ProgIDs, in the order asked
    std::vector<std::pair<std::u16string, int>> quits; // ProgID and missing arguments

    std::unique_ptr<Zelk::Installer::OfficeApplication> FindRunning(std::u16string_view progId) override
    {
        asked.emplace_back(progId);
        if (findFails)
            throw std::runtime_error("automation failed");
        const auto found = running.find(std::u16string(progId));
        if (found == running.end())
            return nullptr;
        return std::make_unique<Application>(*this, found->first, found->second);
    }

private:
    class Application final : public Zelk::Installer::OfficeApplication
    {
    public:
        Application(FakeAutomation& owner, std::u16string progId, Instance instance)
            : m_owner(owner), m_progId(std::move(progId)), m_instance(std::move(instance))
        {
        }
        std::optional<std::u16string> Version() override { return m_instance.version; }
        void Quit(int missingArguments) override
        {
            if (m_instance.quitFails)
                throw std::runtime_error("quit refused");
            m_owner.quits.emplace_back(m_progId, missingArguments);
        }

    private:
        FakeAutomation& m_owner;
        std::u16string m_progId;
        Instance m_instance;
    };
};

} // namespace ZelkTest
