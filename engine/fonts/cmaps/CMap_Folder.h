#pragma once

// Where the predefined CMaps live: the program's "CMap" data folder, laid out as poppler-data's
// cMap collection (files directly in it, or one level down in a folder per character
// collection such as "Adobe-Japan1"). Names come from documents, so a name is only ever used
// as a file name inside that folder.
#include <string>
#include <string_view>

namespace Zelk {

// Environment variable that overrides the CMap folder (tests, relocated installations).
inline constexpr const char* kCMapFolderVariable = "ZELK_CMAP_DIR";
// poppler-data's collection, used when neither the variable nor the start-up names a folder.
inline constexpr const char* kSystemCMapFolder = "/usr/share/poppler/cMap";

// Sets the folder that engine start-up found beside the program (its data folder's "CMap");
// an empty path clears it. Call before documents are opened.
void SetCMapFolder(std::string_view folder);

// The CMap folder in force: the environment variable when set and not empty, else the folder
// given by SetCMapFolder, else poppler-data's collection.
std::string GetCMapFolder();

// Whether a name may be used as a CMap file name: 1-255 bytes of [A-Za-z0-9._-], not starting
// with ".".
bool IsSafeCMapName(std::string_view name);

// The path of the predefined CMap file of that name: a regular file directly in the folder or in
// one of its immediate subfolders (in name order), whose real path lies inside the folder.
// Empty when the name is not safe or no such file exists.
std::string FindPredefinedCMapFile(std::string_view name, const std::string& folder);

} // namespace Zelk
