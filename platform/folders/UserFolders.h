#pragma once

// The user's standard folders as the desktop defines them: the home folder, the per-user data
// folder ($XDG_DATA_HOME, by default ~/.local/share) and the documents folder named in the
// user's XDG user-dirs file (by default ~/Documents). Each is an absolute UTF-8 path, or empty
// when the environment gives none. Nothing is created here.
#include <string>

namespace Zelk::Platform {

std::string HomeFolder();
std::string DataHomeFolder();
std::string DocumentsFolder();

} // namespace Zelk::Platform
