#pragma once

// The annotations the view's tools make on a page: a note at a point, a stamp in a rectangle or at
// a point, a highlight over text and the pencil's ink drawing. Each gets the user's name as its
// author (T) and, but the drawing, a new name (NM); it is printed with its page (the Print flag),
// joins its page's annotation store, gets an on-page wrapper that its manager keeps, and is
// recorded as one undoable step of the manager's view; the page and the document are then marked
// modified. A wrapper that cannot be made discards the annotation and leaves everything as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/shell/core/UserIdentity.h"
#include "app/view/core/GUIAnnotation.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Annotation;
class Document;
class Page;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

// What the tools need around the page they work on.
struct AnnotationCreation
{
    AnnotationCreation(App::PDFDocument& document, int32_t pageIndex, GUIAnnotationsManager& manager)
        : document(document), pageIndex(pageIndex), manager(manager)
    {
    }

    App::PDFDocument& document;
    int32_t pageIndex = 0;
    // Keeps the new wrapper and records the addition in its view's edit record.
    GUIAnnotationsManager& manager;
    // Name and author of the new annotation.
    std::function<CUString()> makeName = App::CreateGuidString;
    std::function<CUString()> makeAuthor;
    // Makes the on-page wrapper at the page's placement; may throw the engine's exceptions. Unset:
    // the wrapper of the annotation's kind on the manager's view.
    std::function<std::unique_ptr<GUIAnnotation>(std::shared_ptr<Annotation>, BasePage*,
                                                 const PagePlacement&)>
        makeWrapper;
};

// The wrapper of a new annotation of the tool's page, placed where the manager's view lays the page
// out (only its index when the page is not laid out); null when none can be made.
std::unique_ptr<GUIAnnotation> MakeToolWrapper(const AnnotationCreation& context,
                                               const std::shared_ptr<Annotation>& annotation, BasePage* page);

// The new annotation, null when nothing was made (no loaded document or page, or no wrapper).
// The note's top-left corner is the point, 18 units square.
std::shared_ptr<Annotation> CreateNote(const AnnotationCreation& context, const Point& point);
// The built-in stamp of the index given over the rectangle, or with its top-left corner at the
// point in the stamp's own size.
std::shared_ptr<Annotation> CreateStampInRect(const AnnotationCreation& context, const Rectangle& rect,
                                              int32_t stampIndex);
std::shared_ptr<Annotation> CreateStampAtPoint(const AnnotationCreation& context, const Point& point,
                                               int32_t stampIndex);
// A highlight of the colour (0x00BBGGRR, as the commands carry it) over the text quadrilaterals; nothing
// without any. The new wrapper is selected.
std::shared_ptr<Annotation> CreateHighlight(const AnnotationCreation& context, const Rectangle& bounds,
                                            const std::vector<Quadrangle>& quads, uint32_t colour);
// The pencil's strokes (page-space points) as one ink drawing of the colour (0x00BBGGRR) and line
// width, its popup closed; strokes without a point are left out, and nothing is made without any.
// The new wrapper is selected, so that the drawing is pressed, deleted and given its menu at once.
using InkStrokes = std::vector<std::shared_ptr<std::vector<Point>>>;
std::shared_ptr<Annotation> CreateInk(const AnnotationCreation& context, const InkStrokes& strokes,
                                      uint32_t colour, float width);

} // namespace Zelk::Gui
