#pragma once

// The shapes most operator classes share: operands that are a fixed number of floats, one int,
// one name, or none at all. Each base writes its operands in the content syntax (numbers through
// the object layer's number writers, names as PDF names), a space, the keyword and a line feed;
// the classes themselves only fix their type, keyword and the names of their operands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

// The pieces every operator writes, shared by all operator classes.
namespace OperandWriter {
// A float in the object layer's real form: at most four fraction digits, cut.
void Real(OutputBuffer& out, float value);
// An int in decimal.
void Int(OutputBuffer& out, int32_t value);
// "/" and the name with the object layer's escapes.
void Name(OutputBuffer& out, const CAString& name);
// The numbers separated by single spaces.
void Reals(OutputBuffer& out, std::span<const float> values);
// A space (when anything came before), the keyword and a line feed.
void Keyword(OutputBuffer& out, std::string_view keyword, bool afterOperands = true);
} // namespace OperandWriter

// N float operands: "v1 v2 ... keyword\n".
template <size_t N> class CPOP_Numbers_Base : public PDFOperator
{
public:
    static constexpr size_t kCount = N;

    const std::array<float, N>& GetValues() const { return m_values; }
    void Write(OutputBuffer& out) const override
    {
        OperandWriter::Reals(out, m_values);
        OperandWriter::Keyword(out, m_keyword);
    }

protected:
    CPOP_Numbers_Base(EPOP type, const char* keyword, const std::array<float, N>& values)
        : PDFOperator(type), m_keyword(keyword), m_values(values)
    {
    }

private:
    const char* m_keyword;
    std::array<float, N> m_values;
};

// One float operand.
class CPOP_Float_Base : public CPOP_Numbers_Base<1>
{
public:
    float GetValue() const { return GetValues()[0]; }

protected:
    CPOP_Float_Base(EPOP type, const char* keyword, float value) : CPOP_Numbers_Base<1>(type, keyword, {value})
    {
    }
};

// Two float operands, a point or a pair of metrics.
class CPOP_Pair_Base : public CPOP_Numbers_Base<2>
{
public:
    float GetX() const { return GetValues()[0]; }
    float GetY() const { return GetValues()[1]; }

protected:
    CPOP_Pair_Base(EPOP type, const char* keyword, float x, float y) : CPOP_Numbers_Base<2>(type, keyword, {x, y})
    {
    }
};

// Six float operands: a matrix a b c d e f, or six coordinates.
using CPOP_Six_Base = CPOP_Numbers_Base<6>;

// One int operand: "value keyword\n".
class CPOP_Int_Base : public PDFOperator
{
public:
    int32_t GetValue() const { return m_value; }
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Int_Base(EPOP type, const char* keyword, int32_t value) : PDFOperator(type), m_keyword(keyword), m_value(value)
    {
    }

private:
    const char* m_keyword;
    int32_t m_value;
};

// One name operand (a resource name, a tag, an intent): "/name keyword\n". An operator without
// its name would break the stream, so an empty name writes nothing at all.
class CPOP_Name_Base : public PDFOperator
{
public:
    const CAString& GetName() const { return m_name; }
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Name_Base(EPOP type, const char* keyword, const CAString& name)
        : PDFOperator(type), m_keyword(keyword), m_name(name)
    {
    }

private:
    const char* m_keyword;
    CAString m_name;
};

// No operands: "keyword\n".
class CPOP_Keyword_Base : public PDFOperator
{
public:
    void Write(OutputBuffer& out) const override;

protected:
    CPOP_Keyword_Base(EPOP type, const char* keyword) : PDFOperator(type), m_keyword(keyword) {}

private:
    const char* m_keyword;
};

// An operator class without operands, by its class name, type and keyword.
#define ZELK_KEYWORD_OPERATOR(Class, Type, Keyword)                                                        \
    class Class : public CPOP_Keyword_Base                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        Class() : CPOP_Keyword_Base(Type, Keyword) {}                                                        \
    }

} // namespace Zelk
