#pragma once

// The undoable change of a page object's placement: MatrixObjectAction writes one of two stored
// element matrices into the object (a move, resize or turn of the object), MatrixCropAction one
// of two crop matrices (the object's crop clip is made anew from it), and MatrixClippingAction
// the matrix of a clip's path, showing the clip's centre afterwards. The stored matrices are
// written without reading the object, so any number of undos and redos give the same two states.
// The object (and the repository) are borrowed from the document.
#include <cstdint>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class GraphicsObject;
class Repository;

class MatrixObjectAction : public RollableAction
{
public:
    // Both matrices the identity until SetMatrices.
    MatrixObjectAction(GraphicsObject& element, int32_t pageIndex);

    // The matrices before and after the change (their values only).
    void SetMatrices(const Matrix& before, const Matrix& after);

    // The after matrix into the object's CTM (its listener told), the page's rendering held off.
    void Do(Document* document) override;
    // The before matrix likewise.
    void Undo(Document* document) override;
    // The page and the object's centre, the point (0.5, 0.5) through before or after.
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

    const Matrix& GetBefore() const { return m_before; }
    const Matrix& GetAfter() const { return m_after; }

protected:
    // Writes the matrix into the object; Do and Undo call it under the page's pause.
    virtual void Apply(const Matrix& matrix);
    // The page and the point through the matrix.
    ActionLocation CentreThrough(const Matrix& matrix, Point point) const;

    GraphicsObject& m_element;
    Matrix m_before;
    Matrix m_after;
};

class MatrixCropAction : public MatrixObjectAction
{
public:
    // before and after are crop matrices: the element's crop matrix when it has a crop clip,
    // else its CTM, and the one the crop produced.
    MatrixCropAction(GraphicsObject& element, int32_t pageIndex, Repository& repository);

protected:
    // The element cropped to the unit square through the matrix, which becomes its crop matrix.
    void Apply(const Matrix& matrix) override;

private:
    Repository& m_repository;
};

class MatrixClippingAction : public MatrixObjectAction
{
public:
    // The element is the path of a clip; the rectangle its bounds, for the locations only.
    MatrixClippingAction(GraphicsObject& clipPath, int32_t pageIndex, const Rectangle& bounds);

    // The page and the rectangle's centre, taken as x1 + |x2 - x1| / 2 and y1 + |y2 - y1| / 2,
    // through before or after.
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

private:
    Point Centre() const;

    Rectangle m_bounds;
};

} // namespace Zelk
