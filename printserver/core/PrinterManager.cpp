/*
 * Sets up and removes the printer's queue with file operations and the lpadmin command. Install
 * puts the backend and the spool root in place first, because the queue's device URI relies on
 * both, and writes the user's settings last. The first failing step goes through Fail, which
 * reports it and returns false; steps already done are not undone. RunCommand gathers lpadmin's
 * output, so its own words end up in the failure record.
 */
#include "printserver/core/PrinterManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/codepage/CodePage.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/printers/PrinterNames.h"
#include "platform/registry/RegistryFunctions.h"
#include "printserver/core/PrinterSettings.h"
#include "printserver/core/SpoolFolder.h"

extern char** environ;

namespace Zelk::PrintServer {
namespace {

// CUPS finds a backend by the scheme of the device URI, so this file name has to agree with
// kDeviceUriScheme.
constexpr const char* kBackendName = "zelkpdf";

struct CommandOutcome
{
    int exitCode = -1;  // -1 when the program could not run or was killed
    std::string output; // standard output and error together
};

// Runs a program from PATH with the given argument vector to its end.
CommandOutcome RunCommand(const std::vector<std::string>& arguments)
{
    CommandOutcome outcome;
    int channel[2];
    // Close-on-exec keeps both pipe ends out of the child; the copies made on 1 and 2 lose that
    // flag and stay open.
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // No shell is involved, so an argument with a blank, such as "Zelk PDF", arrives whole. The
    // error comes back as the return value, not in errno.
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (spawned != 0) {
        ::close(channel[0]);
        outcome.output = arguments[0] + ": " + std::strerror(spawned);
        return outcome;
    }
    char buffer[4096];
    // Reads until the child's side closes, which shows only because our own write end was closed
    // above. Waiting for the child before reading could hang, with the child stuck on a full pipe.
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got > 0)
            outcome.output.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    while (!outcome.output.empty() && (outcome.output.back() == '\n' || outcome.output.back() == ' '))
        outcome.output.pop_back();
    return outcome;
}

std::string QueueName()
{
    return Platform::QueueName(Platform::kVirtualPrinterName);
}

} // namespace

PrinterPlaces PrinterPlaces::Default()
{
    PrinterPlaces places;
    const std::string programs = Platform::ApplicationFolder();
    // The ".." is resolved in the text alone, and the folder must end in a slash: "/opt/zelk/bin/"
    // gives "/opt/zelk/lib/zelk-pdf/backend/zelkpdf".
    places.backendProgram =
        std::filesystem::path(programs + "../lib/zelk-pdf/backend/zelkpdf").lexically_normal();
    places.ppd = std::filesystem::path(programs + "../share/zelk-pdf/printer/ZelkPDF.ppd").lexically_normal();
    // A variable that is set but empty counts as unset.
    const char* serverBin = std::getenv("CUPS_SERVERBIN");
    places.backendFolder =
        Platform::JoinPath(serverBin && *serverBin ? serverBin : "/usr/lib/cups", "backend");
    const char* spoolRoot = std::getenv(std::string(kSpoolRootVariable).c_str());
    // The root becomes part of the device URI, so a relative value is passed over for the default.
    places.spoolRoot =
        spoolRoot && spoolRoot[0] == '/' ? spoolRoot : std::string(Platform::kDefaultSpoolRoot);
    return places;
}

PrinterManager::PrinterManager(PrinterPlaces places, FailureLog log)
    : m_places(std::move(places)), m_log(std::move(log))
{
}

bool PrinterManager::IsPrivileged()
{
    // The effective user decides, as it does for the chown calls; Install doesn't ask this itself.
    return ::geteuid() == 0;
}

// Standard error gets the record even without a log. The result is always false, so a step can end
// with "return Fail(...)".
bool PrinterManager::Fail(const std::string& message, const char* function, int line)
{
    const std::string record = message + " PrinterManager " + function + " " + std::to_string(line);
    std::fprintf(stderr, "drennick: %s\n", record.c_str());
    if (m_log)
        m_log(record);
    return false;
}

// The scheduler runs a backend as root only when nobody else may run it: root's, mode 0700. It is
// written beside its place and renamed, so that a job never meets half a program.
bool PrinterManager::CopyBackend()
{
    namespace fs = std::filesystem;
    const std::string target = Platform::JoinPath(m_places.backendFolder, kBackendName);
    const std::string written =
        Platform::JoinPath(m_places.backendFolder, std::string(".") + kBackendName + ".new");
    std::error_code error;
    // copy_file refuses an existing target, so a file left by an interrupted install has to go
    // first; having none is no error.
    fs::remove(written, error);
    if (!fs::copy_file(m_places.backendProgram, written, error))
        return Fail("Cannot copy the backend " + m_places.backendProgram + " to " + m_places.backendFolder +
                        ": " + error.message(),
                    __func__, __LINE__);
    // Owner and mode are set before the rename, so the backend never stands at its final name with
    // other rights. The chain stops at the first failure, whose errno is then reported.
    if (::chown(written.c_str(), 0, 0) != 0 || ::chmod(written.c_str(), 0700) != 0 ||
        ::rename(written.c_str(), target.c_str()) != 0) {
        // Kept because removing the file may change errno.
        const int cause = errno;
        fs::remove(written, error);
        return Fail("Cannot install the backend " + target + ": " + std::strerror(cause), __func__, __LINE__);
    }
    return true;
}

bool PrinterManager::MakeSpoolRoot()
{
    const std::string& root = m_places.spoolRoot;
    // A folder from an earlier install is accepted; the checks below decide whether it will do.
    if (::mkdir(root.c_str(), 0711) != 0 && errno != EEXIST)
        return Fail("Cannot make the spool folder " + root + ": " + std::strerror(errno), __func__, __LINE__);
    struct stat info
    {
    };
    // lstat doesn't follow links, so a link to a folder is refused here; the chown and chmod below
    // would follow it.
    if (::lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail("The spool folder " + root + " is not a folder", __func__, __LINE__);
    // mkdir's mode passes through the umask (077 turns 0711 into 0700), and an existing folder may
    // have any mode, so both are set again. With 0711 others can pass through the folder but not
    // list it.
    if (::chown(root.c_str(), 0, 0) != 0 || ::chmod(root.c_str(), 0711) != 0)
        return Fail("Cannot set the spool folder's owner and mode: " + std::string(std::strerror(errno)),
                    __func__, __LINE__);
    return true;
}

bool PrinterManager::Install()
{
    if (!CopyBackend() || !MakeSpoolRoot())
        return false;
    // After "-p", "-E" enables the queue and lets it accept jobs; placed before it, it would ask
    // for encryption. "abort-job" drops a job that fails instead of stopping the queue.
    const CommandOutcome added =
        RunCommand({"lpadmin", "-p", QueueName(), "-E", "-v",
                    std::string(Platform::kDeviceUriScheme) + m_places.spoolRoot, "-P", m_places.ppd, "-D",
                    "Zelk PDF", "-o", "printer-is-shared=false", "-o", "printer-error-policy=abort-job"});
    if (added.exitCode != 0)
        return Fail("Cannot add the printer: " + added.output, __func__, __LINE__);
    // PrinterSettings::Load reads these two back. They belong to the user running the install, and
    // if a write fails the queue stays.
    for (const char16_t* name : {u"ChooseFile", u"OpenAfterConversion"})
        if (!Platform::WriteRegistryDword(Platform::HKEY_CURRENT_USER, kPrinterSettingsKey, name, 1))
            return Fail("Cannot write the printer's setting " + Platform::WideToAnsi(name), __func__,
                        __LINE__);
    return true;
}

bool PrinterManager::Uninstall()
{
    const CommandOutcome removed = RunCommand({"lpadmin", "-x", QueueName()});
    // lpadmin also fails for a queue that doesn't exist, so a second uninstall returns false.
    if (removed.exitCode != 0)
        return Fail("Cannot remove the printer: " + removed.output, __func__, __LINE__);
    return true;
}

} // namespace Zelk::PrintServer
