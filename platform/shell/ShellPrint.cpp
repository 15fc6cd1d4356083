/*
 * Prints a file by a route chosen from its content, not its name. PrintRouteOf reads the head of
 * the open file; Print then either hands the file to the default printer within the call or queues
 * a soffice command line. One worker thread, started by the first queued job, runs these commands
 * one after another in Run. The queue, the stop flag and the state of the running child are shared
 * under m_lock, and m_changed announces their changes. Stop is final: later office jobs are
 * refused.
 */
#include "platform/shell/ShellPrint.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/process/Process.h"

namespace Zelk::Platform {
namespace {

// The head of a file that the type is read from: enough for every signature and for a text's
// first lines.
constexpr size_t kHeadSize = 64 * 1024;

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// Whether the bytes are UTF-8 text: well-formed sequences, no NUL and no control characters but
// tab, line feed, form feed and carriage return. A sequence cut by the end of a full head counts.
bool IsUtf8Text(std::string_view bytes, bool cutAtEnd)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\f' && lead != '\r') || lead == 0x7F)
                return false;
            ++at;
            continue;
        }
        size_t length;
        uint32_t least;
        // C0 and C1 could only begin overlong forms, F5 and above only codes past 0x10FFFF, and 80
        // to BF are continuation bytes, so none of them may lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            least = 0x10000;
        } else {
            return false;
        }
        if (at + length > bytes.size())
            return cutAtEnd;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
        // AC starts with 2, becomes 0x82 and ends as 0x20AC.
        uint32_t code = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // A code below least was written longer than needed, as E0 80 AF for 0x2F; surrogate
        // halves are no characters either.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

uint32_t Little16(const uint8_t* at)
{
    return at[0] | (at[1] << 8);
}
// The top byte is cast before its shift because 0x80 or more shifted by 24 does not fit a signed
// int.
uint32_t Little32(const uint8_t* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Fills the whole vector or fails: a short read is continued, while an error or the end of the
// file gives false. pread leaves the descriptor's own position alone.
bool ReadAt(int fd, std::vector<uint8_t>& bytes, off_t offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Whether a ZIP file is an Office or OpenDocument package: its central directory names
// "[Content_Types].xml" or "mimetype". Only the directory the end record points at is read, and
// no more entries than it announces.
bool IsOfficePackage(int fd, off_t size)
{
    // The end record: 22 bytes and a comment of at most 65535 bytes.
    const off_t tailSize = std::min<off_t>(size, 22 + 65535);
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (tailSize < 22 || !ReadAt(fd, tail, size - tailSize))
        return false;
    std::optional<size_t> end;
    // Searches backwards from the last place where a whole 22-byte record fits. The decrement in
    // the condition makes size - 22 the first index tried; a tail of exactly 22 bytes tries only
    // index 0.
    for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
        if (Little32(&tail[at]) == 0x06054B50) {
            end = at;
            break;
        }
    }
    if (!end)
        return false;
    const uint32_t entries = Little16(&tail[*end + 10]);
    const uint32_t directorySize = Little32(&tail[*end + 12]);
    const uint32_t directoryOffset = Little32(&tail[*end + 16]);
    // A directory that would reach past the end of the file is refused before a buffer of its
    // announced size is allocated.
    if (static_cast<off_t>(directoryOffset) + static_cast<off_t>(directorySize) > size)
        return false;
    std::vector<uint8_t> directory(directorySize);
    if (!ReadAt(fd, directory, directoryOffset))
        return false;
    size_t at = 0;
    for (uint32_t entry = 0; entry < entries && at + 46 <= directory.size(); ++entry) {
        if (Little32(&directory[at]) != 0x02014B50)
            return false;
        const size_t nameLength = Little16(&directory[at + 28]);
        const size_t extraLength = Little16(&directory[at + 30]);
        const size_t commentLength = Little16(&directory[at + 32]);
        if (at + 46 + nameLength > directory.size())
            return false;
        const std::string_view name(reinterpret_cast<const char*>(&directory[at + 46]), nameLength);
        if (name == "[Content_Types].xml" || name == "mimetype")
            return true;
        // An entry is 46 fixed bytes and three variable parts: an 8-byte name with no extra field
        // or comment moves on by 54. If the lengths lead past the directory, the loop condition
        // ends the search.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return false;
}

} // namespace

PrintRoute PrintRouteOf(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return PrintRoute::None;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<off_t>(info.st_size, kHeadSize)));
    if (!ReadAt(fd, buffer, 0))
        return PrintRoute::None;
    const std::string_view head(reinterpret_cast<const char*>(buffer.data()), buffer.size());

    if (StartsWith(head, "%PDF-") || StartsWith(head, "%!"))
        return PrintRoute::Scheduler;
    static constexpr std::string_view kOle2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The last two signatures need an explicit length because they contain a zero byte, where a
    // plain literal would be cut.
    static constexpr std::array<std::string_view, 9> kOfficeSignatures = {
        kOle2,
        "{\\rtf",
        "\x89PNG\r\n\x1A\n",
        "\xFF\xD8\xFF",
        "GIF87a",
        "GIF89a",
        "BM",
        std::string_view("II*\0", 4),
        std::string_view("MM\0*", 4),
    };
    // These go before the text check because some are plain ASCII: a text that begins with "BM"
    // takes the Office route.
    for (const std::string_view signature : kOfficeSignatures)
        if (StartsWith(head, signature))
            return PrintRoute::Office;
    if (StartsWith(head, "PK\x03\x04"))
        return IsOfficePackage(fd, info.st_size) ? PrintRoute::Office : PrintRoute::None;
    // Only the head is judged, so a sequence cut at its end is accepted only when the file goes on
    // behind it. An empty file counts as text.
    if (IsUtf8Text(head, static_cast<off_t>(head.size()) < info.st_size))
        return PrintRoute::OfficeText;
    return PrintRoute::None;
}

ShellPrinter::ShellPrinter(std::string profileFolder) : m_profileFolder(std::move(profileFolder)) {}

// Stops the worker and its child first, since soffice works in the profile folder. The folder is
// then deleted with all its content; the error code keeps a failed removal from throwing.
ShellPrinter::~ShellPrinter()
{
    Stop();
    std::error_code ignored;
    if (!m_profileFolder.empty())
        std::filesystem::remove_all(m_profileFolder, ignored);
}

Com::HRESULT ShellPrinter::Print(std::string_view path)
{
    // A NUL inside the path would cut it short at c_str() and name another file.
    if (!IsAbsolutePath(path) || path.find('\0') != std::string_view::npos)
        return Com::E_INVALIDARG;
    const Com::HRESULT notFound = Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND);
    char resolved[PATH_MAX];
    if (!::realpath(std::string(path).c_str(), resolved))
        return notFound;
    // Links are already resolved, so O_NOFOLLOW refuses only a last part that has become a link
    // since. O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(resolved, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return notFound;
    struct stat info
    {
    };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const PrintRoute route = regular ? PrintRouteOf(fd) : PrintRoute::None;
    ::close(fd);
    if (!regular)
        return notFound;

    const std::string file(resolved);
    switch (route) {
    case PrintRoute::Scheduler: {
        // This route reports the printer call's own result, and the job number is dropped. The
        // office route below answers S_OK once the job is queued, before anything is printed.
        int job = 0;
        return Com::HResultFromWin32(PrintToDefaultPrinter(file, std::string(FileNamePart(file)), job));
    }
    case PrintRoute::Office:
    case PrintRoute::OfficeText: {
        const std::string soffice = FindProgramOnPath("soffice");
        if (soffice.empty())
            return notFound;
        if (m_profileFolder.empty())
            return Com::E_FAIL;
        std::vector<std::string> arguments = {
            soffice,    "--headless",  "--norestore",
            "--nologo", "--nodefault", "-env:UserInstallation=" + FileUrl(m_profileFolder)};
        // Plain text does not state its encoding, so the import filter is told the UTF-8 that
        // IsUtf8Text found.
        if (route == PrintRoute::OfficeText)
            arguments.push_back("--infilter=Text (encoded):UTF8,LF,,,");
        arguments.insert(arguments.end(), {"-p", file});
        const std::lock_guard hold(m_lock);
        // Checked under the lock, so that no job or new worker is added after Stop has set the
        // flag.
        if (m_stop)
            return Com::E_FAIL;
        m_pending.push_back(std::move(arguments));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Run(); });
        m_changed.notify_all();
        return Com::S_OK;
    }
    case PrintRoute::None:
        break;
    }
    return Com::HResultFromWin32(Com::ERROR_NO_ASSOCIATION);
}

bool ShellPrinter::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock hold(m_lock);
    // Run takes a job off the queue and sets m_busy under one hold of the lock, so a job between
    // the two is never mistaken for idleness. True does not mean that printing succeeded.
    return m_changed.wait_for(hold, limit, [this] { return m_pending.empty() && !m_busy; });
}

void ShellPrinter::Stop()
{
    {
        const std::lock_guard hold(m_lock);
        m_stop = true;
        m_pending.clear();
        if (m_running > 0) {
            ::kill(-m_running, SIGKILL);
            ::kill(m_running, SIGKILL);
        }
        m_changed.notify_all();
    }
    // Joined without the lock, which Run needs in order to return. A repeated Stop, such as the
    // destructor's, finds nothing left to join.
    if (m_worker.joinable())
        m_worker.join();
}

void ShellPrinter::Run()
{
    std::unique_lock hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop)
            return;
        const std::vector<std::string> arguments = std::move(m_pending.front());
        m_pending.pop_front();
        // soffice runs its office process as a child of its own: it leads a group, so that a
        // stop or the time limit ends both.
        m_running = SpawnProcess(arguments, true);
        m_busy = true;
        // The wait uses a copy and runs unlocked, so Print, WaitIdle and Stop can go on meanwhile.
        // When the spawn failed there is nothing to wait for and the job is dropped.
        const pid_t child = m_running;
        hold.unlock();
        if (child > 0)
            WaitForExit(child, kOfficeTimeLimit);
        hold.lock();
        m_running = -1;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace Zelk::Platform
