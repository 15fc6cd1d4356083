/*
 * Turns text operators back into content syntax and holds the operands of the string-showing ones.
 * Each Write puts its operands out first and the keyword last, the order in which a content stream
 * is read. A TJ array is flattened on construction into records that point into one byte buffer,
 * and Write rebuilds an array object from them so that the object's own Save does the formatting.
 */
#include "engine/content/operators/Text_Operators.h"

#include "engine/objects/io/Output_Buffer.h"

namespace Zelk {

void CPOP_Tf::Write(OutputBuffer& out) const
{
    if (m_fontName.IsEmpty())
        return;
    OperandWriter::Name(out, m_fontName);
    // Without the space a name and size such as F1 and 12 would run together and read back as the
    // name F112.
    out.PutChar(' ');
    OperandWriter::Real(out, m_size);
    OperandWriter::Keyword(out, "Tf");
}

CPOP_String_Base::CPOP_String_Base(EPOP type, const PDFObjectString& text)
    : PDFOperator(type), m_string(CloneAs(text))
{
}

// Takes the string over instead of cloning it. It must not be null, since GetString and
// WriteString dereference it unchecked.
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
    // The order is fixed by the syntax: word spacing, character spacing, string. Swapped numbers
    // would still parse, but with exchanged meanings.
    OperandWriter::Real(out, m_wordSpacing);
    out.PutChar(' ');
    OperandWriter::Real(out, m_characterSpacing);
    out.PutChar(' ');
    WriteString(out, "\"");
}

CPOP_TJ::CPOP_TJ(const PDFObjectArray& elements) : PDFOperator(EPOP_TJ)
{
    // The records and the buffer are sized once: two blocks for the whole array.
    size_t bytes = 0;
    for (const auto& element : elements) {
        if (const auto* literal = ObjectCast<PDFObjectLiteral>(element.get()))
            bytes += static_cast<size_t>(literal->GetBytes().GetLength());
        else if (const auto* hex = ObjectCast<PDFObjectHexString>(element.get()))
            bytes += static_cast<size_t>(hex->GetBytes().GetLength());
    }
    m_elements.reserve(static_cast<size_t>(elements.Count()));
    m_bytes.reserve(bytes);
    auto addString = [&](Element::Kind kind, const CAString& text) {
        Element record;
        record.kind = kind;
        // Taken before the append, so it marks the string's start. For [(AB) -120 (C)] the strings
        // get offset 0, length 2 and offset 2, length 1.
        record.offset = static_cast<uint32_t>(m_bytes.size());
        record.length = static_cast<uint32_t>(text.GetLength());
        m_bytes.append(text.View());
        m_elements.push_back(record);
    };
    for (const auto& element : elements) {
        Element record;
        switch (element->GetType()) {
        case EPOT_Int:
            record.kind = Element::Kind::Integer;
            record.integer = static_cast<const PDFObjectInt&>(*element).GetInteger();
            break;
        case EPOT_Real:
            record.kind = Element::Kind::Real;
            record.real = static_cast<const PDFObjectReal&>(*element).GetReal();
            break;
        case EPOT_Literal:
            addString(Element::Kind::Literal, static_cast<const PDFObjectLiteral&>(*element).GetBytes());
            // addString has already stored its record; going on to the push_back below would add a
            // second one.
            continue;
        case EPOT_Hex_String:
            addString(Element::Kind::Hex, static_cast<const PDFObjectHexString&>(*element).GetBytes());
            continue;
        default:
            // Cloned once, at the first such element. Its record is still added as Other, so
            // record indexes match the array's.
            if (!m_other)
                m_other = CloneAs(elements);
            break;
        }
        m_elements.push_back(record);
    }
}

std::unique_ptr<PDFObjectArray> CPOP_TJ::MakeArray() const
{
    // Other records don't hold their element's value, so the clone is the only full source; the
    // loop below therefore meets no Other record.
    if (m_other)
        return CloneAs(*m_other);
    auto array = std::make_unique<PDFObjectArray>();
    for (const Element& element : m_elements) {
        // Empty for numbers, whose offset and length stay 0.
        const CAString bytes(BytesOf(element));
        switch (element.kind) {
        case Element::Kind::Integer:
            array->Add(std::make_unique<PDFObjectInt>(element.integer));
            break;
        case Element::Kind::Real:
            array->Add(std::make_unique<PDFObjectReal>(element.real));
            break;
        case Element::Kind::Literal:
            array->Add(std::make_unique<PDFObjectLiteral>(bytes));
            break;
        case Element::Kind::Hex:
            array->Add(std::make_unique<PDFObjectHexString>(bytes));
            break;
        case Element::Kind::Other:
            break;
        }
    }
    return array;
}

void CPOP_TJ::Write(OutputBuffer& out) const
{
    // Written as the array object writes itself (numbers and strings alike).
    MakeArray()->Save(out);
    // No space is needed here, because the array's closing bracket already ends the operand.
    OperandWriter::Keyword(out, "TJ", false);
}

} // namespace Zelk
