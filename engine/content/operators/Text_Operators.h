#pragma once

// The text operators: text objects (BT, ET), the text state (Tc, Tw, Tz, TL, Tf, Tr, Ts), text
// positioning (Td, TD, Tm, T*), text showing (Tj, TJ, ' and ") and the Type 3 glyph metrics
// (d0, d1). Nothing is interpreted here: strings keep their bytes and their literal or hex form,
// TJ arrays keep their elements as read, and no font is resolved.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/operators/Operator_Bases.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

ZELK_KEYWORD_OPERATOR(CPOP_BT, EPOP_BT, "BT");
ZELK_KEYWORD_OPERATOR(CPOP_ET, EPOP_ET, "ET");

// Character spacing.
class CPOP_Tc : public CPOP_Float_Base
{
public:
    explicit CPOP_Tc(float spacing) : CPOP_Float_Base(EPOP_Tc, "Tc", spacing) {}
};

// Word spacing.
class CPOP_Tw : public CPOP_Float_Base
{
public:
    explicit CPOP_Tw(float spacing) : CPOP_Float_Base(EPOP_Tw, "Tw", spacing) {}
};

// Horizontal scaling, in percent as the content gives it.
class CPOP_Tz : public CPOP_Float_Base
{
public:
    explicit CPOP_Tz(float scaling) : CPOP_Float_Base(EPOP_Tz, "Tz", scaling) {}
};

// Leading.
class CPOP_TL : public CPOP_Float_Base
{
public:
    explicit CPOP_TL(float leading) : CPOP_Float_Base(EPOP_TL, "TL", leading) {}
};

// Rise.
class CPOP_Ts : public CPOP_Float_Base
{
public:
    explicit CPOP_Ts(float rise) : CPOP_Float_Base(EPOP_Ts, "Ts", rise) {}
};

// Text rendering mode.
class CPOP_Tr : public CPOP_Int_Base
{
public:
    explicit CPOP_Tr(int32_t mode) : CPOP_Int_Base(EPOP_Tr, "Tr", mode) {}
    int32_t GetMode() const { return GetValue(); }
};

// Font and size: the font's name in the resource dictionary (without the slash) and the size.
class CPOP_Tf : public PDFOperator
{
public:
    CPOP_Tf(const CAString& fontName, float size) : PDFOperator(EPOP_Tf), m_fontName(fontName), m_size(size) {}
    const CAString& GetFontName() const { return m_fontName; }
    float GetSize() const { return m_size; }
    // Writes nothing at all when the name is empty: a Tf without a font would break the stream.
    void Write(OutputBuffer& out) const override;

private:
    CAString m_fontName;
    float m_size;
};

// Moves to the start of the next line, offset by tx ty (TD also sets the leading to -ty).
class CPOP_Td : public CPOP_Pair_Base
{
public:
    CPOP_Td(float tx, float ty) : CPOP_Pair_Base(EPOP_Td, "Td", tx, ty) {}
};

class CPOP_TD : public CPOP_Pair_Base
{
public:
    CPOP_TD(float tx, float ty) : CPOP_Pair_Base(EPOP_TD, "TD", tx, ty) {}
};

// Sets the text matrix and the line matrix to a b c d e f.
class CPOP_Tm : public CPOP_Six_Base
{
public:
    CPOP_Tm(float a, float b, float c, float d, float e, float f) : CPOP_Six_Base(EPOP_Tm, "Tm", {a, b, c, d, e, f}) {}
};

ZELK_KEYWORD_OPERATOR(CPOP_T_star, EPOP_T_star, "T*");

// Tj and ': a copy of the string shown, literal or hex as read.
class CPOP_String_Base : public PDFOperator
{
public:
    const PDFObjectString& GetString() const { return *m_string; }

protected:
    CPOP_String_Base(EPOP type, const PDFObjectString& text);
    CPOP_String_Base(EPOP type, std::unique_ptr<PDFObjectString> text);
    // The string, a space, the keyword.
    void WriteString(OutputBuffer& out, const char* keyword) const;

private:
    std::unique_ptr<PDFObjectString> m_string;
};

class CPOP_Tj : public CPOP_String_Base
{
public:
    explicit CPOP_Tj(const PDFObjectString& text) : CPOP_String_Base(EPOP_Tj, text) {}
    explicit CPOP_Tj(std::unique_ptr<PDFObjectString> text) : CPOP_String_Base(EPOP_Tj, std::move(text)) {}
    void Write(OutputBuffer& out) const override { WriteString(out, "Tj"); }
};

// ': moves to the next line and shows the string.
class CPOP_quote : public CPOP_String_Base
{
public:
    explicit CPOP_quote(const PDFObjectString& text) : CPOP_String_Base(EPOP_quote, text) {}
    explicit CPOP_quote(std::unique_ptr<PDFObjectString> text) : CPOP_String_Base(EPOP_quote, std::move(text))
    {
    }
    void Write(OutputBuffer& out) const override { WriteString(out, "'"); }
};

// ": sets the word and character spacing, moves to the next line and shows the string.
class CPOP_double_quotes : public CPOP_String_Base
{
public:
    CPOP_double_quotes(const PDFObjectString& text, float wordSpacing, float characterSpacing)
        : CPOP_String_Base(EPOP_double_quotes, text), m_wordSpacing(wordSpacing),
          m_characterSpacing(characterSpacing)
    {
    }
    CPOP_double_quotes(std::unique_ptr<PDFObjectString> text, float wordSpacing, float characterSpacing)
        : CPOP_String_Base(EPOP_double_quotes, std::move(text)), m_wordSpacing(wordSpacing),
          m_characterSpacing(characterSpacing)
    {
    }
    float GetWordSpacing() const { return m_wordSpacing; }
    float GetCharacterSpacing() const { return m_characterSpacing; }
    void Write(OutputBuffer& out) const override;

private:
    float m_wordSpacing;
    float m_characterSpacing;
};

// TJ: the array of strings and positioning numbers, as read, kept flat: a record per element
// and the bytes of every string in one buffer, so that a text page does not hold an object per
// element. An array with any other element (damaged content) is also kept whole for writing;
// its records mark such elements as others.
class CPOP_TJ : public PDFOperator
{
public:
    struct Element
    {
        enum class Kind : uint8_t
        {
            Integer,
            Real,
            Literal,
            Hex,
            Other
        };
        Kind kind = Kind::Other;
        // The number as read (integer or real); 0 for the others.
        int64_t integer = 0;
        float real = 0.0f;
        // A string's bytes in the shared buffer.
        uint32_t offset = 0;
        uint32_t length = 0;

        bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
        bool IsString() const { return kind == Kind::Literal || kind == Kind::Hex; }
        // A number's value as a real (an integer converted).
        float Adjustment() const { return kind == Kind::Integer ? static_cast<float>(integer) : real; }
    };

    // The elements of the array copied; the caller keeps the array.
    explicit CPOP_TJ(const PDFObjectArray& elements);

    int32_t Count() const { return static_cast<int32_t>(m_elements.size()); }
    const std::vector<Element>& GetElements() const { return m_elements; }
    // The bytes of a string element, borrowed from the operator.
    std::string_view BytesOf(const Element& element) const
    {
        return std::string_view(m_bytes).substr(element.offset, element.length);
    }
    // A new array of the elements, as read.
    std::unique_ptr<PDFObjectArray> MakeArray() const;
    // The array directly followed by "TJ".
    void Write(OutputBuffer& out) const override;

private:
    std::vector<Element> m_elements;
    std::string m_bytes;
    // The whole array when an element is neither a number nor a string; null otherwise.
    std::unique_ptr<PDFObjectArray> m_other;
};

// d0: the glyph width wx wy of a Type 3 glyph that sets its own colour.
class CPOP_d0 : public CPOP_Pair_Base
{
public:
    CPOP_d0(float wx, float wy) : CPOP_Pair_Base(EPOP_d0, "d0", wx, wy) {}
};

// d1: the glyph width and bounding box, wx wy llx lly urx ury, of a Type 3 glyph in one colour.
class CPOP_d1 : public CPOP_Six_Base
{
public:
    CPOP_d1(float wx, float wy, float llx, float lly, float urx, float ury)
        : CPOP_Six_Base(EPOP_d1, "d1", {wx, wy, llx, lly, urx, ury})
    {
    }
};

} // namespace Zelk
