#pragma once

// CFont_Descriptor: the values of a PDF font descriptor and, above all, the FreeType face of the
// font's glyph program, through which a font resource finds glyph ids, widths and outlines. It
// is read from a FontDescriptor dictionary (the embedded program or else a system font found by
// name gives the face), made over a font file, or made over a program in memory; it writes
// itself back as a new FontDescriptor, embedding the font file it was made from. A font
// resource owns its descriptor (by shared pointer); the descriptor owns its face, its copy of
// an embedded program and its char set, and borrows the document's CFree_Type.
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/FontKind.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPDF_File;
class PDFObject;
class PDFObjectDictionary;

// The glyph names of a CharSet string such as "/A/B/germandbls".
class CChar_Set
{
public:
    // The runs of the text between "/" characters.
    explicit CChar_Set(const CAString& names);
    virtual ~CChar_Set() = default;

    const std::vector<CAString>& GetNames() const { return m_names; }

private:
    std::vector<CAString> m_names;
};

class CFont_Descriptor
{
public:
    // The FontStretch names in the order of their values 0 ("UltraCondensed") to 8.
    static constexpr int32_t kNormalStretch = 4;
    // The Flags of a descriptor made from a face: Nonsymbolic.
    static constexpr int32_t kNonsymbolicFlags = 32;
    // The Flags bit that the font classes read.
    static constexpr int32_t kSymbolicFlag = 4;

    // Reads a FontDescriptor dictionary of the file. Every key is optional; a value of the
    // wrong kind raises CFont_Exception 65 with the key's name ("Wrong FontStretch type" for a
    // name that is no stretch); FontBBox raises what Rectangle::Set raises, FontFile what the
    // file raises for a reference that is no stream. The face comes from the embedded program
    // (FontFile, FontFile2 or FontFile3, decoded and copied) or else from the installed font
    // that the font callbacks name for MakeFontLookupName of FontName.
    CFont_Descriptor(const PDFObjectDictionary& dictionary, CPDF_File& file, CFree_Type* freeType);
    // A descriptor over the font file at the path (UTF-8), which it embeds when saved; its
    // values come from the file's first face. Without a face (the file does not open) it keeps
    // the defaults.
    CFont_Descriptor(CFree_Type* freeType, const CAString& fontFile);
    // A descriptor over a font program in memory. The bytes are not copied: they must outlive
    // the face, which holds keepAlive for that when it is given.
    CFont_Descriptor(CFree_Type* freeType, std::span<const uint8_t> program,
                     std::shared_ptr<const void> keepAlive = {});
    virtual ~CFont_Descriptor();
    CFont_Descriptor(const CFont_Descriptor&) = delete;
    CFont_Descriptor& operator=(const CFont_Descriptor&) = delete;

    // Adds a new FontDescriptor dictionary to the file and returns a reference to it (the
    // caller's). A descriptor made from a font file embeds that file once, Flate-compressed,
    // under FontFile (Type 1 kinds) or FontFile2 (TrueType kinds); a file that cannot be read
    // is not embedded. Type 3 fonts get no FontBBox and no metrics. With glyphs given, a
    // TrueType program is embedded holding only those glyphs (glyph ids unchanged), when it can
    // be cut down; whole otherwise, and once (a subset is embedded again at each save, for the
    // glyphs given then). A program cut down is named with a subset tag: six capitals
    // taken from the glyphs and the name, and "+" before FontName (GetSubsetTag gives it).
    std::unique_ptr<PDFObject> Save(CPDF_File& file, FontKind kind,
                                    const std::set<uint32_t>* glyphs = nullptr);
    // The tag of the subset the last Save embedded ("ABCDEF+"); empty when it embedded no subset.
    const CAString& GetSubsetTag() const { return m_subsetTag; }

    // FontBBox := the face's bounding box in thousandths of an em; nothing without a face.
    void UpdateBBoxFromFace();

    // Bounding-box metrics in text space units at font size 1. Top and bottom fall back on the
    // face's underline position and line height when the FontBBox gives exactly 0.
    float GetBBoxTop() const;
    float GetBBoxBottom() const;
    float GetBBoxHeight() const;
    float GetBBoxWidth() const;

    // Whether the face draws with the document's own program or the descriptor's font file
    // (false for built-in programs and for system fonts found by name).
    bool OwnsProgram() const { return m_ownsProgram; }

    // The face (lent), null when the font has no usable program.
    FT_Face GetFace() const { return m_face.Get(); }
    // Hands the face over, leaving this descriptor without one, so that a font can move a
    // built-in face into a descriptor that has none.
    FreeTypeFace TakeFace() { return std::move(m_face); }
    // Takes a face (sized as the descriptors size theirs) in place of the one held.
    void AdoptFace(FreeTypeFace face);

    const CAString& GetFontName() const { return m_fontName; }
    int32_t GetFlags() const { return m_flags; }
    bool IsSymbolic() const { return (m_flags & kSymbolicFlag) != 0; }
    float GetMissingWidth() const { return m_missingWidth; }
    const CAString& GetFontFile() const { return m_fontFile; }
    const Rectangle& GetFontBBox() const { return m_fontBBox; }
    float GetItalicAngle() const { return m_italicAngle; }
    float GetAscent() const { return m_ascent; }
    float GetDescent() const { return m_descent; }
    float GetCapHeight() const { return m_capHeight; }
    float GetStemV() const { return m_stemV; }
    const CChar_Set* GetCharSet() const { return m_charSet.get(); }
    const CAString& GetFontFamily() const { return m_fontFamily; }
    int32_t GetFontStretch() const { return m_fontStretch; }
    int32_t GetFontWeight() const { return m_fontWeight; }
    float GetLeading() const { return m_leading; }
    float GetXHeight() const { return m_xHeight; }
    float GetStemH() const { return m_stemH; }
    float GetAvgWidth() const { return m_avgWidth; }
    float GetMaxWidth() const { return m_maxWidth; }
    bool IsProgramInDocument() const { return m_programInDocument; }
    CFree_Type* GetFreeType() const { return m_freeType; }

private:
    // Values of a face just opened over a file or memory: name, flags, ascent, descent, box, size.
    void TakeValuesFromFace();
    // A value in font units of the face in thousandths of an em (0 for a face without units).
    float Thousandths(long fontUnits) const;

    CAString m_fontName;
    CAString m_subsetTag;
    int32_t m_flags = 0;
    float m_missingWidth = 0.0f;
    FreeTypeFace m_face;
    CAString m_fontFile;
    Rectangle m_fontBBox = Rectangle::ConstructFromValues(0, 0, 0, 0);
    float m_italicAngle = 0.0f;
    float m_ascent = 0.0f;
    float m_descent = 0.0f;
    float m_capHeight = 0.0f;
    float m_stemV = 0.0f;
    std::unique_ptr<CChar_Set> m_charSet;
    CAString m_fontFamily;
    int32_t m_fontStretch = kNormalStretch;
    int32_t m_fontWeight = 400;
    float m_leading = 0.0f;
    float m_xHeight = 0.0f;
    float m_stemH = 0.0f;
    float m_avgWidth = 0.0f;
    float m_maxWidth = 0.0f;
    // The decoded embedded program; shared with the face that reads it in place.
    std::shared_ptr<const std::vector<uint8_t>> m_program;
    bool m_programInDocument = false;
    CFree_Type* m_freeType = nullptr;
    bool m_ownsProgram = false;
};

} // namespace Zelk
