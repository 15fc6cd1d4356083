#pragma once

// The places and names the satellites' Windows forms stand for here, one function per form, so
// that every satellite makes the same choice (docs/decisions.md, "Satellites on Linux"). Paths are
// UTF-8; folders end with "/" where the Windows form did.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Platform {

// ApplicationFolder: the running executable's folder, ending "/"; empty when unknown. The print
// server, the main program and the tools share it (build/<preset>/bin, <prefix>/bin).
std::string ApplicationFolder();
// ApplicationFolder + "Zelk PDF.exe": the main program beside the running one.
std::string MainProgramPath();
inline constexpr std::string_view kMainProgramName = "zelkpdf";

// "Converter.dll": the Ghostscript library.
inline constexpr std::string_view kGhostscriptLibrary = "libgs.so.10";

// The print queue's spool: the virtual printer's device URI is "zelkpdf:<root>"; each user's jobs
// land in "<root>/<uid>/". There is no shared port file.
inline constexpr std::string_view kDeviceUriScheme = "zelkpdf:";
inline constexpr std::string_view kDefaultSpoolRoot = "/var/spool/zelk-pdf";
// The spool root of a device URI: its absolute path after "zelkpdf:", else the default root.
std::string SpoolRootOfDeviceUri(std::string_view deviceUri);
// The user's spool folder under the root, ending "/".
std::string UserSpoolFolder(std::string_view spoolRoot);

// CSIDL_PERSONAL + "\Zelk PDF Files": in the documents folder when it exists, else in the home
// folder; empty when there is neither.
std::string DefaultOutputFolder();

// "Contains a colon": whether a path is absolute.
bool IsAbsolutePath(std::string_view path);
// "The part after the last \": the file name of a path.
std::string_view FileNamePart(std::string_view path);

// The log folder, $XDG_STATE_HOME/zelk-pdf/ (by default ~/.local/state/zelk-pdf/), made with mode
// 0700 when missing; empty when it cannot be had.
std::string LogFolder();
// GetTempPath + module name + ".log", or "C:\Log.txt" for no name: the log file's path in
// LogFolder; empty without a log folder.
std::string LogFilePath(std::optional<std::string_view> moduleName);

// MAPI32.DLL's "send with the file attached", and "mailto:?": the desktop's mail commands.
std::vector<std::string> MailWithAttachmentCommand(std::string_view file);
std::vector<std::string> EmptyMailCommand();

} // namespace Zelk::Platform
