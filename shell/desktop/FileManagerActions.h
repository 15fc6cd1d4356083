#pragma once

// "Convert to PDF" and "Convert to PDF and Email" in the file managers, each running
// zelkpdf-convert [--mail] with the selected file:
//   GNOME Files  two scripts in $XDG_DATA_HOME/nautilus/scripts/ (its Scripts menu)
//   Dolphin      the service menu zelkpdf-convert.desktop in kio/servicemenus/ (executable: Dolphin
//                ignores a user's service menu without the bit)
//   Thunar       two actions in $XDG_CONFIG_HOME/Thunar/uca.xml, merged into the user's file
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/core/PdfAssociation.h"

namespace Zelk::Shell {

inline constexpr std::string_view kConvertScriptName = "Convert to PDF";
inline constexpr std::string_view kConvertAndMailScriptName = "Convert to PDF and Email";
inline constexpr std::string_view kServiceMenuName = "zelkpdf-convert.desktop";
inline constexpr std::string_view kThunarConvertId = "zelkpdf-convert";
inline constexpr std::string_view kThunarConvertAndMailId = "zelkpdf-convert-mail";

// The files' texts for the program at the path (the installed zelkpdf-convert).
std::string NautilusScript(std::string_view program, bool mail);
std::string ServiceMenu(std::string_view program);
// The uca.xml text with the two actions in it: ours (by id) replaced, everything else of the text
// kept byte for byte; a new file when text is empty. Nothing when the text is no action list (no
// "</actions>"), which is then never written over.
std::optional<std::string> WithThunarActions(std::string_view text, std::string_view program);
// The text without our two actions.
std::string WithoutThunarActions(std::string_view text);

// Installs the user's actions (scripts, service menu, Thunar actions) for the program; removes
// them. Each the first problem as a sentence, nothing when all went well; running either twice
// changes nothing more.
std::optional<std::string> InstallUserActions(const App::DesktopFolders& folders, std::string_view program);
std::optional<std::string> RemoveUserActions(const App::DesktopFolders& folders);

} // namespace Zelk::Shell
