/*
 * Turns freehand strokes into one ink annotation on a page. Everything that can fail comes first,
 * so the undo history and the page's modified state change only once the page's annotations
 * manager has accepted the annotation.
 */
#include "app/view/core/InkFromPencil.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/InkAnnotation.h"

namespace Zelk::Gui {

std::shared_ptr<InkAnnotation>
AddInkAnnotation(Document& document, UndoHistory& history, int32_t pageIndex,
                 const std::vector<std::shared_ptr<std::vector<Point>>>& strokes, uint32_t colour,
                 float width)
{
    if (pageIndex < 0 || pageIndex >= document.GetPageCount())
        return nullptr;
    InkAnnotation::Strokes drawn;
    // Points are copied, so the annotation does not share the caller's lists. Strokes of 5, 0 and
    // 2 points give two strokes.
    for (const auto& stroke : strokes)
        if (stroke && !stroke->empty())
            drawn.push_back(std::make_shared<InkAnnotation::Stroke>(*stroke));
    if (drawn.empty())
        return nullptr;
    Page* page = document.GetPage(pageIndex);
    if (!page)
        return nullptr;
    // The mask drops the top byte: 0xFF0000FF becomes 0x0000FF.
    auto ink = std::make_shared<InkAnnotation>(document, drawn, CUString(), colour & 0xFFFFFFu, width);
    if (!page->GetAnnotationsManager().AddMarkupAnnotation(ink))
        return nullptr;
    history.Push(std::make_unique<CAdd_Annotation_Action>(false, pageIndex, *ink));
    page->SetModified(true);
    page->Invalidate();
    return ink;
}

} // namespace Zelk::Gui
