#pragma once

// The layer between the font classes and FreeType: the per-document library holder CFree_Type,
// faces opened from files, from memory and from system fonts found by name through the engine's
// font callbacks, glyph outlines turned into paths, and the functions that make lookup and
// display names of PDF font names. A FreeTypeFace owns its face and keeps alive what the face
// reads (its library, and the bytes of a face read from memory when it was given them).
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "engine/objects/base/AString.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
struct FT_Outline_;

namespace Zelk {

class Path;

// One open FreeType face, or none. Closing the face is the owner's last act on it; the library
// it was opened in lives on until its last face is closed, so a face may outlive its holder.
class FreeTypeFace
{
public:
    FreeTypeFace() = default;
    ~FreeTypeFace();
    FreeTypeFace(FreeTypeFace&& other) noexcept;
    FreeTypeFace& operator=(FreeTypeFace&& other) noexcept;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face Get() const { return m_face; }
    FT_Face operator->() const { return m_face; }
    explicit operator bool() const { return m_face != nullptr; }
    // Closes the face; afterwards the object holds none.
    void Reset();

private:
    friend class CFree_Type;
    FreeTypeFace(FT_Face face, std::shared_ptr<FT_LibraryRec_> library, std::shared_ptr<std::mutex> libraryLock,
                 std::shared_ptr<const void> bytes);

    std::shared_ptr<FT_LibraryRec_> m_library;
    std::shared_ptr<std::mutex> m_libraryLock;
    std::shared_ptr<const void> m_bytes;
    FT_Face m_face = nullptr;
};

// The FreeType library of one document. Font resources and descriptors borrow the holder; the
// faces they open hold the library itself. Faces are opened and closed under the library's lock
// (FreeType allows that on one library from one thread at a time); each face is then used by one
// thread at a time, under the lock of the font that owns it.
class CFree_Type
{
public:
    // Starts a library. Raises CFont_Exception 71 "FreeType failed initialization" when
    // FreeType cannot start.
    CFree_Type();
    ~CFree_Type();
    CFree_Type(const CFree_Type&) = delete;
    CFree_Type& operator=(const CFree_Type&) = delete;

    FT_Library GetLibrary() const { return m_library.get(); }

    // The face of the font file at the path (UTF-8) with the index given: its place in a
    // collection (.ttc), 0 for the first or only face. None for a negative index or when
    // FreeType cannot open that face.
    FreeTypeFace NewFace(const CAString& path, int32_t faceIndex = 0) const;
    // The first face of a font program in memory. FreeType reads the bytes in place: they must
    // stay unchanged while the face is open, which the face ensures by holding keepAlive when
    // the caller gives one. None for an empty program or one FreeType cannot open.
    FreeTypeFace NewMemoryFace(std::span<const uint8_t> bytes,
                               std::shared_ptr<const void> keepAlive = {}) const;

private:
    std::shared_ptr<FT_LibraryRec_> m_library;
    std::shared_ptr<std::mutex> m_libraryLock;
};

// The face of the installed font that the engine's font-path callback names for the font name
// (the face the system font catalogue lists for the name when the file is a collection); none
// without a holder, when no callback is set, when it finds nothing, or when the file does not
// open. The name only ever reaches the lookups: it never becomes a path of its own.
FreeTypeFace OpenSystemFontFace(const CFree_Type* holder, const CAString& fontName);
// The font-file callback's path for the font name (which also stores the number of the chosen
// face and style); empty without a callback or when it finds nothing.
CAString GetSystemFontFilePath(const CAString& fontName, int32_t& number);

// A glyph's outline: loaded tells whether FreeType could load the glyph at all; a loaded glyph
// without contours (a space) has no path.
struct GlyphOutline
{
    std::shared_ptr<Path> path;
    bool loaded = false;
};

// Loads the glyph unhinted and without bitmaps, at the face's current size, and gives its
// outline as a path in the outline's own units (26.6 numbers taken as plain numbers).
GlyphOutline GetGlyphOutline(FT_Face face, uint32_t glyphId);
// The outline as a path with the winding rule, one figure per contour; quadratic segments
// become the cubic curves that trace exactly the same curve. Null for an outline without points
// or contours, or one that FreeType refuses to walk.
std::shared_ptr<Path> OutlineToPath(const FT_Outline_& outline);
// The glyph's horizontal advance at the face's current size (26.6 taken as a plain number);
// 0 when the glyph does not load.
float GetGlyphAdvance(FT_Face face, uint32_t glyphId);
// The advances of the glyphs, one for each id into the span of the same size, each exactly what
// GetGlyphAdvance gives. Type 1 and CFF advances are read without loading the glyphs' outlines.
void GetGlyphAdvances(FT_Face face, std::span<const uint32_t> glyphIds, std::span<float> advances);

// What follows the first "+" (a subset tag before it); the name itself without a "+".
CAString StripSubsetTag(const CAString& name);
// The name given to the font callbacks: the subset tag removed, a blank before each capital
// that follows a small letter, every "-", "_" and "," turned into a blank.
// "ABCDEF+TimesNewRoman,Bold" gives "Times New Roman Bold".
CAString MakeFontLookupName(const CAString& name);
// "TAG+Name" gives "Name (TAG)"; a name without "+" stays.
CAString MoveSubsetTagToEnd(const CAString& name);
// The name shown to the user and compared when a font is looked up by name: words split and
// separators turned into blanks as for the lookup name, the subset tag moved to the end.
// "ABCDEF+Arial-BoldMT" gives "Arial Bold MT (ABCDEF)".
CAString MakeFontDisplayName(const CAString& name);
// The PDF name of a face: the family without blanks, then "," and the style without blanks
// unless that is "Regular" or empty. "Times New Roman" / "Bold Italic" gives
// "TimesNewRoman,BoldItalic".
CAString MakeFontName(const CAString& family, const CAString& style);
// MakeFontName of a face of the font file (the first unless a collection's index is given);
// empty when that face does not open.
CAString GetFontFileName(const CAString& path, int32_t faceIndex = 0);
// MakeFontLookupName of GetFontFileName: how the font catalogue names an installed font file.
// DejaVuSans-Bold.ttf gives "Deja Vu Sans Bold"; empty when FreeType cannot open the face.
CAString GetFontFileSearchName(const CAString& path, int32_t faceIndex = 0);
// The first face's search name, as shown where a font file is named.
CAString GetFontFileDisplayName(const CAString& path);

} // namespace Zelk
