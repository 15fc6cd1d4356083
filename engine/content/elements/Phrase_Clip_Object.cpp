#include "engine/content/elements/Phrase_Clip_Object.h"

#include <span>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/text/TextObject.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {

namespace {

// Twice the signed area the path's figures enclose, control points taken as corners: its sign
// tells which way the outer outlines turn.
double SignedArea(const Path& path)
{
    double area = 0.0;
    const std::span<const PathPoint> points = path.GetElements();
    size_t figure = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const bool last = i + 1 == points.size() || points[i + 1].kind == PathPointKind::Start;
        const Point& a = points[i].point;
        const Point& b = last ? points[figure].point : points[i + 1].point;
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        if (last)
            figure = i + 1;
    }
    return area;
}

// The path with every figure run backwards (same points, the other way round).
std::shared_ptr<Path> Reversed(const Path& path)
{
    auto reversed = std::make_shared<Path>(path.GetFillMode());
    const std::span<const PathPoint> points = path.GetElements();
    size_t start = 0;
    while (start < points.size()) {
        size_t end = start + 1;
        while (end < points.size() && points[end].kind != PathPointKind::Start)
            ++end;
        reversed->StartFigure();
        // From the figure's last point back to its first, segment by segment.
        size_t i = end - 1;
        while (i > start) {
            if (points[i].kind == PathPointKind::Bezier && i >= start + 3) {
                reversed->AddBezierPoints(points[i].point, points[i - 1].point, points[i - 2].point,
                                          points[i - 3].point);
                i -= 3;
            } else {
                reversed->AddLinePoints(points[i].point, points[i - 1].point);
                --i;
            }
        }
        if (points[end - 1].closesFigure)
            reversed->CloseFigure();
        start = end;
    }
    return reversed;
}

} // namespace

void CPhrase_Clip_Object::Apply(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas || !m_textObject || m_textObject->IsEmpty())
        return;
    // One path of every glyph rather than a union of clips: the canvas keeps an intersection
    // natively, where a union would turn the clip into a coverage mask of the whole surface.
    // Under the non-zero rule that path is the union of the glyphs only when all of them turn
    // the same way: a run mirrored by its matrix, or of a font whose outlines turn the other
    // way, is turned round first, so that overlapping runs leave no hole.
    Path glyphs(Path::kFillWinding);
    for (const auto& phrase : m_textObject->GetPhrases()) {
        const std::shared_ptr<const Path> outline = phrase->GetTextPath(context.stop);
        if (context.IsStopped())
            return;
        const std::shared_ptr<Path> placed = outline->Clone();
        placed->GetMatrix() = phrase->GetCtm();
        glyphs.AddPath(SignedArea(*placed) < 0.0 ? *Reversed(*placed) : *placed);
    }
    context.canvas->SetSmoothClipPath(glyphs, kClipIntersect);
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
        phrase->GetCtm().GetValues(a, b, c, d, e, f);
        operators.Add(std::make_unique<CPOP_Tm>(a, b, c, d, e, f));
        operators.Add(phrase->MakeShowOperator());
    }
    operators.Add(std::make_unique<CPOP_ET>());
    if (const SavedGraphicsState* written = texts.Top(); written && written->textState)
        textState = std::make_unique<CText_Params>(*written->textState);
}

} // namespace Zelk
