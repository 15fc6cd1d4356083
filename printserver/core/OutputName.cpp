/*
 * Works out the file a job's PDF is written to, from a wished name to one that can be opened. The
 * string helpers complete, shorten or extend a name without touching the disk. FindWritableName
 * does touch it: it probes a candidate, makes missing folders, or moves on to the next name with a
 * tilde, and stops at the first name that will do or at an obstacle that no tilde can get round.
 */
#include "printserver/core/OutputName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"

namespace Zelk::PrintServer {
namespace {

// The start of the file-name part.
size_t FileNameStart(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

enum class Probe
{
    Writable,
    Locked,
    MissingFolder,
    Blocked, // a file stands where a folder should be
};

Probe ProbeName(const std::string& path, int& error)
{
    // Without O_CREAT the probe leaves no file behind. O_NONBLOCK keeps it from hanging on a name
    // that is a pipe, and O_NOCTTY keeps a terminal from becoming the process's own.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free ? Probe::Writable : Probe::Locked;
    }
    error = errno;
    if (error == ENOTDIR)
        return Probe::Blocked;
    // Other errors, such as a denied file or a folder of that name, count as Locked, so the search
    // goes on with another name.
    if (error != ENOENT)
        return Probe::Locked;
    // ENOENT can mean a free name or a missing folder, and stat tells them apart. For "/x.pdf" the
    // folder part is empty, which stands for the root and needs no check.
    const std::string folder = path.substr(0, path.find_last_of('/'));
    struct stat info
    {
    };
    if (folder.empty() || ::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) || folder.empty() ? Probe::Writable : Probe::Blocked;
    error = errno;
    return error == ENOENT ? Probe::MissingFolder : (error == ENOTDIR ? Probe::Blocked : Probe::Locked);
}

// Makes every missing folder of the path's folder, from the top down; "" or the reason.
std::string MakeFolders(const std::string& path)
{
    const size_t last = path.find_last_of('/');
    // The search starts at 1 to skip the root's slash and ends at the last one: "/a/b/c.pdf" makes
    // "/a", then "/a/b", and leaves c.pdf alone.
    for (size_t at = path.find('/', 1); at != std::string::npos && at <= last; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        // EEXIST is accepted because upper folders usually exist already; the stat below then
        // makes sure that the name is a folder.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return "the folder \"" + folder + "\" cannot be made: " + ErrnoText(errno);
        struct stat info
        {
        };
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return "\"" + folder + "\" is no folder";
    }
    return {};
}

} // namespace

std::optional<std::string> CompleteOutputName(std::string_view name, std::string_view defaultFolder)
{
    if (Platform::IsAbsolutePath(name))
        return std::string(name);
    if (defaultFolder.empty())
        return std::nullopt;
    return Platform::JoinPath(defaultFolder, name.empty() ? std::string_view("Output.pdf") : name);
}

std::string InitialDialogName(std::string_view name)
{
    std::string_view initial = Platform::IsAbsolutePath(name) ? Platform::FileNamePart(name) : name;
    constexpr size_t kLimit = 255;
    if (initial.size() > kLimit) {
        size_t cut = kLimit;
        // initial[cut] is the first byte dropped. If it continues a UTF-8 character, the cut moves
        // back to that character's start: a two-byte character at bytes 254 and 255 is left out
        // whole, giving 254 bytes.
        while (cut > 0 && (static_cast<unsigned char>(initial[cut]) & 0xC0) == 0x80)
            --cut;
        initial = initial.substr(0, cut);
    }
    return std::string(initial);
}

std::string WithPdfExtension(std::string_view chosen)
{
    const std::string_view file = chosen.substr(FileNameStart(chosen));
    const size_t dot = file.find_last_of('.');
    // Four is the dot and three letters. "a.PDF" passes and keeps its capitals; "a.pdf.txt" has
    // the last extension "txt" and becomes "a.pdf.txt.pdf".
    if (dot != std::string_view::npos && file.size() - dot == 4) {
        std::string extension(file.substr(dot + 1));
        for (char& c : extension)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (extension == "pdf")
            return std::string(chosen);
    }
    return std::string(chosen) + ".pdf";
}

std::string WithTilde(std::string_view path)
{
    const size_t start = FileNameStart(path);
    // Only the file-name part is searched, so a dot in a folder does not count: "/a.b/c" becomes
    // "/a.b/c~", and "/a/x.pdf" becomes "/a/x~.pdf".
    const size_t dot = path.substr(start).find_last_of('.');
    std::string result(path);
    if (dot == std::string_view::npos)
        result.push_back('~');
    else
        result.insert(start + dot, "~");
    return result;
}

WritableName FindWritableName(const std::string& path)
{
    std::string candidate = path;
    for (int tried = 0; tried < kWritableCandidates; ++tried) {
        int error = 0;
        switch (ProbeName(candidate, error)) {
        case Probe::Writable:
            return {candidate, {}};
        case Probe::MissingFolder:
            if (std::string reason = MakeFolders(candidate); !reason.empty())
                return {{}, reason};
            return {candidate, {}};
        case Probe::Blocked:
            return {{}, "a file stands where a folder of \"" + candidate + "\" should be"};
        case Probe::Locked:
            // Tildes add up from one try to the next: x.pdf, x~.pdf, x~~.pdf. The name passed in
            // is the first of the tries counted.
            candidate = WithTilde(candidate);
            break;
        }
    }
    return {{},
            "no name of \"" + path + "\" can be written (" + std::to_string(kWritableCandidates) + " tried)"};
}

uint32_t DisplayFormatForDepth(int depth)
{
    // The exact depths 32 and 16 must be tested before the range above 8, which would otherwise
    // take them; 24 and 15 fall into that range.
    if (depth == 32)
        return 0x30884;
    if (depth == 16)
        return 0x32001;
    if (depth > 8)
        return 0x30804;
    if (depth == 8)
        return 0x30801;
    if (depth >= 4)
        return 0x30401;
    return 0x30101;
}

} // namespace Zelk::PrintServer
