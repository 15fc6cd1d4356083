#pragma once

// CFont_Resource_Type3: a Type 3 font, whose glyphs are small content streams. It reads its box,
// its font matrix, its resources and its CharProcs; the content layer turns each glyph's content
// into a procedure (through the loader it registers) the first time a page selects the font, and
// a glyph is drawn by running its procedure on the canvas under the font matrix. Metrics go
// through the font matrix. The font owns its procedures, its copy of CharProcs and its resource
// dictionary.
//
// Type3GlyphProcedure, Type3GlyphLoader and Type3ResourcesMaker are the seam to the content layer,
// which fills them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPDF_File;
struct DrawContext;
class PageRepository;
class PDFObjectDictionary;

// The drawing of one glyph, made from its content by the content layer.
class Type3GlyphProcedure
{
public:
    virtual ~Type3GlyphProcedure() = default;
    // Sets the canvas's current matrix to the font matrix followed by that matrix (telling the
    // canvas), then draws the glyph's elements, in the glyph colour of the context when one is
    // given and sets one. The caller saves and restores the canvas state.
    virtual void Draw(Canvas& canvas, const Matrix& fontMatrix, const DrawContext* context) = 0;
    // Whether the glyph is a shape only (its content begins with d1), to be painted in the colour
    // of the text that shows it.
    virtual bool IsUncoloured() const = 0;
};

// Makes the procedure of one glyph from its CharProcs value (a stream, or an array of references
// to streams whose data run on as one; anything else gives a procedure that draws nothing),
// resolving resource names through the dictionary given. Raises the content layer's errors.
using Type3GlyphLoader = std::function<std::unique_ptr<Type3GlyphProcedure>(
    const PDFObject& content, PageRepository& resources, CPDF_File& file)>;

// The content layer's loader becomes the one in use (an empty one builds no procedures).
void RegisterType3GlyphLoader(Type3GlyphLoader loader);
Type3GlyphLoader GetType3GlyphLoader();

// Makes the resource dictionary of a Type 3 font from its Resources value (a dictionary or a
// reference to one), through the context the font is loaded with. Raises the content layer's
// errors.
using Type3ResourcesMaker =
    std::function<std::shared_ptr<PageRepository>(ResourceContext& context, PDFObject* resources)>;

// The content layer's maker becomes the one in use (an empty one gives fonts no resources of
// their own).
void RegisterType3ResourcesMaker(Type3ResourcesMaker maker);
Type3ResourcesMaker GetType3ResourcesMaker();

class CFont_Resource_Type3 : public CFont_Resource_Simple
{
public:
    // How deep the building or drawing of Type 3 glyphs may nest through other Type 3 fonts
    // (a glyph that shows text in another Type 3 font); deeper glyphs are neither built nor
    // drawn. A font is never built or drawn again inside its own building or drawing, so a
    // glyph that selects its own font, or a cycle of fonts, ends.
    static constexpr int32_t kMaxNesting = 8;

    // An empty Type 3 font.
    CFont_Resource_Type3(CFree_Type* freeType, int32_t id);
    ~CFont_Resource_Type3() override;

    // Builds a procedure for each CharProcs entry, in key order, once per load: through the
    // font's own resources, or the page's when the font has none. Nothing without CharProcs or
    // without a loader. An error of a glyph's content ends the building and passes to the
    // caller; the procedures built so far stay and CharProcs is kept for another try. Holds the
    // font's state lock (before the document's, which reading the glyphs takes).
    void BuildGlyphProcs(PageRepository* pageResources, CPDF_File& file);
    // Drops the procedures, CharProcs and the resources, whatever the font was read from: what
    // its document does when it goes. A glyph that shows text in this font holds the font, and a
    // font of a direct dictionary (no reference) is never unloaded, so this ends that cycle.
    void LetGoOfGlyphs();

    // Inside FirstChar..LastChar, with widths: the entry scaled by the font matrix's horizontal
    // scale (taken positive); every other code 0.
    float GetCharWidth(uint32_t code) override;
    // Through the encoding when the font has a face; else the code.
    uint32_t GetGlyphId(uint32_t code) override;
    // Draws the procedure of the code's glyph name on the canvas (see Type3GlyphProcedure);
    // always null. A code without a procedure, or a null canvas, draws nothing.
    std::shared_ptr<const Path> GetGlyph(Canvas* canvas, uint32_t code) override;
    // No outlines: every one null.
    void GetGlyphs(std::span<const uint32_t> codes,
                   std::vector<const std::shared_ptr<const Path>*>& outlines) override;
    // The same with the context of the text that shows the glyph (null: a drawing of its own).
    void DrawGlyph(Canvas& canvas, uint32_t code, const DrawContext* context);
    // Whether the procedure of the code's glyph is a shape only (Type3GlyphProcedure); false for
    // a code without one.
    bool IsUncolouredGlyph(uint32_t code) const;
    // The FontBBox mapped by the font matrix, already in text space units.
    float GetBBoxTop() const override;
    float GetBBoxBottom() const override;
    float GetBBoxHeight() const override;
    float GetBBoxWidth() const override;
    // Stores the matrix; no font operation reads it.
    virtual void SetGlyphMatrix(const Matrix& matrix);

    const Rectangle& GetFontBBox() const { return m_fontBBox; }
    const Matrix& GetFontMatrix() const { return m_fontMatrix; }
    const Matrix& GetGlyphMatrix() const { return m_glyphMatrix; }
    // The font's resource dictionary; null when it has none.
    const std::shared_ptr<PageRepository>& GetResources() const { return m_resources; }
    // The copy of CharProcs, kept until the procedures are built.
    const PDFObjectDictionary* GetCharProcs() const { return m_charProcs.get(); }
    const std::map<CAString, std::unique_ptr<Type3GlyphProcedure>>& GetGlyphProcs() const
    {
        return m_glyphProcs;
    }

protected:
    // The simple-font entries, then FontBBox, FontMatrix, Resources and a copy of CharProcs.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A font read from the document is written unchanged; a new Type 3 font is not written.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Also drops the procedures, CharProcs and the resources.
    void DoUnload() override;

private:
    // The procedure of the code's glyph name; null when it has none.
    Type3GlyphProcedure* FindProcedure(uint32_t code) const;
    // The first three corners of FontBBox, mapped by the font matrix.
    std::array<Point, 3> MappedCorners() const;

    Rectangle m_fontBBox = Rectangle::ConstructFromValues(0, 0, 0, 0);
    Matrix m_fontMatrix{0.001f, 0, 0, 0.001f, 0, 0};
    std::unique_ptr<PDFObjectDictionary> m_charProcs;
    std::shared_ptr<PageRepository> m_resources;
    std::map<CAString, std::unique_ptr<Type3GlyphProcedure>> m_glyphProcs;
    Matrix m_glyphMatrix;
    // Set while the font builds its procedures or draws a glyph, against re-entry.
    bool m_building = false;
    bool m_drawing = false;
};

} // namespace Zelk
