#include "app/view/core/AnnotationCreation.h"

#include <algorithm>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/PDFDate.h"

namespace Zelk::Gui {

namespace {

// A note is this many page units square.
constexpr float kNoteSize = 18.0f;

bool RectHolds(const Rectangle& rect, const Point& point)
{
    Rectangle r = rect;
    r.Normalize();
    return point.x >= r.x1 && point.x <= r.x2 && point.y >= r.y1 && point.y <= r.y2;
}

UndoHistory* HistoryOf(App::PDFDocument& document)
{
    ZelkColontitleMng* colontitles = document.GetColontitleMng();
    return colontitles ? colontitles->GetUndoHistory() : nullptr;
}

// The loaded document's page the tool works on; null without one.
Page* ToolPage(const AnnotationCreation& context)
{
    if (!context.document.IsLoaded() || !context.document.GetEngineDocument())
        return nullptr;
    return context.document.GetEngineDocument()->GetPage(context.pageIndex);
}

// How a recipe ends: whether the new wrapper is selected and the popup opened.
struct Ending
{
    bool select = false;
    bool openPopup = true;
};

// The common end of every recipe: the wrapper first (an engine fault there discards the new
// annotation), then the page's store, the popup opened, the undoable addition and the flags.
// What the user puts on a page is printed with it: the annotation gets the Print flag.
std::shared_ptr<Annotation> Finish(const AnnotationCreation& context, Page& page,
                                   const std::shared_ptr<MarkupAnnotation>& annotation, Ending ending)
{
    std::unique_ptr<GUIAnnotation> wrapper;
    try {
        wrapper = context.makeWrapper ? context.makeWrapper(annotation, &page)
                                      : WrapAnnotation(annotation, &page, nullptr);
    } catch (const CZelk_Exception&) {
        return nullptr;
    }
    if (!wrapper)
        return nullptr;
    annotation->SetFlags(annotation->GetFlags() | AnnotationsManager::kFlagPrint);
    page.GetAnnotationsManager().AddMarkupAnnotation(annotation);
    if (const std::shared_ptr<PopupAnnotation>& popup = annotation->GetPopup(); popup && ending.openPopup)
        popup->SetOpen(true);
    if (ending.select) {
        context.manager.DeselectAll();
        wrapper->SetSelected(true);
    }
    context.manager.AddAnnotation(std::move(wrapper), context.pageIndex,
                                  context.history ? context.history : HistoryOf(context.document));
    page.SetModified(true);
    page.GetAnnotationsManager().SetModified(true);
    page.Invalidate();
    context.document.SetModifiedFlag(true);
    return annotation;
}

CUString NameOf(const AnnotationCreation& context)
{
    return context.makeName ? context.makeName() : CUString();
}

CUString AuthorOf(const AnnotationCreation& context)
{
    return context.makeAuthor ? context.makeAuthor() : CUString();
}

} // namespace

// ---- AnnotationWrappers ----

void AnnotationWrappers::AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper, int32_t pageIndex,
                                       UndoHistory* history)
{
    if (history)
        history->Push(std::make_unique<CAdd_Annotation_Action>(false, pageIndex, *wrapper->GetAnnotation()));
    m_wrappers.push_back(std::move(wrapper));
}

bool AnnotationWrappers::DeleteAnnotation(Document* document, GUIAnnotation* wrapper, int32_t pageIndex,
                                          UndoHistory* history)
{
    const auto found = std::find_if(m_wrappers.begin(), m_wrappers.end(),
                                    [wrapper](const auto& held) { return held.get() == wrapper; });
    if (!wrapper || found == m_wrappers.end())
        return false;
    Annotation& annotation = *wrapper->GetAnnotation();
    auto action = std::make_unique<CDelete_Annotation_Action>(false, pageIndex, annotation);
    action->Do(document);
    if (history)
        history->Push(std::move(action));
    if (BasePage* page = wrapper->GetPage()) {
        page->SetModified(true);
        page->GetAnnotationsManager().SetModified(true);
    }
    if (m_context == wrapper)
        m_context = nullptr;
    m_wrappers.erase(found);
    return true;
}

bool AnnotationWrappers::DeleteSelected(Document* document, int32_t pageIndex, UndoHistory* history)
{
    return DeleteAnnotation(document, GetSelectedAnnotation(), pageIndex, history);
}

GUIAnnotation* AnnotationWrappers::HitTest(const BasePage* page, const Point& point) const
{
    for (auto it = m_wrappers.rbegin(); it != m_wrappers.rend(); ++it) {
        const Annotation* annotation = (*it)->GetAnnotation();
        if ((*it)->GetPage() == page && annotation->IsVisible() && !annotation->IsDeleted() &&
            RectHolds(annotation->GetRect(), point))
            return it->get();
    }
    return nullptr;
}

void AnnotationWrappers::DeselectAll()
{
    for (const auto& wrapper : m_wrappers)
        wrapper->SetSelected(false);
}

GUIAnnotation* AnnotationWrappers::GetSelectedAnnotation() const
{
    for (const auto& wrapper : m_wrappers)
        if (wrapper->IsSelected())
            return wrapper.get();
    return nullptr;
}

void AnnotationWrappers::ResetWrappers()
{
    m_context = nullptr;
    m_wrappers.clear();
}

// ---- The recipes ----

CUString NewAnnotationName()
{
    try {
        return PDFZelk::NewGuidString();
    } catch (const std::exception&) {
        return CUString();
    }
}

namespace {

// A recipe on the tool's page: the annotation made from the document, its name and its author,
// then finished; nothing without a loaded document and its page.
template <class Make>
std::shared_ptr<Annotation> MakeOnPage(const AnnotationCreation& context, Ending ending, Make&& make)
{
    Page* page = ToolPage(context);
    if (!page)
        return nullptr;
    Document& document = *context.document.GetEngineDocument();
    std::shared_ptr<MarkupAnnotation> annotation = make(document, NameOf(context), AuthorOf(context));
    return annotation ? Finish(context, *page, annotation, ending) : nullptr;
}

} // namespace

std::shared_ptr<Annotation> CreateNote(const AnnotationCreation& context, const Point& point)
{
    const Rectangle rect =
        Rectangle::ConstructFromValues(point.x, point.y, point.x + kNoteSize, point.y - kNoteSize);
    return MakeOnPage(context, {}, [&](Document& document, const CUString& name, const CUString& author) {
        return std::make_shared<TextAnnotation>(rect, CUString(), name, PDFDate(), author, document,
                                                document.GetPredefinedAppStreams());
    });
}

std::shared_ptr<Annotation> CreateStampInRect(const AnnotationCreation& context, const Rectangle& rect,
                                              int32_t stampIndex)
{
    return MakeOnPage(context, {}, [&](Document& document, const CUString& name, const CUString& author) {
        return std::make_shared<StampAnnotation>(rect, CUString(), name, author, document, stampIndex,
                                                 document.GetPredefinedAppStreams());
    });
}

std::shared_ptr<Annotation> CreateStampAtPoint(const AnnotationCreation& context, const Point& point,
                                               int32_t stampIndex)
{
    return MakeOnPage(context, {}, [&](Document& document, const CUString& name, const CUString& author) {
        return std::make_shared<StampAnnotation>(point, CUString(), name, author, document, stampIndex,
                                                 document.GetPredefinedAppStreams());
    });
}

std::shared_ptr<Annotation> CreateHighlight(const AnnotationCreation& context, const Rectangle& bounds,
                                            const std::vector<Quadrangle>& quads, uint32_t colour)
{
    if (quads.empty())
        return nullptr;
    return MakeOnPage(context, {.select = true},
                      [&](Document& document, const CUString& name, const CUString& author) {
                          return std::make_shared<TextMarkupAnnotation>(bounds, CUString(), name, author,
                                                                        colour, quads, document);
                      });
}

std::shared_ptr<Annotation> CreateInk(const AnnotationCreation& context, const InkStrokes& strokes,
                                      uint32_t colour, float width)
{
    InkAnnotation::Strokes drawn;
    for (const auto& stroke : strokes)
        if (stroke && !stroke->empty())
            drawn.push_back(std::make_shared<InkAnnotation::Stroke>(*stroke));
    if (drawn.empty())
        return nullptr;
    return MakeOnPage(context, {.select = true, .openPopup = false},
                      [&](Document& document, const CUString&, const CUString& author) {
                          return std::make_shared<InkAnnotation>(document, drawn, author, colour & 0xFFFFFFu,
                                                                 width);
                      });
}

} // namespace Zelk::Gui
