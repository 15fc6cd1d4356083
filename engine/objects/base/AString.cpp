/*
 * Builds, cuts, searches and edits byte strings held in one std::string. The factories turn
 * numbers, ranges and wide text into bytes and end in a CAString constructor, the conversions to
 * and from wide text going through Platform. Concatenation and slicing return new strings, while
 * the editing methods at the end change the bytes in place. Positions are int32_t byte indexes,
 * and one out of range yields a fallback value, not an exception.
 */
#include "engine/objects/base/AString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/objects/base/UString.h"
#include "platform/codepage/CodePage.h"

namespace Zelk {

// The end is not checked against the data, so the caller must ensure that many bytes are readable.
// A begin of -2 with an end of 3 copies three bytes.
CAString CAString::ConstructFromRange(const char* data, int32_t begin, int32_t end)
{
    if (begin < 0)
        begin = 0;
    if (!data || end <= begin)
        return CAString();
    return CAString(data + begin, end - begin);
}

CAString CAString::ConstructFromWide(const CUString& wide)
{
    return CAString(Platform::WideToAnsi(wide.View()));
}

CAString CAString::ConstructFromInt(int32_t value)
{
    return CAString(std::to_string(value));
}

CAString CAString::ConstructFromInt64(int64_t value)
{
    return CAString(std::to_string(value));
}

CAString CAString::ConstructFromUInt64(uint64_t value)
{
    return CAString(std::to_string(value));
}

// Works in double, then splits the value into an integer part and four truncated digits. For
// 12.05f the fraction is about 0.0500002, digits is 500, the text "0500" loses its trailing zeros,
// and the result is "12.05".
CAString CAString::ConstructFromReal(float value)
{
    double v = value;
    if (std::isnan(v))
        return CAString("0");
    std::string out;
    // Negative zero is not below zero, so it is written without a sign.
    if (v < 0) {
        out.push_back('-');
        v = -v;
    }
    // The integer part is computed in 64 bits and clamped there, so that a huge or infinite
    // value from a malformed file writes a (large) number instead of undefined behaviour.
    constexpr double kInt64Limit = 9223372036854775807.0;
    // As a double the limit rounds up to 2^63, so every value below it fits the cast.
    int64_t integer = v >= kInt64Limit ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(v);
    out += std::to_string(integer);
    // A clamped value gets no fraction: infinity minus the integer would still be infinite, and
    // converting that to int is undefined.
    double fraction = v >= kInt64Limit ? 0.0 : v - static_cast<double>(integer);
    auto digits = static_cast<int>(fraction * 10000.0);
    if (digits > 9999)
        digits = 9999;
    if (digits > 0) {
        // Four digits with leading zeros, written without the formatting machinery of printf:
        // a save writes hundreds of thousands of these.
        const char text[4] = {
            static_cast<char>('0' + digits / 1000), static_cast<char>('0' + digits / 100 % 10),
            static_cast<char>('0' + digits / 10 % 10), static_cast<char>('0' + digits % 10)};
        size_t count = 4;
        while (count > 0 && text[count - 1] == '0')
            --count;
        out.push_back('.');
        out.append(text, count);
    }
    return CAString(std::move(out));
}

// A null text counts as empty, leaving just the number.
CAString CAString::ConstructTextAndNumber(const char* text, int32_t number)
{
    CAString out(text);
    out.m_data += std::to_string(number);
    return out;
}

CAString CAString::Concat(const CAString& left, const CAString& right)
{
    CAString out;
    // Room for both parts is reserved first, so that adding the right one need not reallocate.
    out.m_data.reserve(left.m_data.size() + right.m_data.size());
    out.m_data = left.m_data;
    out.m_data += right.m_data;
    return out;
}

CAString CAString::ConcatText(const CAString& left, const char* text)
{
    CAString out(left);
    if (text)
        out.m_data += text;
    return out;
}

CAString CAString::ConcatChar(const CAString& left, char byte)
{
    CAString out(left);
    // Unlike AppendChar, which stores a zero byte as content.
    if (byte != 0)
        out.m_data.push_back(byte);
    return out;
}

CAString CAString::Mid(int32_t begin, int32_t end) const
{
    if (begin < 0 || begin > end || end > GetLength())
        return CAString();
    // substr takes a count, not an end: Mid(1, 3) of "abcd" gives "bc".
    return CAString(m_data.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

char CAString::CharAt(int32_t index) const
{
    if (index < 0 || index >= GetLength())
        return m_data.empty() ? '\0' : m_data[0];
    return m_data[static_cast<size_t>(index)];
}

int32_t CAString::Find(const char* text) const
{
    if (!text)
        return -1;
    // The searched text ends at its first zero byte, but the search runs past zeros inside this
    // string.
    size_t at = m_data.find(text, 0, std::strlen(text));
    return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

// The caller must step over the dot before the next call. On "a.b", position 0 gives "a" and
// becomes 1; calling again at 1 gives "" and stays there.
CAString CAString::BeforeDot(int32_t& position) const
{
    if (position < 0)
        position = 0;
    if (position >= GetLength())
        return CAString();
    size_t dot = m_data.find('.', static_cast<size_t>(position));
    int32_t end = dot == std::string::npos ? GetLength() : static_cast<int32_t>(dot);
    CAString piece(m_data.substr(static_cast<size_t>(position), static_cast<size_t>(end - position)));
    position = end;
    return piece;
}

// Leading delimiters are skipped and a run counts as one, so "__a__b" gives "a" and "b". At least
// one piece is added: an empty string, or one of delimiters alone, gives a single "".
void CAString::Split(char delimiter, ZelkList<CAString>& pieces) const
{
    size_t i = 0;
    const size_t n = m_data.size();
    while (i < n && m_data[i] == delimiter)
        ++i;
    for (;;) {
        size_t next = m_data.find(delimiter, i);
        if (next == std::string::npos) {
            pieces.Add(CAString(m_data.substr(i)));
            return;
        }
        pieces.Add(CAString(m_data.substr(i, next - i)));
        i = next;
        while (i < n && m_data[i] == delimiter)
            ++i;
    }
}

void CAString::RemoveChar(char byte)
{
    std::erase(m_data, byte);
}

void CAString::MakeLower()
{
    for (char& c : m_data) {
        // Compared unsigned, because where char is signed the bytes from 128 up would be negative
        // and miss the ranges below.
        auto b = static_cast<uint8_t>(c);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<uint8_t>(b + 32);
        else if (b == 168 || b == 170 || b == 175)
            b = static_cast<uint8_t>(b + 16);
        else if (b >= 192 && b <= 223)
            b = static_cast<uint8_t>(b + 32);
        c = static_cast<char>(b);
    }
}

// Builds a second string while testing neighbours in the unchanged original. "FitPageWidth"
// becomes "Fit Page Width", while "PDFFile" stays whole because no lower-case letter precedes its
// capitals.
void CAString::InsertWordSpaces()
{
    std::string out;
    out.reserve(m_data.size() + 8);
    for (size_t i = 0; i < m_data.size(); ++i) {
        out.push_back(m_data[i]);
        if (i + 1 < m_data.size() && m_data[i] >= 'a' && m_data[i] <= 'z' && m_data[i + 1] >= 'A' &&
            m_data[i + 1] <= 'Z')
            out.push_back(' ');
    }
    m_data.swap(out);
}

CUString CAString::ToWideAlloc() const
{
    return CUString(Platform::AnsiToWide(m_data));
}

// The casts fix the order whatever the signedness of char: byte 0xE0 counts as -32 and sorts
// before "A", whereas std::string's own comparison would put it after.
bool operator<(const CAString& a, const CAString& b)
{
    const size_t n = std::min(a.m_data.size(), b.m_data.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<signed char>(a.m_data[i]);
        auto y = static_cast<signed char>(b.m_data[i]);
        if (x != y)
            return x < y;
    }
    return a.m_data.size() < b.m_data.size();
}

} // namespace Zelk
