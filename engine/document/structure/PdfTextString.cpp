#include "engine/document/structure/PdfTextString.h"

#include <optional>
#include <unordered_map>

namespace Zelk {
namespace {

// The PDFDocEncoding byte of a character, if it has one.
std::optional<uint8_t> PdfDocCode(char16_t unit)
{
    static const std::unordered_map<char16_t, uint8_t> codes = [] {
        std::unordered_map<char16_t, uint8_t> table;
        // Lowest code first: a character that two codes decode to takes the lower one.
        for (int code = 1; code <= 255; ++code)
            if (char16_t mapped = PdfDocEncodingToUnicode(static_cast<uint8_t>(code)))
                table.emplace(mapped, static_cast<uint8_t>(code));
        return table;
    }();
    auto found = codes.find(unit);
    if (found == codes.end())
        return std::nullopt;
    return found->second;
}

} // namespace

CAString EncodePdfTextString(const CUString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()));
    for (char16_t unit : text.View()) {
        std::optional<uint8_t> code = PdfDocCode(unit);
        if (!code)
            return CUString::Encode_Text_String(text);
        bytes.push_back(static_cast<char>(*code));
    }
    // Bytes that start with FE FF would read back as UTF-16BE.
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF)
        return CUString::Encode_Text_String(text);
    return CAString(std::move(bytes));
}

} // namespace Zelk
