#include "engine/content/operators/Text_Operators.h"

#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

void CPOP_Float_Base::Write(OutputBuffer& out) const
{
    PDFObjectReal(m_value).Save(out);
    out.PutChar(' ');
    out.Write(m_keyword);
    out.PutChar('\n');
}

void CPOP_Tr::Write(OutputBuffer& out) const
{
    PDFObjectInt(m_mode).Save(out);
    out.Write(" Tr\n");
}

void CPOP_Tf::Write(OutputBuffer& out) const
{
    if (m_fontName.IsEmpty())
        return;
    PDFObjectName(m_fontName).Save(out);
    out.PutChar(' ');
    PDFObjectReal(m_size).Save(out);
    out.Write(" Tf\n");
}

} // namespace Zelk
