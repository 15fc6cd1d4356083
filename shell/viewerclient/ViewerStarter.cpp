/*
 * Runs a second copy of the program as a hidden child process that serves a named pipe, and makes
 * sure the child is collected afterwards. Start reads the application folder from the settings,
 * builds the argument vector and an X11 environment, and hands both to the spawner, which is Spawn
 * unless the constructor was given another. The child's id and the ended flag are the shared
 * state: HasEnded polls them without blocking, Finish waits with growing force, and the destructor
 * calls Finish if nobody did. Once a child has been collected its id is not waited on or signalled
 * again.
 */
#include "shell/viewerclient/ViewerStarter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/paths/WindowsForms.h"
#include "platform/registry/RegistryFunctions.h"

extern char** environ;

namespace Zelk::Shell {

namespace {

constexpr std::u16string_view kSettingsKey = u"Software\\Zelk PDF\\Settings";
// The stored folder is read through a buffer of 260 units, its terminator included.
constexpr size_t kMaxFolderCharacters = 259;

std::string Utf8(std::u16string_view text)
{
    // A surrogate pair is joined before encoding: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, written as F0 9F 98 80.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so it becomes the replacement
            // character, EF BF BD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The host's environment with the instance on X11: embedding hands over an X11 window id, so on a
// Wayland session the instance runs through XWayland.
std::vector<std::string> InstanceEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "GDK_BACKEND=", 12) != 0)
            environment.emplace_back(*entry);
    }
    // Inherited GDK_BACKEND entries were dropped above, so the child sees exactly one value and no
    // earlier duplicate can win.
    environment.emplace_back("GDK_BACKEND=x11");
    return environment;
}

} // namespace

std::vector<std::string> EmbeddedInstanceArguments(const std::string& program, const std::string& pipeName)
{
    return {program, "-hideMode", "-empty", "-newInstance", "-startServerPipe", pipeName};
}

DirectViewerStarter::DirectViewerStarter() : m_spawner(&DirectViewerStarter::Spawn) {}

DirectViewerStarter::DirectViewerStarter(Spawner spawner) : m_spawner(std::move(spawner)) {}

DirectViewerStarter::~DirectViewerStarter()
{
    // A starter dropped without Finish still leaves no zombie behind.
    if (m_child > 0 && !m_ended)
        Finish(std::chrono::milliseconds(0));
}

std::string DirectViewerStarter::ProgramPath()
{
    std::u16string folder;
    // The limit counts UTF-16 units, so it is tested before the conversion, which can lengthen the
    // text.
    if (!Platform::ReadRegistryString(Platform::RegistryRoot::CurrentUser, kSettingsKey, u"", folder) ||
        folder.size() > kMaxFolderCharacters)
        return {};
    std::string path = Utf8(folder);
    if (path.back() != '/')
        path += '/';
    return path + std::string(Platform::kMainProgramName);
}

pid_t DirectViewerStarter::Spawn(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment)
{
    // The pointers borrow the strings' own storage, so both vectors must stay unchanged until
    // posix_spawn returns. Each array ends with a null pointer, as the call requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno, and it does not search PATH,
    // so argv[0] must be a usable path.
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

bool DirectViewerStarter::Start(const std::string& pipeName)
{
    // One starter holds one child: a second start would overwrite the id and leave the first
    // uncollected. After a failed spawn the id is not positive, so Start may be tried again.
    if (m_child > 0)
        return false;
    const std::string program = ProgramPath();
    if (program.empty())
        return false;
    m_child = m_spawner(EmbeddedInstanceArguments(program, pipeName), InstanceEnvironment());
    return m_child > 0;
}

bool DirectViewerStarter::HasEnded()
{
    // A child that was never started counts as ended, so a caller waiting for the pipe gives up.
    if (m_child <= 0 || m_ended)
        return true;
    // This call also collects the child, so the result must be remembered; the system may give the
    // id to another process afterwards.
    if (::waitpid(m_child, nullptr, WNOHANG) == m_child)
        m_ended = true;
    return m_ended;
}

void DirectViewerStarter::Finish(std::chrono::milliseconds limit)
{
    if (m_child <= 0 || m_ended)
        return;
    // The check comes before the clock, so even a zero limit looks at the child once.
    const auto waitUntil = [this](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        do {
            const pid_t got = ::waitpid(m_child, nullptr, WNOHANG);
            // A negative result means there is no such child left to wait for, which ends the wait
            // as well.
            if (got == m_child || got < 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    };
    // Asks politely first, then forces: with a limit of 5 s the child gets about 7 s in all before
    // SIGKILL, after which the blocking wait collects it.
    if (!waitUntil(limit)) {
        ::kill(m_child, SIGTERM);
        if (!waitUntil(std::chrono::milliseconds(2000))) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    m_ended = true;
}

} // namespace Zelk::Shell
