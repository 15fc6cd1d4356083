/*
 * Builds, edits and compares strings of UTF-16 code units, and converts them to and from PDF text
 * string bytes, UTF-8 and decimal integers. Lengths and indexes count code units, so a character
 * outside the Basic Multilingual Plane counts as two. Bytes from a PDF go through
 * Create_Text_String, which chooses between UTF-16BE and the PDFDocEncoding table by the first two
 * bytes; Encode_Text_String writes only the UTF-16BE form. RemoveChar and ToBigEndian change the
 * string in place, while the concatenations work on a copy of the left operand.
 */
#include "engine/objects/base/UString.h"

#include <algorithm>
#include <array>
#include <climits>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "platform/codepage/CodePage.h"

namespace Zelk {
namespace {

// PDFDocEncoding, as the engine reads it: codes 0x00 to 0x17 map to themselves except 0x16
// (U+0017), 0x18 to 0x1F are the spacing accents, 0x80 to 0x9E the bullet-to-zcaron row,
// 0xA0 the euro sign, the rest Latin-1; 0x7F, 0x9F and 0xAD are undefined (0).
constexpr std::array<char16_t, 256> MakePdfDocEncoding()
{
    std::array<char16_t, 256> table{};
    // The identity fill must come first: it supplies the Latin-1 codes, and the assignments after
    // it overwrite the exceptions.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char16_t>(i);
    table[0x16] = 0x0017;
    constexpr char16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i)
        table[0x18 + i] = accents[i];
    constexpr char16_t row80[31] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
    for (int i = 0; i < 31; ++i)
        table[0x80 + i] = row80[i];
    table[0x7F] = 0;
    // The row at 0x80 has 31 entries and ends at 0x9E, so 0x9F would keep its identity value
    // without this line. Code 0x00 also maps to 0, so a result of 0 does not by itself mean an
    // undefined code.
    table[0x9F] = 0;
    table[0xA0] = 0x20AC;
    table[0xAD] = 0;
    return table;
}

constexpr std::array<char16_t, 256> kPdfDocEncoding = MakePdfDocEncoding();

} // namespace

char16_t PdfDocEncodingToUnicode(uint8_t code)
{
    return kPdfDocEncoding[code];
}

CUString CUString::ConstructFromText(const char16_t* text)
{
    return CUString(std::u16string(text ? text : u""));
}

CUString CUString::ConstructFromRange(const char16_t* units, int32_t begin, int32_t end)
{
    // Only the index is raised, not the pointer: (-2, 3) gives units 0 to 2. The caller must make
    // sure that the units up to end can be read, as no terminator is looked for.
    if (begin < 0)
        begin = 0;
    if (!units || end <= begin)
        return CUString();
    return CUString(std::u16string(units + begin, units + end));
}

CUString CUString::ConstructFromAString(const CAString& bytes)
{
    return FromUtf8(bytes.View());
}

CUString CUString::ConstructFromInt(int32_t value)
{
    std::string digits = std::to_string(value);
    return CUString(std::u16string(digits.begin(), digits.end()));
}

CUString CUString::Concat(const CUString& left, const CUString& right)
{
    CUString out(left);
    out.m_data += right.m_data;
    return out;
}

CUString CUString::ConcatText(const CUString& left, const char16_t* text)
{
    CUString out(left);
    if (text)
        out.m_data += text;
    return out;
}

CUString CUString::ConcatChar(const CUString& left, char16_t unit)
{
    CUString out(left);
    out.m_data.push_back(unit);
    return out;
}

CUString CUString::Mid(int32_t begin, int32_t end) const
{
    if (begin < 0 || begin > end || end > GetLength())
        return CUString();
    return CUString(m_data.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

// Leaves index unwritten when the unit is absent, so callers must test the result first.
bool CUString::FindLast(char16_t unit, int32_t& index) const
{
    size_t at = m_data.rfind(unit);
    if (at == std::u16string::npos)
        return false;
    index = static_cast<int32_t>(at);
    return true;
}

void CUString::RemoveChar(char16_t unit)
{
    std::erase(m_data, unit);
}

void CUString::ToBigEndian()
{
    // 0x0041 becomes 0x4100, and a second call restores the text.
    for (char16_t& u : m_data)
        u = static_cast<char16_t>((u >> 8) | (u << 8));
}

int32_t CUString::ToInt() const
{
    size_t i = 0;
    const size_t n = m_data.size();
    while (i < n && (m_data[i] == ' ' || (m_data[i] >= '\t' && m_data[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (m_data[i] == '+' || m_data[i] == '-')) {
        negative = m_data[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < n && m_data[i] >= '0' && m_data[i] <= '9'; ++i) {
        value = value * 10 + (m_data[i] - '0');
        // Capping after each digit keeps the 64-bit value from overflowing on long digit runs. The
        // cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN; a positive value
        // at the cap is clamped to INT_MAX below.
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

bool operator<(const CUString& a, const CUString& b)
{
    if (a.m_data.empty() || b.m_data.empty())
        return !a.m_data.empty() && b.m_data.empty();
    const size_t n = std::min(a.m_data.size(), b.m_data.size());
    for (size_t i = 0; i < n; ++i) {
        // Units are compared, not code points: a surrogate such as 0xD83D sorts before 0xFB01,
        // although the character it encodes has the higher code point.
        if (a.m_data[i] != b.m_data[i])
            return a.m_data[i] < b.m_data[i];
    }
    // "abc" sorts before "ab" here, the reverse of std::u16string order, so sorted data must be
    // searched with this same operator.
    return a.m_data.size() > b.m_data.size();
}

CUString CUString::Create_Text_String(std::string_view bytes)
{
    std::u16string out;
    const size_t n = bytes.size();
    if (n > 1 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
        // The count includes the mark, so reading starts at unit 1. With 7 bytes, units is 3:
        // bytes 2 to 5 give two units and byte 6 is dropped. The mark alone gives an empty string.
        const size_t units = n / 2;
        out.reserve(units - 1);
        for (size_t i = 1; i < units; ++i) {
            auto hi = static_cast<uint8_t>(bytes[2 * i]);
            auto lo = static_cast<uint8_t>(bytes[2 * i + 1]);
            out.push_back(static_cast<char16_t>((hi << 8) | lo));
        }
    } else {
        out.reserve(n);
        for (char c : bytes)
            out.push_back(kPdfDocEncoding[static_cast<uint8_t>(c)]);
    }
    return CUString(std::move(out));
}

CUString CUString::Create_Text_String(const PDFObject& text)
{
    const auto type = text.GetType();
    // The check must precede the cast below, which is unchecked and valid only for the two string
    // types.
    if (type != EPOT_Literal && type != EPOT_Hex_String)
        ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType,
                                           "Object type must be literal or hex string");
    return Create_Text_String(static_cast<const PDFObjectString&>(text).GetString().View());
}

CAString CUString::Encode_Text_String(const CUString& text)
{
    if (text.m_data.empty())
        return CAString();
    std::string out;
    out.reserve(2 * text.m_data.size() + 2);
    out.push_back(static_cast<char>(0xFE));
    out.push_back(static_cast<char>(0xFF));
    // "A" is written as FE FF 00 41; surrogate pairs pass through as two units.
    for (char16_t u : text.m_data) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return CAString(std::move(out));
}

std::string CUString::ToUtf8() const
{
    return Platform::WideToAnsi(m_data);
}

CUString CUString::FromUtf8(std::string_view utf8)
{
    return CUString(Platform::AnsiToWide(utf8));
}

bool HasPdfExtension(const CUString& path)
{
    if (path.GetLength() <= 2)
        return false;
    // "a.PDF" has length 5, so units 2 to 5 give "PDF", lowered before the comparison. No dot is
    // required.
    CAString tail = CAString::ConstructFromWide(path.Mid(path.GetLength() - 3, path.GetLength()));
    tail.MakeLower();
    return tail.EqualsText("pdf");
}

} // namespace Zelk
