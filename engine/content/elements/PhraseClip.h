#pragma once

// CPhrase_Clip_Object: the clip of a text object shown in a clipping render mode (Tr 4 to 7): the
// glyph outlines of all its runs. It refers to the text object, which belongs to the same element
// tree and outlives it, and owns nothing. The text object re-creates the clip from its runs' render
// modes when it is written, so this clip writes nothing.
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
    // Nothing: the runs' render modes bring the clip back.
    void WriteContent(OperatorList&, PageRepository&, CPDF_File&) override {}

    TextObject* GetTextObject() const { return m_textObject; }

private:
    TextObject* m_textObject;
};

} // namespace Zelk
