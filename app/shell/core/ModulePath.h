#pragma once

// Where the program lives: the executable's full path, its folder, and the program's data folder
// (CMaps, templates, certificates) laid out as <prefix>/bin/<program> beside
// <prefix>/share/zelk-pdf, in an install and in the build tree alike. Paths are UTF-8.
#include <string>
#include <string_view>

namespace Zelk::App {

// Overrides the data folder (tests, or a program run from elsewhere).
inline constexpr const char* kDataFolderVariable = "ZELK_PDF_DATA_DIR";

// The running executable's full path, as the kernel gives it; empty when it cannot be had.
std::string GetModulePath();
// GetModulePath cut before its last "/".
std::string GetModuleFolder();
// The path cut before its last "/": "/a/b/x" gives "/a/b"; a path without "/" gives "".
std::string ModuleFolderOf(std::string_view path);
// $ZELK_PDF_DATA_DIR when set, else "../share/zelk-pdf" from the module folder (normalised);
// empty when the module folder is unknown.
std::string GetDataFolder();

} // namespace Zelk::App
