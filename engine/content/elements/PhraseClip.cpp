#include "engine/content/elements/PhraseClip.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Path.h"
#include "engine/content/elements/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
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

void CPhrase_Clip_Object::WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File&,
                                       std::unique_ptr<CText_Params>& textState)
{
    if (!m_textObject || m_textObject->IsEmpty())
        return;
    constexpr int32_t kClipOnly = 7;
    bool anyClips = false;
    for (const auto& phrase : m_textObject->GetPhrases())
        anyClips = anyClips || phrase->GetTextState().GetRenderingMode() >= 4;
    // The text-state writer keeps the state in force on a stack of its own, here one entry.
    GraphicsStateStack texts;
    SavedGraphicsState bottom;
    texts.Pop(bottom);
    texts.Push(nullptr, textState.get());
    operators.Add(std::make_unique<CPOP_BT>());
    for (const auto& phrase : m_textObject->GetPhrases()) {
        if (anyClips && phrase->GetTextState().GetRenderingMode() < 4)
            continue;
        CText_Params clipping = phrase->GetTextState();
        clipping.SetRenderingMode(kClipOnly);
        CText_Params::WriteOperators(resources, clipping, operators, texts);
        float a, b, c, d, e, f;
        phrase->GetState().ctm.GetValues(a, b, c, d, e, f);
        operators.Add(std::make_unique<CPOP_Tm>(a, b, c, d, e, f));
        operators.Add(phrase->MakeShowOperator());
    }
    operators.Add(std::make_unique<CPOP_ET>());
    if (const SavedGraphicsState* written = texts.Top(); written && written->textState)
        textState = std::make_unique<CText_Params>(*written->textState);
}

} // namespace Zelk
