#pragma once

// The bytes a typed open password becomes for the revision of the file's security handler: the
// UTF-8 text for revision 5 (the engine prepares it), the Windows-1252 bytes for revisions 2 to 4
// (the code page those writers took on this program's home systems), or the UTF-8 bytes when a
// character has no Windows-1252 form. At most kMaxOpenPasswordBytes, cut on a character boundary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

inline constexpr size_t kMaxOpenPasswordBytes = 127;

// utf8: the text as typed. Invalid UTF-8 passes as bytes (cut at the limit).
std::string PasswordBytesForRevision(std::string_view utf8, int32_t revision);

// Every form the typed password may have been stored in, to be tried in order: the form above,
// then for revisions 2 to 4 the PDFDocEncoding bytes that the standard names (and other writers
// use) when every character has one and they differ (the euro sign, dashes, bullets, quotes).
std::vector<std::string> PasswordCandidatesForRevision(std::string_view utf8, int32_t revision);

} // namespace Zelk::App
