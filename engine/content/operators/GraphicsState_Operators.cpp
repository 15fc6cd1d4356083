/*
 * Builds the dash-pattern operator around its own clone of the array and writes both operands back
 * in the order they were read.
 */
#include "engine/content/operators/GraphicsState_Operators.h"

#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

CPOP_d::CPOP_d(const PDFObjectArray& dashes, float phase)
    : PDFOperator(EPOP_d), m_dashes(CloneAs(dashes)), m_phase(phase)
{
}

void CPOP_d::Write(OutputBuffer& out) const
{
    m_dashes->Save(out);
    out.PutChar(' ');
    OperandWriter::Real(out, m_phase);
    OperandWriter::Keyword(out, "d");
}

} // namespace Zelk
