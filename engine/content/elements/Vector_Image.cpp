#include "engine/content/elements/Vector_Image.h"

#include <algorithm>
#include <utility>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ElementCacheLock.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

constexpr const char* kSourceFile = "Vector_Image";
constexpr const char* kMismatch = "Operation type mismatch VectorImage";

// The operator that paints by the code as written back: F becomes f, and a code that paints
// nothing n.
std::unique_ptr<PDFOperator> PaintOperator(int32_t code)
{
    switch (code) {
    case EPOP_S:
        return std::make_unique<CPOP_S>();
    case EPOP_s:
        return std::make_unique<CPOP_s>();
    case EPOP_f:
    case EPOP_F:
        return std::make_unique<CPOP_f>();
    case EPOP_f_star:
        return std::make_unique<CPOP_f_star>();
    case EPOP_B:
        return std::make_unique<CPOP_B>();
    case EPOP_B_star:
        return std::make_unique<CPOP_B_star>();
    case EPOP_b:
        return std::make_unique<CPOP_b>();
    case EPOP_b_star:
        return std::make_unique<CPOP_b_star>();
    default:
        return std::make_unique<CPOP_n>();
    }
}

} // namespace

VectorImage::VectorImage(const GraphicsState& state) : OwnStateObject(state, kElementVectorImage) {}

VectorImage::~VectorImage() = default;

bool VectorImage::HitTest(const Point&, PageElement*&, int32_t&)
{
    PageElementHitCounter::Next();
    return false;
}

void VectorImage::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                               CPDF_File& file)
{
    GraphicsObject::WriteContent(operators, resources, stack, file);
    const Matrix& ctm = GetState().ctm;
    const bool transformed = !ctm.IsExactIdentity() || GetState().NeedsPlacement();
    if (transformed) {
        operators.Add(std::make_unique<CPOP_q>());
        GetState().WritePlacement(operators, resources, ctm);
    }
    if (m_path)
        m_path->WriteContent(operators);
    operators.Add(PaintOperator(m_paintCode));
    if (transformed)
        operators.Add(std::make_unique<CPOP_Q>());
}

Rectangle VectorImage::GetBoundingRect() const
{
    // The points of the path as drawn: a curve's control points among them, since a curve stays
    // inside their hull and not inside its end points' box.
    if (!m_path)
        return Rectangle();
    Path path(Path::kFillWinding);
    path.Reserve(m_path->PathPoints());
    Point current{0.0f, 0.0f};
    m_path->AddToPath(path, current);
    const std::span<const PathPoint> points = path.GetElements();
    if (points.empty())
        return Rectangle();
    float minX = points[0].point.x, maxX = minX, minY = points[0].point.y, maxY = minY;
    for (const PathPoint& p : points) {
        minX = std::min(minX, p.point.x);
        maxX = std::max(maxX, p.point.x);
        minY = std::min(minY, p.point.y);
        maxY = std::max(maxY, p.point.y);
    }
    Quadrangle box(Rectangle::ConstructFromValues(minX, maxY, maxX, minY));
    GetState().ctm.TransformQuad(box);
    return box.GetBoundingRect();
}

void VectorImage::DrawInternal(const DrawContext& context)
{
    bool stroke = false, fill = false, closeLast = false;
    int32_t fillMode = Path::kFillWinding;
    switch (m_paintCode) {
    case EPOP_S:
        stroke = true;
        break;
    case EPOP_s:
        stroke = closeLast = true;
        break;
    case EPOP_f:
    case EPOP_F:
        fill = true;
        break;
    case EPOP_f_star:
        fill = true;
        fillMode = Path::kFillAlternate;
        break;
    case EPOP_B:
        fill = stroke = true;
        break;
    case EPOP_B_star:
        fill = stroke = true;
        fillMode = Path::kFillAlternate;
        break;
    case EPOP_b:
        fill = stroke = closeLast = true;
        break;
    case EPOP_b_star:
        fill = stroke = closeLast = true;
        fillMode = Path::kFillAlternate;
        break;
    case EPOP_n:
        return;
    default:
        ThrowDecoratedIn<COperation_Exception>(kSourceFile, kErrorOperationKind, kMismatch);
    }
    if (!context.canvas || context.IsStopped())
        return;
    Canvas& canvas = *context.canvas;
    canvas.SetHighQualityInterpolation(true);
    canvas.SetAntialias(true);
    const std::shared_ptr<const Path> path = GetDrawingPath(fillMode, closeLast);
    const GraphicsState& state = GetState();
    std::shared_ptr<Pen> pen;
    if (stroke) {
        pen = PenForColor(canvas, context.PaintColor(state.strokeColor), canvas.strokeAlpha, state.ctm);
        if (pen)
            state.ConfigurePen(*pen);
    }
    // Fill and stroke together are one knockout group under opacity or a blend mode: the stroke
    // covers the fill instead of compositing over it, and both meet the page once.
    KnockoutGroup group(canvas, fill && stroke && canvas.NeedsKnockoutGroup(), *path, pen.get());
    if (fill) {
        const std::shared_ptr<Color>& fillColor = context.PaintColor(state.fillColor);
        // A shading fills straight through a clip of the path, as sharp as the device.
        if (!FillWithShadingPattern(context, *path, fillColor, state.ctm)) {
            if (std::shared_ptr<Brush> brush = BrushForColor(canvas, fillColor, canvas.fillAlpha, state.ctm))
                canvas.FillPath(*path, *brush);
        }
    }
    if (stroke) {
        group.KnockOut();
        if (pen)
            canvas.StrokePath(*path, *pen);
    }
}

void VectorImage::AddElement(const PDFOperator& op)
{
    std::unique_ptr<CPath_Element> element = MakePathElement(op);
    if (!element)
        ThrowDecoratedIn<COperation_Exception>(kSourceFile, kErrorOperationKind, kMismatch);
    AddSubpathElement(std::move(element));
}

void VectorImage::AddSubpathElement(std::unique_ptr<CPath_Element> element)
{
    if (!m_path)
        m_path = std::make_unique<CPE_Subpath>();
    m_path->AddElement(std::move(element));
    Changed();
}

void VectorImage::SetClipOperator(const PDFOperator* op)
{
    const EPOP type = op ? op->GetType() : EPOP_n;
    m_clipPending = type == EPOP_W || type == EPOP_W_star;
    m_evenOddClip = type == EPOP_W_star;
}

std::unique_ptr<VectorImage> VectorImage::Clone() const
{
    auto copy = std::make_unique<VectorImage>(GetState());
    if (m_path)
        copy->m_path = m_path->CloneSubpath();
    copy->m_paintCode = m_paintCode;
    copy->m_clipPending = m_clipPending;
    copy->m_evenOddClip = m_evenOddClip;
    return copy;
}

bool VectorImage::IsEqual(const VectorImage& other) const
{
    if (m_paintCode != other.m_paintCode || m_clipPending != other.m_clipPending ||
        m_evenOddClip != other.m_evenOddClip)
        return false;
    if (!m_path || !other.m_path)
        return !m_path && !other.m_path;
    return m_path->Equals(*other.m_path);
}

std::shared_ptr<Path> VectorImage::BuildPath() const
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    if (m_path) {
        path->Reserve(m_path->PathPoints());
        Point current;
        m_path->AddToPath(*path, current);
    }
    return path;
}

std::shared_ptr<const Path> VectorImage::GetDrawingPath(int32_t fillMode, bool closeLast) const
{
    const size_t slot = (fillMode == Path::kFillAlternate ? 0 : 1) + (closeLast ? 2 : 0);
    // Built under the lock (building takes no other), so that a change meanwhile is never
    // overwritten by a path of the old steps.
    std::lock_guard lock(ElementCacheLock(this));
    if (m_cache && (*m_cache)[slot])
        return (*m_cache)[slot];
    std::shared_ptr<Path> path = BuildPath();
    path->SetFillMode(fillMode == Path::kFillAlternate ? Path::kFillAlternate : Path::kFillWinding);
    if (closeLast)
        path->CloseFigure();
    if (!m_cache && !std::exchange(m_usedOnce, true))
        return path;
    if (!m_cache)
        m_cache = std::make_unique<DrawingPaths>();
    (*m_cache)[slot] = path;
    return path;
}

void VectorImage::Changed()
{
    // Steps are added while a path is being built (by the loader, or for a new clip, background or
    // annotation), before anyone draws it: a path never drawn has nothing to drop, and building one
    // takes none of the shared locks.
    if (!m_cache)
        return;
    std::unique_ptr<DrawingPaths> dropped;
    std::lock_guard lock(ElementCacheLock(this));
    dropped = std::move(m_cache);
}

} // namespace Zelk
