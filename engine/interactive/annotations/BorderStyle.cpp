/*
 * Converts a border style between its PDF dictionary and the value's fields; reading overlays only
 * the usable entries on what the object already holds, while writing builds a fresh dictionary.
 */
#include "engine/interactive/annotations/BorderStyle.h"

#include <iterator>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// Indexed by the Style codes, so the order must match the enum: B sits at 2, which is kBeveled.
constexpr const char* kStyleNames[] = {"S", "D", "B", "I", "U"};

// The value of an integer or a real; false for anything else.
bool ReadNumber(const PDFObject* object, float& value)
{
    // The cast of a null pointer gives null, so an absent key returns false and leaves value as it
    // was.
    const auto* number = dynamic_cast<const PDFObjectNumber*>(object);
    if (number)
        value = number->GetReal();
    return number != nullptr;
}

} // namespace

void BorderStyle::SetWidth(float width)
{
    if (width >= 0.0f)
        m_width = width;
}

bool BorderStyle::Load(const PDFObjectDictionary& dictionary)
{
    ReadNumber(dictionary.Get("W"), m_width);
    if (const auto* style = ObjectCast<PDFObjectName>(dictionary.Get("S")))
        for (int32_t code = 0; code < static_cast<int32_t>(std::size(kStyleNames)); ++code)
            if (style->GetName().EqualsText(kStyleNames[code]))
                m_style = code;
    // Tested after S is read, so a style already dashed before the call also takes D.
    if (m_style == kDashed)
        if (const auto* dashes = ObjectCast<PDFObjectArray>(dictionary.Get("D"))) {
            // Drops the earlier lengths, such as the default 3; an empty D leaves no dashes.
            m_dash.clear();
            for (const auto& element : *dashes) {
                float length = 0.0f;
                if (ReadNumber(element.get(), length))
                    m_dash.push_back(length);
            }
        }
    return true;
}

std::unique_ptr<PDFObjectDictionary> BorderStyle::ToPDFDictionary() const
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Set(CAString("W"), std::make_unique<PDFObjectReal>(m_width));
    // SetStyle accepts any integer, so the range check keeps the table index in bounds.
    if (m_style >= 0 && m_style < static_cast<int32_t>(std::size(kStyleNames)))
        dictionary->Set(CAString("S"), std::make_unique<PDFObjectName>(kStyleNames[m_style]));
    auto dashes = std::make_unique<PDFObjectArray>();
    for (float length : m_dash)
        dashes->Add(std::make_unique<PDFObjectReal>(length));
    dictionary->Set(CAString("D"), std::move(dashes));
    return dictionary;
}

} // namespace Zelk
