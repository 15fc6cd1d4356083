#include "engine/content/elements/GraphicsObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/ShadingImage.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

bool IsFinite(const Rectangle& rectangle)
{
    return std::isfinite(rectangle.x1) && std::isfinite(rectangle.y1) && std::isfinite(rectangle.x2) &&
           std::isfinite(rectangle.y2);
}

// The box of the rectangle's four corners mapped through the inverse of the CTM: the cull
// rectangle in the element's own space. A CTM without an inverse culls nothing inside.
Rectangle CullInElementSpace(const Rectangle& cull, const Matrix& ctm)
{
    Matrix inverse(ctm);
    inverse.Invert();
    Quadrangle corners(cull);
    inverse.TransformQuad(corners);
    const Rectangle box = corners.GetBoundingRect();
    if (!IsFinite(box))
        return Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    return box;
}

bool Strokes(int32_t paintCode)
{
    return paintCode == EPOP_S || paintCode == EPOP_s || paintCode == EPOP_B || paintCode == EPOP_B_star ||
           paintCode == EPOP_b || paintCode == EPOP_b_star;
}

// The page box a path may paint into: its bounds grown, when it strokes, by half the line width
// (by the miter limit's share of it under miter joins, the diagonal of a square cap otherwise)
// as the CTM scales it, and by a page unit more for lines drawn a device pixel wide.
Rectangle PathPaintedBounds(const VectorImage& image)
{
    Rectangle bounds = image.GetBoundingRect();
    if (!Strokes(image.GetPaintCode()))
        return bounds;
    const GraphicsState& state = image.GetState();
    float a, b, c, d, e, f;
    state.ctm.GetValues(a, b, c, d, e, f);
    // The longest a unit of user space becomes on the page.
    const float scale = std::max(std::hypot(a, b), std::hypot(c, d));
    const float reach =
        state.lineJoin == 0 && std::isfinite(state.miterLimit) ? std::max(state.miterLimit, 1.5f) : 1.5f;
    float grow = std::fabs(state.lineWidth) / 2.0f * reach * scale;
    if (!std::isfinite(grow))
        grow = 0.0f;
    grow += 1.0f;
    bounds.Normalize();
    return Rectangle::ConstructFromValues(bounds.x1 - grow, bounds.y2 + grow, bounds.x2 + grow, bounds.y1 - grow);
}

// The page box the element may paint into, for culling: its bounds, but for a path the box
// above, and for an sh whose shading has no BBox the whole plane (its clip bounds it).
Rectangle PaintedBounds(const GraphicsObject& element)
{
    if (const auto* path = dynamic_cast<const VectorImage*>(&element))
        return PathPaintedBounds(*path);
    if (const auto* image = dynamic_cast<const ShadingImage*>(&element)) {
        const std::shared_ptr<Shading>& shading = image->GetShading();
        if (shading && shading->GetBBoxEntry().IsEmpty()) {
            // Far beyond any page, yet with a finite width.
            const float far = 1e30f;
            return Rectangle::ConstructFromValues(-far, far, far, -far);
        }
    }
    return element.GetBoundingRect();
}

} // namespace

GraphicsObject::~GraphicsObject() = default;

OwnStateObject::~OwnStateObject() = default;

const std::shared_ptr<CClip_Object>& GraphicsObject::GetCropClip() const
{
    static const std::shared_ptr<CClip_Object> none;
    return m_crop ? m_crop->clip : none;
}

void GraphicsObject::SetCropClip(std::shared_ptr<CClip_Object> clip)
{
    if (!clip && !m_crop)
        return;
    if (!m_crop)
        m_crop = std::make_unique<Crop>();
    m_crop->clip = std::move(clip);
}

const Matrix& GraphicsObject::GetCropMatrix() const
{
    static const Matrix identity;
    return m_crop ? m_crop->matrix : identity;
}

Matrix& GraphicsObject::CropMatrixRef()
{
    if (!m_crop)
        m_crop = std::make_unique<Crop>();
    return m_crop->matrix;
}

void GraphicsObject::Draw(const DrawContext& context)
{
    if (context.IsStopped() || !context.canvas)
        return;
    if (!context.DrawsEverything() && !IntersectsCullRect(context.cull))
        return;
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);

    const GraphicsState& state = GetPaintState();
    if (m_crop && m_crop->clip)
        m_crop->clip->Apply(context);
    if (state.clipList)
        state.clipList->Apply(context);
    if (context.IsStopped())
        return;

    // Multiplied, so that the opacity of an enclosing form combines with the element's own.
    canvas.strokeAlpha *= state.strokeAlpha;
    canvas.fillAlpha *= state.fillAlpha;
    canvas.blendMode = state.blendMode;

    if (state.softMask && state.softMask->GetGroup()) {
        state.softMask->Draw(context, *this);
        return;
    }
    const Matrix& ctm = GetCtm();
    Matrix::Multiply(ctm, canvas.MatrixRef(), canvas.MatrixRef());
    DrawContext inner = context;
    if (!context.DrawsEverything())
        inner.cull = CullInElementSpace(context.cull, ctm);
    DrawInternal(inner);
}

void GraphicsObject::WriteContent(OperatorList& operators, PageRepository& resources,
                                  GraphicsStateStack& stack, CPDF_File& file)
{
    GetPaintState().WriteState(operators, resources, stack, file);
}

bool GraphicsObject::IntersectsCullRect(const Rectangle& rectangle) const
{
    Rectangle bounds = PaintedBounds(*this);
    bounds.Normalize();
    Rectangle other = rectangle;
    other.Normalize();
    return bounds.Intersects(other);
}

bool GraphicsObject::HitTestUnitSquare(const Point& point, PageElement*& hit, int32_t& stamp)
{
    const int32_t count = PageElementHitCounter::Next();
    Matrix inverse(GetCtm());
    inverse.Invert();
    Point local = point;
    inverse.TransformPoint(local);
    if (!(local.x >= 0.0f && local.x <= 1.0f && local.y >= 0.0f && local.y <= 1.0f))
        return false;
    hit = this;
    stamp = count;
    return true;
}

void GraphicsObject::WriteUnderCtm(OperatorList& operators, PageRepository& resources,
                                   GraphicsStateStack& stack, CPDF_File& file,
                                   std::unique_ptr<PDFOperator> own, CText_Params* textState)
{
    GraphicsObject::WriteContent(operators, resources, stack, file);
    if (textState)
        CText_Params::WriteOperators(resources, *textState, operators, stack);
    const GraphicsState& state = GetPaintState();
    const Matrix& ctm = GetCtm();
    const bool bracket = !ctm.IsExactIdentity() || state.NeedsPlacement();
    if (bracket) {
        operators.Add(std::make_unique<CPOP_q>());
        state.WritePlacement(operators, resources, ctm);
    }
    if (own)
        operators.Add(std::move(own));
    if (bracket)
        operators.Add(std::make_unique<CPOP_Q>());
}

void GraphicsObject::InvertUnitSquare(const DrawContext& context) const
{
    if (context.canvas)
        context.canvas->InvertQuadrangle(Quadrangle(Rectangle::ConstructFromValues(0.0f, 0.0f, 1.0f, 1.0f)),
                                         GetCtm());
}

Rectangle GraphicsObject::MapThroughCtm(const Rectangle& box) const
{
    Quadrangle quad(box);
    GetCtm().TransformQuad(quad);
    return Rectangle::BoundsOfQuads(std::span<const Quadrangle>(&quad, 1));
}

} // namespace Zelk
