// zelkpdf: the virtual printer's backend. The scheduler runs it for each job of the queue whose
// device URI is "zelkpdf:<spool root>"; it writes the job's document, unchanged, into the spool
// folder of the user who printed it, where that user's print server converts it. Run as root (the
// program is root's, mode 0700), it makes the user's folder and becomes the user before anything
// is written; run by a user's own scheduler, it takes that user's jobs alone.
//
// Exit codes are the scheduler's: 0 done, 1 failed (this job), 5 cancel the job.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths/WindowsForms.h"
#include "printserver/core/SpoolFolder.h"

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr int kBackendCancel = 5;

// What the SIGTERM handler removes: the folder and the name of the part being written, set only
// once this run has made the file.
int g_folder = -1;
char g_partName[64];
volatile sig_atomic_t g_partMade = 0;

void OnTerminate(int)
{
    if (g_partMade)
        ::unlinkat(g_folder, g_partName, 0);
    ::_exit(kBackendFailed);
}

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return code;
}

std::string Reason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "the spool folder is full";
    return std::strerror(error);
}

// A real folder (not a link), owned by the user, with mode 0700.
bool IsPrivateFolder(const struct stat& info, uid_t owner)
{
    return S_ISDIR(info.st_mode) && info.st_uid == owner && (info.st_mode & 07777) == 0700;
}

// Makes the root (root's, 0711) and the user's folder (the user's, 0700) when missing; the user's
// folder must then be a private folder of the user.
bool PrepareFolders(const std::string& root, const std::string& folder, const passwd& user, bool asRoot)
{
    if (asRoot && ::mkdir(root.c_str(), 0711) == 0)
        ::chmod(root.c_str(), 0711);
    if (::mkdir(folder.c_str(), 0700) == 0 && asRoot) {
        if (::chown(folder.c_str(), user.pw_uid, user.pw_gid) != 0) {
            ::rmdir(folder.c_str());
            return false;
        }
    }
    struct stat info
    {
    };
    return ::lstat(folder.c_str(), &info) == 0 && IsPrivateFolder(info, user.pw_uid);
}

bool BecomeUser(const passwd& user)
{
    if (::initgroups(user.pw_name, user.pw_gid) != 0 || ::setgid(user.pw_gid) != 0 ||
        ::setuid(user.pw_uid) != 0)
        return false;
    // No way back to root.
    return ::getuid() == user.pw_uid && ::geteuid() == user.pw_uid && ::getegid() == user.pw_gid &&
           (user.pw_uid == 0 || ::setuid(0) != 0);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the document into the part; 0, or the error.
int Copy(int input, int output)
{
    static char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        if (!WriteAll(output, buffer, static_cast<size_t>(got)))
            return errno;
    }
    if (::fsync(output) != 0)
        return errno;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace Zelk;
    if (argc == 1) {
        std::printf("file zelkpdf:%s \"Zelk PDF\" \"Zelk PDF\"\n",
                    std::string(Platform::kDefaultSpoolRoot).c_str());
        return kBackendOk;
    }
    if (argc != 6 && argc != 7) {
        std::fputs("Usage: zelkpdf job-id user title copies options [file]\n", stderr);
        return kBackendFailed;
    }
    uint64_t jobId = 0;
    const std::string_view idText = argv[1];
    if (const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), jobId);
        idText.empty() || error != std::errc() || end != idText.data() + idText.size())
        return Fail(kBackendFailed, "the job id \"" + std::string(idText) + "\" is not a number");

    // The document's type as it reaches the backend; the printer's commands have nothing to print.
    const char* finalType = std::getenv("FINAL_CONTENT_TYPE");
    const char* contentType = std::getenv("CONTENT_TYPE");
    const std::string_view type = finalType && *finalType ? finalType : contentType ? contentType : "";
    if (type == "application/vnd.cups-command" ||
        (contentType && std::string_view(contentType) == "application/vnd.cups-command"))
        return kBackendOk;
    bool pdf = false;
    if (type == "application/pdf")
        pdf = true;
    else if (type != "application/postscript" && type != "application/vnd.cups-postscript")
        return Fail(kBackendCancel, "documents of type \"" + std::string(type) + "\" cannot be printed here");

    const passwd* found = ::getpwnam(argv[2]);
    if (!found)
        return Fail(kBackendCancel, "\"" + std::string(argv[2]) + "\" is not a local user");
    // getpwnam's record is overwritten by later look-ups (initgroups).
    passwd user = *found;
    const std::string userName = user.pw_name;
    user.pw_name = const_cast<char*>(userName.c_str());

    const bool asRoot = ::geteuid() == 0;
    if (!asRoot && user.pw_uid != ::geteuid())
        return Fail(kBackendCancel, "this printer takes only the jobs of its own user");

    const char* deviceUri = std::getenv("DEVICE_URI");
    if (!deviceUri || !std::string_view(deviceUri).starts_with(Platform::kDeviceUriScheme))
        return Fail(kBackendFailed, "the device URI is not a zelkpdf: URI");
    const std::string root = Platform::SpoolRootOfDeviceUri(deviceUri);
    const std::string folder = root + "/" + std::to_string(user.pw_uid);

    // The document is opened while the scheduler's rights still hold: its spool file is not the
    // user's to read.
    int input = STDIN_FILENO;
    if (argc == 7) {
        input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
        if (input < 0)
            return Fail(kBackendFailed,
                        std::string("the job's file cannot be read: ") + std::strerror(errno));
    }

    if (!PrepareFolders(root, folder, user, asRoot))
        return Fail(kBackendFailed, "the spool folder " + folder + " is not a private folder of " + userName);
    if (asRoot && !BecomeUser(user))
        return Fail(kBackendFailed, "the backend cannot become " + userName);

    g_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {
    };
    if (g_folder < 0 || ::fstat(g_folder, &info) != 0 || !IsPrivateFolder(info, user.pw_uid))
        return Fail(kBackendFailed, "the spool folder " + folder + " is not a private folder of " + userName);

    const std::string partName = PrintServer::PartName(jobId);
    std::snprintf(g_partName, sizeof g_partName, "%s", partName.c_str());
    struct sigaction cancel
    {
    };
    cancel.sa_handler = OnTerminate;
    sigemptyset(&cancel.sa_mask);
    ::sigaction(SIGTERM, &cancel, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // A part of an earlier attempt at the same job is of no use.
    ::unlinkat(g_folder, partName.c_str(), 0);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    const int part =
        ::openat(g_folder, partName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (part >= 0)
        g_partMade = 1;
    const int openError = errno;
    sigprocmask(SIG_UNBLOCK, &terminate, nullptr);
    if (part < 0)
        return Fail(kBackendFailed, "the job cannot be spooled: " + Reason(openError));

    int error = Copy(input, part);
    if (::close(part) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        sigprocmask(SIG_BLOCK, &terminate, nullptr);
        if (::renameat(g_folder, partName.c_str(), g_folder, PrintServer::CompleteName(jobId, pdf).c_str()) ==
            0) {
            g_partMade = 0;
            ::fsync(g_folder);
            return kBackendOk;
        }
        error = errno;
    }
    ::unlinkat(g_folder, partName.c_str(), 0);
    return Fail(kBackendFailed, "the job cannot be spooled: " + Reason(error));
}
