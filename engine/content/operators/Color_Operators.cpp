/*
 * Writes colour operators as content stream text: operands first, then the keyword. The base class
 * lays out the components and calls a virtual hook before the keyword, where the pattern variant
 * adds its name.
 */
#include "engine/content/operators/Color_Operators.h"

#include <algorithm>

#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

// The count is capped before the copy, so 40 components fill the array of 32 and the last 8 are
// dropped.
CPOP_Color_Base::CPOP_Color_Base(EPOP type, const char* keyword, std::span<const float> components)
    : PDFOperator(type), m_keyword(keyword),
      m_count(static_cast<int32_t>(std::min(components.size(), static_cast<size_t>(kMaxComponents))))
{
    std::copy_n(components.begin(), m_count, m_components.begin());
}

void CPOP_Color_Base::Write(OutputBuffer& out) const
{
    for (float component : GetComponents()) {
        OperandWriter::Real(out, component);
        out.PutChar(' ');
    }
    WriteBeforeKeyword(out);
    OperandWriter::Keyword(out, m_keyword, false);
}

void CPOP_Pattern_Color_Base::Write(OutputBuffer& out) const
{
    if (GetCount() == 0 && m_pattern.IsEmpty())
        return;
    CPOP_Color_Base::Write(out);
}

void CPOP_Pattern_Color_Base::WriteBeforeKeyword(OutputBuffer& out) const
{
    if (m_pattern.IsEmpty())
        return;
    OperandWriter::Name(out, m_pattern);
    out.PutChar(' ');
}

} // namespace Zelk
