#pragma once

// The text-state operators Tc, Tw, Tz, TL, Tf, Tr and Ts: what the content parser reads from a
// text state and what text runs write back for the state changes they need. Numbers are written
// in the object layer's real form (at most four cut fraction digits), names as PDF names.
#include <cstdint>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

// The common shape of the operators with one float operand: the value, a space, the keyword.
class CPOP_Float_Base : public PDFOperator
{
public:
    float GetValue() const { return m_value; }
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Float_Base(EPOP type, const char* keyword, float value)
        : PDFOperator(type), m_keyword(keyword), m_value(value)
    {
    }

private:
    const char* m_keyword;
    float m_value;
};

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
class CPOP_Tr : public PDFOperator
{
public:
    explicit CPOP_Tr(int32_t mode) : PDFOperator(EPOP_Tr), m_mode(mode) {}
    int32_t GetMode() const { return m_mode; }
    void Write(OutputBuffer& out) const override;

private:
    int32_t m_mode;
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

} // namespace Zelk
