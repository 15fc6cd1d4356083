#pragma once

// The rules for handing a file from a document to the desktop, shared by every caller that does
// so (Launch and file-address actions, the attachments pane): which files would start a program
// and are therefore never opened, and which files lie beside the document.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

// "Open "%s" with the default application?"
constexpr uint32_t kOpenWithDefaultText = 60440;
// The question for a file outside the document's folder.
constexpr uint32_t kOpenOutsideFolderText = 60441;
// ""%s" is a program or a script. It is not started."
constexpr uint32_t kProgramRefusedText = 60444;
// The desktop's opener of files and addresses.
constexpr const char* kDesktopOpener = "xdg-open";

// The name's extension as the desktop reads it: lower case, without the blanks and dots that
// trail the name ("x.DESKTOP " and "x.desktop." name a launcher as "x.desktop" does).
std::string LowerExtension(const std::string& path);
// Whether opening the file would start a program: a launcher or script by its name, a file the
// user may execute, or one whose content makes it a program whatever its name (a desktop entry,
// a script beginning "#!", an ELF program).
bool StartsAProgram(const std::string& path);
// The path made absolute with "." and ".." and links resolved as far as they exist.
std::string NormalisedPath(const std::string& path);
// Whether the path lies inside the folder of the document's file.
bool IsInDocumentFolder(const std::string& path, const std::string& documentPath);
// The UI text of the id with the argument put in its "%s".
std::u16string LaunchText(uint32_t id, std::string_view argument);

} // namespace Zelk::App
