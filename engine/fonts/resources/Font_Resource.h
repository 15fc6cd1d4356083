#pragma once

// FontResource: the engine's object for one font of a document, a resource of kind font. It
// answers what text drawing, extraction and editing ask of a font (widths, glyph ids, Unicode,
// outlines, box metrics) and writes itself back as a font dictionary. The document's font
// repository builds and caches it; resource dictionaries and text states share it by shared
// pointer. It borrows the FreeType library of the font repository, shares its descriptor (which
// owns the face) and owns its ToUnicode map and its glyph outline cache.
//
// Threads: every query holds the font's state lock (Resource::LockLoaded) while it reads or fills
// the font's lazy state and while it uses the face, so that the face of a font is used by one
// thread at a time and the font cannot be unloaded under a query; an unloaded font is loaded again
// by the next query.
//
// CFont_Resource_Simple: the one-byte fonts (Type 1, TrueType, Type 3): a code range with its
// widths and an encoding, both owned.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts/resources/CodeMetrics.h"
#include "engine/fonts/resources/FontKind.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/resources/Resource.h"

typedef struct FT_FaceRec_* FT_Face;

namespace Zelk {

class Canvas;
class CCMap;
class CEncoding;
class CFont_Descriptor;
class CFree_Type;
class CPDF_File;
class Path;
class PDFObjectDictionary;

// One glyph of the outline cache: loaded tells whether FreeType could load the glyph (a failure
// is tried again on the next request); a loaded glyph without contours has no path. The path is
// shared by every draw of the glyph and never changes: a caller that transforms it copies it.
struct GlyphEntry
{
    std::shared_ptr<const Path> path;
    bool loaded = false;
};

// Where vertical writing puts a glyph, in text space units at font size 1: the displacement from
// its vertical origin to the next glyph's (negative when the column runs down, as it does by
// default) and the position vector from its horizontal origin to its vertical origin.
struct VerticalMetrics
{
    float displacement = -1.0f;
    float originX = 0.0f;
    float originY = 0.88f;
};

class FontResource : public Resource
{
public:
    // Hashed: every glyph drawn is looked up here, and a tree of a few hundred glyphs costs a
    // chain of cache misses a look-up.
    using GlyphCache = std::unordered_map<uint32_t, GlyphEntry>;

    // A font of the kind with the id; no base font name, no descriptor, no ToUnicode.
    FontResource(CFree_Type* freeType, FontKind fontKind, int32_t id);
    // As above; a non-empty path (UTF-8) gives the font a descriptor over that font file, and the
    // base font name is the descriptor's FontName. A Type 0 font keeps only the name: its
    // descendant holds the descriptor.
    FontResource(CFree_Type* freeType, FontKind fontKind, const CAString& fontFile, int32_t id);
    ~FontResource() override;

    // The advance width of a code in text space units at font size 1.
    virtual float GetCharWidth(uint32_t code) = 0;
    // The glyph id of a code in the font program.
    virtual uint32_t GetGlyphId(uint32_t code) = 0;
    // The Unicode value of a code: through ToUnicode (the code itself when the map has no entry
    // for it), else the code.
    virtual uint32_t GetUnicode(uint32_t code);
    // The first code that ToUnicode maps to the value; without ToUnicode the value itself.
    virtual uint32_t GetCodeForUnicode(uint32_t unicode);
    // Every code that ToUnicode maps to exactly the value, smallest first (a few at most: a
    // subset may keep codes of glyphs it dropped); none without ToUnicode.
    std::vector<uint32_t> GetCodesForUnicode(uint32_t unicode);
    // Appends the code's text when ToUnicode maps it to more than one UTF-16 unit (a ligature's
    // letters, a character beyond the basic plane) and returns true; else appends nothing and
    // returns false, GetUnicode's one value being the whole text.
    bool AppendMultipleUnits(uint32_t code, std::u16string& text);
    // 0 for every font.
    virtual int32_t GetCodeAttribute(uint32_t code);
    // The outline of the glyph id in text space units at font size 1, made once per key and kept
    // for the life of the font, shared read-only by every caller; null for a glyph without contours, one
    // FreeType cannot load, or a font without a face. The canvas is for fonts whose glyphs draw themselves
    // (Type 3), which draw onto it and return null.
    virtual std::shared_ptr<const Path> GetGlyph(Canvas* canvas, uint32_t key);
    // The outline of every key, in order, into outlines (cleared first): the font's own kept
    // outline, lent, or null where GetGlyph(nullptr, key) gives null. What is lent stays, unchanged,
    // as long as the font does, so a caller that holds the font may keep it without counting a use
    // of the outline. An outline made already is read without any lock or shared write (keys below
    // kPublishedGlyphKeys; others under a shared hold of the glyph lock), and only the others are
    // made under the state lock: threads drawing with one font do not meet at its locks, nor
    // write its outlines' use counts, for every glyph.
    virtual void GetGlyphs(std::span<const uint32_t> keys,
                           std::vector<const std::shared_ptr<const Path>*>& outlines);
    // A copy of the font program the outlines are made from, and the face's index within it, for
    // a drawing that embeds the program itself (a print job's fonts); false for a font without a
    // scalable face of its own (Type 3, a bitmap font, none loaded).
    virtual bool CopyGlyphProgram(std::vector<uint8_t>& bytes, int32_t& faceIndex) const;
    // Bounding-box metrics in text space units at font size 1; 0 without a descriptor.
    virtual float GetBBoxTop() const;
    virtual float GetBBoxBottom() const;
    virtual float GetBBoxHeight() const;
    virtual float GetBBoxWidth() const;
    // GetBBoxBottom and GetBBoxTop, worked out once while the font stays loaded: text layout
    // asks for them for every run it measures.
    void GetVerticalBounds(float& bottom, float& top) const;
    // Whether the font draws with its own program (the document's or its font file's); false
    // without a descriptor.
    virtual bool GetDescriptorFlag() const;
    // The installed font file behind a font that draws with its own program, and the catalogue's
    // number of that file. This base changes neither output.
    virtual void GetSystemFontFile(int32_t& number, CAString& path);

    // Whether the font writes vertically (a composite font whose encoding CMap has WMode 1);
    // false for every other font.
    virtual bool WritesVertically() const;
    // A code's metrics for vertical writing. Here the defaults of a font that gives none: a
    // displacement of one em down, and a vertical origin half the code's width to the right of
    // its horizontal origin and 0.88 em above it.
    virtual VerticalMetrics GetVerticalMetrics(uint32_t code);

    // A one-byte code's glyph id, Unicode value (0 for code 0) and width as GetGlyphId, GetUnicode
    // and GetCharWidth give them. Worked out once and kept with the font until it is unloaded or
    // loaded again, so that the pages of a document ask each code once; a font that could not be
    // loaded keeps nothing. Holds the state lock.
    CodeMetrics GetCodeMetrics(uint8_t code);
    // The metrics of every code kept so far into metrics, each marked in known (cleared first).
    // Holds the state lock.
    void GetKeptCodeMetrics(std::array<CodeMetrics, 256>& metrics, std::bitset<256>& known) const;
    // The code the text model chose to show a Unicode value with (the space, mostly, asked for by
    // every word and line measured), kept with the font until it is unloaded or loaded again.
    // Holds the state lock; a font that could not be loaded keeps nothing.
    std::optional<uint32_t> FindKeptCodeForUnicode(uint32_t unicode) const;
    void KeepCodeForUnicode(uint32_t unicode, uint32_t code);

    // Holds the font loaded (loaded again when it was unloaded) while a caller reads its encoding
    // or ToUnicode map over several steps.
    ResourceStateLock LockForReading() const { return LockLoaded(); }

    FontKind GetFontKind() const { return m_fontKind; }
    const CAString& GetBaseFont() const { return m_baseFont; }
    // The name shown to the user and compared when a font is looked up by name: the base font
    // name with its words split and its subset tag moved to the end.
    CAString GetDisplayName() const;
    const std::shared_ptr<CFont_Descriptor>& GetDescriptor() const { return m_descriptor; }
    // The ToUnicode map (lent), null when the font has none.
    const CCMap* GetToUnicode() const { return m_toUnicode.get(); }
    CFree_Type* GetFreeType() const { return m_freeType; }
    // The outlines made so far (for tests: read it while no other thread draws with the font).
    const GlyphCache& GetGlyphCache() const { return m_glyphCache; }

    // Keys below this are published for look-ups without a lock (glyph ids of TrueType and CFF
    // programs, one-byte codes); larger ones are looked up under the glyph lock.
    static constexpr uint32_t kPublishedGlyphKeys = 0x10000;

protected:
    // Reads BaseFont, FontDescriptor (only while the font has no descriptor) and ToUnicode.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A new font dictionary (Type, Subtype of the kind, BaseFont, FontDescriptor).
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // The glyph ids a program made from a system font file is cut down to when embedded; none
    // (the default) embeds the whole program.
    virtual std::optional<std::set<uint32_t>> GetEmbeddedGlyphs() const { return std::nullopt; }
    // Drops the descriptor and the ToUnicode map; the glyph cache stays.
    void DoUnload() override;
    // A copy of the dictionary as read, for a font read from a dictionary written in place (no
    // object of its own): such a font is written back as it was read, as a font of its own
    // object is written back by its reference; null for any other font.
    std::unique_ptr<PDFObject> CloneInPlaceAsRead() const;

    // Drops the Metadata entry of the embedded program of a font read from the document, while an
    // optimized save that removes font metadata runs; any step that finds nothing ends quietly.
    void StripEmbeddedFontMetadata(ResourceContext& context) const;

    // The face of the descriptor (lent), null without one.
    FT_Face GetFace() const;
    // The font dictionary of the object being loaded: an empty one for the null object (a
    // reference to nothing); anything else but a dictionary raises CObjects_Exception 21.
    static const PDFObjectDictionary& FontDictionary(const PDFObject& object);

    std::unique_ptr<CCMap> m_toUnicode;
    std::shared_ptr<CFont_Descriptor> m_descriptor;
    CFree_Type* m_freeType;
    FontKind m_fontKind;
    CAString m_baseFont;
    // The dictionary as read, for a font read in place (see CloneInPlaceAsRead).
    std::unique_ptr<PDFObject> m_inPlaceAsRead;
    // The outlines stay when the font is unloaded, and no entry is ever removed, so that a glyph
    // made once is only looked up: through the published slots without a lock, or (large keys)
    // holding m_glyphLock shared, never the state lock; the state lock is taken (before
    // m_glyphLock, held exclusively to enter it) only to make a glyph.
    GlyphCache m_glyphCache;
    mutable std::shared_mutex m_glyphLock;

private:
    // Drops what GetCodeMetrics kept.
    void ForgetCodeMetrics();
    // A key's loaded entry as published (no lock taken), null when none is published yet.
    const GlyphEntry* PublishedGlyph(uint32_t key) const;
    // Makes the key's outline under the state lock unless a loaded entry exists, enters and
    // publishes it; the entry (loaded or not), or null for a font without a face.
    const GlyphEntry* MakeGlyph(uint32_t key);
    // The key's loaded entry: published, else (large keys) looked up under the glyph lock, else
    // made.
    const GlyphEntry* FindOrMakeGlyph(uint32_t key);

    // The loaded entries of keys below kPublishedGlyphKeys, by the key's high byte and then its
    // low byte: a page of 256 slots is made when its first glyph is entered. A slot, once set,
    // points at its entry in m_glyphCache (whose nodes never move nor go while the font lives) and
    // never changes; pages and slots are written under m_glyphLock held exclusively.
    struct GlyphSlots
    {
        std::array<std::atomic<const GlyphEntry*>, 256> slots{};
    };
    std::array<std::atomic<GlyphSlots*>, kPublishedGlyphKeys / 256> m_publishedGlyphs{};
    std::vector<std::unique_ptr<GlyphSlots>> m_glyphSlotPages;

    // What GetCodeMetrics worked out since the font was loaded, in the order the codes were met
    // (a page shows a few dozen of the 256), with each code's place among them plus one (0 for a
    // code not met); read and written under the state lock, dropped by Load and Unload.
    std::vector<CodeMetrics> m_keptMetrics;
    // What GetVerticalBounds worked out; dropped with the kept metrics.
    mutable std::atomic<bool> m_boundsKept{false};
    mutable std::atomic<float> m_keptBottom{0.0f};
    mutable std::atomic<float> m_keptTop{0.0f};
    std::array<uint8_t, 256> m_keptPlace{};
    // What KeepCodeForUnicode kept, as (value, code) pairs; a few values at most, under the state
    // lock, dropped with the metrics.
    std::vector<std::pair<uint32_t, uint32_t>> m_keptCodes;
};

class CFont_Resource_Simple : public FontResource
{
public:
    // Codes 0 to 255, no widths, no encoding, no name.
    CFont_Resource_Simple(CFree_Type* freeType, FontKind fontKind, int32_t id);
    // A font the program makes: kind StandardType1 with the WinAnsi encoding.
    CFont_Resource_Simple(CFree_Type* freeType, int32_t id);
    ~CFont_Resource_Simple() override;

    // Inside FirstChar..LastChar the code's Widths entry / 1000 (0 when the font has no widths);
    // outside that range, and for an entry past the end of a short Widths array, the descriptor's
    // MissingWidth / 1000 (0 without a descriptor).
    float GetCharWidth(uint32_t code) override;
    // Through the encoding in the descriptor's face (0 without a face, and for a code above
    // 255); the code itself without an encoding.
    uint32_t GetGlyphId(uint32_t code) override;
    // ToUnicode first; else, with a face and an encoding, the Unicode value of the code's glyph
    // name (a space for the visible-space glyph at code 32); else the code.
    uint32_t GetUnicode(uint32_t code) override;
    // A code of the encoding that draws the glyph the font program itself has for the value:
    // the glyph its charset names with one of the glyph list's names of the value, else the one
    // its Unicode cmap gives. 0 when the program has no such glyph or no code draws it.
    uint32_t GetProgramCodeForUnicode(uint32_t unicode);

    const CAString& GetName() const { return m_name; }
    int32_t GetFirstChar() const { return m_firstChar; }
    int32_t GetLastChar() const { return m_lastChar; }
    // The widths in thousandths of an em, by code − FirstChar; none when the font has none.
    const std::optional<std::vector<float>>& GetWidths() const { return m_widths; }
    // The encoding (lent); a loaded simple font always has one.
    CEncoding* GetEncoding() const { return m_encoding.get(); }

protected:
    // The base entries, then Name, FirstChar, LastChar, Widths and Encoding.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The base dictionary; FirstChar, LastChar and Widths when the font has widths and a
    // non-empty code range; Encoding when the encoding writes one.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Also drops the widths and the encoding.
    void DoUnload() override;

    // When the font has an encoding but no widths: the advances of the face's glyphs for the
    // codes of FirstChar..LastChar that lie in 0..255, indexed as GetCharWidth reads them
    // (a glyph that does not load gives 0).
    void FillWidthsFromFace();
    // A font without a usable program draws with the built-in program of its name: without a
    // descriptor it gets the built-in one; a descriptor without a face takes the built-in face
    // and keeps its own values. Either way the font's kind becomes StandardType1.
    void UseStandardProgramWhereMissing();
    // The save of Type 1 and TrueType fonts: a font read from the document is written unchanged
    // (its reference); any other font's dictionary becomes a new object of the file, and its
    // reference is returned (the dictionary itself when there is no file).
    std::unique_ptr<PDFObject> SaveReadOrNew(ResourceContext& context);

    // Whether the code lies in FirstChar..LastChar.
    bool InCodeRange(uint32_t code) const;
    // The Widths entry of a code in range that the array holds; none otherwise.
    std::optional<float> WidthEntry(uint32_t code) const;
    // The descriptor's MissingWidth in thousandths; 0 without a descriptor.
    float MissingWidth() const;

    CAString m_name;
    int32_t m_firstChar = 0;
    int32_t m_lastChar = 255;
    std::optional<std::vector<float>> m_widths;
    std::unique_ptr<CEncoding> m_encoding;
};

} // namespace Zelk
