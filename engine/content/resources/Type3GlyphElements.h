#pragma once

// Type3GlyphElements: the drawing of one Type 3 glyph as the content layer makes it, the glyph's
// content loaded into page elements once and drawn on every use. EngineType3GlyphLoader is the
// loader the font layer calls for each CharProcs entry, EngineType3ResourcesMaker the maker of a
// Type 3 font's own resource dictionary; the resource registry installs both when the engine
// starts. The procedure owns its element tree.
#include <memory>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"

namespace Zelk {

class Color;

class Type3GlyphElements : public Type3GlyphProcedure
{
public:
    // The glyph's content (a stream, a reference to one, or an array of references to streams
    // read as one content; anything else gives a glyph of no elements) parsed and loaded with
    // the resources given. Raises nothing of the engine's: content that cannot be parsed gives a
    // glyph of no elements, and a load that fails keeps the elements loaded before the error.
    Type3GlyphElements(const PDFObject& content, PageRepository& resources, CPDF_File& file);

    // The canvas's transform becomes the font matrix followed by it, then the elements draw,
    // stopping with the canvas's stop flag, in the context's glyph colour when it sets one; what
    // a coloured glyph paints before it sets a colour of its own is in the text's colours.
    void Draw(Canvas& canvas, const Matrix& fontMatrix, const DrawContext* context) override;
    // Whether the content begins with d1.
    bool IsUncoloured() const override { return m_uncoloured; }

    const PageElementSequence& GetElements() const { return m_elements; }

private:
    PageElementSequence m_elements;
    bool m_uncoloured = false;
    // The colours the procedure was loaded with: elements that still hold them set none of
    // their own.
    std::shared_ptr<Color> m_unsetFill;
    std::shared_ptr<Color> m_unsetStroke;
};

Type3GlyphLoader EngineType3GlyphLoader();
// A resource dictionary over the document's repository (the context given), loaded from the
// font's Resources value.
Type3ResourcesMaker EngineType3ResourcesMaker();

} // namespace Zelk
