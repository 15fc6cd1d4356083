/*
 * Turns a finished drag of an object, or of its crop frame, into an undoable page edit. The
 * dragged matrix is in m_objectMatrixStorage; on mouse up it is compared with the one the object
 * holds, and a difference becomes an action that is done at once and passed to RecordPageEdit.
 * Objects and frames are both treated as the unit square carried onto the page by a matrix.
 */
#include "app/view/core/GraphicObjectsTransformer.h"

#include <algorithm>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/page/MatrixObjectAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk::Gui {

// The header/footer manager is offered the action first, and if it takes it, the doing, pushing
// and page marking here are skipped. Otherwise the action is done if perform asks for it, then
// pushed, since the push moves it away. The document must have its engine document, which both
// OnMouseUp methods test beforehand.
void RecordPageEdit(App::PDFDocument& document, int32_t pageIndex, const PageElement* element,
                    std::unique_ptr<RollableAction> action, bool perform)
{
    Document* engine = document.GetEngineDocument();
    ZelkColontitleMng* colontitles = document.GetColontitleMng();
    if (!colontitles || !colontitles->RecordBlockAction(element, action, perform)) {
        if (perform)
            action->Do(engine);
        if (colontitles && colontitles->GetUndoHistory())
            colontitles->GetUndoHistory()->Push(std::move(action));
        if (Page* page = engine->GetPage(pageIndex)) {
            page->SetModified(true);
            page->Invalidate();
        }
    }
    document.SetModifiedFlag(true);
}

// ---- GraphicObjectsTransformer ----

GraphicObjectsTransformer::GraphicObjectsTransformer(App::PDFDocument* document, int32_t pageIndex,
                                                     GraphicsObject& object, uint32_t frameColour)
    : AnchoredObjectsTransformer(document, pageIndex, object.GetCtm(), frameColour), m_object(object)
{
}

int32_t GraphicObjectsTransformer::HitTest(const Point& point)
{
    // The anchors are asked first, so a point on one of them keeps its own cursor even where it
    // also lies inside the object.
    const int32_t cursor = AnchoredObjectsTransformer::HitTest(point);
    if (cursor != kCursorNone)
        return cursor;
    return InUnitSquareOf(m_object.GetCtm(), point) ? kCursorMove : kCursorNone;
}

void GraphicObjectsTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    AnchoredObjectsTransformer::OnMouseUp(point, pageBox);
    // A click that left the matrix as it was records nothing.
    if (!(m_object.GetCtm() != m_objectMatrixStorage) || !m_document || !m_document->GetEngineDocument())
        return;
    auto action = std::make_unique<MatrixObjectAction>(m_object, GetPageIndex());
    action->SetMatrices(m_object.GetCtm(), m_objectMatrixStorage);
    action->Do(m_document->GetEngineDocument());
    UpdateAnchors();
    // Passes false because the action has just been done; true would have it done a second time.
    RecordPageEdit(*m_document, GetPageIndex(), &m_object, std::move(action), false);
}

Point GraphicObjectsTransformer::GetCenter() const
{
    // The middle of the unit square. With a matrix scaling by 200 and 100 and moving by 50 and
    // 300, it lands on (150, 350).
    Point centre{0.5f, 0.5f};
    m_object.GetCtm().TransformPoint(centre);
    return centre;
}

Rectangle GraphicObjectsTransformer::GetObjectBounds() const
{
    // All four corners are transformed before the bounds are taken, so a rotated object gets the
    // upright box around it.
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    m_object.GetCtm().TransformQuad(quad);
    return quad.GetBoundingRect();
}

// ---- CropTransformer ----

CropTransformer::CropTransformer(App::PDFDocument* document, int32_t pageIndex, GraphicsObject& object,
                                 uint32_t frameColour)
    : GraphicObjectsTransformer(document, pageIndex, object, frameColour)
{
}

int32_t CropTransformer::HitTest(const Point& point)
{
    // Goes past the parent class, whose test would accept a point anywhere in the object; here
    // only the crop frame can be grabbed to move.
    const int32_t cursor = AnchoredObjectsTransformer::HitTest(point);
    if (cursor != kCursorNone)
        return cursor;
    return InUnitSquareOf(m_objectMatrixStorage, point) ? kCursorMove : kCursorNone;
}

void CropTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    // The parent's version is not called, as it would record the frame's matrix as a change to the
    // object's own.
    MatrixTransformer::OnMouseUp(point, pageBox);
    // An object not yet cropped is compared with its own matrix, as if its frame covered it whole.
    const Matrix reference = m_object.GetCropClip() ? m_object.GetCropMatrix() : m_object.GetCtm();
    if (!(reference != m_objectMatrixStorage) || !m_document || !m_document->GetEngineDocument())
        return;
    UpdateAnchors();
    Repository* repository = m_document->GetEngineDocument()->GetRepository();
    if (!repository)
        return;
    auto action = std::make_unique<MatrixCropAction>(m_object, GetPageIndex(), *repository);
    action->SetMatrices(reference, m_objectMatrixStorage);
    action->Do(m_document->GetEngineDocument());
    RecordPageEdit(*m_document, GetPageIndex(), &m_object, std::move(action), false);
}

void CropTransformer::Draw(Canvas& canvas)
{
    AnchoredObjectsTransformer::Draw(canvas);
    DrawOutline(canvas, m_object.GetCtm(), kImageOutlineColour);
}

std::array<float, 4> CropTransformer::ClippedFrame() const
{
    // Undoing the object's matrix expresses the frame in the object's unit square. For an object
    // 200 by 100 at the origin, a frame 100 by 50 at (50, 25) gives 0.25, 0.25, 0.75, 0.75. Parts
    // beyond the object are cut off by the clamp.
    Matrix inverse = m_object.GetCtm();
    inverse.Invert();
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    (m_objectMatrixStorage * inverse).TransformQuad(quad);
    Rectangle frame = quad.GetBoundingRect();
    frame.Normalize();
    return {std::clamp(frame.x1, 0.0f, 1.0f), std::clamp(frame.y1, 0.0f, 1.0f),
            std::clamp(frame.x2, 0.0f, 1.0f), std::clamp(frame.y2, 0.0f, 1.0f)};
}

Rectangle CropTransformer::GetCropFractions() const
{
    const auto [left, lower, right, upper] = ClippedFrame();
    Rectangle fractions;
    fractions.x1 = left;
    // Heights are turned to count from the top: a lower edge of 0.1 and an upper of 0.6 give y1
    // 0.9 and y2 0.4, so y1 is the larger.
    fractions.y1 = 1.0f - lower;
    fractions.x2 = right;
    fractions.y2 = 1.0f - upper;
    return fractions;
}

Matrix CropTransformer::GetCropMatrix() const
{
    const auto [left, lower, right, upper] = ClippedFrame();
    // Maps the unit square onto the clipped part first and then onto the page, so the result never
    // reaches outside the object, even if the dragged frame does.
    return Matrix(right - left, 0.0f, 0.0f, upper - lower, left, lower) * m_object.GetCtm();
}

} // namespace Zelk::Gui
