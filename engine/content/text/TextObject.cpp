#include "engine/content/text/TextObject.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/operators/GraphicsState_Operators.h"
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

void TextObject::InsertAfterEach(std::vector<Insertion> insertions)
{
    std::unordered_map<const CPhrase*, size_t> byAnchor;
    size_t added = 0;
    for (size_t i = 0; i < insertions.size(); ++i) {
        added += insertions[i].runs.size();
        for (const std::unique_ptr<CPhrase>& run : insertions[i].runs)
            run->SetTextObject(this);
        // A second batch for the same run follows the first.
        const auto [at, fresh] = byAnchor.emplace(insertions[i].after, i);
        if (!fresh) {
            std::vector<std::unique_ptr<CPhrase>>& first = insertions[at->second].runs;
            std::move(insertions[i].runs.begin(), insertions[i].runs.end(), std::back_inserter(first));
            insertions[i].runs.clear();
        }
    }
    std::vector<std::unique_ptr<CPhrase>>& old = m_phrases.Items();
    std::vector<std::unique_ptr<CPhrase>> merged;
    merged.reserve(old.size() + added);
    const auto take = [&](Insertion& insertion) {
        for (std::unique_ptr<CPhrase>& run : insertion.runs)
            merged.push_back(std::move(run));
        insertion.runs.clear();
    };
    // Batches whose run is not here go first.
    std::vector<bool> anchored(insertions.size(), false);
    for (const std::unique_ptr<CPhrase>& phrase : old)
        if (const auto found = byAnchor.find(phrase.get()); found != byAnchor.end())
            anchored[found->second] = true;
    for (size_t i = 0; i < insertions.size(); ++i)
        if (!anchored[i])
            take(insertions[i]);
    for (std::unique_ptr<CPhrase>& phrase : old) {
        const CPhrase* anchor = phrase.get();
        merged.push_back(std::move(phrase));
        if (const auto found = byAnchor.find(anchor); found != byAnchor.end())
            take(insertions[found->second]);
    }
    old = std::move(merged);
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
    // Text is drawn smoothed: turned on once here, each run finds it on.
    canvas.SetAntialias(true);
    // A run leaves the canvas's state as it found it (what it changes it saves and puts back
    // itself): between runs only the opacities and the blend mode are set anew, from the
    // object's, which the restore at the end puts back.
    const float strokeAlpha = canvas.strokeAlpha;
    const float fillAlpha = canvas.fillAlpha;
    for (const auto& phrase : m_phrases) {
        if (context.IsStopped())
            return;
        // Each run composites as the path or image it stands beside would: at its state's
        // opacities, in its blend mode and through its soft mask.
        const GraphicsState& state = phrase->GetPaintState();
        canvas.strokeAlpha = strokeAlpha * state.strokeAlpha;
        canvas.fillAlpha = fillAlpha * state.fillAlpha;
        canvas.blendMode = state.blendMode;
        if (state.softMask && state.softMask->GetGroup())
            state.softMask->Draw(context, *phrase);
        else
            phrase->DrawInternal(context);
    }
}

namespace {

bool SameValues(const Matrix& first, const Matrix& second)
{
    float a[6], b[6];
    first.GetValues(a[0], a[1], a[2], a[3], a[4], a[5]);
    second.GetValues(b[0], b[1], b[2], b[3], b[4], b[5]);
    return std::equal(std::begin(a), std::end(a), std::begin(b));
}

// Whether the runs can share one BT ... ET under one cm: the same user matrix, clip and what is
// set inside the level (a placed soft mask, ExtGStates kept as read).
bool ShareLevel(const CPhrase& first, const CPhrase& second)
{
    const GraphicsState& a = first.GetPaintState();
    const GraphicsState& b = second.GetPaintState();
    return SameValues(first.GetUserMatrix(), second.GetUserMatrix()) && a.clipList == b.clipList &&
           a.SamePlacement(b);
}

} // namespace

void TextObject::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                              CPDF_File& file)
{
    // Runs shown under one CTM go into one BT ... ET; under a CTM other than the identity (or a
    // soft mask placed by one) it is bracketed by q, the cm and Q, so that line widths, dashes
    // and masks hold in the space they were given in.
    const int32_t count = m_phrases.Count();
    for (int32_t first = 0; first < count;) {
        CPhrase& lead = *m_phrases[first];
        int32_t end = first + 1;
        while (end < count && ShareLevel(lead, *m_phrases[end]))
            ++end;
        lead.GetPaintState().WriteState(operators, resources, stack, file);
        const Matrix& base = lead.GetUserMatrix();
        const bool bracket = !base.IsExactIdentity() || lead.GetPaintState().NeedsPlacement();
        if (bracket) {
            operators.Add(std::make_unique<CPOP_q>());
            // The level the Q comes back to: the state in force now.
            const SavedGraphicsState* top = stack.Top();
            stack.Push(top ? top->state.get() : nullptr, top ? top->textState.get() : nullptr);
            lead.GetPaintState().WritePlacement(operators, resources, base);
        }
        operators.Add(std::make_unique<CPOP_BT>());
        for (int32_t i = first; i < end; ++i)
            m_phrases[i]->WriteUnder(operators, resources, stack, file, bracket ? base : Matrix());
        operators.Add(std::make_unique<CPOP_ET>());
        if (bracket) {
            operators.Add(std::make_unique<CPOP_Q>());
            SavedGraphicsState inside;
            stack.Pop(inside);
        }
        first = end;
    }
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
