#pragma once

// Class, interface and library identities as the class layer names them, and their braced text
// form "{1E4DA66E-D5D9-4334-9913-253723C456CC}" (upper-case when written; read in any case).
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::Com {

struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

using IID = Guid;
using CLSID = Guid;

// The identity of the braced text (with or without the braces); nothing for anything else.
std::optional<Guid> ParseGuid(std::string_view text);
std::optional<Guid> ParseGuid(std::u16string_view text);
// The braced upper-case text.
std::string FormatGuid(const Guid& guid);
std::u16string FormatGuidText(const Guid& guid);

// A literal identity for constants; the text must be a valid braced GUID.
constexpr Guid MakeGuid(std::string_view text);

namespace detail {
constexpr int HexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}
constexpr uint64_t HexField(std::string_view text, size_t at, size_t digits)
{
    uint64_t value = 0;
    for (size_t index = 0; index < digits; ++index) {
        const int digit = HexValue(text[at + index]);
        if (digit < 0)
            throw "not a GUID";
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}
} // namespace detail

constexpr Guid MakeGuid(std::string_view text)
{
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        throw "not a GUID";
    Guid guid;
    guid.data1 = static_cast<uint32_t>(detail::HexField(text, 1, 8));
    guid.data2 = static_cast<uint16_t>(detail::HexField(text, 10, 4));
    guid.data3 = static_cast<uint16_t>(detail::HexField(text, 15, 4));
    guid.data4[0] = static_cast<uint8_t>(detail::HexField(text, 20, 2));
    guid.data4[1] = static_cast<uint8_t>(detail::HexField(text, 22, 2));
    for (size_t index = 0; index < 6; ++index)
        guid.data4[2 + index] = static_cast<uint8_t>(detail::HexField(text, 25 + 2 * index, 2));
    return guid;
}

} // namespace Zelk::Com
