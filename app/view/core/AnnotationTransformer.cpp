/*
 * Drags one annotation with the mouse and turns the finished drag into a single undoable move. The
 * base classes turn pointer positions into a working matrix, m_objectMatrixStorage. Each move
 * converts that matrix to a rectangle and writes it into the annotation, and the release compares
 * the result with the rectangle of m_startMatrix before RecordMove files the change. Framed
 * annotations go through RectOf and the virtual ApplyToAnnotation, notes through NoteRectOf and
 * WriteRect.
 */
#include "app/view/core/AnnotationTransformer.h"

#include <algorithm>

#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/GUIAnnotation.h"
#include "engine/document/pages/BasePage.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/AnnotationsManager.h"

namespace Zelk::Gui {

namespace {

// The note's rectangle of a matrix: its corner and its extent.
Rectangle NoteRectOf(const Matrix& matrix)
{
    // GetValues fills all six numbers, but b and c play no part, so a turn or skew in the matrix
    // is dropped. The matrix (20, 0, 0, 20, 100, 700) gives the corner (100, 700) and the opposite
    // corner (120, 720).
    float a, b, c, d, e, f;
    matrix.GetValues(a, b, c, d, e, f);
    return Rectangle::ConstructFromValues(e, f + d, e + a, f);
}

// The finished move of an annotation that has its new Rect already: one undoable move pushed onto
// the document's history, and the page, its annotation store and the document flagged modified,
// so that the next save writes the annotation and closing asks first.
void RecordMove(App::PDFDocument& document, GUIAnnotation& wrapper, int32_t pageIndex,
                const Rectangle& before)
{
    Annotation* annotation = wrapper.GetAnnotation();
    BasePage* page = wrapper.GetPage();
    ZelkColontitleMng* colontitles = document.GetColontitleMng();
    // A document without an undo history skips the push but is still flagged modified below. The
    // old rectangle has to come from the caller, because the annotation already holds the new one.
    if (colontitles && colontitles->GetUndoHistory())
        colontitles->GetUndoHistory()->Push(
            std::make_unique<CMove_Annotation_Action>(false, pageIndex, *annotation, before));
    // The page is used unchecked here, so both callers return early when the wrapper has no page.
    page->SetModified(true);
    page->GetAnnotationsManager().SetModified(true);
    document.SetModifiedFlag(true);
}

} // namespace

// ---- AnnotationTransformer ----

AnnotationTransformer::AnnotationTransformer(int32_t pageIndex, GUIAnnotation& annotation,
                                             uint32_t frameColour)
    : AnchoredObjectsTransformer(annotation.GetLoadedDocument(), pageIndex,
                                 annotation.GetAnnotation()->GetMatrix(), frameColour),
      m_annotation(annotation)
{
}

AnnotationTransformer::~AnnotationTransformer()
{
    m_annotation.SetSelected(false);
    m_annotation.SetTransforming(false);
}

int32_t AnnotationTransformer::HitTest(const Point& point)
{
    const int32_t cursor = AnchoredObjectsTransformer::HitTest(point);
    if (cursor != kCursorNone)
        return cursor;
    return InUnitSquareOf(m_annotation.GetAnnotation()->GetMatrix(), point) ? kCursorMove : kCursorNone;
}

int32_t AnnotationTransformer::OnMouseDown(const Point& point)
{
    m_annotation.SetSelected(true);
    return AnchoredObjectsTransformer::OnMouseDown(point);
}

void AnnotationTransformer::OnMouseMove(const Point& point)
{
    AnchoredObjectsTransformer::OnMouseMove(point);
    ApplyToAnnotation();
    UpdateAnchors();
}

void AnnotationTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    AnchoredObjectsTransformer::OnMouseUp(point, pageBox);
    const Rectangle before = RectOf(m_startMatrix);
    // Both sides of the comparison go through RectOf, so a press and release without movement
    // gives equal rectangles and adds nothing to the history.
    if (before == RectOf(m_objectMatrixStorage) || !m_annotation.GetPage() || !m_document)
        return;
    // A pull-back onto the page reaches the annotation here.
    ApplyToAnnotation();
    UpdateAnchors();
    RecordMove(*m_document, m_annotation, GetPageIndex(), before);
}

Point AnnotationTransformer::GetCenter() const
{
    return PointThrough(m_annotation.GetAnnotation()->GetMatrix(), {0.5f, 0.5f});
}

// Maps two opposite corners of the unit square and orders just their x. The matrix (-50, 0, 0, 20,
// 200, 300) sends them to (200, 300) and (150, 320), so x runs from 150 to 200; with d = -20 the y
// values would stay in flipped order.
Rectangle AnnotationTransformer::RectOf(const Matrix& matrix)
{
    const Point low = PointThrough(matrix, {0.0f, 0.0f});
    const Point high = PointThrough(matrix, {1.0f, 1.0f});
    return Rectangle::ConstructFromValues(std::min(low.x, high.x), high.y, std::max(low.x, high.x), low.y);
}

void AnnotationTransformer::ApplyToAnnotation()
{
    m_annotation.GetAnnotation()->SetRect(RectOf(m_objectMatrixStorage));
}

// ---- WidgetAnnotationsTransformer ----

WidgetAnnotationsTransformer::WidgetAnnotationsTransformer(int32_t pageIndex, GUIWidgetAnnotation& widget)
    : AnnotationTransformer(pageIndex, widget), m_widget(widget)
{
}

void WidgetAnnotationsTransformer::ApplyToAnnotation()
{
    m_widget.SetRect(RectOf(m_objectMatrixStorage));
}

// ---- TextAnnotationTransformer ----

TextAnnotationTransformer::TextAnnotationTransformer(int32_t pageIndex, GUIAnnotation& annotation)
    : MatrixTransformer(pageIndex, m_objectMatrixStorage), m_annotation(annotation)
{
}

TextAnnotationTransformer::~TextAnnotationTransformer()
{
    m_annotation.SetSelected(false);
    m_annotation.SetTransforming(false);
}

int32_t TextAnnotationTransformer::HitTest(const Point& point)
{
    return InUnitSquareOf(m_annotation.GetAnnotation()->GetMatrix(), point) ? kCursorMove : kCursorNone;
}

int32_t TextAnnotationTransformer::OnMouseDown(const Point& point)
{
    // The constructor leaves this matrix at its default, so it is loaded at every press, before
    // the base class begins the drag from it.
    m_objectMatrixStorage = m_annotation.GetAnnotation()->GetMatrix();
    m_annotation.SetSelected(true);
    return MatrixTransformer::OnMouseDown(point);
}

void TextAnnotationTransformer::OnMouseMove(const Point& point)
{
    MatrixTransformer::OnMouseMove(point);
    WriteRect();
}

void TextAnnotationTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    MatrixTransformer::OnMouseUp(point, pageBox);
    App::PDFDocument* document = m_annotation.GetLoadedDocument();
    const Rectangle before = NoteRectOf(m_startMatrix);
    // Written before the tests, so that the final position reaches the annotation even when no
    // move is recorded, and so that GetRect below returns the new rectangle.
    WriteRect();
    if (before == m_annotation.GetAnnotation()->GetRect() || !document || !m_annotation.GetPage())
        return;
    RecordMove(*document, m_annotation, GetPageIndex(), before);
}

Point TextAnnotationTransformer::GetCenter() const
{
    return PointThrough(m_annotation.GetAnnotation()->GetMatrix(), {0.5f, 0.5f});
}

void TextAnnotationTransformer::WriteRect()
{
    m_annotation.GetAnnotation()->SetRect(NoteRectOf(m_objectMatrixStorage));
}

} // namespace Zelk::Gui
