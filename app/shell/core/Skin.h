#pragma once

// The application's skin: the path of the style file beside the program, kept for the program's
// life. The program keeps the toolkit's native look, so nothing is loaded from the file; the path
// is where a skin would come from.
#include <string>
#include <string_view>

namespace Zelk::App {

// The style file under a program folder: folder + "/Styles/Office2007.cjstyles" (an empty folder
// gives "/Styles/Office2007.cjstyles").
std::string MakeSkinPath(std::string_view programFolder);
// Builds the skin path from the program's folder and keeps it; called once at start-up, before
// the main frame exists.
void LoadSkin();
// The path LoadSkin kept; empty before it ran.
std::string GetSkinPath();

} // namespace Zelk::App
