/*
 * Converts between the registry's raw little-endian bytes and numbers, texts and byte runs. The
 * readers go through QueryRegistryValue and judge a value by its size alone, so a value of another
 * type passes when its length fits. Each writer encodes its argument, picks the type and leaves
 * storing to SetRegistryValue. Both text readers decode with RegistryText, one from the stored
 * bytes and one from a fixed buffer.
 */
#include "platform/registry/RegistryFunctions.h"

#include <algorithm>

namespace Zelk::Platform {

std::u16string RegistryText(std::span<const uint8_t> bytes)
{
    std::u16string text;
    // The bytes 41 00 42 00 00 00 43 00 give "AB": the zero unit ends the text and the rest is
    // ignored.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

bool ReadRegistryDword(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t& value)
{
    value = 0;
    const auto stored = QueryRegistryValue(root, key, name);
    if (!stored || stored->data.size() > 4)
        return false;
    // Fewer than 4 bytes are taken as the low ones: 10 27 gives 0x10 | 0x2700 = 10000, and an
    // empty value gives 0.
    uint32_t read = 0;
    for (size_t at = 0; at < stored->data.size(); ++at)
        read |= static_cast<uint32_t>(stored->data[at]) << (8 * at);
    value = read;
    return true;
}

bool ReadRegistryString(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                        std::u16string& text)
{
    const auto stored = QueryRegistryValue(root, key, name);
    if (!stored || stored->data.empty())
        return false;
    text = RegistryText(stored->data);
    return true;
}

bool ReadRegistryData(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                      std::span<uint8_t> buffer)
{
    const auto stored = QueryRegistryValue(root, key, name);
    if (!stored || stored->data.size() > buffer.size())
        return false;
    // The caller does not learn how many bytes came; those behind them keep their old content.
    std::copy(stored->data.begin(), stored->data.end(), buffer.begin());
    return true;
}

bool ReadRegistryBinary(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                        std::vector<uint8_t>& bytes)
{
    auto stored = QueryRegistryValue(root, key, name);
    if (!stored || stored->data.empty())
        return false;
    bytes = std::move(stored->data);
    return true;
}

bool ReadRegistryText(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                      std::u16string& text)
{
    // The zeros end a text stored without its terminator, since ReadRegistryData overwrites only
    // as many bytes as the value has. A value of 0 bytes succeeds here with an empty text, unlike
    // in ReadRegistryString.
    std::vector<uint8_t> buffer(kRegistryTextCharacters * sizeof(char16_t), 0);
    if (!ReadRegistryData(root, key, name, buffer))
        return false;
    text = RegistryText(buffer);
    return true;
}

bool WriteRegistryDword(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetRegistryValue(root, key, name, REG_DWORD, bytes);
}

bool WriteRegistryString(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                         std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return SetRegistryValue(root, key, name, REG_SZ, bytes);
}

bool WriteRegistryBinary(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                         std::span<const uint8_t> bytes)
{
    return SetRegistryValue(root, key, name, REG_BINARY, bytes);
}

bool DeleteRegistryKey(RegistryRoot root, std::u16string_view key)
{
    return RemoveRegistryKey(root, key);
}

} // namespace Zelk::Platform
