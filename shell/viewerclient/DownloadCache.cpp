/*
 * Makes and commits the cache's files. The caller owns the descriptor CreateCacheFile returns,
 * writes the document through it and then passes the path to CommitCacheFile; a caller that gives
 * up has to remove the part itself. The folder's contents are the only state between calls.
 */
#include "shell/viewerclient/DownloadCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/folders/UserFolders.h"

namespace Zelk::Shell {

namespace fs = std::filesystem;

fs::path DownloadCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (const std::string home = Platform::HomeFolder(); !home.empty())
        base = fs::path(home) / ".cache";
    return base.empty() ? base : base / "zelk-pdf/downloads";
}

std::pair<fs::path, int> CreateCacheFile(const std::string& address)
{
    const fs::path folder = DownloadCacheFolder();
    if (folder.empty())
        return {{}, -1};
    std::error_code error;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    char hash[17];
    // Sixteen hex digits and the closing NUL fill the 17 bytes.
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(address));
    for (int counter = 0; counter < 10000; ++counter) {
        const fs::path whole = folder / (std::string(hash) + "-" + std::to_string(counter) + ".pdf");
        if (fs::exists(whole, error))
            continue;
        const fs::path part = whole.string() + ".part";
        const int file = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0)
            return {part, file};
        // O_EXCL fails with EEXIST when another download holds this counter, and the next one is
        // tried; another error, such as a missing permission, ends the search.
        if (errno != EEXIST)
            break;
    }
    return {{}, -1};
}

fs::path CommitCacheFile(const fs::path& part)
{
    fs::path whole = part;
    // Drops the last extension only: "x-0.pdf.part" becomes "x-0.pdf".
    whole.replace_extension();
    std::error_code error;
    fs::rename(part, whole, error);
    if (error) {
        fs::remove(part, error);
        return {};
    }
    ::utimensat(AT_FDCWD, whole.c_str(), nullptr, 0);
    return whole;
}

} // namespace Zelk::Shell
