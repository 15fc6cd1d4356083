#include "engine/content/operators/POP_BI.h"

#include "engine/content/operators/Operator_Bases.h"
#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {
namespace {

// The key and, when held, the first of the forms given (the object's Save needs it mutable; the
// operator's own copy is written and not changed by it).
void WriteEntry(OutputBuffer& out, const char* key, PDFObject* first, PDFObject* second = nullptr)
{
    PDFObject* value = first ? first : second;
    if (!value)
        return;
    out.Write(key);
    value->Save(out);
}

} // namespace

void CPOP_BI::Write(OutputBuffer& out) const
{
    out.Write("BI\n/W ");
    OperandWriter::Int(out, m_width);
    out.Write("/H ");
    OperandWriter::Int(out, m_height);
    out.Write("/BPC ");
    // A mask has one bit per sample and may leave BitsPerComponent out; written as 0 it would be
    // a broken image to readers that take the value as given.
    OperandWriter::Int(out, m_imageMask && m_bitsPerComponent == 0 ? 1 : m_bitsPerComponent);
    WriteEntry(out, "/CS ", m_colorSpaceArray.get(), m_colorSpaceName.get());
    WriteEntry(out, "/D ", m_decode.get());
    WriteEntry(out, "/DP ", m_decodeParms.get(), m_decodeParmsArray.get());
    WriteEntry(out, "/F ", m_filterArray.get(), m_filterName.get());
    if (m_interpolate)
        out.Write("/I true");
    if (m_imageMask)
        out.Write("/IM true");
    if (!m_intent.IsEmpty()) {
        out.Write("/Intent ");
        OperandWriter::Name(out, m_intent);
    }
    out.Write("\nID\n");
    out.Write(m_data);
    out.Write("\nEI\n");
}

} // namespace Zelk
