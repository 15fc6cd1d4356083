#pragma once

// The entries text and choice fields read and write alike: values as text strings (kept as read
// when they are no string), and the appearance entries DA, Q, DS and RV.
#include <cstdint>
#include <memory>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

// A value entry (V or DV) as read: the text of a string (a reference resolved first), or, for
// anything else present, a copy of the entry as it stood, to be written back unchanged. A text
// stream (rich text) is kept so, and its decoded bytes give the text as well.
struct ReadValue
{
    bool present = false;
    bool isText = false;
    // The string's text, or the text stream's; empty for anything else.
    CUString text;
    std::unique_ptr<PDFObject> kept;
};
ReadValue ReadValueEntry(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file);

// The text as a UTF-16BE text string (FE FF first).
std::unique_ptr<PDFObject> Utf16TextString(const CUString& text);
// Writes the key: the kept entry when there is one (the value was not set since it was read),
// else the text when not empty, else nothing (an entry the dictionary held is removed).
void WriteValueEntry(PDFObjectDictionary& dictionary, const char* key, const CUString& text,
                     const PDFObject* kept);

// DA, Q, DS and RV: the strings' bytes (literal or hex), Q an integer (0 when absent).
struct FieldAppearanceEntries
{
    CAString defaultAppearance;
    int32_t quadding = 0;
    CAString defaultStyle;
    CAString richValue; // from a string or a text stream

    // Entries of the wrong type leave the defaults.
    void Load(const PDFObjectDictionary& dictionary, CPDF_File& file);
    // DA, Q when not 0, DS and RV when not empty; what the dictionary held under them goes.
    void Save(PDFObjectDictionary& dictionary) const;
};

// The integer of the entry (a reference resolved first); none for anything else.
bool ReadIntegerEntry(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file,
                      int32_t& value);

} // namespace Zelk
