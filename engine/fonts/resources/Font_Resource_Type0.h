#pragma once

// Composite fonts. CFont_Resource_Type0 addresses its glyphs through an encoding CMap and one
// descendant CIDFont, which it owns; CFont_Resource_CIDFont holds the widths (W, DW) and glyph ids
// (CIDToGIDMap) of its CIDs, and their metrics for vertical writing (W2, DW2). Both come either from a
// document's Type 0 font dictionary or from a system TrueType file that the program turns into an
// "Identity-H" font whose CIDs are Unicode values, found in the face's character map and written out with the
// glyphs asked for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fonts/cmaps/CID_Metrics.h"
#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

class CFont_Resource_CIDFont : public FontResource
{
public:
    // The width of CIDs without one when DW is absent, as the PDF standard gives it.
    static constexpr int32_t kStandardDefaultWidth = 1000;
    // DW2 when absent, as the PDF standard gives it: vy and w1 of CIDs that W2 does not hold.
    static constexpr float kStandardDefaultOriginY = 880.0f;
    static constexpr float kStandardDefaultDisplacement = -1000.0f;

    // A descendant of a document's Type 0 font: kind 18 until its Subtype is read.
    explicit CFont_Resource_CIDFont(CFree_Type* freeType);
    // A CIDFontType2 over the TrueType file at the path, whose glyph ids come from the face's
    // character map.
    CFont_Resource_CIDFont(CFree_Type* freeType, int32_t id, const CAString& fontFile);

    // W's width of the CID, else DW's, in text space units at size 1.
    float GetCharWidth(uint32_t cid) override;
    // The CID's glyph id. In a stand-in font (below): the face's glyph of the CID's Unicode value
    // by the collection's CMap, 0 without one. Else CIDToGIDMap's (or one found before); else,
    // for a font the program made, the face's glyph of the CID taken as a Unicode value,
    // remembered with its width; else the CID itself.
    uint32_t GetGlyphId(uint32_t cid) override;
    // W2's metrics of the CID; else DW2's displacement and vy, with vx half the CID's width.
    VerticalMetrics GetVerticalMetrics(uint32_t cid) override;

    // Whether an installed font stands in for a Chinese, Japanese or Korean font the document
    // does not carry, its glyphs found by Unicode value.
    bool IsStandIn() const { return m_standIn; }
    // Whether the CIDs of a stand-in font have Unicode values of their own (its character
    // collection's); without them only the composite font's ToUnicode can tell its glyphs.
    bool HasCidUnicode() const { return m_cidToUnicode != nullptr; }
    // The face's glyph of the Unicode value; 0 when it has none.
    uint32_t GetGlyphIdOfUnicode(uint32_t unicode);

    const CAString& GetCIDBaseFont() const { return m_cidBaseFont; }
    // The CIDSystemInfo read; null when none.
    const CPDF_Dictionary* GetSystemInfo() const { return m_systemInfo.get(); }
    float GetDefaultWidth() const { return m_defaultWidth; }
    const CIDWidths& GetWidths() const { return m_widths; }
    const CIDGlyphMap& GetGlyphIds() const { return m_glyphIds; }
    const CIDVerticalWidths& GetVerticalWidths() const { return m_verticalWidths; }
    bool HasGlyphsFromFace() const { return m_glyphsFromFace; }
    // Whether a made font found glyphs for CIDs since it was last saved (or made).
    bool HasGlyphsSinceSave() const { return m_glyphsFromFace && m_glyphsSinceSave; }

    // A made font's CIDs are Unicode values; a character beyond the BMP, which no two-byte code
    // can carry, takes a CID of the surrogate range (which no character has), given in the order
    // the characters are first asked for. 0 when the range is used up or the font is not made.
    uint32_t CidOfCharacter(uint32_t unicode);
    // The character a made font's CID shows: the one given a surrogate CID, else the CID itself.
    uint32_t CharacterOfCid(uint32_t cid);

protected:
    // After the base entries: Subtype (a name: CIDFontType0 or CIDFontType2 set the kind),
    // BaseFont (a name), CIDSystemInfo, DW (an integer), W, DW2 (two numbers; the standard's
    // default stands for anything else), W2 and CIDToGIDMap. A wrong Subtype,
    // BaseFont or DW raises CZelk_Exception 66 with the entry's name; a CIDSystemInfo that is no
    // dictionary CDocument_Exception 66 "CIDSystemInfo".
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A font read from the file hands over its reference. A made font adds its dictionary to the
    // file: CIDSystemInfo Adobe-Identity-0, W of the widths known, and a CIDToGIDMap stream of
    // the glyph ids known (Identity while none was asked for); DW is left at its default. Saved
    // before and asked for glyphs since, it is written again under its own number.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // A made font embeds the glyphs its text asked for.
    std::optional<std::set<uint32_t>> GetEmbeddedGlyphs() const override;
    // Drops what the base read and CIDSystemInfo; widths and glyph ids stay.
    void DoUnload() override;

private:
    void ReadGlyphMap(PDFObject* value, ResourceContext& context);
    void ReadVerticalDefault(PDFObject* value, ResourceContext& context);
    // A font without its own program whose character collection (else name) is Chinese,
    // Japanese or Korean takes the installed font of that language when its name finds none;
    // any other such font that found no program takes the installed font of its name, else the
    // standard font its name matches, and shows the characters its ToUnicode map gives.
    void UseCjkStandInWhereMissing(CPDF_File* file);

    CAString m_cidBaseFont{"0"};
    std::unique_ptr<CPDF_Dictionary> m_systemInfo;
    float m_defaultWidth;
    CIDWidths m_widths;
    float m_defaultOriginY = kStandardDefaultOriginY;
    float m_defaultDisplacement = kStandardDefaultDisplacement;
    CIDVerticalWidths m_verticalWidths;
    CIDGlyphMap m_glyphIds;
    bool m_glyphsFromFace;
    bool m_glyphsSinceSave = false;
    bool m_standIn = false;
    // A made font's characters beyond the BMP by the CIDs they were given (from 0xD800 on).
    std::vector<uint32_t> m_supplementaryCharacters;
    // Shared: a predefined CMap is one object for the whole process.
    std::shared_ptr<const CCMap> m_cidToUnicode;
};

class CFont_Resource_Type0 : public FontResource
{
public:
    // A document's Type 0 font, loaded next from its dictionary.
    CFont_Resource_Type0(CFree_Type* freeType, int32_t id);
    // A composite font over the TrueType file at the path: "Identity-H" over a CIDFontType2
    // descendant of the same file; its BaseFont is the file's font name.
    CFont_Resource_Type0(CFree_Type* freeType, const CAString& fontFile, int32_t id);
    ~CFont_Resource_Type0() override;

    // Through the encoding CMap to the descendant's CID (the code itself without a CMap); the
    // glyph of a stand-in descendant whose CIDs have no Unicode values of their own through
    // ToUnicode.
    float GetCharWidth(uint32_t code) override;
    uint32_t GetGlyphId(uint32_t code) override;
    VerticalMetrics GetVerticalMetrics(uint32_t code) override;
    // A made font's codes are its CIDs: the character (one beyond the BMP through the CID it was
    // given) and back. Any other font as the base reads them.
    uint32_t GetUnicode(uint32_t code) override;
    uint32_t GetCodeForUnicode(uint32_t unicode) override;
    // Whether the encoding CMap's WMode is 1 (as Identity-V's is).
    bool WritesVertically() const override;
    bool CopyGlyphProgram(std::vector<uint8_t>& bytes, int32_t& faceIndex) const override;
    // The descendant's outline of a glyph id and its bounding-box metrics and descriptor flag.
    std::shared_ptr<const Path> GetGlyph(Canvas* canvas, uint32_t glyphId) override;
    // The descendant is asked for outlines without this font's lock once it is loaded: it is made
    // once and kept until the font goes, so what it lends outlives an unloading of this font.
    void GetGlyphs(std::span<const uint32_t> glyphIds,
                   std::vector<const std::shared_ptr<const Path>*>& outlines) override;
    float GetBBoxTop() const override;
    float GetBBoxBottom() const override;
    float GetBBoxHeight() const override;
    float GetBBoxWidth() const override;
    bool GetDescriptorFlag() const override;

    // Whether the font's program has a glyph for the Unicode value, the code being the one found
    // for it (GetCodeForUnicode). For codes that are CIDs under Identity-H or Identity-V: when
    // ToUnicode gives the code that value, the code's glyph must lie in the program; else the
    // program's own Unicode character map must have the value. Any other font (one made from a
    // system font, a stand-in, other encodings) has it when the code's glyph is not 0.
    bool ShowsUnicode(uint32_t code, uint32_t unicode);

    CFont_Resource_CIDFont* GetDescendant() const { return m_descendant.get(); }
    // The encoding CMap, which also tells how many bytes each code of a shown string takes;
    // null while not loaded.
    const CCMap* GetEncodingCMap() const { return m_encodingCMap.get(); }
    // The same, shared, taken under the font's lock (loading the font again when it was
    // unloaded): what a reader on another thread than the font's loader keeps while it reads.
    std::shared_ptr<const CCMap> GetSharedEncodingCMap() const;

protected:
    // After the base entries: the descendant, read once from the first element of
    // DescendantFonts, and the CMap of Encoding (a predefined name or an embedded stream). A
    // font without either raises CFont_Exception 66 "DescendantFonts" or "Encoding".
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A font read from the file hands over its reference. A made font adds its dictionary to the
    // file with its descendant, Encoding /Identity-H and a ToUnicode map of the glyphs it holds;
    // saved before, it is written again under its own number when its descendant has glyphs to
    // add.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Drops what the base read and the CMap; the descendant stays.
    void DoUnload() override;

private:
    uint32_t CidOf(uint32_t code) const;

    std::unique_ptr<CFont_Resource_CIDFont> m_descendant;
    // m_descendant once it is set (it is set once, by the first load), for reading without the
    // state lock.
    std::atomic<CFont_Resource_CIDFont*> m_loadedDescendant{nullptr};
    // Shared: a predefined CMap is one object for the whole process.
    std::shared_ptr<const CCMap> m_encodingCMap;
};

} // namespace Zelk
