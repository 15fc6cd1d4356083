/*
 * Makes notes, stamps, highlights and ink drawings on one page through a shared path. Each Create
 * function checks its own input and gives MakeOnPage a function that constructs the annotation.
 * MakeOnPage looks up the page, supplies the name and author, and passes the result to Finish,
 * which makes the wrapper and then changes the page, the manager and the document. Whatever can
 * end in a null result comes before the first of those changes, and new steps should keep to that
 * order.
 */
#include "app/view/core/AnnotationCreation.h"

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDFDate.h"

namespace Zelk::Gui {

namespace {

// A note is this many page units square.
constexpr float kNoteSize = 18.0f;

// The loaded document's page the tool works on; null without one.
Page* ToolPage(const AnnotationCreation& context)
{
    // The engine document is tested as well because it is dereferenced next. A null page is passed
    // on to MakeOnPage, which checks for it.
    if (!context.document.IsLoaded() || !context.document.GetEngineDocument())
        return nullptr;
    return context.document.GetEngineDocument()->GetPage(context.pageIndex);
}

// How a recipe ends: whether the new wrapper is selected and the popup opened.
struct Ending
{
    // The defaults serve notes and stamps: nothing is selected and the popup opens. A highlight
    // also asks to be selected, and ink asks to be selected with its popup closed.
    bool select = false;
    bool openPopup = true;
};

// The common end of every recipe: the wrapper first (an engine fault there discards the new
// annotation), then the page's store, the popup opened, the undoable addition and the flags.
// What the user puts on a page is printed with it: the annotation gets the Print flag.
std::shared_ptr<Annotation> Finish(const AnnotationCreation& context, Page& page,
                                   const std::shared_ptr<MarkupAnnotation>& annotation, Ending ending)
{
    // Nothing has been stored yet, so returning here simply drops the annotation.
    std::unique_ptr<GUIAnnotation> wrapper = MakeToolWrapper(context, annotation, &page);
    if (!wrapper)
        return nullptr;
    // The Print flag is added to the flags the constructor set, which stay as they are.
    annotation->SetFlags(annotation->GetFlags() | AnnotationsManager::kFlagPrint);
    page.GetAnnotationsManager().AddMarkupAnnotation(annotation);
    if (const std::shared_ptr<PopupAnnotation>& popup = annotation->GetPopup(); popup && ending.openPopup)
        popup->SetOpen(true);
    // The old selection is cleared first, so the new wrapper ends up as the selected one. This has
    // to happen before AddAnnotation, because the wrapper pointer is moved away there and is null
    // afterwards.
    if (ending.select) {
        context.manager.DeselectAll();
        wrapper->SetSelected(true);
    }
    context.manager.AddAnnotation(std::move(wrapper));
    // Page, annotation store and document each keep their own modified state, so all three are
    // told.
    page.SetModified(true);
    page.GetAnnotationsManager().SetModified(true);
    page.Invalidate();
    context.document.SetModifiedFlag(true);
    return annotation;
}

CUString NameOf(const AnnotationCreation& context)
{
    // Calling an empty std::function throws, so an unset maker yields a default CUString instead.
    // The author has no default maker, unlike the name, and stays blank unless the caller sets
    // one.
    return context.makeName ? context.makeName() : CUString();
}

CUString AuthorOf(const AnnotationCreation& context)
{
    return context.makeAuthor ? context.makeAuthor() : CUString();
}

} // namespace

// ---- The recipes ----

std::unique_ptr<GUIAnnotation> MakeToolWrapper(const AnnotationCreation& context,
                                               const std::shared_ptr<Annotation>& annotation, BasePage* page)
{
    // Starts with only the page index filled in, which is what remains when the view has not laid
    // the page out. The loop does not stop at a match, so the last placement with this index would
    // win.
    PagePlacement placement;
    placement.pageIndex = context.pageIndex;
    for (const PagePlacement& laidOut : context.manager.GetView().GetPlacements())
        if (laidOut.pageIndex == context.pageIndex)
            placement = laidOut;
    // Only the engine's exceptions become a null wrapper; others go on to the caller. A
    // makeWrapper set by the caller replaces WrapAnnotation entirely and gets the same placement.
    try {
        return context.makeWrapper ? context.makeWrapper(annotation, page, placement)
                                   : WrapAnnotation(annotation, page, &context.manager.GetView(), placement);
    } catch (const CZelk_Exception&) {
        return nullptr;
    }
}

namespace {

// A recipe on the tool's page: the annotation made from the document, its name and its author,
// then finished; nothing without a loaded document and its page.
template <class Make>
std::shared_ptr<Annotation> MakeOnPage(const AnnotationCreation& context, Ending ending, Make&& make)
{
    // The page is checked before the name and author are made, so a refused call does not run the
    // caller's makers.
    Page* page = ToolPage(context);
    if (!page)
        return nullptr;
    Document& document = *context.document.GetEngineDocument();
    // The make function runs before this call returns, which is why the recipes can capture their
    // parameters by reference.
    std::shared_ptr<MarkupAnnotation> annotation = make(document, NameOf(context), AuthorOf(context));
    return annotation ? Finish(context, *page, annotation, ending) : nullptr;
}

} // namespace

std::shared_ptr<Annotation> CreateNote(const AnnotationCreation& context, const Point& point)
{
    // Page space has y growing upwards, so the bottom edge is the point's y minus the size: a note
    // at (100, 700) covers x from 100 to 118 and y from 682 to 700.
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
        // Passing a Point instead of a Rectangle picks the StampAnnotation constructor that works
        // out the rectangle from the stamp's own size.
        return std::make_shared<StampAnnotation>(point, CUString(), name, author, document, stampIndex,
                                                 document.GetPredefinedAppStreams());
    });
}

std::shared_ptr<Annotation> CreateHighlight(const AnnotationCreation& context, const Rectangle& bounds,
                                            const std::vector<Quadrangle>& quads, uint32_t colour)
{
    // Tested before MakeOnPage, so no name is made for an empty selection. The bounds are used as
    // given and not computed from the quadrilaterals, so the caller must keep the two in
    // agreement.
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
    // Each usable stroke is built into a new Stroke object, so the annotation does not share the
    // pencil's point lists. From a null entry, an empty stroke, one with a single point and one
    // with 40 points, the last two are kept.
    InkAnnotation::Strokes drawn;
    for (const auto& stroke : strokes)
        if (stroke && !stroke->empty())
            drawn.push_back(std::make_shared<InkAnnotation::Stroke>(*stroke));
    if (drawn.empty())
        return nullptr;
    return MakeOnPage(context, {.select = true, .openPopup = false},
                      [&](Document& document, const CUString&, const CUString& author) {
                          // The mask clears the top byte and leaves the three colour bytes:
                          // 0xFF0000FF becomes 0x000000FF, pure red. The name that MakeOnPage
                          // supplies is left unused here.
                          return std::make_shared<InkAnnotation>(document, drawn, author, colour & 0xFFFFFFu,
                                                                 width);
                      });
}

} // namespace Zelk::Gui
