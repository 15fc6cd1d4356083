#include "engine/content/operators/Text_Operators.h"

#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

void CPOP_Tf::Write(OutputBuffer& out) const
{
    if (m_fontName.IsEmpty())
        return;
    OperandWriter::Name(out, m_fontName);
    out.PutChar(' ');
    OperandWriter::Real(out, m_size);
    OperandWriter::Keyword(out, "Tf");
}

CPOP_String_Base::CPOP_String_Base(EPOP type, const PDFObjectString& text)
    : PDFOperator(type), m_string(CloneAs(text))
{
}

CPOP_String_Base::CPOP_String_Base(EPOP type, std::unique_ptr<PDFObjectString> text)
    : PDFOperator(type), m_string(std::move(text))
{
}

void CPOP_String_Base::WriteString(OutputBuffer& out, const char* keyword) const
{
    m_string->Save(out);
    OperandWriter::Keyword(out, keyword);
}

void CPOP_double_quotes::Write(OutputBuffer& out) const
{
    OperandWriter::Real(out, m_wordSpacing);
    out.PutChar(' ');
    OperandWriter::Real(out, m_characterSpacing);
    out.PutChar(' ');
    WriteString(out, "\"");
}

void CPOP_TJ::Write(OutputBuffer& out) const
{
    m_elements->Save(out);
    OperandWriter::Keyword(out, "TJ", false);
}

} // namespace Zelk
