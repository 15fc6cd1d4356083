#pragma once

// CUString: the engine's wide string of UTF-16 code units (user-visible text, file names),
// with the reading and writing of PDF text strings. Copied by value.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {

class PDFObject;

class CUString
{
public:
    CUString() = default;
    explicit CUString(std::u16string units) : m_data(std::move(units)) {}
    explicit CUString(std::u16string_view units) : m_data(units) {}
    explicit CUString(const char16_t* text) : m_data(text ? text : u"") {}

    // Copy of a zero-terminated wide text; null gives the empty string.
    static CUString ConstructFromText(const char16_t* text);
    // Units [begin, end); a negative begin counts as 0; end below begin gives "".
    static CUString ConstructFromRange(const char16_t* units, int32_t begin, int32_t end);
    // The bytes decoded as UTF-8 (the system's text encoding here).
    static CUString ConstructFromAString(const CAString& bytes);
    static CUString ConstructFromInt(int32_t value);

    // Sets the length to n, keeping the common prefix and filling the rest with 0.
    void Resize(int32_t length) { m_data.resize(length > 0 ? static_cast<size_t>(length) : 0, u'\0'); }
    void Assign(const CUString& other) { m_data = other.m_data; }
    void AssignText(const char16_t* text) { m_data = text ? text : u""; }

    static CUString Concat(const CUString& left, const CUString& right);
    static CUString ConcatText(const CUString& left, const char16_t* text);
    static CUString ConcatChar(const CUString& left, char16_t unit);

    // Units [begin, end); the empty string unless 0 <= begin <= end <= length.
    CUString Mid(int32_t begin, int32_t end) const;
    // False when absent; otherwise true with the index of the last occurrence.
    bool FindLast(char16_t unit, int32_t& index) const;
    void RemoveChar(char16_t unit);
    // Swaps the two bytes of every unit in place.
    void ToBigEndian();
    // The decimal integer at the start of the text, as strtol reads it (0 when none),
    // clamped to the 32-bit range.
    int32_t ToInt() const;

    const char16_t* GetData() const { return m_data.c_str(); }
    int32_t GetLength() const { return static_cast<int32_t>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }
    std::u16string_view View() const { return m_data; }
    const std::u16string& Str() const { return m_data; }
    char16_t& operator[](int32_t index) { return m_data[static_cast<size_t>(index)]; }
    char16_t operator[](int32_t index) const { return m_data[static_cast<size_t>(index)]; }
    CUString& operator+=(const CUString& other)
    {
        m_data += other.m_data;
        return *this;
    }
    CUString& operator+=(char16_t unit)
    {
        m_data.push_back(unit);
        return *this;
    }

    bool EqualsText(const char16_t* text) const { return text && m_data == text; }
    friend bool operator==(const CUString& a, const CUString& b) { return a.m_data == b.m_data; }
    // Over unsigned units; at a proper prefix the longer string sorts first, and the empty
    // string sorts after every other string.
    friend bool operator<(const CUString& a, const CUString& b);
    friend CUString operator+(const CUString& a, const CUString& b) { return Concat(a, b); }

    // The text of a PDF text string's bytes: UTF-16BE after an FE FF mark (an odd last byte
    // dropped), PDFDocEncoding otherwise. Every byte is kept by length: zero units included.
    static CUString Create_Text_String(std::string_view bytes);
    // The same for a literal or hex string object; any other object raises CObjects_Exception 15
    // "Object type must be literal or hex string".
    static CUString Create_Text_String(const PDFObject& text);
    // The bytes of a PDF text string: FE FF and the units big-endian; "" for an empty text.
    static CAString Encode_Text_String(const CUString& text);

    // The UTF-8 form, for paths and messages handed to the system.
    std::string ToUtf8() const;
    static CUString FromUtf8(std::string_view utf8);

private:
    std::u16string m_data;
};

// The Unicode value of a PDFDocEncoding byte; undefined codes give 0.
char16_t PdfDocEncodingToUnicode(uint8_t code);

// True when the path has more than two units and ends in "pdf" in any case.
bool HasPdfExtension(const CUString& path);

} // namespace Zelk
