/*
 * Picks the folder of predefined CMap files and turns a CMap name into a path inside it. The
 * folder is worked out afresh on each request, from the environment or else from a string that a
 * mutex guards. A look-up checks the name's bytes, tries the folder itself, then its immediate
 * subfolders, and accepts a candidate only if it still lies within once links are resolved.
 */
#include "engine/fonts/cmaps/CMap_Folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/paths/Paths.h"

namespace Zelk {

namespace {

std::mutex& FolderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& StartUpFolder()
{
    static std::string folder;
    return folder;
}

bool IsNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Whether the candidate is a regular file whose real path lies under the (real) folder, so
// that no link leads a document's name out of it.
bool IsRegularFileInside(const std::filesystem::path& candidate, const std::filesystem::path& realFolder)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error))
        return false;
    std::filesystem::path real = std::filesystem::canonical(candidate, error);
    if (error)
        return false;
    // Compared component by component, not as text: with the folder /a/cMap, /a/cMap2/H differs at
    // the last folder component and is refused, while /a/cMap/H passes with H left over.
    auto [folderEnd, realIt] = std::mismatch(realFolder.begin(), realFolder.end(), real.begin(), real.end());
    return folderEnd == realFolder.end() && realIt != real.end();
}

} // namespace

void SetCMapFolder(std::string_view folder)
{
    std::lock_guard guard(FolderLock());
    StartUpFolder() = folder;
}

std::string GetCMapFolder()
{
    const char* variable = std::getenv(kCMapFolderVariable);
    if (variable && *variable)
        return variable;
    std::lock_guard guard(FolderLock());
    // The returned copy is made while the guard is held, so a concurrent SetCMapFolder cannot
    // change the string midway.
    return StartUpFolder().empty() ? std::string(kSystemCMapFolder) : StartUpFolder();
}

bool IsSafeCMapName(std::string_view name)
{
    // Refusing a leading dot rules out "." and "..", and IsNameByte takes no slash, so the name
    // stays a single path component.
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), IsNameByte);
}

std::string FindPredefinedCMapFile(std::string_view name, const std::string& folder)
{
    if (!IsSafeCMapName(name) || folder.empty())
        return {};
    std::error_code error;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, error);
    if (error)
        return {};
    std::filesystem::path direct = Platform::JoinPath(folder, name);
    if (IsRegularFileInside(direct, realFolder))
        return direct.string();
    std::vector<std::filesystem::path> collections;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            collections.push_back(it->path());
    // Directory iteration has no specified order; sorting makes the same subfolder win each time
    // when several hold the name.
    std::sort(collections.begin(), collections.end());
    for (const std::filesystem::path& collection : collections) {
        std::filesystem::path candidate = collection / std::string(name);
        if (IsRegularFileInside(candidate, realFolder))
            return candidate.string();
    }
    return {};
}

} // namespace Zelk
