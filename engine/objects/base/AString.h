#pragma once

// CAString: the engine's byte string (PDF names, keywords, string contents, stream bytes,
// paths and messages as UTF-8). It may hold any byte, zero included; it is always also
// zero-terminated, so GetData() can be handed to C interfaces. Copied by value.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk {

class CUString;
template <class T> class ZelkList;

class CAString
{
public:
    CAString() = default;
    // Copy of a zero-terminated text; null gives the empty string.
    CAString(const char* text) : m_data(text ? text : "") {}
    // The bytes [data, data + length), zeros included.
    CAString(const char* data, int32_t length) : m_data(data, length > 0 ? static_cast<size_t>(length) : 0) {}
    explicit CAString(std::string_view bytes) : m_data(bytes) {}
    explicit CAString(std::string bytes) : m_data(std::move(bytes)) {}

    // The bytes data[begin, end); a negative begin counts as 0; end below begin gives "".
    static CAString ConstructFromRange(const char* data, int32_t begin, int32_t end);
    // The wide text as UTF-8 (the system's text encoding here).
    static CAString ConstructFromWide(const CUString& wide);
    static CAString ConstructFromInt(int32_t value);
    static CAString ConstructFromInt64(int64_t value);
    static CAString ConstructFromUInt64(uint64_t value);
    // The PDF real format: no exponent, at most four truncated fraction digits, no trailing
    // zeros or point ("0.6999" for 0.7f, "-0" for -0.00001). Huge values clamp, NaN gives "0".
    static CAString ConstructFromReal(float value);
    static CAString ConstructTextAndNumber(const char* text, int32_t number);

    void Assign(const CAString& other) { m_data = other.m_data; }
    // Becomes a copy of the text; a null text leaves the string unchanged.
    void AssignText(const char* text)
    {
        if (text)
            m_data = text;
    }
    void AssignChar(char byte) { m_data.assign(1, byte); }
    // Becomes a copy of the bytes, reusing the room it has.
    void AssignBytes(std::string_view bytes) { m_data.assign(bytes); }

    CAString& Append(const CAString& other)
    {
        m_data += other.m_data;
        return *this;
    }
    CAString& AppendText(const char* text)
    {
        if (text)
            m_data += text;
        return *this;
    }
    CAString& AppendChar(char byte)
    {
        m_data.push_back(byte);
        return *this;
    }
    CAString& AppendBytes(std::string_view bytes)
    {
        m_data.append(bytes);
        return *this;
    }

    static CAString Concat(const CAString& left, const CAString& right);
    static CAString ConcatText(const CAString& left, const char* text);
    // A zero byte appends nothing.
    static CAString ConcatChar(const CAString& left, char byte);

    // The bytes [begin, end); the empty string unless 0 <= begin <= end <= length.
    CAString Mid(int32_t begin, int32_t end) const;

    const char* GetData() const { return m_data.c_str(); }
    char* GetBuffer() { return m_data.data(); }
    int32_t GetLength() const { return static_cast<int32_t>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }
    std::string_view View() const { return m_data; }
    const std::string& Str() const { return m_data; }
    void Resize(int32_t length) { m_data.resize(length > 0 ? static_cast<size_t>(length) : 0); }

    // The byte at the index; an index outside [0, length) gives the first byte (0 when empty).
    char CharAt(int32_t index) const;
    // Index of the first occurrence of the text's bytes, -1 when absent; "" is found at 0.
    int32_t Find(const char* text) const;
    // The bytes from pos up to the first "." at or after it; pos is left on the "." or at the end.
    CAString BeforeDot(int32_t& position) const;
    // Appends the pieces between runs of the delimiter (Split of "a_" gives "a" and "").
    void Split(char delimiter, ZelkList<CAString>& pieces) const;
    void RemoveChar(char byte);
    // ASCII and Windows-1251 capitals to lower case, byte by byte, in place.
    void MakeLower();
    // A blank between a lower-case ASCII letter and an upper-case one after it, in place.
    void InsertWordSpaces();
    // The bytes as UTF-16 (UTF-8 decoded).
    CUString ToWideAlloc() const;

    bool EqualsText(const char* text) const { return text && m_data == text; }
    bool NotEqualsText(const char* text) const { return !EqualsText(text); }

    friend bool operator==(const CAString& a, const CAString& b) { return a.m_data == b.m_data; }
    // Lexicographic over the bytes taken as signed values; a proper prefix sorts first.
    friend bool operator<(const CAString& a, const CAString& b);

    friend CAString operator+(const CAString& a, const CAString& b) { return Concat(a, b); }
    friend CAString operator+(const CAString& a, const char* b) { return ConcatText(a, b); }
    CAString& operator+=(const CAString& other) { return Append(other); }
    CAString& operator+=(const char* text) { return AppendText(text); }

private:
    std::string m_data;
};

} // namespace Zelk

// Included last, once CAString is whole: the engine's exceptions carry their text in one, and
// their header brings ZelkList (which Split takes) and its exception with it.
#include "engine/objects/base/Exceptions.h"
