#pragma once

// The spool folder: where the printer's backend puts each job for the print server of the user who
// printed it. The backend includes this header; the watcher reads the folder by the same rules.
//
// - The folder is "<spool root>/<uid>/", mode 0700, owned by the user. The root is the path of the
//   "Zelk_PDF" queue's device URI "zelkpdf:<root>"; ZELK_PDF_SPOOL_ROOT overrides it.
// - A job being written is ".job-<id>.part"; a complete one is renamed to "job-<id>.ps"
//   (PostScript) or "job-<id>.pdf" (PDF). <id> is the scheduler's job id in decimal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::PrintServer {

inline constexpr std::string_view kSpoolRootVariable = "ZELK_PDF_SPOOL_ROOT";
inline constexpr std::string_view kPartPrefix = ".job-";
inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kJobPrefix = "job-";

enum class SpoolEntryKind
{
    Part,       // being written
    PostScript, // complete
    Pdf,        // complete
};

struct SpoolEntry
{
    SpoolEntryKind kind;
    uint64_t id;
};

// What a name in the spool folder is; nothing for any other name.
std::optional<SpoolEntry> ParseSpoolName(std::string_view name);
// The names of a job while written and once complete (".ps" or ".pdf").
std::string PartName(uint64_t id);
std::string CompleteName(uint64_t id, bool pdf);

// The spool root: ZELK_PDF_SPOOL_ROOT when it is an absolute path, else the root of the virtual
// printer's queue as the scheduler gives it. Nothing when the queue is missing or the scheduler
// does not answer (within the connection's bound).
std::optional<std::string> FindSpoolRoot();

} // namespace Zelk::PrintServer
