/*
 * Finds running applications and asks them to end, in two ways. Office closers look the instance
 * up through automation on every call, so a close does not depend on an earlier query. Browser
 * closers scan the process folder once at construction, and both their query and their close work
 * from that list, ignoring the version. Failures along either path come out as "not running" or as
 * no action.
 */
#include "installer/core/Closers.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

namespace Zelk::Installer {

OfficeCloser::OfficeCloser(OfficeAutomation& automation, std::u16string progId, int quitMissingArguments)
    : m_automation(automation), m_progId(std::move(progId)), m_quitMissingArguments(quitMissingArguments)
{
}

std::unique_ptr<OfficeApplication> OfficeCloser::FindMatching(std::optional<std::u16string_view> version)
{
    try {
        std::unique_ptr<OfficeApplication> application = m_automation.FindRunning(m_progId);
        if (!application || !version)
            return application;
        const std::optional<std::u16string> text = application->Version();
        // Only an exact match of the major version counts; an instance that gives no version text
        // is treated as not running.
        if (text && MajorVersionToken(*text) == *version)
            return application;
    } catch (...) {
        // An automation failure means "not running" to the setup program.
    }
    return nullptr;
}

bool OfficeCloser::IsRunning(std::optional<std::u16string_view> version)
{
    return FindMatching(version) != nullptr;
}

void OfficeCloser::Close(std::optional<std::u16string_view> version)
{
    std::unique_ptr<OfficeApplication> application = FindMatching(version);
    if (!application)
        return;
    try {
        application->Quit(m_quitMissingArguments);
    } catch (...) {
        // Nothing is retried: the setup program asks again when it wants to know.
    }
}

namespace {

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The command name (comm) of the process, without its line end; empty when unreadable.
std::string CommandName(const std::string& processFolder)
{
    std::ifstream in(processFolder + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The file name of the process's executable; empty when the link cannot be read (a process of
// another user, a kernel thread).
std::string ExecutableName(const std::string& processFolder)
{
    char target[4096];
    const ssize_t length = ::readlink((processFolder + "/exe").c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target without an error, so a completely filled
    // buffer is taken as cut off and dropped.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return {};
    std::string path(target, static_cast<size_t>(length));
    // A replaced executable reads "<path> (deleted)".
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<pid_t> FindProcesses(std::string_view imageName, const std::string& procFolder)
{
    std::vector<pid_t> found;
    DIR* folder = ::opendir(procFolder.c_str());
    if (!folder)
        return found;
    const std::string image = Lowered(std::string(imageName));
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole entry name must be a positive number: "self" fails at once, and "12ab" parses
        // 12 but stops before the end.
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
            continue;
        const std::string processFolder = procFolder + "/" + std::string(name);
        // Linux cuts comm to 15 characters, and a process may change it, so the executable's name
        // is tried too. A process that ends during the scan reads as two empty names and is
        // skipped. The image name must not be empty, since an empty string is found in every name.
        if (Lowered(CommandName(processFolder)).find(image) != std::string::npos ||
            Lowered(ExecutableName(processFolder)).find(image) != std::string::npos)
            found.push_back(pid);
    }
    ::closedir(folder);
    return found;
}

// Processes started after this point are not seen; a fresh answer needs a new closer.
MainWindowCloser::MainWindowCloser(std::string_view imageName) : m_processes(FindProcesses(imageName)) {}

bool MainWindowCloser::IsRunning(std::optional<std::u16string_view>)
{
    return !m_processes.empty();
}

void MainWindowCloser::Close(std::optional<std::u16string_view>)
{
    if (!m_processes.empty())
        CloseTopLevelWindows(m_processes);
}

} // namespace Zelk::Installer
