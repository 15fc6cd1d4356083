#pragma once

// The annotations the view's tools make on a page: a note at a point, a stamp in a rectangle or at
// a point, a highlight over text and the pencil's ink drawing. Each gets the user's name as its
// author (T) and, but the drawing, a new name (NM); it is printed with its page (the Print flag),
// joins its page's annotation store, gets an on-page wrapper that its manager keeps, and is
// recorded as one undoable step; the page and the document are then marked modified. A wrapper
// that cannot be made discards the annotation and leaves everything as it was.
//
// AnnotationWrappers is the on-page manager the tools and the pointer handlers use: the wrappers
// of one kind of annotation, hit-tested, selected and deleted through the document's history.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

class AnnotationWrappers
{
public:
    // Keeps the wrapper and records the annotation's addition (done already) on the history.
    void AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper, int32_t pageIndex, UndoHistory* history);
    // Hides the annotation (undoably) and drops its wrapper; false when it is not one of these.
    bool DeleteAnnotation(Document* document, GUIAnnotation* wrapper, int32_t pageIndex,
                          UndoHistory* history);
    bool DeleteSelected(Document* document, int32_t pageIndex, UndoHistory* history);
    // The topmost wrapper of the page whose visible, not deleted annotation's Rect holds the point
    // (edges included); null when none.
    GUIAnnotation* HitTest(const BasePage* page, const Point& point) const;
    void DeselectAll();
    GUIAnnotation* GetSelectedAnnotation() const;
    // The annotation a context menu works on.
    void SetContextAnnotation(GUIAnnotation* wrapper) { m_context = wrapper; }
    GUIAnnotation* GetContextAnnotation() const { return m_context; }
    // Drops every wrapper (a new layout or document).
    void ResetWrappers();
    const std::vector<std::unique_ptr<GUIAnnotation>>& GetWrappers() const { return m_wrappers; }

private:
    std::vector<std::unique_ptr<GUIAnnotation>> m_wrappers;
    GUIAnnotation* m_context = nullptr;
};

// A new annotation's name: a GUID without braces, empty when none can be made.
CUString NewAnnotationName();

// What the tools need around the page they work on.
struct AnnotationCreation
{
    AnnotationCreation(App::PDFDocument& document, int32_t pageIndex, AnnotationWrappers& manager)
        : document(document), pageIndex(pageIndex), manager(manager)
    {
    }

    App::PDFDocument& document;
    int32_t pageIndex = 0;
    AnnotationWrappers& manager;
    // Where the addition is recorded; null: the history the header/footer manager lends.
    UndoHistory* history = nullptr;
    // Name and author of the new annotation.
    std::function<CUString()> makeName = NewAnnotationName;
    std::function<CUString()> makeAuthor;
    // Makes the on-page wrapper; may throw the engine's exceptions.
    std::function<std::unique_ptr<GUIAnnotation>(std::shared_ptr<Annotation>, BasePage*)> makeWrapper;
};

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
