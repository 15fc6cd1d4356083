#pragma once

// A data object holding a drop list, as a file manager hands its selection to an extension.
#include <string>
#include <vector>

#include "shell/contextmenu/ShellExtension.h"

namespace Zelk::Shell {

// The object, with one reference for the caller.
Com::ComPtr<IDropListData> MakeDropList(std::vector<std::string> paths);

} // namespace Zelk::Shell
