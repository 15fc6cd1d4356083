/*
 * Gives an engine annotation its presence in one view: drawing, hit testing, colour access and the
 * window rectangle it covers. Geometry starts from the annotation's Rect in page space;
 * GetPageToViewMatrix combines the view's page matrix with the stored placement, and both Draw and
 * GetViewRect build on it, so they are right only while that placement is current. A missing
 * annotation, view or loaded document gives a neutral result such as false, 0 or null.
 */
#include "app/interactive/annotations/core/GUIAnnotation.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/AnnotationsManager.h"

namespace Zelk::Gui {

namespace {

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and limits the result to 2^30 on
// either side of zero.
int32_t RoundToPixel(float value)
{
    // NaN and infinity have no integer to round to, so they become 0.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::lround(value), -(1L << 30), 1L << 30));
}

} // namespace

GUIAnnotation::GUIAnnotation(std::shared_ptr<Annotation> annotation, BasePage* page,
                             const PagePlacement& placement, WrapperHost* view)
    : m_annotation(std::move(annotation)), m_page(page), m_placement(placement), m_view(view)
{
}

GUIAnnotation::~GUIAnnotation()
{
    // The frame points at this wrapper: it must not outlive it.
    if (m_transforming && m_view)
        m_view->DeleteTransformer();
}

App::PDFDocument* GUIAnnotation::GetLoadedDocument() const
{
    App::PDFDocument* document = m_view ? m_view->GetDocument() : nullptr;
    return document && document->IsLoaded() ? document : nullptr;
}

bool GUIAnnotation::HitTest(const Point& point) const
{
    // The point is compared with Rect directly, so the caller must already have taken it from
    // client pixels to page space.
    return m_annotation && m_annotation->GetRect().ContainsPoint(point);
}

bool GUIAnnotation::Draw(Canvas& canvas)
{
    if (!m_annotation)
        return false;
    const std::shared_ptr<RasterImage> appearance = m_annotation->GetAppearanceStream();
    if (!appearance || !appearance->GetXObject())
        return false;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    // The canvas's own matrix stays part of the product, so a transform already set on it still
    // applies. The change lasts until the saved state is restored.
    canvas.MatrixRef() = GetPageToViewMatrix() * canvas.GetMatrix();
    // The render thread may draw the same shared appearance for a print or an export meanwhile.
    std::lock_guard lock(AnnotationsManager::DrawingLock());
    m_annotation->Draw(canvas, false);
    return true;
}

void GUIAnnotation::SetColor(uint32_t colorRef)
{
    if (m_annotation)
        m_annotation->SetColor(colorRef);
}

uint32_t GUIAnnotation::GetColor() const
{
    const std::shared_ptr<Color> colour = m_annotation ? m_annotation->GetColor() : nullptr;
    if (!colour)
        return 0;
    // Swaps red and blue and drops alpha: 0xFF112233 becomes 0x00332211. Black also comes out as
    // 0, so callers cannot tell it from an annotation without a colour.
    const uint32_t argb = colour->ToARGB(1.0f);
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

Matrix GUIAnnotation::GetMatrix() const
{
    return m_annotation ? Matrix(m_annotation->GetMatrix()) : Matrix();
}

Rectangle GUIAnnotation::GetRect() const
{
    return m_annotation ? m_annotation->GetRect() : Rectangle();
}

bool GUIAnnotation::IsAnnotationDeleted() const
{
    return m_annotation && m_annotation->IsDeleted();
}

bool GUIAnnotation::IsShown() const
{
    return m_annotation && !m_annotation->IsDeleted() && m_annotation->IsVisible();
}

Matrix GUIAnnotation::GetPageToViewMatrix() const
{
    Matrix matrix;
    // A fresh Matrix is returned on failure, so nothing a failed call may have left in the local
    // one gets out.
    if (!m_view || !m_view->GetPageDeviceMatrix(m_placement.pageIndex, matrix))
        return Matrix();
    // Moves the mapped page to its place in the window: with the page rectangle at (100, 50), a
    // point the device matrix puts at (30, 40) ends at (130, 90).
    matrix.Translate(static_cast<float>(m_placement.pageRect.left),
                     static_cast<float>(m_placement.pageRect.top), false);
    return matrix;
}

WindowRect GUIAnnotation::GetViewRect() const
{
    const Matrix matrix = GetPageToViewMatrix();
    const Rectangle rect = GetRect();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool first = true;
    // All four corners are mapped because a rotated view can turn any of them into the leftmost or
    // topmost one.
    for (Point corner : {Point{rect.x1, rect.y1}, Point{rect.x2, rect.y1}, Point{rect.x1, rect.y2},
                         Point{rect.x2, rect.y2}}) {
        matrix.TransformPoint(corner);
        // The first corner seeds the bounds; otherwise the initial zeros would count as a corner
        // and stretch the rectangle to the window's origin.
        left = first ? corner.x : std::min(left, corner.x);
        right = first ? corner.x : std::max(right, corner.x);
        top = first ? corner.y : std::min(top, corner.y);
        bottom = first ? corner.y : std::max(bottom, corner.y);
        first = false;
    }
    return {RoundToPixel(left), RoundToPixel(top), RoundToPixel(right), RoundToPixel(bottom)};
}

BasePage* PageOfPlacement(const WrapperHost* view, const PagePlacement& placement)
{
    App::PDFDocument* document = view ? view->GetDocument() : nullptr;
    Document* engine = document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
    // Indices are 0-based, so one equal to the page count is already past the end.
    if (!engine || placement.pageIndex < 0 || placement.pageIndex >= engine->GetPageCount())
        return nullptr;
    return engine->GetPage(placement.pageIndex);
}

} // namespace Zelk::Gui
