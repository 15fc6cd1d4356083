/*
 * Turns mouse drags into page regions, a copied picture or ink strokes. A rubber band keeps its
 * rectangle in client pixels and cuts it against the visible rectangles of the page placements
 * when it is painted, measured or copied. The pencil converts points to page space as they arrive
 * and back to client pixels for painting. A band's Begin must come before Update and End, which
 * return false without an active drag. The snapshot and the pencil also wait on a timer, stopped
 * and started again for a new wait, whose ticks must reach OnTimer.
 */
#include "app/view/core/ViewSelection.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/PageManager.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/images/Image.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk::Gui {

namespace {

Rectangle Box(const WindowRect& rect)
{
    return Rectangle::ConstructFromValues(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                          static_cast<float>(rect.right), static_cast<float>(rect.bottom));
}

// A 0x00BBGGRR colour as the canvas's opaque 0xAARRGGBB.
uint32_t OpaqueArgb(uint32_t colour)
{
    // Red and blue swap places and green stays: 0x00112233 becomes 0xFF332211.
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// The canvas in client pixels, without smoothing, for the duration of a drawing.
class PixelDrawing
{
public:
    explicit PixelDrawing(Canvas& canvas) : m_canvas(canvas)
    {
        // The state is saved before the transform and smoothing change, so that the destructor
        // gives the caller's canvas back as it was. The object must therefore live as long as the
        // drawing.
        m_canvas.SaveState();
        m_canvas.MatrixRef().SetIdentity();
        m_canvas.SetAntialias(false);
    }
    ~PixelDrawing() { m_canvas.RestoreState(); }
    PixelDrawing(const PixelDrawing&) = delete;
    PixelDrawing& operator=(const PixelDrawing&) = delete;

private:
    Canvas& m_canvas;
};

} // namespace

bool IntersectWindowRects(const WindowRect& a, const WindowRect& b, WindowRect& common)
{
    common = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    // Rectangles that only touch do not meet: a right edge of 10 and a left edge of 10 share no
    // pixel, as right is excluded. The common rectangle is written even then, so it means
    // something only when the result is true.
    return common.left < common.right && common.top < common.bottom;
}

Point ClientToPagePoint(const Page& page, float zoom, float rotation, const PagePlacement& placement,
                        const ClientPoint& point)
{
    // The matrix takes page space to pixels counted from the page rectangle's corner, so its
    // inverse needs the point less that corner: with the page at left 200, client x 250 goes in as
    // 50.
    Matrix m = page.GetDeviceMatrix(zoom, rotation, true);
    m.Invert();
    Point p{static_cast<float>(point.x - placement.pageRect.left),
            static_cast<float>(point.y - placement.pageRect.top)};
    m.TransformPoint(p);
    return p;
}

ClientPoint PagePointToClientPoint(const Page& page, float zoom, float rotation,
                                   const PagePlacement& placement, const Point& point)
{
    const Matrix m = page.GetDeviceMatrix(zoom, rotation, true);
    Point p = point;
    m.TransformPoint(p);
    // Floor, unlike a plain cast, keeps points just left of or above the page on the right pixel:
    // -0.3 becomes -1, not 0, which gives 199 for a page at left 200.
    return {placement.pageRect.left + static_cast<int32_t>(std::floor(p.x)),
            placement.pageRect.top + static_cast<int32_t>(std::floor(p.y))};
}

// ---- The rubber band ----

void BaseSelection::Begin(const ClientPoint& point, int32_t)
{
    // Reset is virtual, so a derived band drops its own state here too: a new snapshot drag stops
    // the flash still pending from the last one.
    Reset();
    m_anchor = point;
    m_current = point;
    m_rect = {point.x, point.y, point.x, point.y};
    m_active = true;
}

bool BaseSelection::Update(const ClientPoint& point, int32_t maxX, int32_t maxY)
{
    if (!m_active)
        return false;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // The anchor is not clamped, just the moving corner.
    m_current = {std::clamp(point.x, 0, std::max(0, maxX)), std::clamp(point.y, 0, std::max(0, maxY))};
    m_rect = {std::min(m_anchor.x, m_current.x), std::min(m_anchor.y, m_current.y),
              std::max(m_anchor.x, m_current.x), std::max(m_anchor.y, m_current.y)};
    return true;
}

bool BaseSelection::End(const ClientPoint& point, int32_t maxX, int32_t maxY)
{
    if (!m_active)
        return false;
    Update(point, maxX, maxY);
    m_active = false;
    const bool moved = m_current.x != m_anchor.x || m_current.y != m_anchor.y;
    // A drag from (10, 10) to (60, 10) moved but has no height, so it fails. The rectangle stays
    // stored after the drag either way, until Reset.
    return moved && m_rect.right > m_rect.left && m_rect.bottom > m_rect.top;
}

void BaseSelection::Reset()
{
    m_active = false;
    m_shown = false;
    m_rect = {};
}

void ViewSelection::Begin(const ClientPoint& point, int32_t pageIndex)
{
    // The base call reaches this class's Reset, which sets the page index to -1, so the index must
    // be stored after it.
    BaseSelection::Begin(point, pageIndex);
    m_pageIndex = pageIndex;
}

void ViewSelection::Reset()
{
    BaseSelection::Reset();
    m_pageIndex = -1;
}

void ViewSelection::Draw(Canvas& canvas, const std::vector<PagePlacement>& placements) const
{
    for (const PagePlacement& placement : placements) {
        WindowRect part;
        if (placement.pageIndex != m_pageIndex || !IntersectWindowRects(m_rect, placement.visibleRect, part))
            continue;
        const PixelDrawing pixels(canvas);
        const Matrix identity;
        canvas.FillRectangle(Box(part), *canvas.CreateBrush(kFill), identity);
        // A line one pixel wide is centred on its coordinates, so half a pixel inwards puts it on
        // the outermost pixels: a part from 10 to 20 is outlined at 10.5 and 19.5, covering pixels
        // 10 and 19.
        const auto l = static_cast<float>(part.left) + 0.5f;
        const auto t = static_cast<float>(part.top) + 0.5f;
        const auto r = static_cast<float>(part.right) - 0.5f;
        const auto b = static_cast<float>(part.bottom) - 0.5f;
        const Point outline[] = {{l, t}, {r, t}, {r, b}, {l, b}};
        canvas.StrokePolygon(outline, *canvas.CreatePen(kOutline, 1.0f), identity);
    }
}

bool ViewSelection::GetPageRect(const PagePlacement& placement, Rectangle& pageRect) const
{
    WindowRect part;
    if (!IntersectWindowRects(m_rect, placement.visibleRect, part))
        return false;
    const Point a = m_space.ClientToPage(placement, {part.left, part.top});
    const Point b = m_space.ClientToPage(placement, {part.right, part.bottom});
    // Under a rotated view the client's top-left corner need not be the smaller one in page space,
    // so the corners are sorted again.
    pageRect = Rectangle::ConstructFromValues(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                              std::max(a.y, b.y));
    return true;
}

// ---- The snapshot ----

Snapshot::Snapshot(const PageSpace& space, std::unique_ptr<ViewTimer> timer, SnapshotView& view)
    : ViewSelection(space), m_timer(std::move(timer)), m_view(view)
{
}

Snapshot::~Snapshot()
{
    m_timer->Stop();
}

bool Snapshot::End(const ClientPoint& point, int32_t maxX, int32_t maxY)
{
    if (!ViewSelection::End(point, maxX, maxY))
        return false;
    // The rectangle stays for RenderToBitmap, but the drag is over and the band not yet shown, so
    // InvertedParts is empty until the first tick.
    m_timer->Stop();
    m_timer->Start(kFlashDelay);
    return true;
}

void Snapshot::Reset()
{
    ViewSelection::Reset();
    m_blink = false;
    m_timer->Stop();
}

void Snapshot::OnTimer()
{
    // The first tick shows the band, the second clears it. The flag is set and the timer restarted
    // before the message, so that a tick arriving while the box is open takes the second path.
    if (!m_blink) {
        m_blink = true;
        m_shown = true;
        m_view.Repaint();
        m_timer->Stop();
        m_timer->Start(kFlashPeriod);
        // The box may stay open past the next tick, which ends the flash meanwhile.
        m_view.ShowCopiedMessage();
        return;
    }
    Reset();
    m_view.Repaint();
}

std::vector<WindowRect> Snapshot::InvertedParts(const std::vector<PagePlacement>& placements) const
{
    std::vector<WindowRect> parts;
    if (!m_active && !m_shown)
        return parts;
    // Placements of every page count here, not just the one the press was on, unlike
    // ViewSelection::Draw.
    for (const PagePlacement& placement : placements) {
        WindowRect part;
        if (IntersectWindowRects(m_rect, placement.visibleRect, part))
            parts.push_back(part);
    }
    return parts;
}

std::shared_ptr<Image> Snapshot::RenderToBitmap(ScreenPages& pages,
                                                const std::vector<PagePlacement>& placements, float zoom,
                                                float rotation, uint32_t background,
                                                const std::function<void(Canvas&)>& paintOver) const
{
    const int32_t width = m_rect.right - m_rect.left;
    const int32_t height = m_rect.bottom - m_rect.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<Image> image = Image::CreateBlank(width, height);
    CairoCanvas canvas(image);
    canvas.Clear(background);
    // What paints in client pixels paints onto a picture from the client's origin to the band's
    // far corner, whose band part is copied out.
    const bool layered = paintOver && m_rect.left >= 0 && m_rect.top >= 0;
    // The origin is what client coordinates lose to become target coordinates. For a band from
    // (100, 50) to (300, 200) the layered picture is 300 x 200 with origin 0; drawn directly, the
    // target is 200 x 150 and a page at left 120 lands at 20.
    const int32_t originX = layered ? 0 : m_rect.left;
    const int32_t originY = layered ? 0 : m_rect.top;
    std::shared_ptr<Image> client = layered ? Image::CreateBlank(m_rect.right, m_rect.bottom) : nullptr;
    std::optional<CairoCanvas> clientCanvas;
    if (client) {
        clientCanvas.emplace(client);
        clientCanvas->Clear(background);
    }
    Canvas& target = clientCanvas ? static_cast<Canvas&>(*clientCanvas) : canvas;
    for (const PagePlacement& placement : placements) {
        WindowRect part;
        if (!IntersectWindowRects(m_rect, placement.visibleRect, part))
            continue;
        const WindowRect inBitmap{part.left - originX, part.top - originY, part.right - originX,
                                  part.bottom - originY};
        pages.PagePixelCopy(placement.pageIndex, target, zoom, rotation, inBitmap,
                            placement.pageRect.left - originX, placement.pageRect.top - originY);
    }
    if (clientCanvas) {
        paintOver(*clientCanvas);
        // The translation by the band's corner picks the band's part out of the client-sized
        // picture.
        clientCanvas->CopyTo(canvas, Extent{static_cast<float>(width), static_cast<float>(height)}, Matrix(),
                             Matrix(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(m_rect.left),
                                    static_cast<float>(m_rect.top)));
    }
    return image;
}

// ---- The pencil ----

Pencil::Pencil(std::unique_ptr<ViewTimer> timer, PencilView& view) : m_timer(std::move(timer)), m_view(view)
{
}

Pencil::~Pencil()
{
    m_timer->Stop();
}

void Pencil::Press(const ClientPoint& point, const PagePlacement* placement)
{
    if (!placement) {
        Clear();
        return;
    }
    // The old strokes must go out before BeginStroke replaces the placement, or they would land on
    // the newly pressed page.
    if (placement->pageIndex != m_placement.pageIndex)
        Clear();
    SetButtonHeld(true);
    BeginStroke(point, *placement);
}

void Pencil::BeginStroke(const ClientPoint& point, const PagePlacement& placement)
{
    m_timer->Stop();
    m_timer->Start(kIdlePeriod);
    m_placement = placement;
    // Keeps the index on the stroke about to be added: -1 becomes 0 for the first one. Clear and
    // Discard reset it together with the list.
    ++m_current;
    m_strokes.push_back(std::make_shared<std::vector<Point>>());
    m_strokes.back()->push_back(m_view.ClientToPage(m_placement, point));
}

void Pencil::AddPoint(const ClientPoint& point)
{
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_strokes.size()))
        return;
    std::vector<Point>& stroke = *m_strokes[static_cast<size_t>(m_current)];
    const ClientPoint last = m_view.PageToClient(m_placement, stroke.back());
    stroke.push_back(m_view.ClientToPage(m_placement, point));
    // The new segment's box, grown by the pen's width on every side.
    const int32_t grow = PixelWidth();
    m_view.Invalidate({std::min(last.x, point.x) - grow, std::min(last.y, point.y) - grow,
                       std::max(last.x, point.x) + grow + 1, std::max(last.y, point.y) + grow + 1});
}

void Pencil::Clear()
{
    m_timer->Stop();
    // The view gets the width as set, not the whole pixels used for painting. The strokes are
    // shared pointers, so a view that keeps copies of them still has the points after the list is
    // cleared.
    if (m_placement.HasPageRect() && !m_strokes.empty())
        m_view.CreateInkAnnotation(m_placement, m_strokes, m_colour, m_width);
    m_current = -1;
    m_strokes.clear();
}

void Pencil::Discard()
{
    m_timer->Stop();
    m_current = -1;
    m_strokes.clear();
}

void Pencil::OnTimer()
{
    // A tick during a held stroke leaves it alone, so a slow stroke is not cut in two.
    if (!m_buttonHeld)
        Clear();
}

int32_t Pencil::PixelWidth() const
{
    // Rounds to the nearest pixel but never below 1: 2.5 gives 3 and 0.2 gives 1.
    return std::max(1, static_cast<int32_t>(std::lround(m_width)));
}

void Pencil::Draw(Canvas& canvas) const
{
    if (m_strokes.empty())
        return;
    const PixelDrawing pixels(canvas);
    const Matrix identity;
    const auto pen = canvas.CreatePen(OpaqueArgb(m_colour), static_cast<float>(PixelWidth()));
    for (const auto& stroke : m_strokes) {
        // BeginStroke puts a point into a stroke as it creates it, so front() is valid. A stroke
        // of that one point draws nothing, having no segment.
        ClientPoint previous = m_view.PageToClient(m_placement, stroke->front());
        for (size_t i = 1; i < stroke->size(); ++i) {
            const ClientPoint next = m_view.PageToClient(m_placement, (*stroke)[i]);
            canvas.StrokeLine({previous.x + 0.5f, previous.y + 0.5f}, {next.x + 0.5f, next.y + 0.5f}, *pen,
                              identity);
            previous = next;
        }
    }
}

} // namespace Zelk::Gui
