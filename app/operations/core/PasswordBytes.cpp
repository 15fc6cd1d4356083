#include "app/operations/core/PasswordBytes.h"

#include <algorithm>
#include <optional>

#include "app/operations/core/AnsiCodePage.h"
#include "engine/objects/base/UString.h"

namespace Zelk::App {

namespace {

// The PDFDocEncoding bytes of the text; nothing when a character has none (or the text is not
// UTF-8).
std::optional<std::string> PdfDocEncodingBytes(std::string_view utf8)
{
    const std::u16string text = CUString::FromUtf8(utf8).Str();
    if (CUString(text).ToUtf8() != utf8)
        return std::nullopt;
    std::string bytes;
    for (const char16_t unit : text) {
        int found = -1;
        for (int code = 1; code < 256 && found < 0; ++code)
            if (PdfDocEncodingToUnicode(static_cast<uint8_t>(code)) == unit)
                found = code;
        if (found < 0)
            return std::nullopt;
        bytes += static_cast<char>(found);
    }
    return bytes;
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

namespace Zelk::App {

std::vector<std::string> PasswordCandidatesForRevision(std::string_view utf8, int32_t revision)
{
    std::vector<std::string> candidates = {PasswordBytesForRevision(utf8, revision)};
    if (revision < 5) {
        if (std::optional<std::string> standard = PdfDocEncodingBytes(utf8)) {
            standard->resize(std::min(standard->size(), kMaxOpenPasswordBytes));
            if (*standard != candidates.front())
                candidates.push_back(std::move(*standard));
        }
    }
    return candidates;
}

} // namespace Zelk::App
