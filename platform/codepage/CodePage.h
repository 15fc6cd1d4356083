#pragma once

// The operating system's text on this platform is UTF-8: where the engine hands text to the
// system (file paths, process arguments, messages) or takes text from it, it converts
// between UTF-16 and UTF-8 here, with the real lengths of both. Malformed input never
// fails: an invalid UTF-8 byte or an unpaired surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace Zelk::Platform {

// UTF-8 bytes to UTF-16 code units.
std::u16string AnsiToWide(std::string_view utf8);

// UTF-16 code units to UTF-8 bytes.
std::string WideToAnsi(std::u16string_view utf16);

} // namespace Zelk::Platform
