#pragma once

// CPhrase_Clip_Object: the clip of a text object shown in a clipping render mode (Tr 4 to 7): the
// glyph outlines of all its runs. It refers to the text object, which belongs to the same element
// tree and outlives it, and owns nothing. Written content sets the clip where the elements it
// clips are written, inside their q ... Q level, as a text object that only clips (Tr 7); the
// text object itself is written with the painting part of its render modes, so that its clip
// never reaches past the level it was set in.
#include "engine/content/elements/ClipList.h"

namespace Zelk {

class TextObject;

class CPhrase_Clip_Object : public CClip_Object
{
public:
    explicit CPhrase_Clip_Object(TextObject* textObject) : CClip_Object(kTextClip), m_textObject(textObject)
    {
    }

    // Intersects the canvas's clip, under the non-zero rule, with one path in the canvas's current
    // space that joins the outlines of all runs, each under its own run matrix (the runs' kept
    // outline paths). Nothing without runs or once the stop flag is set.
    void Apply(const DrawContext& context) override;
    // Nothing to show.
    void Highlight(const DrawContext&) override {}
    // BT, then for each run shown in a clipping mode (every run when none is) its text state with
    // Tr 7, Tm (the run's matrix, which places it from the page's space) and its codes, then ET.
    // Nothing without runs.
    void WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                      std::unique_ptr<CText_Params>& textState) override;

    TextObject* GetTextObject() const { return m_textObject; }

private:
    TextObject* m_textObject;
};

} // namespace Zelk
