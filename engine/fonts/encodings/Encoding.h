#pragma once

// CEncoding: the one-byte encoding of a simple font: a base vector overlaid by the names of a
// /Differences array, the 256 glyph names that result, their Unicode values through the glyph
// list, and the cache that ties each code to a glyph of the font's FreeType face. Owned by
// exactly one simple font resource; it owns its differences, the names it took from a font
// program and its glyph cache, and its 256 names point into those and the program-wide vectors.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/fonts/resources/Object_Access.h"
#include "engine/objects/base/AString.h"

typedef struct FT_FaceRec_* FT_Face;

namespace Zelk {

class PDFObjectArray;
class PDFObjectDictionary;

enum class EncodingKind : int32_t
{
    BuiltIn = 0, // the font program's own encoding: only Differences names exist
    Standard = 1,
    MacRoman = 2,
    WinAnsi = 3,
    MacExpert = 4,
};

// The kind for a /BaseEncoding or /Encoding name: "MacRomanEncoding", "WinAnsiEncoding" and
// "MacExpertEncoding" give their kinds, every other name Standard.
EncodingKind EncodingKindForName(std::string_view name);

struct EncodingVector;

// The base vector of a kind; null for BuiltIn and any value outside the five kinds.
const EncodingVector* BaseVectorOfKind(EncodingKind kind);

// 256 glyph names by code, as a /Differences array gives them; an empty name means the code has
// none. The names lie one after another in one block, each code holding where its own starts: a
// kilobyte and the names' bytes instead of 256 strings (8 KB).
class CEncoding_Table
{
public:
    // The name at a code, zero bytes included; a code outside 0-255 raises CFont_Exception 72
    // "Encoding table". Valid until the table is next given a name.
    std::string_view operator[](int32_t code) const;
    // The name at a code as C reads it (up to its first zero byte); checked and valid as above.
    const char* GetData(int32_t code) const;
    // A copy of the name at a code, checked as above.
    CAString GetName(int32_t code) const { return CAString((*this)[code]); }
    // Gives the code the name ("" for none), checked as above. An earlier name of the code keeps
    // its room in the block.
    void Set(int32_t code, std::string_view name);

private:
    // Each name: its length (4 bytes), its bytes and a zero.
    std::string m_block;
    // By code: where its name's bytes start in the block; 0 for none.
    std::array<uint32_t, 256> m_starts{};
};

// The 256 effective glyph names of an encoding, each lent by the data that holds it: the
// program-wide vectors, the encoding's differences table or its block of names taken from a font
// program. A pointer a code (8 bytes) instead of an owned string (32).
class CEncoding_Names
{
public:
    // The name at a code, "" when it has none; a code outside 0-255 raises CFont_Exception 72
    // "Encoding table". Whole, zero bytes of a /Differences name included; valid as long as the
    // encoding.
    std::string_view operator[](int32_t code) const;
    // The name at a code as C reads it (up to its first zero byte), "" when it has none; checked
    // as above.
    const char* GetData(int32_t code) const;
    // Whether the code has no name; checked as above.
    bool IsEmpty(int32_t code) const;

private:
    friend class CEncoding;
    // Lends the code a zero-terminated name; null or "" leaves the code without one.
    void Set(int32_t code, const char* name);
    // Lends the code a name of the differences table, which may hold zero bytes.
    void SetDifference(const CEncoding_Table& differences, int32_t code);

    std::array<const char*, 256> m_names{}; // null: no name
    // The differences table, for the codes whose name holds a zero byte: read whole from it.
    const CEncoding_Table* m_differences = nullptr;
    std::bitset<256> m_holdsZero;
};

// The glyph index of a FreeType face for each code; 0 (no glyph) until set.
class CGlyph_Table
{
public:
    // The cell of a code; a code outside 0-255 raises CFont_Exception 72 "Glyph table".
    uint32_t& operator[](int32_t code);

private:
    std::array<uint32_t, 256> m_glyphs{};
};

class CEncoding
{
public:
    // An encoding of the kind overlaid by the differences (none: the kind's vector alone).
    CEncoding(EncodingKind kind, std::unique_ptr<CEncoding_Table> differences);
    // An /Encoding dictionary: the kind of its /BaseEncoding name (defaultKind without one),
    // overlaid by its /Differences array, given directly or by reference. A BaseEncoding that
    // is not a name raises CFont_Exception 73 "BaseEncoding"; Differences that are neither an
    // array nor a reference raise CDocument_Exception 73 "Differences", and a reference to
    // something other than an array CObjects_Exception 21 "Reference is not Array". A reference
    // to no object counts as no Differences.
    CEncoding(const PDFObjectDictionary& dictionary, const ReferenceResolver& resolve,
              EncodingKind defaultKind);
    virtual ~CEncoding();
    CEncoding(const CEncoding&) = delete;
    CEncoding& operator=(const CEncoding&) = delete;

    // WinAnsi: a simple font without /Encoding, and every simple font the program makes.
    static std::unique_ptr<CEncoding> CEncodingDefault();
    // An /Encoding given as a name (EncodingKindForName).
    static std::unique_ptr<CEncoding> CEncodingByName(std::string_view name);
    // That kind's vector; BuiltIn has no names at all.
    static std::unique_ptr<CEncoding> CEncodingOfKind(EncodingKind kind);
    // The built-in encoding of the standard Symbol font, or of ZapfDingbats ("Dingbats" too):
    // kind BuiltIn, with the names of the font's own vector (and, for ZapfDingbats, the values
    // of that font's glyph names) but no Differences, so that it writes nothing; null for any
    // other name.
    static std::unique_ptr<CEncoding> CEncodingOfSymbolFont(std::string_view fontName);

    // The differences table of a /Differences array: the code starts at 0; an integer sets it
    // (modulo 256, negative values wrapping as a byte does); a name is stored at it and moves it
    // on by one, wrapping from 255 to 0; anything else is skipped.
    static std::unique_ptr<CEncoding_Table> ReadDifferences(const PDFObjectArray& differences);

    EncodingKind GetKind() const { return m_kind; }
    // The differences table, or null when the encoding has none.
    const CEncoding_Table* GetDifferences() const { return m_differences.get(); }
    // The 256 effective names (lent by this encoding).
    const CEncoding_Names& GetNames() const { return m_names; }

    // The code's name; for a code without one (or above 255) the glyph list's name of the code
    // taken as a Unicode value (in ZapfDingbats' encoding that font's name first), "" when there
    // is none either.
    CAString GetGlyphName(int32_t code) const;
    // The first code 0-255 whose GetGlyphName is the name; 0 when none is.
    int32_t GetCode(std::string_view glyphName) const;
    // The first Unicode value of the code's glyph name (in ZapfDingbats' encoding by that font's
    // names first); the code itself when the name gives none.
    int32_t GetUnicode(int32_t code) const;

    // Codes left without a name take the one the font program's own encoding gives them (the
    // charmap FreeType makes from a Type 1 or CFF program's encoding): for a font whose
    // encoding builds on the program's, which a font without /Encoding or with Differences
    // alone does. False, with nothing changed, when the face has no such charmap. The names are
    // copied: the encoding may outlive the face.
    bool TakeProgramNames(FT_Face face);

    // Ties every code to a glyph of the face once (see Encoding.cpp); symbolic is the font's
    // Symbolic flag, which decides which of the face's charmaps is used. Leaves the cache unbuilt
    // when the face has no usable charmap.
    void BuildGlyphIndexCache(FT_Face face, bool symbolic);
    bool HasGlyphIndexCache() const { return m_glyphCache != nullptr; }
    // The code's glyph: from the cache when it is built, else the face's current charmap; a
    // glyph 0 is then looked up by the code's name.
    uint32_t GetGlyphIndex(FT_Face face, int32_t code);

    // The /Encoding dictionary to write back: /Type /Encoding with either a /Differences array
    // (every named code of the differences, ascending) or the /BaseEncoding of a MacRoman,
    // WinAnsi or MacExpert kind. Null when there is nothing beyond /Type to write.
    std::unique_ptr<PDFObjectDictionary> Save() const;

private:
    void MergeDifferences();
    // The name GetGlyphName gives a code 0-255, lent by the encoding or the glyph list.
    std::string_view NameOfByte(int32_t code) const;
    // GetUnicode worked out from the names (a glyph list search per call).
    int32_t UnicodeOfName(int32_t code) const;
    // The names changed: the Unicode values are worked out again when next asked for.
    void ForgetUnicodes() { m_unicodesReady.store(false, std::memory_order_release); }

    EncodingKind m_kind;
    std::unique_ptr<CEncoding_Table> m_differences;
    // Every name taken from font programs, each followed by a zero, in one block.
    std::unique_ptr<char[]> m_programNames;
    size_t m_programNamesSize = 0;
    CEncoding_Names m_names;
    std::unique_ptr<CGlyph_Table> m_glyphCache;
    // The names are ZapfDingbats' own, whose values the glyph list does not know.
    bool m_dingbatNames = false;
    // The Unicode values of codes 0-255, made on first use: every character shown asks for one,
    // from any thread drawing a page in the font.
    mutable std::mutex m_unicodesMutex;
    mutable std::array<int32_t, 256> m_unicodes{};
    mutable std::atomic<bool> m_unicodesReady{false};
};

} // namespace Zelk
