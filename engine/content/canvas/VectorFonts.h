#pragma once

// VectorFonts: the fonts a vector canvas hands to cairo, so that a PDF surface embeds their
// programs (cairo cuts each down to the glyphs drawn) and text stays text. One per surface: every
// page of a job draws with the same cairo faces, and a program shared by several fonts of the
// document is handed over once. Each face is opened in a FreeType library of this object's own
// from a copy of the font's program, so that cairo never touches a face the engine draws with on
// other threads. Fonts are held while the object lives, so no font met is mistaken for another
// made later at its address. Used by one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace Zelk {

class FontResource;

class VectorFonts
{
public:
    VectorFonts();
    ~VectorFonts();
    VectorFonts(const VectorFonts&) = delete;
    VectorFonts& operator=(const VectorFonts&) = delete;

    // The cairo face of the font's program (borrowed, living as long as this object); null when
    // the font cannot be handed over (Type 3, no scalable program, a program FreeType refuses),
    // which is then drawn as outlines.
    cairo_font_face_t* FaceFor(const std::shared_ptr<FontResource>& font);

private:
    struct Program;

    struct Library;

    std::shared_ptr<Library> m_library;
    // By font, the program it draws with (null: none to hand over).
    std::map<const FontResource*, std::pair<std::shared_ptr<FontResource>, std::shared_ptr<Program>>> m_fonts;
    // By the program's size and hash, the programs opened so far.
    std::multimap<std::pair<size_t, uint64_t>, std::shared_ptr<Program>> m_programs;
};

} // namespace Zelk
