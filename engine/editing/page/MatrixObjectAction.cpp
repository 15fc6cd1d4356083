/*
 * Do and Undo differ only in which stored matrix they hand to the virtual Apply, under the page's
 * pause, so a subclass changes what is written without touching that order. The locations come
 * from the same two matrices and not from the element. SetMatrices has to run before Do, which
 * would otherwise write the identity.
 */
#include "engine/editing/page/MatrixObjectAction.h"

#include <cmath>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

// The false direction flag plays no part in Do or Undo here; the matrix handed to Apply decides
// the direction.
MatrixObjectAction::MatrixObjectAction(GraphicsObject& element, int32_t pageIndex)
    : RollableAction(false, pageIndex), m_element(element)
{
}

void MatrixObjectAction::SetMatrices(const Matrix& before, const Matrix& after)
{
    m_before = before;
    m_after = after;
}

void MatrixObjectAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Apply(m_after);
}

void MatrixObjectAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Apply(m_before);
}

ActionLocation MatrixObjectAction::GetLocationAfterUndo() const
{
    // A matrix that scales by 200 and 100 and shifts by (50, 20) takes (0.5, 0.5) to (150, 70).
    return CentreThrough(m_before, {0.5f, 0.5f});
}

ActionLocation MatrixObjectAction::GetLocationAfterRedo() const
{
    return CentreThrough(m_after, {0.5f, 0.5f});
}

void MatrixObjectAction::Apply(const Matrix& matrix)
{
    // Assignment keeps the CTM's own listener and tells it.
    m_element.GetState().ctm = matrix;
}

ActionLocation MatrixObjectAction::CentreThrough(const Matrix& matrix, Point point) const
{
    matrix.TransformPoint(point);
    return {pageIndex, point};
}

MatrixCropAction::MatrixCropAction(GraphicsObject& element, int32_t pageIndex, Repository& repository)
    : MatrixObjectAction(element, pageIndex), m_repository(repository)
{
}

void MatrixCropAction::Apply(const Matrix& matrix)
{
    SetElementCropClip(m_element, matrix, m_repository);
}

MatrixClippingAction::MatrixClippingAction(GraphicsObject& clipPath, int32_t pageIndex,
                                           const Rectangle& bounds)
    : MatrixObjectAction(clipPath, pageIndex), m_bounds(bounds)
{
}

// The bounds must be the path's before its matrix, since placed bounds would be transformed twice
// here.
ActionLocation MatrixClippingAction::GetLocationAfterUndo() const
{
    return CentreThrough(m_before, Centre());
}

ActionLocation MatrixClippingAction::GetLocationAfterRedo() const
{
    return CentreThrough(m_after, Centre());
}

Point MatrixClippingAction::Centre() const
{
    return {m_bounds.x1 + std::fabs(m_bounds.x2 - m_bounds.x1) / 2.0f,
            m_bounds.y1 + std::fabs(m_bounds.y2 - m_bounds.y1) / 2.0f};
}

} // namespace Zelk
