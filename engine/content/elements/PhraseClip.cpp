#include "engine/content/elements/PhraseClip.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Path.h"
#include "engine/content/text/TextObject.h"

namespace Zelk {

void CPhrase_Clip_Object::Apply(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas || !m_textObject || m_textObject->IsEmpty())
        return;
    // One path of every glyph rather than a union of clips: the canvas keeps an intersection
    // natively, where a union would turn the clip into a coverage mask of the whole surface.
    Path glyphs(Path::kFillWinding);
    for (const auto& phrase : m_textObject->GetPhrases()) {
        const std::shared_ptr<const Path> outline = phrase->GetTextPath(context.stop);
        if (context.IsStopped())
            return;
        const std::shared_ptr<Path> placed = outline->Clone();
        placed->GetMatrix() = phrase->GetState().ctm;
        glyphs.AddPath(*placed);
    }
    context.canvas->SetClipPath(glyphs, kClipIntersect);
}

} // namespace Zelk
