/*
 * Finds or makes a folder closed to other users, names a subfolder in it for each process and
 * deletes the subfolders whose process has ended. PrivateTempRoot tries the bases in turn and lets
 * EnsurePrivateFolder decide whether the folder there will do. ProcessFolderName only builds a
 * name; one parser reads such names back for the form test and the liveness test, and
 * RemoveStaleProcessFolders relies on both before it deletes.
 */
#include "platform/tempdir/PrivateTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/paths/Paths.h"

namespace Zelk::Platform {
namespace {

// A folder fit to hold the private root: a real folder that others cannot write into, or
// that has the sticky bit so that they cannot rename or remove what is ours.
bool IsUsableBase(const std::string& base)
{
    struct stat info
    {
    };
    if (base.empty() || base.front() != '/' || ::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // With mode 1777 others may write but the sticky bit is set, so the base passes; 0777 fails,
    // and 0755 passes without the bit.
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || (info.st_mode & S_ISVTX) != 0;
}

// The start time (field 22 of /proc/<pid>/stat) of a running process; empty when there is none.
std::string ProcessStartTime(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    // The command name (field 2) may hold blanks and parentheses: count fields after its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The text after the ')' begins with field 3, so the twentieth word read is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return {};
    }
    return field;
}

// Splits "1234-56789" into pid 1234 and start "56789". The start is a view into name and must not
// outlive its characters.
bool ParseProcessFolderName(std::string_view name, long& pid, std::string_view& start)
{
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 >= name.size())
        return false;
    for (char c : name.substr(dash + 1))
        if (c < '0' || c > '9')
            return false;
    // The number must fill everything before the dash: "12x-5" stops early, and a pid too large
    // for a long sets an error.
    auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0)
        return false;
    start = name.substr(dash + 1);
    return true;
}

} // namespace

bool EnsurePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // lstat looks at the link itself, so a link to a folder is refused here, also when mkdir
    // reported EEXIST.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string PrivateTempRoot(std::string_view name)
{
    const std::string folderName = std::string(name) + "-" + std::to_string(::geteuid());
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* base = std::getenv(variable);
        if (base && IsUsableBase(base)) {
            std::string root = JoinPath(base, folderName);
            if (EnsurePrivateFolder(root))
                return root;
        }
    }
    if (IsUsableBase("/tmp")) {
        std::string root = JoinPath("/tmp", folderName);
        if (EnsurePrivateFolder(root))
            return root;
    }
    return {};
}

std::string ProcessFolderName()
{
    const long pid = static_cast<long>(::getpid());
    std::string start = ProcessStartTime(pid);
    std::string name = std::to_string(pid);
    name.push_back('-');
    // The "0" keeps the form that ParseProcessFolderName accepts, which wants at least one digit
    // after the dash.
    name.append(start.empty() ? std::string_view("0") : std::string_view(start));
    return name;
}

bool IsProcessFolderName(std::string_view name)
{
    long pid = 0;
    std::string_view start;
    return ParseProcessFolderName(name, pid, start);
}

bool IsLiveProcessFolder(std::string_view name)
{
    long pid = 0;
    std::string_view start;
    if (!ParseProcessFolderName(name, pid, start))
        return false;
    const std::string running = ProcessStartTime(pid);
    // A pid can be taken again: for "4242-1000", a process 4242 that started at 9000 does not
    // match, so the folder counts as stale.
    if (!running.empty())
        return running == start;
    // Without /proc, ask the kernel whether the pid is taken at all (and keep the folder then).
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void RemoveStaleProcessFolders(const std::string& root)
{
    DIR* folder = ::opendir(root.c_str());
    if (!folder)
        return;
    // Paths are gathered first and removed after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsProcessFolderName(name) || IsLiveProcessFolder(name))
            continue;
        const std::string path = JoinPath(root, name);
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            stale.push_back(path);
    }
    ::closedir(folder);
    for (const std::string& path : stale) {
        std::error_code ignored; // remove_all removes links themselves, never what they point to
        std::filesystem::remove_all(path, ignored);
    }
}

int CreateExclusiveFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int LockUserFile(const std::string& path, bool& held)
{
    held = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0)
        return fd;
    // errno is read before close, which may change it. The lock belongs to the open descriptor, so
    // a second call in this process is refused too while the first descriptor stays open.
    held = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

} // namespace Zelk::Platform
