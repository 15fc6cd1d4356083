/*
 * Moves value and appearance entries between a field's dictionary and plain members. On reading,
 * references are resolved to see the type, and an entry that gives no plain text is cloned into
 * ReadValue::kept; on writing, that clone wins over the text. A caller therefore has to drop its
 * kept copy when it sets a new value, or WriteValueEntry goes on writing the old one. Both writers
 * detach their keys first, so a value gone empty leaves nothing behind.
 */
#include "engine/interactive/forms/FieldEntries.h"

#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// A text stream's decoded bytes, which a text string would hold (rich text is kept so); false
// for anything else, or data that cannot be decoded.
bool ReadStreamBytes(const PDFObject* object, CPDF_File& file, std::string& bytes)
{
    const auto* stream = ObjectCast<PDFObjectStream>(object);
    return stream && file.Read_Decoded_Data(*stream, bytes);
}

} // namespace

ReadValue ReadValueEntry(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file)
{
    ReadValue result;
    const PDFObject* entry = dictionary.Get(key);
    if (!entry)
        return result;
    const ResolvedObject value(entry, file);
    if (!value.object)
        return result;
    result.present = true;
    if (dynamic_cast<const PDFObjectString*>(value.object)) {
        result.isText = true;
        result.text = CUString::Create_Text_String(*value.object);
        // An empty text is no value; the entry itself is kept, so that a save with no change
        // writes it back as it was.
        if (result.text.IsEmpty())
            result.kept = entry->Clone();
    } else if (!ObjectCast<PDFObjectNull>(value.object)) {
        // The clone is of the entry, not of what it resolves to: for V 9 0 R naming a stream, the
        // reference itself is written back. An array such as [(a) (b)] is kept with the text left
        // empty.
        result.kept = entry->Clone();
        if (std::string bytes; ReadStreamBytes(value.object, file, bytes))
            result.text = CUString::Create_Text_String(bytes);
    } else {
        // A null value counts as an absent entry in PDF, so the mark set above is taken back.
        result.present = false;
    }
    return result;
}

std::unique_ptr<PDFObject> Utf16TextString(const CUString& text)
{
    CAString bytes("\xFE\xFF");
    // The high byte goes first: U+20AC becomes 20 AC. A surrogate pair is two units already in
    // order and needs no special case.
    for (char16_t unit : text.View()) {
        bytes.AppendChar(static_cast<char>(unit >> 8));
        bytes.AppendChar(static_cast<char>(unit & 0xFF));
    }
    return std::make_unique<PDFObjectLiteral>(bytes);
}

void WriteValueEntry(PDFObjectDictionary& dictionary, const char* key, const CUString& text,
                     const PDFObject* kept)
{
    dictionary.Detach(key);
    if (kept)
        dictionary.Set(CAString(key), kept->Clone());
    else if (!text.IsEmpty())
        dictionary.Set(CAString(key), Utf16TextString(text));
}

bool ReadIntegerEntry(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file, int32_t& value)
{
    const ResolvedObject entry(dictionary.Get(key), file);
    const auto* number = dynamic_cast<const PDFObjectNumber*>(entry.object);
    // The caller's value is untouched on failure, so its default stands.
    if (!number)
        return false;
    value = static_cast<int32_t>(number->GetInteger());
    return true;
}

void FieldAppearanceEntries::Load(const PDFObjectDictionary& dictionary, CPDF_File& file)
{
    ResolvedObject(dictionary.Get("DA"), file).GetStringBytes(defaultAppearance);
    ReadIntegerEntry(dictionary, "Q", file, quadding);
    ResolvedObject(dictionary.Get("DS"), file).GetStringBytes(defaultStyle);
    const ResolvedObject rich(dictionary.Get("RV"), file);
    // The stream is tried when RV gave no string bytes.
    if (std::string bytes; !rich.GetStringBytes(richValue) && ReadStreamBytes(rich.object, file, bytes))
        richValue = CAString(std::move(bytes));
}

void FieldAppearanceEntries::Save(PDFObjectDictionary& dictionary) const
{
    for (const char* key : {"DA", "Q", "DS", "RV"})
        dictionary.Detach(key);
    if (!defaultAppearance.IsEmpty())
        dictionary.Set(CAString("DA"), std::make_unique<PDFObjectLiteral>(defaultAppearance));
    if (quadding != 0)
        dictionary.Set(CAString("Q"), std::make_unique<PDFObjectInt>(quadding));
    if (!defaultStyle.IsEmpty())
        dictionary.Set(CAString("DS"), std::make_unique<PDFObjectLiteral>(defaultStyle));
    if (!richValue.IsEmpty())
        dictionary.Set(CAString("RV"), std::make_unique<PDFObjectLiteral>(richValue));
}

} // namespace Zelk
