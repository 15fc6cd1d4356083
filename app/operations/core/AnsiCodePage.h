#pragma once

// Text in the code page the program takes for the "ANSI" one of its home systems: Windows-1252,
// through glibc's iconv. The program's texts are UTF-8, cut to a size with CutUtf8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::App {

// The text in Windows-1252; nothing when a character has no form there (or the text is no UTF-8).
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);
// The first bytes of UTF-8 text up to the limit, never splitting a character.
std::string CutUtf8(std::string_view utf8, size_t limit);

} // namespace Zelk::App
