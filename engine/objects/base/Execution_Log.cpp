#include "engine/objects/base/Execution_Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/paths/Paths.h"

namespace Zelk {
namespace {

// One process-wide log. The lock keeps an entry from meeting a close on another thread;
// O_APPEND makes each entry's single write land whole at the end of the file.
std::mutex g_logMutex;
int g_logFd = -1;
// Bytes this run has written since the log was opened.
int64_t g_written = 0;

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool WriteEntryLocked(const CAString& text)
{
    if (g_logFd < 0)
        return false;
    std::string line = FormatLogTime().Str();
    line.push_back('\t');
    line.append(text.View());
    line.append("\r\n");
    // Every exception writes an entry, and a hostile file can raise them without end: past its
    // share the run writes no more, so that the log cannot fill the disk.
    if (g_written + static_cast<int64_t>(line.size()) > kExecutionLogRunCap)
        return false;
    g_written += static_cast<int64_t>(line.size());
    return WriteAll(g_logFd, line);
}

} // namespace

bool OpenExecutionLog(std::string_view folder)
{
    std::lock_guard lock(g_logMutex);
    if (g_logFd >= 0)
        return true;
    const std::string path = Platform::JoinPath(folder, kExecutionLogName);
    // The log holds file names and errors: only its owner reads it, also a log left readable by
    // an earlier run.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0077) != 0)
        ::fchmod(fd, 0600);
    if (::fstat(fd, &info) == 0 && info.st_size >= kExecutionLogSizeLimit) {
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
    }
    g_logFd = fd;
    g_written = 0;
    return WriteEntryLocked(CAString(std::string(81, '-') + "\r\n"));
}

bool WriteExecutionLog(const CAString& text)
{
    std::lock_guard lock(g_logMutex);
    return WriteEntryLocked(text);
}

void CloseExecutionLog()
{
    std::lock_guard lock(g_logMutex);
    if (g_logFd >= 0)
        ::close(g_logFd);
    g_logFd = -1;
}

bool IsExecutionLogOpen()
{
    std::lock_guard lock(g_logMutex);
    return g_logFd >= 0;
}

CAString FormatLogTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CAString text = FormatTwoDigits(local.tm_hour);
    text.AppendChar(':').Append(FormatTwoDigits(local.tm_min)).AppendChar(':').Append(
        FormatTwoDigits(local.tm_sec));
    return text;
}

CAString FormatTwoDigits(int32_t value)
{
    int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
    std::string digits = std::to_string(v);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return CAString(std::move(digits));
}

} // namespace Zelk
