/*
 * Turns a page into pixels in two ways: through a memory image that is prepared, rendered and then
 * copied, or straight onto a given canvas. For the image, SetDrawingParams measures the device,
 * fixes the matrix and the rectangle to cover and readies m_pending; RenderImage fills that canvas
 * and moves it to m_image; PixelCopy transfers m_image, stretching it while it does not match the
 * wanted view. DrawPage skips the image but shares DrawContent and the matrix building. The
 * canvases rotate between m_pending, m_image and m_spare, and their rectangles, zooms and
 * rotations change under m_imageLock.
 */
#include "engine/document/pages/Page_Rendering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/content/canvas/DrawContext.h"
#include "engine/document/pages/ColontitleHooks.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk {

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The device rectangle (x1 ≤ x2, y2 the top, y1 the bottom) of the rectangle's corners mapped.
Rectangle DeviceBounds(const Matrix& matrix, const Rectangle& rectangle)
{
    Quadrangle quad(rectangle);
    matrix.TransformQuad(quad);
    // All four corners are compared, because after a rotation any of them can be the leftmost or
    // the topmost one.
    float left = quad.points[0].x, right = left, top = quad.points[0].y, bottom = top;
    for (const Point& point : quad.points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

// The overlap of two device rectangles; all zero when they do not overlap.
Rectangle DeviceOverlap(const Rectangle& a, const Rectangle& b)
{
    const float left = std::max(std::min(a.x1, a.x2), std::min(b.x1, b.x2));
    const float right = std::min(std::max(a.x1, a.x2), std::max(b.x1, b.x2));
    const float top = std::max(std::min(a.y1, a.y2), std::min(b.y1, b.y2));
    const float bottom = std::min(std::max(a.y1, a.y2), std::max(b.y1, b.y2));
    // Rectangles that merely share an edge count as not overlapping, so PixelCopy gets a zero size
    // from them and transfers nothing.
    if (right <= left || bottom <= top)
        return Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

// Whether inner lies within outer, device y growing downwards.
bool LiesInside(const Rectangle& inner, const Rectangle& outer)
{
    // Shared edges count as inside. There is no tolerance, so a visible part that reaches a
    // fraction of a pixel beyond the image needs a new rendering.
    return outer.x1 <= inner.x1 && inner.x1 <= outer.x2 && outer.x1 <= inner.x2 && inner.x2 <= outer.x2 &&
           inner.y2 >= outer.y2 && inner.y1 <= outer.y1;
}

float PerAxisScale(float resolution, float sizeMM, float logicalDPI, float userUnit)
{
    // A device that reports no size or no DPI gets scale 0 instead of a division by zero;
    // everything mapped with that scale then has no extent.
    if (sizeMM == 0.0f || logicalDPI == 0.0f)
        return 0.0f;
    // Resolution over millimetres times 25.4 gives the physical pixels per inch, which are then
    // set against the logical DPI. For 1920 pixels on 508 mm at 96 DPI and user unit 1: 1920 / 508
    // * 25.4 = 96, 96 / 96 = 1, and 1 * 96 / 72 = 1.333 pixels per page unit.
    return resolution / sizeMM * 25.4f * userUnit / logicalDPI * 96.0f / 72.0f;
}

// Rotation by the view rotation inside the scaled page, then the zoom: what the device matrix
// adds after the page has been brought to device pixels at zoom 100.
Matrix ViewMatrix(float zoom, float rotation, const Extent& scaledPage)
{
    // DeviceMatrixAt ends with this matrix and PixelCopy undoes and reapplies it, so a change here
    // keeps a stretched old image in line with a fresh rendering.
    Matrix matrix;
    matrix.RotateInRect(rotation, Rectangle::ConstructFromSize(scaledPage.width, scaledPage.height), false);
    matrix.ScalePercent(zoom, false);
    return matrix;
}

} // namespace

PageRendering::PageRendering(CPDF_Page* page, PredefinedAppStreamsMan* appStreams,
                             ColontitleHooks* colontitles, Repository* repository)
    : BasePage(page, appStreams, colontitles, repository)
{
    m_imageRect = Rectangle();
    m_pendingRect = Rectangle();
}

PageRendering::~PageRendering() = default;

void PageRendering::Invalidate()
{
    // Only the flag changes: the present image stays valid, and PixelCopy goes on using it until
    // RenderImage replaces it.
    Locker lock(m_imageLock);
    m_redraw = true;
}

void PageRendering::SetScreenAnnotations(const AnnotationsManager::ScreenAnnotations& shown)
{
    // The exchange hands back the previous value in the same atomic step, so setting equal
    // annotations again causes no new rendering.
    if (!(m_screenAnnotations.exchange(shown) == shown))
        Invalidate();
}

void PageRendering::DrawHighlights(Canvas& canvas, int32_t offsetX, int32_t offsetY)
{
    canvas.SaveState();
    CanvasStateGuard guard(&canvas);
    // This is the matrix stored last by SetDrawingParams or DrawPage, so one of them has to run
    // first for the highlights to lie over the page.
    Matrix transform = GetPageDeviceMatrix();
    transform.Translate(static_cast<float>(offsetX), static_cast<float>(offsetY), false);
    canvas.MatrixRef() = transform;
    DrawContext context;
    context.canvas = &canvas;
    m_elements.DrawHighlight(context);
    if (m_colontitles)
        m_colontitles->DrawPageSelection(context, *this);
}

int32_t PageRendering::GetRotation() const
{
    return m_page ? m_page->GetRotate() : 0;
}

void PageRendering::SetRotation(int32_t rotation)
{
    if (m_page)
        m_page->SetRotate(rotation);
}

Rectangle PageRendering::GetPageBox() const
{
    return m_page ? m_page->GetCropBox() : Rectangle();
}

Extent PageRendering::GetPageBoxSize() const
{
    const Rectangle box = GetPageBox();
    // The absolute values give a positive size whichever way round the box's corners are stored.
    return {std::fabs(box.x2 - box.x1), std::fabs(box.y2 - box.y1)};
}

Extent PageRendering::GetPageSizeMM() const
{
    const Rectangle box = GetPageBox();
    // Box units are taken as 1/72 inch, without the page's user unit: a width of 612 gives 612 /
    // 72 * 25.4 = 215.9 mm.
    return {(box.x2 - box.x1) / 72.0f * 25.4f, (box.y2 - box.y1) / 72.0f * 25.4f};
}

float PageRendering::GetUnitScaleInch() const
{
    return 1.0f / ((m_page ? m_page->GetUserUnit() : 1.0f) * 72.0f);
}

float PageRendering::GetUnitScaleMM() const
{
    return 25.4f / ((m_page ? m_page->GetUserUnit() : 1.0f) * 72.0f);
}

Extent PageRendering::GetDeviceScale(const Canvas& canvas) const
{
    const float userUnit = m_page ? m_page->GetUserUnit() : 1.0f;
    const Extent resolution = canvas.GetDeviceResolution();
    const Extent sizeMM = canvas.GetDeviceSizeMM();
    const Extent dpi = canvas.GetDeviceDPI();
    return {PerAxisScale(resolution.width, sizeMM.width, dpi.width, userUnit),
            PerAxisScale(resolution.height, sizeMM.height, dpi.height, userUnit)};
}

void PageRendering::MeasureDevice(const Canvas& canvas)
{
    // The canvas is queried before the lock is taken, so the lock covers just the three
    // assignments. SetDrawingParams later compares the pixel count with the page's area.
    const Extent resolution = canvas.GetDeviceResolution();
    const Extent scale = GetDeviceScale(canvas);
    Locker lock(m_imageLock);
    m_screenPixels = RoundToInt(resolution.width * resolution.height);
    m_scaleX = scale.width;
    m_scaleY = scale.height;
}

bool PageRendering::IsTurnedOddly() const
{
    // Quarter turns are counted: 90 and 270 give 1 and 3, so width and height change places, while
    // 180 gives 2. The absolute value is needed for negative angles, since -90 gives -1 and -1 % 2
    // is -1 in C++.
    return std::abs(GetRotation() / 90) % 2 == 1;
}

Extent PageRendering::GetTurnedPageBoxSize() const
{
    Extent size = GetPageBoxSize();
    if (IsTurnedOddly())
        std::swap(size.width, size.height);
    return size;
}

Extent PageRendering::GetScaledPageSize() const
{
    const Extent size = GetTurnedPageBoxSize();
    Locker lock(m_imageLock);
    return {m_scaleX * size.width, m_scaleY * size.height};
}

Extent PageRendering::GetDevicePageSize(const Canvas& canvas, bool swap) const
{
    const Extent scale = GetDeviceScale(canvas);
    Extent size = GetPageBoxSize();
    size.width *= scale.width;
    size.height *= scale.height;
    // A turned page and a requested swap cancel each other. A box of 612 by 792 at scale 4/3 is
    // 816 by 1056; with /Rotate 90 it becomes 1056 by 816, and with swap as well it is 816 by 1056
    // again.
    if (IsTurnedOddly() != swap)
        std::swap(size.width, size.height);
    return size;
}

Matrix PageRendering::GetDeviceMatrix(float zoom, float rotation, bool withPageRotation) const
{
    Extent scale;
    {
        // Both factors are copied under one lock, so they come from the same measurement; the
        // matrix itself is built after the lock is released.
        Locker lock(m_imageLock);
        scale = {m_scaleX, m_scaleY};
    }
    return DeviceMatrixAt(scale, zoom, rotation, withPageRotation);
}

Matrix PageRendering::DeviceMatrixAt(const Extent& scale, float zoom, float rotation,
                                     bool withPageRotation) const
{
    const Rectangle box = GetPageBox();
    Extent scaled = GetTurnedPageBoxSize();
    scaled = {scale.width * scaled.width, scale.height * scaled.height};
    Matrix matrix;
    if (withPageRotation)
        matrix.RotateInRect(static_cast<float>(GetRotation()), box, false);
    // The order of steps matters: the box's corner goes to the origin, y is flipped because page y
    // grows upwards, and then the scale applies. For a box of 612 by 792 at scale 4/3, the corner
    // (0, 792) becomes (0, -792), then (0, -1056), and the shift by the height 1056 puts it at (0,
    // 0).
    matrix.Translate(-box.x1, -box.y1, false);
    matrix.Mirror(false, true, false);
    matrix *= Matrix(scale.width, 0.0f, 0.0f, scale.height, 0.0f, 0.0f);
    // The mirrored page lies above the x axis; its height brings it down to start at y 0 (the
    // rectangle's height and width after any view rotation are both the scaled height here).
    matrix.Translate(0.0f, scaled.height, false);
    matrix *= ViewMatrix(zoom, rotation, scaled);
    return matrix;
}

Matrix PageRendering::DeviceMatrixOn(const Canvas& canvas, float zoom, float rotation) const
{
    return DeviceMatrixAt(GetDeviceScale(canvas), zoom, rotation, true);
}

Matrix PageRendering::GetPageDeviceMatrix() const
{
    Locker lock(m_imageLock);
    return Matrix(m_deviceMatrix);
}

bool PageRendering::IsImageFor(const WindowRect& visible, float zoom, float rotation) const
{
    Locker lock(m_imageLock);
    // Zoom and rotation are compared exactly, so callers have to pass the same float values they
    // gave to SetDrawingParams.
    return m_image && m_imageZoom == zoom && m_imageRotation == rotation &&
           LiesInside(Rectangle::ConstructFromRECT(visible), m_imageRect);
}

bool PageRendering::IsPendingFor(const WindowRect& visible, float zoom, float rotation) const
{
    Locker lock(m_imageLock);
    // m_pending is set from SetDrawingParams until RenderImage ends, finished or stopped, so this
    // holds only while a fitting rendering is waiting or running.
    return m_pending && m_pendingZoom == zoom && m_pendingRotation == rotation &&
           LiesInside(Rectangle::ConstructFromRECT(visible), m_pendingRect);
}

bool PageRendering::SetDrawingParams(Canvas& device, float zoom, float rotation, const WindowRect& visible)
{
    // The flag is not cleared here but when RenderImage succeeds, so a stopped rendering leaves
    // the request standing.
    if (IsImageFor(visible, zoom, rotation) && !m_redraw)
        return false;
    // Has to come before GetDeviceMatrix, which reads the scale stored here.
    MeasureDevice(device);
    const Matrix deviceMatrix = GetDeviceMatrix(zoom, rotation, true);
    const Extent boxSize = GetPageBoxSize();
    Rectangle whole = DeviceBounds(deviceMatrix, Rectangle::ConstructFromSize(boxSize.width, boxSize.height));
    // Only the size of the mapped page matters, so its top left corner is moved to (0, 0).
    whole.Offset(-whole.x1, -whole.y2);
    const double area = static_cast<double>(whole.x2 - whole.x1) * static_cast<double>(whole.y1 - whole.y2);

    Locker lock(m_imageLock);
    m_pendingZoom = zoom;
    m_pendingRotation = rotation;
    m_deviceMatrix = deviceMatrix;
    // The whole page is rendered if it has fewer pixels than the screen. A 612 by 792 page at
    // scale 4/3 covers 816 * 1056 = 861,696 pixels at zoom 100, fewer than the 2,073,600 of a 1920
    // by 1080 screen; at zoom 200 it covers 3,446,784, so only the visible part is rendered.
    if (static_cast<double>(static_cast<uint32_t>(m_screenPixels)) > area) {
        whole.Round();
        m_pendingRect = whole;
    } else {
        m_pendingRect = Rectangle::ConstructFromRECT(visible);
    }
    const float width = std::fabs(m_pendingRect.x2 - m_pendingRect.x1);
    const float height = std::fabs(m_pendingRect.y1 - m_pendingRect.y2);
    // A canvas already at hand is resized rather than a new one made; the spare is taken only when
    // no pending one is left.
    if (!m_pending && m_spare)
        m_pending = std::move(m_spare);
    if (m_pending)
        m_pending->Reset(width, height, &device);
    else
        m_pending = device.CreateCompatible(width, height);
    if (!m_pending)
        ThrowDecorated<CRendering_Exception>(kErrorSurfaceCannotBeMade,
                                             "Create new m_Drawing.DC for page drawing");
    // m_imageValid is left alone, so the old image can still be shown while this one is rendered.
    m_rendered = false;
    return true;
}

bool PageRendering::RenderImage(const std::atomic<bool>* stop)
{
    Canvas* canvas;
    Rectangle rect;
    Matrix deviceMatrix;
    {
        Locker lock(m_imageLock);
        if (!m_pending)
            return false;
        canvas = m_pending.get();
        rect = m_pendingRect;
        deviceMatrix = m_deviceMatrix;
    }
    // Drawn without the lock: the UI thread leaves the pending canvas alone while it renders.
    Matrix toPage = deviceMatrix;
    // The inverse matrix takes the pixel rectangle back to page space, where its bounding box
    // tells the elements which part is wanted. A box is needed because the part may be tilted by
    // the view rotation.
    toPage.Invert();
    Quadrangle part(rect);
    toPage.TransformQuad(part);
    Matrix transform = deviceMatrix;
    // The canvas holds only this rectangle, so its top left corner has to land on pixel (0, 0).
    // With a rectangle starting at (200, 300), device point (250, 340) is drawn at (50, 40).
    transform.Translate(-rect.x1, -rect.y2, false);
    canvas->MatrixRef() = transform;
    canvas->SetAntialias(false);
    canvas->SetHighQualityInterpolation(false);
    canvas->Clear(kOpaqueWhite);
    DrawContext context;
    context.canvas = canvas;
    context.cull = part.GetBoundingRect();
    context.stop = stop;
    // One snapshot is used for drawing and for the comparison at the end, so a change made in
    // between is noticed.
    const AnnotationsManager::ScreenAnnotations shown = m_screenAnnotations.load();
    DrawContent(context, shown.rule, shown.paintedOver);

    Locker lock(m_imageLock);
    if (context.IsStopped()) {
        // The half-drawn canvas is kept for reuse, and the present image and its parameters stay
        // untouched.
        m_spare = std::move(m_pending);
        return false;
    }
    // The old image has to move out before m_image is overwritten, or its canvas would be
    // destroyed instead of reused. The parameters follow under the same lock, so readers never see
    // a canvas with another one's rectangle.
    m_spare = std::move(m_image);
    m_image = std::move(m_pending);
    m_imageRect = rect;
    m_imageZoom = m_pendingZoom;
    m_imageRotation = m_pendingRotation;
    m_rendered = true;
    m_imageValid = true;
    // A change of the annotations shown while this one was drawn asks for the next.
    m_redraw = !(m_screenAnnotations.load() == shown);
    return true;
}

void PageRendering::DrawContent(const DrawContext& context, AnnotationsManager::DrawRule annotations,
                                uint32_t paintedOver)
{
    CanvasStopScope stopScope(context);
    m_elements.Draw(context);
    // The flag is checked again before each later stage; RenderImage reads it once more to decide
    // whether the result is kept.
    if (m_colontitles && !context.IsStopped())
        m_colontitles->DrawPage(context, *this);
    if (!context.IsStopped()) {
        // The annotations lie over the page; none of the content's state reaches them.
        context.canvas->SaveState();
        CanvasStateGuard restore(context.canvas);
        m_annotations.Draw(*context.canvas, annotations, paintedOver);
    }
}

bool PageRendering::PixelCopy(Canvas& destination, float zoom, float rotation, const WindowRect& visible,
                              const Point& offset)
{
    // A quick way out without the lock; the test is repeated under it because DropImage may run in
    // between.
    if (!m_imageValid)
        return false;
    Rectangle wanted = Rectangle::ConstructFromRECT(visible);
    // The visible part is given in destination pixels; taking off the offset gives the page's own
    // device pixels. A left of 100 with offset 40 becomes 60.
    wanted.Offset(-offset.x, -offset.y);
    // Fetched before the lock below, since GetScaledPageSize takes m_imageLock itself.
    const Extent scaled = GetScaledPageSize();

    Locker lock(m_imageLock);
    if (!m_image || !m_imageValid)
        return false;
    if (zoom == m_imageZoom && rotation == m_imageRotation && LiesInside(wanted, m_imageRect)) {
        const Extent size{static_cast<float>(std::abs(visible.right - visible.left)),
                          static_cast<float>(std::abs(visible.bottom - visible.top))};
        const Matrix to(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(visible.left),
                        static_cast<float>(visible.top));
        // The source position counts from the image's own corner: a wanted left of 60 in an image
        // that starts at 20 is read from pixel 40.
        const Matrix from(1.0f, 0.0f, 0.0f, 1.0f, wanted.x1 - m_imageRect.x1, wanted.y2 - m_imageRect.y2);
        if (!m_image->CopyTo(destination, size, to, from))
            ThrowDecorated<CRendering_Exception>(kErrorImageCannotCopy, "Full copying error");
        return true;
    }
    // The stale image stretched to the new zoom or turned to the new rotation while the proper
    // one is rendered.
    Matrix imageToWanted = ViewMatrix(m_imageZoom, m_imageRotation, scaled);
    // Undoing the image's view and then applying the new one leads from old device pixels to new
    // ones. Going from zoom 100 to 200 without rotation, x 480 becomes 960.
    imageToWanted.Invert();
    imageToWanted *= ViewMatrix(zoom, rotation, scaled);
    const Rectangle shown = DeviceOverlap(DeviceBounds(imageToWanted, m_imageRect), wanted);
    Matrix placed = imageToWanted;
    placed.Translate(offset.x, offset.y, false);
    Matrix wantedToImage = imageToWanted;
    wantedToImage.Invert();
    // The overlap is mapped back to find which old pixels are needed. At zoom 100 to 200 with
    // offset 40, an image spanning x 0 to 800 covers 0 to 1600; a wanted span of -40 to 960 leaves
    // 0 to 960, read from 0 to 480 and placed at 40 to 1000.
    const Rectangle part = DeviceBounds(wantedToImage, shown);
    const Extent size{part.x2 - part.x1, part.y1 - part.y2};
    // Nothing to show counts as success. The negated form also catches a size that is not a
    // number.
    if (!(size.width > 0.0f) || !(size.height > 0.0f))
        return true;
    // The part is first put at its place in old device pixels, and only then stretched, turned and
    // moved to the destination.
    Matrix to(1.0f, 0.0f, 0.0f, 1.0f, part.x1, part.y2);
    to *= placed;
    const Matrix from(1.0f, 0.0f, 0.0f, 1.0f, part.x1 - m_imageRect.x1, part.y2 - m_imageRect.y2);
    if (!m_image->StretchTo(destination, size, size, to, from))
        ThrowDecorated<CRendering_Exception>(kErrorImageCannotCopy, "Partialy copying error");
    return true;
}

bool PageRendering::DrawPage(Canvas& canvas, float zoom, float rotation, const std::atomic<bool>* stop,
                             AnnotationsManager::DrawRule annotations)
{
    canvas.SaveState();
    CanvasStateGuard guard(&canvas);
    MeasureDevice(canvas);
    // The matrix comes from this canvas's own scale, not the one measured last: another thread
    // may be drawing the page onto another device at the same time.
    const Matrix deviceMatrix = DeviceMatrixOn(canvas, zoom, rotation);
    {
        Locker lock(m_imageLock);
        // Stored so that DrawHighlights and GetPageDeviceMatrix follow this drawing.
        m_deviceMatrix = deviceMatrix;
    }
    // The canvas is not cleared, unlike in RenderImage, so the page is drawn over what it already
    // holds.
    canvas.MatrixRef() = deviceMatrix;
    canvas.SetAntialias(false);
    canvas.SetHighQualityInterpolation(false);
    DrawContext context;
    context.canvas = &canvas;
    context.stop = stop;
    DrawContent(context, annotations);
    // True is returned after a stop as well; a caller that needs to know has to look at its own
    // flag.
    return true;
}

void PageRendering::DropImage()
{
    // The pending canvas and m_imageRect stay as they are; m_imageValid is what tells the other
    // methods that the image is gone.
    Locker lock(m_imageLock);
    m_image.reset();
    m_spare.reset();
    m_rendered = false;
    m_imageValid = false;
}

int64_t PageRendering::GetImagePixelCount() const
{
    if (!m_imageValid)
        return 0;
    Locker lock(m_imageLock);
    // Each side is cut to whole pixels and multiplied in 64 bits, so large images do not overflow.
    const auto height = static_cast<int64_t>(std::fabs(m_imageRect.y1 - m_imageRect.y2));
    const auto width = static_cast<int64_t>(std::fabs(m_imageRect.x2 - m_imageRect.x1));
    return height * width;
}

Rectangle PageRendering::GetImageRect() const
{
    Locker lock(m_imageLock);
    return m_imageRect;
}

Rectangle PageRendering::GetPendingRect() const
{
    Locker lock(m_imageLock);
    return m_pendingRect;
}

bool PageRendering::HasPending() const
{
    Locker lock(m_imageLock);
    return m_pending != nullptr;
}

} // namespace Zelk
