#include "app/operations/core/PasswordBytes.h"

#include <optional>

#include "app/operations/core/AnsiCodePage.h"

namespace Zelk::App {

namespace {

// The first bytes of UTF-8 text up to the limit, never splitting a character.
std::string CutUtf8(std::string_view utf8, size_t limit)
{
    if (utf8.size() <= limit)
        return std::string(utf8);
    size_t end = limit;
    // Back over continuation bytes to the start of the character the limit splits.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return std::string(utf8.substr(0, end));
}

} // namespace

std::string PasswordBytesForRevision(std::string_view utf8, int32_t revision)
{
    if (revision < 5) {
        // Windows-1252 has one byte per character: any cut is on a boundary.
        if (std::optional<std::string> ansi = Utf8ToAnsi(utf8))
            return ansi->substr(0, kMaxOpenPasswordBytes);
    }
    return CutUtf8(utf8, kMaxOpenPasswordBytes);
}

} // namespace Zelk::App
