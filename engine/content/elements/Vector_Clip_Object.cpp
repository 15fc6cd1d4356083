/*
 * Turns a stored path into a clip, which it can set on a canvas, fill as a highlight or write back
 * as operators, and builds the four-sided clip that crops an element. Setting and filling work
 * alike: the path's CTM goes before the canvas matrix for the scope, VectorImage hands out the
 * drawing path for the clip's rule, and the old matrix returns at the end. Writing involves no
 * canvas and maps the points themselves.
 */
#include "engine/content/elements/Vector_Clip_Object.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {

namespace {

// Puts the clip's CTM before the canvas transform for a scope.
class ClipTransform
{
public:
    ClipTransform(Canvas& canvas, const Matrix& ctm) : m_canvas(canvas), m_saved(canvas.GetMatrix())
    {
        // The product overwrites the canvas's own matrix, so m_saved must already hold the old
        // one; the initialiser list copies it before this body runs.
        Matrix::Multiply(ctm, canvas.MatrixRef(), canvas.MatrixRef());
    }
    ~ClipTransform() { m_canvas.MatrixRef() = m_saved; }
    ClipTransform(const ClipTransform&) = delete;
    ClipTransform& operator=(const ClipTransform&) = delete;

private:
    Canvas& m_canvas;
    Matrix m_saved;
};

} // namespace

CVector_Clip_Object::CVector_Clip_Object(std::shared_ptr<VectorImage> clipPath)
    : CClip_Object(kPathClip), m_clipPath(std::move(clipPath))
{
}

CVector_Clip_Object::~CVector_Clip_Object() = default;

void CVector_Clip_Object::Apply(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas || !m_clipPath)
        return;
    Canvas& canvas = *context.canvas;
    ClipTransform transform(canvas, m_clipPath->GetState().ctm);
    // The path may be the one VectorImage keeps for later draws, so it is only read here.
    const auto path = m_clipPath->GetDrawingPath(
        m_clipPath->IsEvenOddClip() ? Path::kFillAlternate : Path::kFillWinding, false);
    // Smooth whatever the canvas's setting when the clip comes (unsmoothed until the first path
    // is painted): the paths and text it clips are smooth, so cairo intersects it with each of
    // them as polygons, where a clip of other smoothing costs every drawing a scratch mask.
    if (!context.IsStopped())
        canvas.SetSmoothClipPath(*path, kClipIntersect);
}

void CVector_Clip_Object::Highlight(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas || !m_clipPath)
        return;
    Canvas& canvas = *context.canvas;
    const std::shared_ptr<Brush> brush = canvas.CreateBrush(kHighlightColor);
    ClipTransform transform(canvas, m_clipPath->GetState().ctm);
    const auto path = m_clipPath->GetDrawingPath(
        m_clipPath->IsEvenOddClip() ? Path::kFillAlternate : Path::kFillWinding, false);
    canvas.FillPath(*path, *brush);
}

void CVector_Clip_Object::WriteContent(OperatorList& operators, PageRepository&, CPDF_File&,
                                       std::unique_ptr<CText_Params>&)
{
    if (!m_clipPath)
        return;
    if (const CPE_Subpath* steps = m_clipPath->GetPath())
        steps->Transformed(m_clipPath->GetState().ctm)->WriteContent(operators);
    // In PDF, W and W* mark the path for clipping and take effect with the painting operator after
    // them, so they must stand between the last step and n.
    if (m_clipPath->IsClipPending()) {
        if (m_clipPath->IsEvenOddClip())
            operators.Add(std::make_unique<CPOP_W_star>());
        else
            operators.Add(std::make_unique<CPOP_W>());
    }
    operators.Add(std::make_unique<CPOP_n>());
}

void SetElementCropClip(GraphicsObject& element, const Matrix& matrix, Repository& repository)
{
    // The corners are mapped here and the matrix is not put into this state's CTM, or Apply would
    // map them twice.
    auto square = std::make_shared<VectorImage>(GraphicsState(repository));
    const Point corners[] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (size_t i = 0; i < std::size(corners); ++i) {
        // Mapped on a copy, as corners is const. A matrix that scales by 200 and 100, then moves
        // by 50 and 20, takes (1, 1) to (250, 120).
        Point corner = corners[i];
        matrix.TransformPoint(corner);
        if (i == 0)
            square->AddSubpathElement(std::make_unique<CPE_Move>(corner.x, corner.y));
        else
            square->AddSubpathElement(std::make_unique<CPE_Line>(corner.x, corner.y));
    }
    square->AddSubpathElement(std::make_unique<CPE_Closer>());
    square->SetPaintCode(EPOP_n);
    element.SetCropClip(std::make_shared<CVector_Clip_Object>(std::move(square)));
    element.CropMatrixRef() = matrix;
}

} // namespace Zelk
