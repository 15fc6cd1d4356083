/*
 * Converts identities to and from text. Both parsers end in one check of length, dashes, digits
 * and braces, which must come before MakeGuid because that throws on malformed text, while the
 * parsers answer nullopt.
 */
#include "platform/com/Guid.h"

#include <cstdio>

namespace Zelk::Com {

std::optional<Guid> ParseGuid(std::string_view text)
{
    std::string braced(text);
    // Bare text gets its braces here, so one set of offsets fits both forms.
    if (braced.size() == 36)
        braced = "{" + braced + "}";
    if (braced.size() != 38)
        return std::nullopt;
    for (size_t index = 1; index < 37; ++index) {
        const bool dash = index == 9 || index == 14 || index == 19 || index == 24;
        if (dash ? braced[index] != '-' : detail::HexValue(braced[index]) < 0)
            return std::nullopt;
    }
    if (braced[0] != '{' || braced[37] != '}')
        return std::nullopt;
    return MakeGuid(braced);
}

std::optional<Guid> ParseGuid(std::u16string_view text)
{
    std::string narrow;
    for (const char16_t unit : text) {
        // Checked before the cast, which would cut U+0141 down to 'A', a hex digit.
        if (unit > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(unit));
    }
    return ParseGuid(std::string_view(narrow));
}

std::string FormatGuid(const Guid& guid)
{
    // 38 characters and the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                  guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

std::u16string FormatGuidText(const Guid& guid)
{
    const std::string text = FormatGuid(guid);
    return std::u16string(text.begin(), text.end());
}

} // namespace Zelk::Com
