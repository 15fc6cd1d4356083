/*
 * Writes tagged properties through one routine shared by DP and BDC, which only DP guards with a
 * tag check.
 */
#include "engine/content/operators/Marked_Content_Operators.h"

#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

void CPOP_Properties_Base::WriteOperands(OutputBuffer& out, const char* keyword) const
{
    OperandWriter::Name(out, m_tag);
    out.PutChar(' ');
    // Only the dictionary constructor sets this, so null means named properties.
    if (m_properties)
        m_properties->Save(out);
    else
        OperandWriter::Name(out, m_propertyName);
    OperandWriter::Keyword(out, keyword);
}

void CPOP_DP::Write(OutputBuffer& out) const
{
    if (GetTag().IsEmpty())
        return;
    WriteOperands(out, "DP");
}

} // namespace Zelk
