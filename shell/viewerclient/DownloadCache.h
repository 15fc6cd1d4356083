#pragma once

// The user's cache of downloaded documents that embedded viewers show: $XDG_CACHE_HOME (else
// ~/.cache) + "/zelk-pdf/downloads", mode 0700. A document is written as a private file
// "<hash of the address>-<counter>.pdf.part" (0600, never named by the server) and renamed to
// ".pdf" only when whole.
#include <filesystem>
#include <string>
#include <utility>

namespace Zelk::Shell {

std::filesystem::path DownloadCacheFolder();

// A new cache file for the address, open for writing: its ".part" path and descriptor; an empty
// path and -1 when none can be made.
std::pair<std::filesystem::path, int> CreateCacheFile(const std::string& address);

// Renames the whole ".part" file to its ".pdf" name, dated now; the committed path, or empty (and
// the part removed) when it cannot be.
std::filesystem::path CommitCacheFile(const std::filesystem::path& part);

} // namespace Zelk::Shell
