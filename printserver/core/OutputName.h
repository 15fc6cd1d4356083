#pragma once

// How the print server names the PDF of a job: the default rule, the save dialog's proposal and
// answer, and the search for a name that can be written. Paths are UTF-8; a path is absolute when
// it begins with "/".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::PrintServer {

// The default rule: "" gives <folder>/Output.pdf, an absolute name stays, any other name goes
// into the folder. Nothing for a relative name (or "") without a folder.
std::optional<std::string> CompleteOutputName(std::string_view name, std::string_view defaultFolder);

// The name the save dialog starts with: an absolute name's file-name part, any other name as it
// is; cut to 255 bytes on a character boundary.
std::string InitialDialogName(std::string_view name);

// The dialog's answer with ".pdf" appended unless the file-name part ends in ".pdf" (any case).
std::string WithPdfExtension(std::string_view chosen);

// "~" before the last "." of the file-name part, or at the end without one there.
std::string WithTilde(std::string_view path);

// How many names WithTilde may try before giving up.
inline constexpr int kWritableCandidates = 100;

struct WritableName
{
    std::string path;   // the name to write, when found
    std::string reason; // why none was found
    bool Found() const { return reason.empty(); }
};

// A name at or after path that can be written: an existing file that this process can open for
// writing and no other process has flock'ed, or a free name whose folder exists (missing folders
// are made, from the top down). A name that is locked, denied or a folder gets "~" (WithTilde),
// at most kWritableCandidates names in all. A folder that cannot be made, or a file where a folder
// should be, ends the search.
WritableName FindWritableName(const std::string& path);

// The display format Ghostscript's display device is told for a screen of the depth.
uint32_t DisplayFormatForDepth(int depth);

} // namespace Zelk::PrintServer
