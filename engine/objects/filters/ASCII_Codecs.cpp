/*
 * Converts bytes to and from hexadecimal and base-85 text. Each decoder strips the frame, then
 * walks the text once, gathering digits until a group is full and writing its bytes; a group left
 * short at the end is completed afterwards. The output limit is checked before bytes are added, so
 * a failed decode can leave the earlier ones in the output. The encoders fail only on empty data.
 */
#include "engine/objects/filters/ASCII_Codecs.h"

#include <algorithm>

namespace Zelk {

namespace {

bool IsPdfWhiteSpace(uint8_t c)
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

bool DecodeASCIIHex(std::span<const uint8_t> text, std::string& out, size_t maxOutput)
{
    out.clear();
    if (text.data() == nullptr)
        return text.empty();
    if (!text.empty() && text.back() == '>')
        text = text.first(text.size() - 1);
    if (text.empty())
        return false;

    out.reserve(std::min(text.size() / 2 + 1, maxOutput));
    // The pending first digit, or -1 between pairs; it survives skipped bytes, so "4 A7" gives
    // 0x4A, then 0x70 from the lone 7.
    int high = -1;
    for (uint8_t c : text) {
        if (c == '>')
            break;
        const int value = HexDigitValue(c);
        if (value < 0)
            continue; // white space, and stray bytes that older writers leave in hex text
        if (high < 0) {
            high = value;
            continue;
        }
        if (out.size() >= maxOutput)
            return false;
        out.push_back(static_cast<char>(high << 4 | value));
        high = -1;
    }
    if (high >= 0) {
        if (out.size() >= maxOutput)
            return false;
        out.push_back(static_cast<char>(high << 4));
    }
    return true;
}

bool EncodeASCIIHex(std::span<const uint8_t> data, std::string& out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out.clear();
    if (data.empty())
        return false;
    out.resize(data.size() * 2);
    char* cursor = out.data();
    for (uint8_t byte : data) {
        *cursor++ = kDigits[byte >> 4];
        *cursor++ = kDigits[byte & 15];
    }
    return true;
}

bool DecodeASCII85(std::span<const uint8_t> text, std::string& out, size_t maxOutput)
{
    out.clear();
    if (text.empty())
        return true;
    if (text.size() >= 2 && text[0] == '<' && text[1] == '~')
        text = text.subspan(2);
    if (text.size() >= 2 && text[text.size() - 2] == '~' && text.back() == '>')
        text = text.first(text.size() - 2);
    // Only an estimate: each "z" makes four bytes from one character, so the string may still
    // grow.
    out.reserve(std::min(text.size() / 5 * 4 + 4, maxOutput));

    uint32_t group = 0;
    int digits = 0;
    auto emit = [&](uint32_t value, int count) {
        if (out.size() + static_cast<size_t>(count) > maxOutput)
            return false;
        // Takes the bytes from the top down, so a short group keeps its leading ones.
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<char>(value >> (24 - 8 * i)));
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = text[i];
        if (c >= '!' && c <= 'u') {
            group = group * 85 + static_cast<uint32_t>(c - '!');
            if (++digits == 5) {
                if (!emit(group, 4))
                    return false;
                group = 0;
                digits = 0;
            }
        } else if (c == 'z') {
            if (digits != 0 || !emit(0, 4))
                return false;
        } else if (c == '~' && i + 1 < text.size() && text[i + 1] == '>') {
            break;
        } else if (!IsPdfWhiteSpace(c)) {
            return false;
        }
    }
    if (digits == 1)
        return false;
    if (digits > 1) {
        // Padding with the highest digit makes up for the digits the encoder cut off. Byte 0x4D is
        // written as digits 24 and 63; padded with 84 they give 1292118999, whose top byte is
        // 0x4D, while zeros would give 0x4C.
        for (int i = digits; i < 5; ++i)
            group = group * 85 + 84; // padded with "u"
        if (!emit(group, digits - 1))
            return false;
    }
    return true;
}

bool EncodeASCII85(std::span<const uint8_t> data, std::string& out)
{
    out.clear();
    if (data.empty())
        return false;
    // The 7 covers a short last group and the end mark.
    out.reserve(data.size() / 4 * 5 + 7);
    for (size_t i = 0; i < data.size(); i += 4) {
        const size_t count = std::min<size_t>(4, data.size() - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j)
            group = group << 8 | (j < count ? data[i + j] : 0);
        // A short group of zeros is written out in digits, since "z" would decode to four bytes.
        if (count == 4 && group == 0) {
            out.push_back('z');
            continue;
        }
        char digits[5];
        // Division yields the lowest digit first, so the array fills from the back.
        for (int j = 4; j >= 0; --j) {
            digits[j] = static_cast<char>(group % 85 + '!');
            group /= 85;
        }
        out.append(digits, count + 1);
    }
    out.append("~>");
    return true;
}

} // namespace Zelk
