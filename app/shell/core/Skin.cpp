/*
 * Builds the style file's path from the program's folder and keeps it in one process-wide string,
 * with a mutex guarding both the store and the read.
 */
#include "app/shell/core/Skin.h"

#include <mutex>

#include "app/shell/core/ModulePath.h"
#include "platform/paths/Paths.h"

namespace Zelk::App {

namespace {

std::mutex g_skinMutex;
std::string g_skinPath;

} // namespace

std::string MakeSkinPath(std::string_view programFolder)
{
    return std::string(programFolder) + Platform::kPathSeparator + "Styles" + Platform::kPathSeparator +
           "Office2007.cjstyles";
}

void LoadSkin()
{
    std::string path = MakeSkinPath(GetModuleFolder());
    std::lock_guard lock(g_skinMutex);
    g_skinPath = std::move(path);
}

std::string GetSkinPath()
{
    // The copy is made before the lock is released.
    std::lock_guard lock(g_skinMutex);
    return g_skinPath;
}

} // namespace Zelk::App
