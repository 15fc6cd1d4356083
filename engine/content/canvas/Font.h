#pragma once

// Font: a system font for the canvas's own text (labels, previews, measuring), found by family
// name through fontconfig, in the regular style at a size in pixels, held as a cairo font face.
// A family the system lacks falls back to the generic sans-serif family. Owns its face.
#include <string>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class Font
{
public:
    // The family of that name, else the generic sans-serif family; regular, size in pixels.
    // When not even the generic family can be found the font holds no face (IsValid false).
    Font(const CUString& family, float sizeInPixels);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool IsValid() const { return m_face != nullptr; }
    // The family found (UTF-8), which is the generic family's when the name was not found.
    const std::string& GetFamilyName() const { return m_family; }
    float GetSize() const { return m_size; }
    // The face, borrowed; null when not valid.
    cairo_font_face_t* GetFace() const { return m_face.get(); }
    // Selects the face and size into the context.
    void Select(cairo_t* context) const;

private:
    CairoFontFace m_face;
    std::string m_family;
    float m_size;
};

} // namespace Zelk
