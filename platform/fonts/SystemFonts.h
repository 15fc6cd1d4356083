#pragma once

// The catalogue of installed outline fonts, read once from fontconfig, through which the engine
// finds a system font file for a PDF font name until the application supplies its own
// catalogue. A family is numbered in the catalogue (from 1, in the order of its name); each of
// its four styles (0 regular, 1 bold, 2 italic, 3 bold italic) is one face of a file: a plain
// font file, or one face of a collection (.ttc) that holds several.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Platform {

struct SystemFontFile
{
    std::string path;
    int32_t familyNumber = 0;
    int32_t style = 0; // the style of the file found, which may stand in for the one asked for
    // The face inside the file, as fontconfig numbers it (FC_INDEX, which FreeType opens as it
    // is): its place in a collection, 0 for a file of one face.
    int32_t faceIndex = 0;
};

// One installed outline font as the system's font list registers it.
struct RegisteredFontFile
{
    // Its full name and the mark of its format: "DejaVu Sans Bold (TrueType)"; " (OpenType)" for
    // a CFF font, " (Type 1)" for a Type 1 font.
    std::string name;
    std::string path;
    int32_t faceIndex = 0; // as fontconfig numbers it (FC_INDEX)
};

// Every installed outline font that has a full name, sorted by name, path and face: the same
// list on every run of the same system.
std::vector<RegisteredFontFile> ListRegisteredFonts();

// Looks up a PDF font name: a family followed by its style (",BoldItalic" or " Bold Italic",
// ",Italic" or " Italic", ",Bold" or " Bold", else regular). Family names compare without case
// and blanks ("TimesNewRoman" finds "Times New Roman"). When the family lacks the style, the
// styles after it in the order bold italic, bold, italic, regular stand in. A name that is no
// family may still be a font's full or PostScript name. Nothing when no font fits.
std::optional<SystemFontFile> FindSystemFont(std::string_view pdfFontName);

// The installed outline font that fontconfig ranks best for text of the language (a tag such as
// "ja", "zh-cn", "zh-tw" or "ko") among those with a glyph for every one of the characters given:
// the stand-in for a font of that language the document names but does not carry. Nothing when
// no installed font has them all. Answers are kept for the life of the process.
std::optional<SystemFontFile> FindSystemFontForLanguage(std::string_view language,
                                                        std::u32string_view characters);

// The installed TrueType font that fontconfig ranks best among those with a glyph for every one
// of the characters given: the font a text that the font asked for cannot show is drawn in.
// Nothing when no installed TrueType font has them all. Answers are kept for the life of the
// process.
std::optional<SystemFontFile> FindSystemFontForCharacters(std::u32string_view characters);

// What a stand-in font should be like: the family of the font it stands in for (empty: any)
// and its kind.
struct FontLikeness
{
    std::string family;
    bool serif = false;
    bool monospaced = false;
    bool bold = false;
    bool italic = false;
};

// As FindSystemFontForCharacters, fontconfig ranking the fonts by their likeness: the family
// first, then serif, sans-serif or monospace, weight and slant.
std::optional<SystemFontFile> FindSystemFontLike(const FontLikeness& like, std::u32string_view characters);

// Whether the path names a font file of the catalogue: an absolute path, spelled as the
// catalogue lists the file (or as the file's canonical path), to a regular file. Paths outside
// the catalogue are refused without being looked at on disk.
bool IsCatalogueFontFile(std::string_view path);

} // namespace Zelk::Platform
