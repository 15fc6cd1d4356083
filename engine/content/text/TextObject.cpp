#include "engine/content/text/TextObject.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/SoftMask.h"
#include "engine/content/operators/Text_Operators.h"

namespace Zelk {

TextObject::TextObject(std::shared_ptr<ClipList> clipList)
    : PageElement(kElementTextObject), m_clipList(std::move(clipList))
{
}

TextObject::~TextObject() = default;

void TextObject::Add(std::unique_ptr<CPhrase> phrase)
{
    phrase->SetTextObject(this);
    m_phrases.Add(std::move(phrase));
}

int32_t TextObject::IndexOfPhrase(const CPhrase* phrase) const
{
    for (int32_t i = 0; i < m_phrases.Count(); ++i)
        if (m_phrases[i].get() == phrase)
            return i;
    return -1;
}

std::unique_ptr<CPhrase> TextObject::RemovePhrase(const CPhrase* phrase)
{
    return m_phrases.RemoveAt(IndexOfPhrase(phrase));
}

void TextObject::DeletePhraseAt(int32_t index)
{
    m_phrases.RemoveAt(index);
}

void TextObject::InsertAfter(const CPhrase* existing, std::unique_ptr<CPhrase> phrase)
{
    // An anchor that is not here gives -1: the new run goes to the front.
    InsertAt(std::move(phrase), IndexOfPhrase(existing) + 1);
}

void TextObject::InsertAt(std::unique_ptr<CPhrase> phrase, int32_t index)
{
    phrase->SetTextObject(this);
    m_phrases.InsertAt(index, std::move(phrase));
}

void TextObject::DropClips()
{
    for (const auto& phrase : m_phrases)
        phrase->GetState().clipList.reset();
    m_clipList.reset();
}

bool TextObject::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    PageElementHitCounter::Next();
    for (const auto& phrase : m_phrases)
        if (phrase->HitTest(point, hit, stamp))
            return true;
    return false;
}

void TextObject::Draw(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas)
        return;
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    if (m_clipList)
        m_clipList->Apply(context);
    for (const auto& phrase : m_phrases) {
        if (context.IsStopped())
            return;
        // Each run composites as the path or image it stands beside would: at its state's
        // opacities, in its blend mode and through its soft mask.
        const GraphicsState& state = phrase->GetState();
        canvas.SaveState();
        CanvasStateGuard restoreRun(&canvas);
        canvas.strokeAlpha *= state.strokeAlpha;
        canvas.fillAlpha *= state.fillAlpha;
        canvas.blendMode = state.blendMode;
        if (state.softMask && state.softMask->GetGroup())
            state.softMask->Draw(context, *phrase);
        else
            phrase->DrawInternal(context);
    }
}

void TextObject::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                              CPDF_File& file)
{
    if (m_phrases.IsEmpty())
        return;
    m_phrases[0]->GetState().WriteState(operators, resources, stack, file);
    operators.Add(std::make_unique<CPOP_BT>());
    for (const auto& phrase : m_phrases)
        phrase->WriteContent(operators, resources, stack, file);
    operators.Add(std::make_unique<CPOP_ET>());
}

void TextObject::DrawHighlight(const DrawContext& context)
{
    if (!context.canvas)
        return;
    Region selected;
    for (const auto& phrase : m_phrases)
        selected.Union(*phrase->GetSelectionRegion());
    if (!selected.IsEmpty())
        context.canvas->InvertRegion(selected, Matrix());
}

Rectangle TextObject::GetBoundingRect() const
{
    Rectangle bounds;
    for (const auto& phrase : m_phrases)
        bounds.Union(phrase->GetBoundingRect());
    return bounds;
}

} // namespace Zelk
