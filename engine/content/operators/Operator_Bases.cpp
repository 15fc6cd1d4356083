/*
 * Operands go out first and the keyword last, straight into the caller's buffer; the Write methods
 * change nothing in the operator, so it can be written again.
 */
#include "engine/content/operators/Operator_Bases.h"

#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

void OperandWriter::Real(OutputBuffer& out, float value)
{
    // A temporary syntax object does the formatting, so content and saved objects spell a number
    // alike.
    PDFObjectReal(value).Save(out);
}

void OperandWriter::Int(OutputBuffer& out, int32_t value)
{
    PDFObjectInt(value).Save(out);
}

void OperandWriter::Name(OutputBuffer& out, const CAString& name)
{
    PDFObjectName(name).Save(out);
}

void OperandWriter::Reals(OutputBuffer& out, std::span<const float> values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // Three values get two spaces and none at the end; Keyword adds the one before the
        // operator.
        if (i > 0)
            out.PutChar(' ');
        Real(out, values[i]);
    }
}

void OperandWriter::Keyword(OutputBuffer& out, std::string_view keyword, bool afterOperands)
{
    // Without this space, operand 3 and keyword Tr would fuse into "3Tr".
    if (afterOperands)
        out.PutChar(' ');
    out.Write(keyword);
    out.PutChar('\n');
}

void CPOP_Int_Base::Write(OutputBuffer& out) const
{
    OperandWriter::Int(out, m_value);
    OperandWriter::Keyword(out, m_keyword);
}

void CPOP_Name_Base::Write(OutputBuffer& out) const
{
    // Tested before the first byte goes out, so no lone keyword is left; the caller is not told.
    if (m_name.IsEmpty())
        return;
    OperandWriter::Name(out, m_name);
    OperandWriter::Keyword(out, m_keyword);
}

void CPOP_Keyword_Base::Write(OutputBuffer& out) const
{
    OperandWriter::Keyword(out, m_keyword, false);
}

} // namespace Zelk
