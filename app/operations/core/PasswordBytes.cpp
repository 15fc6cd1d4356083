#include "app/operations/core/PasswordBytes.h"

#include <optional>

#include "app/operations/core/AnsiCodePage.h"

namespace Zelk::App {

namespace {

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
