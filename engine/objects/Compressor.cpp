/*
 * Turns hexadecimal text into bytes in one pass: each byte is tested for the end mark, then for
 * white space, then given to the digit lookup, whose values are joined in pairs.
 */
#include "engine/objects/Compressor.h"

namespace Zelk {
namespace {

bool IsHexWhiteSpace(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

} // namespace

int HexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool DecodeASCIIHex(std::span<const uint8_t> text, std::string& out)
{
    out.clear();
    if (text.data() == nullptr)
        return text.empty();
    if (!text.empty() && text.back() == '>')
        text = text.first(text.size() - 1);
    if (text.empty())
        return false;

    out.reserve(text.size() / 2 + 1);
    // The first digit of a pair waits here, -1 meaning none does. Skipped bytes leave it alone, so
    // "4 1 7" gives 0x41, then 0x70 after the loop.
    int high = -1;
    for (uint8_t c : text) {
        if (c == '>')
            break;
        if (IsHexWhiteSpace(c))
            continue;
        int value = HexDigitValue(c);
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0)
        out.push_back(static_cast<char>(high << 4));
    return true;
}

} // namespace Zelk
