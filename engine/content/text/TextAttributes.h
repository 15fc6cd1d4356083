#pragma once

// TextAttributes: how text looks as far as the user can change it: font, size and fill colour.
// The caret folds the attributes of the selected runs into one value for the font controls, the
// controls build one from the user's choice, and font changes and widgets apply one. A field that
// the runs disagree on holds its mixed value (empty names, size -1, style 0, colour 0). A plain
// value; the resource dictionaries read it to find or make the font of new text.
#include <cstdint>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CPhrase;

struct TextAttributes
{
    // A value made with no fields given is the empty value: every field unset. The fields keep
    // the order name, second name, style, so that {name, second, style} still says the font alone.

    // The font name, style, size and colour given; no second name.
    static TextAttributes FromFont(const CAString& fontName, int32_t style, float size, uint32_t color);
    // The attributes of one run: its font's display name and style number (when it has a font),
    // its size in page space and its fill colour as ARGB at full opacity (0 without a colour).
    static TextAttributes FromRun(const CPhrase& run);

    // Both names empty, style and colour 0, size negative.
    bool IsEmpty() const;
    // Folds the other value in: an unset value takes the other's fields; otherwise each field the
    // two disagree on becomes its mixed value (sizes within 0.01 agree, names compare exactly).
    TextAttributes& Merge(const TextAttributes& other);
    // Folds the attributes of a run in, as Merge does, except that the second name is always
    // left empty.
    TextAttributes& MergeRun(const CPhrase& run);

    // The font's display name, or the path of a font file of the system's catalogue.
    CAString fontName;
    // When not empty and the style is 0, the name the font is looked up by instead of fontName.
    CAString secondName;
    // The number of a font resource of the document (Resource::GetId, as Repository::ListFonts
    // gives it): when not 0 the font is looked up by it first; 0 for none or mixed.
    int32_t style = 0;
    // The font size in page space (points); -1 when unset or mixed.
    float size = -1.0f;
    // The fill colour as ARGB (alpha in the top byte); 0 for none or mixed.
    uint32_t color = 0;

private:
    // Exactly the empty value, the state in which a merge takes the other side's fields.
    bool IsUnset() const;
};

} // namespace Zelk
