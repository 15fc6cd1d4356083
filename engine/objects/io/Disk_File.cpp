#include "engine/objects/io/Disk_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelk {
namespace {

std::atomic<DiskFaultHook> g_faultHook{nullptr};

bool FaultInjected(DiskFault point, const std::string& path)
{
    const DiskFaultHook hook = g_faultHook.load();
    return hook && hook(point, path);
}

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;

int64_t ToFileTime(int64_t seconds, int64_t nanoseconds)
{
    return kFileTimeEpochOffset + seconds * 10000000LL + nanoseconds / 100;
}

// One read or write call's worth: the kernel moves at most this much per call anyway.
constexpr int64_t kMaxTransfer = 1LL << 30;

// Reads until count bytes arrived or the file ended; false on an error. At an offset of 0 or more
// the read is positional and leaves the file's position alone (threads may read one descriptor at
// once); at a negative one it reads at the current position and moves it.
bool ReadFully(int fd, void* buffer, int64_t count, int64_t offset, int64_t& done)
{
    done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const auto want = static_cast<size_t>(std::min(count - done, kMaxTransfer));
        ssize_t n = offset >= 0 ? ::pread(fd, out + done, want, static_cast<off_t>(offset + done))
                                : ::read(fd, out + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    return true;
}

// Writes until count bytes went out; false on an error (done says how many did).
bool WriteFully(int fd, const void* buffer, int64_t count, int64_t& done)
{
    done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, in + done, static_cast<size_t>(std::min(count - done, kMaxTransfer)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

CDisk_File::~CDisk_File()
{
    Close();
}

void CDisk_File::Swap(CDisk_File& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    std::swap(m_writable, other.m_writable);
    std::swap(m_readOnlySize, other.m_readOnlySize);
    std::swap(m_path, other.m_path);
}

DiskFaultHook SetDiskFaultHook(DiskFaultHook hook)
{
    return g_faultHook.exchange(hook);
}

bool CDisk_File::OpenWith(const CUString& path, int flags)
{
    CUString copy = path; // the path may be our own m_path (Reopen)
    Close();
    m_path = std::move(copy);
    const std::string utf8 = m_path.ToUtf8();
    if (utf8.empty() || FaultInjected(DiskFault::Open, utf8))
        return false;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared once we know the
    // file is a regular one.
    int fd = ::open(utf8.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_writable = (flags & O_ACCMODE) != O_RDONLY;
    // A file opened for reading only is measured once: readers ask for its size at every block.
    m_readOnlySize = m_writable ? -1 : info.st_size;
    return true;
}

bool CDisk_File::Open(const CUString& path, bool readOnly)
{
    return OpenWith(path, readOnly ? O_RDONLY : (O_RDWR | O_CREAT));
}

bool CDisk_File::Open(const char16_t* path, bool readOnly)
{
    return Open(CUString(path), readOnly);
}

bool CDisk_File::Create(const CUString& path)
{
    return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC);
}

bool CDisk_File::Create(const char16_t* path)
{
    return Create(CUString(path));
}

bool CDisk_File::Reopen(bool readOnly)
{
    return Open(m_path, readOnly);
}

bool CDisk_File::Close(bool flush)
{
    if (m_fd < 0)
        return true;
    bool ok = true;
    if (m_writable && flush && ::fsync(m_fd) != 0)
        ok = false;
    // A close interrupted by a signal has still released the descriptor on Linux.
    if (::close(m_fd) != 0 && errno != EINTR)
        ok = false;
    m_fd = -1;
    m_writable = false;
    m_readOnlySize = -1;
    return ok;
}

bool CDisk_File::IsSameFile(const CDisk_File& other) const
{
    struct stat mine
    {
    };
    struct stat theirs
    {
    };
    return m_fd >= 0 && other.m_fd >= 0 && ::fstat(m_fd, &mine) == 0 && ::fstat(other.m_fd, &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

int64_t CDisk_File::GetSize() const
{
    if (m_fd < 0)
        return 0;
    if (m_readOnlySize >= 0)
        return m_readOnlySize;
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return 0;
    return info.st_size;
}

bool CDisk_File::ReadAt(void* buffer, int64_t count, int64_t offset, int64_t& countRead)
{
    countRead = 0;
    if (!buffer || count < 0 || offset < 0 || m_fd < 0)
        return false;
    return ReadFully(m_fd, buffer, count, offset, countRead);
}

bool CDisk_File::Read(void* buffer, int64_t count, int64_t& countRead)
{
    countRead = 0;
    if (!buffer || count < 0 || m_fd < 0)
        return false;
    return ReadFully(m_fd, buffer, count, -1, countRead);
}

bool CDisk_File::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    return Read(buffer, count, done) && done == count;
}

bool CDisk_File::Write(const void* buffer, int64_t count, int64_t& countWritten)
{
    countWritten = 0;
    if (!buffer || count < 0 || m_fd < 0 || FaultInjected(DiskFault::Write, GetPathUtf8()))
        return false;
    return WriteFully(m_fd, buffer, count, countWritten);
}

bool CDisk_File::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    return Write(buffer, count, done) && done == count;
}

bool CDisk_File::Seek(int64_t offset)
{
    if (m_fd < 0 || offset < 0)
        return false;
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool CDisk_File::SeekToEnd(int64_t& position)
{
    position = 0;
    if (m_fd < 0)
        return false;
    off_t at = ::lseek(m_fd, 0, SEEK_END);
    if (at < 0)
        return false;
    position = at;
    return true;
}

int64_t CDisk_File::GetPosition() const
{
    if (m_fd < 0)
        return -1;
    return ::lseek(m_fd, 0, SEEK_CUR);
}

bool CDisk_File::SetEnd()
{
    int64_t position = GetPosition();
    if (position < 0)
        return false;
    return ::ftruncate(m_fd, static_cast<off_t>(position)) == 0;
}

int64_t CDisk_File::GetLastWriteTime() const
{
    struct stat info
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return 0;
    return ToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

int64_t CDisk_File::GetCreationTime() const
{
    if (m_fd < 0)
        return 0;
    struct statx info
    {
    };
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &info) != 0)
        return GetLastWriteTime();
    if (info.stx_mask & STATX_BTIME)
        return ToFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
    return ToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
}

bool CDisk_File::CopyFrom(CDisk_File& other)
{
    if (m_fd < 0 || other.m_fd < 0)
        return false;
    if (::ftruncate(m_fd, static_cast<off_t>(other.GetSize())) != 0 || !Seek(0))
        return false;
    char piece[1024];
    for (;;) {
        int64_t got = 0;
        if (!other.Read(piece, sizeof piece, got))
            return false;
        if (got == 0)
            return true;
        int64_t written = 0;
        bool ok = Write(piece, got, written);
        if (written < got) {
            // Step the source back over what did not go out, so that it is read again; a
            // write that moves nothing at all is a failure, not a reason to loop.
            if (!ok || written == 0)
                return false;
            if (::lseek(other.m_fd, -static_cast<off_t>(got - written), SEEK_CUR) < 0)
                return false;
        }
    }
}

bool CDisk_File::CopyRange(const CUString& sourcePath, int64_t destOffset, int64_t begin, int64_t end)
{
    if (begin < 0 || end < begin || !Seek(destOffset))
        return false;
    CDisk_File source;
    if (!source.Open(sourcePath, true) || !source.Seek(begin))
        return false;
    char piece[4096];
    for (int64_t left = end - begin; left > 0;) {
        int64_t want = std::min<int64_t>(left, sizeof piece);
        int64_t got = 0;
        if (!source.Read(piece, want, got) || got == 0)
            return false;
        if (!Write(piece, got))
            return false;
        left -= got;
    }
    return true;
}

namespace {

// A scratch file is named after its target, so that whoever finds one left behind knows what it
// was, and a later save of the same target finds it.
constexpr std::string_view kScratchMark = ".zelk-save-";
constexpr size_t kScratchRandomLength = 6; // mkostemp's XXXXXX
constexpr int kScratchAttempts = 8;

// Removes the scratch files of the target that a save killed before it ended left behind. A
// save holds a lock on its scratch file while it writes, so a file whose lock can be had is
// stale; files of other users and anything but regular files are left alone.
void RemoveStaleScratchFiles(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(kScratchMark);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kScratchRandomLength || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string path = folder + "/" + std::string(name);
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held
        {
        };
        struct stat named
        {
        };
        // Still the file that was locked: nothing put another one under the name meanwhile.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

} // namespace

CReplacement_File::CReplacement_File(const CUString& targetPath, uint32_t newFileMode)
{
    m_target = targetPath.ToUtf8();
    if (m_target.empty()) {
        m_error = "no file name";
        return;
    }
    // Replace the file a link points to, not the link; a link that leads nowhere is not
    // followed, since it may point anywhere.
    struct stat info
    {
    };
    if (::lstat(m_target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char* real = ::realpath(m_target.c_str(), nullptr);
        if (!real) {
            m_error = "it is a link to no file";
            return;
        }
        m_target = real;
        ::free(real);
    }
    // Only a regular file is replaced: a folder, a device or a pipe is never put aside for a
    // file. The new file keeps the target's permissions (a read-only target stays read-only),
    // or takes the given ones for a new target; set-id bits never carry over to a document.
    if (::stat(m_target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            m_error = "it is not a regular file";
            return;
        }
        m_mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        m_mode = newFileMode & 07777;
    } else {
        m_error = std::string("it cannot be reached: ") + std::strerror(errno);
        return;
    }
    m_mode &= ~static_cast<uint32_t>(S_ISUID | S_ISGID);

    RemoveStaleScratchFiles(m_target);
    for (int attempt = 0; attempt < kScratchAttempts && m_scratch.empty(); ++attempt) {
        std::string pattern = m_target + std::string(kScratchMark) + std::string(kScratchRandomLength, 'X');
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            m_folderNotWritable = errno == EACCES || errno == EPERM || errno == EROFS;
            m_error = std::string("no file can be made beside it: ") + std::strerror(errno);
            return;
        }
        // The lock marks the file as being written; another save's clean-up may have taken the
        // name before it was locked, and then a new name is made.
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(name.data(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            m_lock = fd;
            m_scratch.assign(name.data());
        } else {
            ::close(fd);
        }
    }
    if (m_scratch.empty()) {
        m_error = "no file can be made beside it";
        return;
    }
    if (!m_file.Open(CUString::FromUtf8(m_scratch), false)) {
        m_error = "no file can be made beside it";
        Discard();
    }
}

CReplacement_File::~CReplacement_File()
{
    Discard();
}

bool CReplacement_File::Commit(bool keepWhenNotRenamed)
{
    m_kept = false;
    if (m_scratch.empty() || !m_file.IsOpen())
        return false;
    bool ok = ::fchmod(m_file.GetDescriptor(), static_cast<mode_t>(m_mode)) == 0;
    // Close makes the bytes durable before the new file takes the target's name.
    ok = m_file.Close(m_durable) && ok;
    if (!ok) {
        Discard();
        return false;
    }
    if (!FaultInjected(DiskFault::Rename, m_target) && ::rename(m_scratch.c_str(), m_target.c_str()) == 0) {
        m_scratch.clear();
        ReleaseLock();
        if (!m_durable)
            return true;
        // The rename lives in the folder: flushing it keeps a crash from bringing the old file back.
        const size_t slash = m_target.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : m_target.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return true;
    }
    if (keepWhenNotRenamed) {
        m_kept = true;
        ReleaseLock();
        return false;
    }
    Discard();
    return false;
}

void CReplacement_File::Discard()
{
    m_file.Close();
    if (!m_scratch.empty() && !m_kept)
        ::unlink(m_scratch.c_str());
    m_scratch.clear();
    ReleaseLock();
}

void CReplacement_File::ReleaseLock()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

bool CopyFileTo(const CUString& targetPath, CDisk_File& source)
{
    if (source.GetPath() == targetPath)
        return true;
    CDisk_File input;
    if (targetPath.IsEmpty() || !input.Open(source.GetPath(), true))
        return false;
    // A new target takes the source's permissions.
    struct stat info
    {
    };
    uint32_t mode = ::fstat(input.GetDescriptor(), &info) == 0 ? info.st_mode & 07777 : 0644;
    CReplacement_File copy(targetPath, mode);
    if (!copy.IsOpen())
        return false;
    char piece[65536];
    for (;;) {
        int64_t got = 0;
        if (!input.Read(piece, sizeof piece, got))
            return false;
        if (got == 0)
            break;
        if (!copy.GetFile().Write(piece, got))
            return false;
    }
    return copy.Commit();
}

bool FileExists(const CUString& path)
{
    struct stat info
    {
    };
    std::string utf8 = path.ToUtf8();
    return !utf8.empty() && ::stat(utf8.c_str(), &info) == 0;
}

bool DeleteDiskFile(const CUString& path)
{
    std::string utf8 = path.ToUtf8();
    return !utf8.empty() && ::unlink(utf8.c_str()) == 0;
}

} // namespace Zelk
