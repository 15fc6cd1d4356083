/*
 * Derives the program's folders from the kernel's link to the running executable. A failure
 * travels as an empty string through each step.
 */
#include "app/shell/core/ModulePath.h"

#include <cstdlib>
#include <filesystem>

#include "platform/paths/Paths.h"

namespace Zelk::App {

std::string GetModulePath()
{
    // The link names the file however long its path is.
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ModuleFolderOf(std::string_view path)
{
    const size_t slash = path.rfind(Platform::kPathSeparator);
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string GetModuleFolder()
{
    return ModuleFolderOf(GetModulePath());
}

std::string GetDataFolder()
{
    const char* overridden = std::getenv(kDataFolderVariable);
    // A variable that is set but empty counts as not set.
    if (overridden && *overridden)
        return overridden;
    const std::string folder = GetModuleFolder();
    if (folder.empty())
        return {};
    // The ".." is resolved in the text alone, without reading the disk: "/opt/z/bin" gives
    // "/opt/z/share/zelk-pdf".
    return std::filesystem::path(Platform::JoinPath(folder, "../share/zelk-pdf")).lexically_normal().string();
}

} // namespace Zelk::App
