#pragma once

// FontsManager: the application's index of the installed TrueType fonts, built once at start-up
// from the system's list of registered fonts. It maps a face name ("Deja Vu Sans") to the files
// of its regular, bold, italic and bold italic styles, for the font galleries and text commands
// and for the engine, which asks it (through the two callbacks below) for the file of a font a
// document names but does not carry. Read-only once built, apart from the face-name cursor that
// the UI thread walks; the paths it hands out live as long as the catalogue.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/commands/core/Singleton.h"
#include "app/shell/core/FontStyle.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

// One registered font: its registered name with the format mark (" (TrueType)" for the fonts the
// catalogue takes), its file and the face inside the file (its index in a collection).
struct RegisteredFont
{
    std::u16string name;
    std::string path;
    int32_t faceIndex = 0;
};

// A font file of the catalogue: the path (UTF-8) and the face inside it.
struct FontFileRef
{
    std::string path;
    int32_t faceIndex = 0;

    bool IsEmpty() const { return path.empty(); }
};

// One face: its style set, a file per style (empty where it has none) and its number.
struct FontRecord
{
    int32_t styles = 0; // the OR of the style codes (FontStyle.h) of the files the face has
    FontFileRef regular;
    FontFileRef bold;
    FontFileRef italic;
    FontFileRef boldItalic;
    int32_t number = 0; // 1, 5, 9, ... in the order the scan met the faces; 0 until entered
};

class FontsManager : public Singleton<FontsManager>
{
public:
    // The catalogue of the fonts installed on the system (Platform::ListRegisteredFonts).
    FontsManager();
    // The catalogue of the fonts listed, in the order given (tests give their own list). A font
    // whose name lacks the TrueType mark, whose file does not exist or whose face does not open
    // is left out.
    explicit FontsManager(std::span<const RegisteredFont> fonts);

    // The face's style set; 0 for a face the catalogue does not have.
    int32_t GetFontStyles(const std::u16string& faceName) const;
    // The file the GUI takes for the face in the style (1, 2, 4 or 8): the style's file, else
    // the lighter styles' (bold italic, italic, bold, regular), else any of bold, italic, bold
    // italic. number is set to 0, then to the face's number plus the chosen file's offset (0 to
    // 3 in the order regular, bold, italic, bold italic). Null for an unknown face.
    const FontFileRef* GetFontFile(int32_t& number, const std::u16string& faceName,
                                   const int32_t& style) const;
    // The face names in order (by UTF-16 code units): the first, then one more per call; the
    // empty string after the last, on every call until the first is asked for again.
    std::u16string GetFirstFontName();
    std::u16string GetNextFontName();

    // The engine's lookups of a search name ("Deja Vu Sans Bold"): the face's file in the style
    // its suffix names, else a lighter one (bold falls back to italic, italic never to bold,
    // nothing to the heavier styles). FindEngineFontFile alone also finds a registered full name.
    // FindEngineFontFileNumber sets number only when it finds a file. Null when nothing is found.
    const FontFileRef* FindEngineFontFile(const CAString& fontName) const;
    const FontFileRef* FindEngineFontFileNumber(const CAString& fontName, int32_t& number) const;

    // The number the next face would take: greater than every file number of the catalogue.
    int32_t GetNumberLimit() const { return m_nextNumber; }

private:
    void Enter(const RegisteredFont& font);
    const FontFileRef* FindFace(std::u16string faceName, int32_t style, int32_t* number) const;

    std::map<std::u16string, FontRecord> m_faces;
    std::map<std::u16string, FontRecord>::const_iterator m_cursor = m_faces.end();
    std::map<std::u16string, FontFileRef> m_fullNames;
    int32_t m_nextNumber = 1;
};

// Splits a style suffix off the face name: ",BoldItalic" or " Bold Italic" give 8, ",Italic" or
// " Italic" 4, ",Bold" or " Bold" 2; the first found is removed. Without one the name stays and
// the result is 1. A suffix is removed only from a name longer than it.
int32_t GetFontStyleFromName(std::u16string& name);

// The engine's font callbacks over the catalogue of the installed fonts: a path, or the empty
// string when the catalogue has none (the number then stays as it was).
CAString EngineFontFileCallback(const CAString& fontName);
CAString EngineFontFileNumberCallback(const CAString& fontName, int32_t& number);

// The callbacks the application starts the engine with: the catalogue first; for a font it does
// not have (a Type 1 or CFF font, which are not TrueType), the engine's own lookups, whose file
// numbers are moved past the catalogue's so that every number stays unique in the process. The
// face callback gives the collection face of a path either of them chose.
struct EngineFontCallbacks
{
    FontPathCallback fontPath;
    FontFileCallback fontFile;
    FontFaceCallback fontFace;
};
EngineFontCallbacks MakeEngineFontCallbacks(const FontsManager& catalogue);
// The same over the catalogue the function gives, asked for at each lookup: the system's
// catalogue (FontsManager::Instance) is then read when the engine first looks a font up, not
// before (its making is safe from any thread).
EngineFontCallbacks MakeEngineFontCallbacks(std::function<const FontsManager&()> catalogue);

} // namespace Zelk::App
