/*
 * Keeps the zoom, layout, rotation and current page of a window that shows pages, and turns each
 * change into a new layout by the page manager. Most setters store the new state, let the manager
 * carry the position over, and end in Update, which lays the pages out and then releases content
 * no longer near the window. Page numbers, labels and destinations are resolved here to a page,
 * and perhaps a point in it, before the manager scrolls there. The drawing methods work in client
 * pixels: each saves the canvas state and sets the matrix to identity before it paints.
 */
#include "app/view/core/PagesView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "app/commands/core/commands/ViewCommands.h"
#include "app/shell/core/Resources.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
// Only the size DrawMessage measures at; the text is then scaled to its rectangle, so this doesn't
// set the size seen.
constexpr float kMessageFontSize = 12.0f;

Rectangle Box(float left, float top, float right, float bottom)
{
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

} // namespace

PagesView::PagesView(int32_t zoomMode, int32_t layoutMode, const PageManagerFactory& makeManager)
    : m_layoutMode(layoutMode), m_zoomMode(zoomMode)
{
    // The window class derived from this view isn't constructed yet, so the factory may keep the
    // reference but must not call the window's virtual functions through it.
    m_manager = makeManager(*this);
}

// The ranges and the canvas go before the rulers and the page manager, which the members' order
// already gives.
PagesView::~PagesView() = default;

int32_t PagesView::GetPageCount() const
{
    const Document* document = GetDocument();
    return document ? document->GetPageCount() : 0;
}

void PagesView::SetZoom(float percent)
{
    const float zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    // The manager gets the new zoom and the old one while m_zoom still holds the old, and its
    // answer becomes the current page. Storing m_zoom first would lose the value the position is
    // converted from.
    m_currentPage = m_manager->OnZoomChanged(zoom, m_zoom);
    m_zoom = zoom;
    // The mode follows from the clamped value: 100 gives actual size, while 150, or 5000 cut to
    // 1600, gives free zoom. A fit mode set before therefore ends with any call of SetZoom.
    m_zoomMode = zoom == 100.0f ? App::kZoomActualSize : App::kZoomFree;
    Update();
}

void PagesView::SetZoomMode(int32_t mode, bool layOut)
{
    if (mode == m_zoomMode)
        return;
    // An unknown mode, free zoom itself included, keeps the present zoom and needs no new layout.
    if (mode < App::kZoomActualSize || mode > App::kZoomFitPage) {
        m_zoomMode = App::kZoomFree;
        return;
    }
    m_zoomMode = mode;
    if (!layOut)
        return;
    // Laid out before the scroll below, because ShowPagePoint reads the placements and the stored
    // zoom, which must be those of the new mode.
    Update();
    // A page fitted whole is shown whole: the current page's top comes to the window's top.
    if (mode == App::kZoomFitPage && GetDocument())
        ShowPagePoint(FindCurrentPage() - 1, std::nullopt, std::nullopt);
}

// While the mode stays the same the call returns at once and a different paperSize is not taken
// over; SetFixedPageSize changes the paper within a fit.
void PagesView::SetPreviewZoomMode(int32_t mode, const Extent& paperSize)
{
    if (mode == m_zoomMode)
        return;
    if (mode != kZoomFitPaper && mode != kZoomFitPaperTurned) {
        m_zoomMode = App::kZoomFree;
        return;
    }
    m_zoomMode = mode;
    m_fixedPageSize = paperSize;
    Update();
}

void PagesView::SetFixedPageSize(const Extent& paperSize)
{
    if (paperSize.width == m_fixedPageSize.width && paperSize.height == m_fixedPageSize.height)
        return;
    m_fixedPageSize = paperSize;
    Update();
}

void PagesView::SetLayoutMode(int32_t mode)
{
    if (mode == m_layoutMode || mode < App::kLayoutSingle || mode > App::kLayoutFacingContinuous)
        return;
    // Page index -1 reaches the manager when fewer than two pages are laid out, and means that no
    // focus point was taken.
    int32_t pageIndex = -1;
    Point point{0.0f, 0.0f};
    m_layoutMode = mode;
    // With one page laid out there is nothing to choose between: the scroll position is kept.
    if (m_manager->GetFirstPlacement() && m_manager->GetNextPlacement())
        GetFocusPoint(pageIndex, point);
    m_manager->SetLayoutMode(mode, pageIndex, point);
    Update();
}

void PagesView::SetRotation(int32_t degrees)
{
    const uint16_t old = m_rotation;
    // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes 270,
    // and 450 becomes 90.
    const int32_t reduced = ((degrees % 360) + 360) % 360;
    int32_t quarter = reduced / 90 * 90;
    // A rest above 45 goes up to the next quarter, 45 itself goes down: 135 gives 90, 136 gives
    // 180. The quarter 270 is not raised, so 360 is never stored.
    if (reduced - quarter > 45 && quarter < 270)
        quarter += 90;
    m_rotation = static_cast<uint16_t>(quarter);
    m_manager->OnRotationChanged(old, m_rotation);
    Update();
}

void PagesView::RotateLeft()
{
    SetRotation(static_cast<uint16_t>(m_rotation + 90));
}

void PagesView::RotateRight()
{
    // Adding 270 is a quarter turn back without a negative sum: 0 gives 270, and 90 gives 360,
    // which SetRotation reduces to 0.
    SetRotation(static_cast<uint16_t>(m_rotation + 270));
}

float PagesView::GetEffectiveZoom() const
{
    if (m_zoomMode == App::kZoomFree || m_zoomMode == App::kZoomActualSize ||
        m_layoutMode == App::kLayoutContinuous || m_layoutMode == App::kLayoutFacingContinuous)
        return m_zoom;
    // ComputeZoom hands back a rotation too, which is dropped here; neither result is stored, so
    // asking for the zoom leaves the view as it was.
    float zoom = 100.0f;
    uint16_t rotation = 0;
    m_manager->ComputeZoom(zoom, rotation);
    return zoom;
}

Extent PagesView::ToViewSize(const Extent& size) const
{
    Matrix matrix;
    matrix.Rotate(static_cast<float>(m_rotation), false);
    matrix.ScalePercent(m_zoom, false);
    Extent result = size;
    matrix.TransformExtent(result);
    // The turn can make a side negative, and only its length counts. At 90 degrees and 200
    // percent, a size of 100 by 300 becomes 600 by 200.
    return {std::fabs(result.width), std::fabs(result.height)};
}

// Takes the page whose visible part holds the centre of the client area, or failing that a page
// near it, measured to the whole page rectangle. It reads the placements of the last layout, so it
// is only as fresh as the last Update, and it leaves m_currentPage alone.
int32_t PagesView::FindCurrentPage() const
{
    const ClientSize client = GetClientSize();
    const int32_t x = client.width / 2;
    const int32_t y = client.height / 2;
    int32_t best = -1;
    double bestDistance = 0.0;
    for (const PagePlacement* placement = m_manager->GetFirstPlacement(); placement;
         placement = m_manager->GetNextPlacement()) {
        const WindowRect& visible = placement->visibleRect;
        if (x >= visible.left && x < visible.right && y >= visible.top && y < visible.bottom)
            return placement->pageIndex + 1;
        // The distance from the centre to the page rectangle's nearest edge.
        const WindowRect& page = placement->pageRect;
        // Between the two edges the distance is 0, outside it is the gap to the nearer one: with x
        // at 400 and a page from 0 to 390, the three values are -400, 0 and 10, so dx is 10.
        const double dx = std::max({page.left - x, 0, x - page.right});
        const double dy = std::max({page.top - y, 0, y - page.bottom});
        const double distance = std::hypot(dx, dy);
        if (best < 0 || bestDistance == 0.0 || distance < bestDistance) {
            best = placement->pageIndex;
            bestDistance = distance;
        }
    }
    // With nothing laid out the stored page number stands; it already counts from 1, while
    // placements count from 0.
    return best < 0 ? m_currentPage : best + 1;
}

std::u16string PagesView::GetCurrentPageLabel() const
{
    const Document* document = GetDocument();
    const auto labels = document ? document->GetPageLabels() : nullptr;
    if (!labels || !labels->HasLabels())
        return {};
    return labels->GetLabel(FindCurrentPage()).Str();
}

std::string PagesView::GetPageLabel(int32_t pageNumber) const
{
    const Document* document = GetDocument();
    const auto labels = document ? document->GetPageLabels() : nullptr;
    if (!labels || !labels->HasLabels())
        return {};
    return labels->GetLabel(pageNumber).ToUtf8();
}

bool PagesView::GoToPage(int32_t pageNumber)
{
    if (!GetDocument() || pageNumber < 1 || pageNumber > GetPageCount())
        return false;
    return m_manager->GoToPage(pageNumber);
}

bool PagesView::GoToPageLabel(std::u16string_view label)
{
    const Document* document = GetDocument();
    if (!document)
        return false;
    const auto labels = document->GetPageLabels();
    // A document with page labels has the text looked up among them; without them the text is read
    // as a page number. GoToPage turns down whatever falls outside 1 to the page count.
    const int32_t number = labels ? labels->FindPage(CUString(label)) : App::LeadingInteger(label);
    return GoToPage(number);
}

void PagesView::GoToPreviousPage()
{
    m_manager->GoToPreviousPage();
}

void PagesView::GoToNextPage()
{
    m_manager->GoToNextPage();
}

// The layout comes before the release, which goes by the last placement; the other way round,
// pages just scrolled into the window could be unloaded.
void PagesView::Update()
{
    m_backgroundDirty = true;
    m_manager->Update();
    ReleaseHiddenPages();
}

void PagesView::ReleaseHiddenPages()
{
    ReleaseHiddenPagesExcept({});
}

void PagesView::ReleaseHiddenPagesExcept(const std::vector<int32_t>& kept)
{
    Document* document = GetDocument();
    // Nothing is unloaded while the render thread works, as it may be using a page's content; the
    // next Update tries again.
    if (!document || !document->IsRenderThreadIdle())
        return;
    const auto release = [&](int32_t index) {
        if (std::find(kept.begin(), kept.end(), index) == kept.end())
            document->UnloadPageIfUnused(index);
    };
    const int32_t count = document->GetPageCount();
    // With current page 5, the last placement at index 6 and 10 pages, indices 0 to 3 and 7 to 9
    // are released and 4 to 6 stay. The bound by count matters when the document has become
    // shorter than the current page number.
    for (int32_t index = 0; index < std::min(m_currentPage - 1, count); ++index)
        release(index);
    if (const PagePlacement* last = m_manager->GetLastPlacement()) {
        for (int32_t index = std::max(last->pageIndex + 1, 0); index < count; ++index)
            release(index);
    }
}

void PagesView::ScrollToPagePoint(int32_t pageIndex, const Point& point, bool centre)
{
    Document* document = GetDocument();
    if (!document || pageIndex < 0 || pageIndex >= document->GetPageCount())
        return;
    Page* page = document->GetPage(pageIndex);
    if (!page)
        return;
    Point device = point;
    // The manager scrolls in pixels, so the point is converted with the zoom and rotation of this
    // moment; they must be set before this call, not after it.
    page->GetDeviceMatrix(m_zoom, static_cast<float>(m_rotation), true).TransformPoint(device);
    m_manager->GoToPagePoint(pageIndex + 1, device, centre);
    Update();
}

void PagesView::GoToDestination(const CPDF_Destination& destination)
{
    const Document* document = GetDocument();
    if (!document)
        return;
    int32_t pageIndex = -1;
    if (destination.IsPageByIndex()) {
        pageIndex = destination.GetPageIndex();
    } else if (const PDFObjectReference* reference = destination.GetPageReference()) {
        // The lookup by reference counts pages from 1 and is negative when it finds none, whereas
        // a destination's own index counts from 0; both end as a 0-based index, with -1 for no
        // page.
        const int32_t number = document->FindPageByReference(*reference);
        pageIndex = number < 0 ? -1 : number - 1;
    }
    // A page that is not in the document (a number past its end included) shows nothing.
    if (pageIndex < 0 || pageIndex >= document->GetPageCount() ||
        destination.GetFit() > CPDF_Destination::kFitBV)
        return;
    const auto left = destination.HasLeft() ? std::optional<float>(destination.GetLeft()) : std::nullopt;
    const auto top = destination.HasTop() ? std::optional<float>(destination.GetTop()) : std::nullopt;
    switch (destination.GetFit()) {
    case CPDF_Destination::kXYZ:
        // A zoom of 0 or null, as a left or top left out, keeps the reader's own.
        if (destination.GetZoom() > 0.0f)
            SetZoom(destination.GetZoom() * 100.0f);
        // Comes after SetZoom, since the point is converted to pixels at the stored zoom.
        ShowPagePoint(pageIndex, left, top);
        return;
    case CPDF_Destination::kFit:
    case CPDF_Destination::kFitH:
        // The fit is laid out at once, also for the page already shown.
        m_zoomMode = destination.GetFit() == CPDF_Destination::kFit ? App::kZoomFitPage : App::kZoomFitWidth;
        // The mode is stored directly above because SetZoomMode returns early for a mode already
        // set. This layout must precede ShowPagePoint, which uses the zoom of the fit.
        Update();
        ShowPagePoint(pageIndex, std::nullopt,
                      destination.GetFit() == CPDF_Destination::kFitH ? top : std::nullopt);
        return;
    case CPDF_Destination::kFitBH:
    case CPDF_Destination::kFitR:
        ShowPagePoint(pageIndex, std::nullopt, top);
        return;
    default:
        GoToPage(pageIndex + 1);
        return;
    }
}

void PagesView::ShowPagePoint(int32_t pageIndex, std::optional<float> left, std::optional<float> top)
{
    Document* document = GetDocument();
    Page* page = document ? document->GetPage(pageIndex) : nullptr;
    if (!page)
        return;
    // What the window shows across now, in pixels from the left edge of the pages.
    int32_t shownLeft = 0;
    // A page whose left edge lies at -120 and whose visible part begins at 0 gives 120. It is read
    // before the scroll below moves the placements.
    if (const PagePlacement* first = m_manager->GetFirstPlacement())
        shownLeft = std::max(first->visibleRect.left - first->pageRect.left, 0);
    const Rectangle box = page->GetPageBox();
    // A coordinate left out is filled from the page's top left corner, with min and max as the
    // box's corners may come in either order. Both are needed even if one is replaced later: on a
    // page turned by a quarter, the device x depends on the page's y.
    Point device{left.value_or(std::min(box.x1, box.x2)), top.value_or(std::max(box.y1, box.y2))};
    page->GetDeviceMatrix(m_zoom, static_cast<float>(m_rotation), true).TransformPoint(device);
    // A top left out is the top of the page however it is turned; a left left out keeps the
    // window where it was across.
    if (!top)
        device.y = 0.0f;
    if (!left)
        device.x = static_cast<float>(shownLeft);
    m_manager->GoToPagePoint(pageIndex + 1, device, false);
    Update();
}

// In any other mode or layout the call is ignored and the earlier ranges remain, so the mode must
// be set first. Nothing is laid out here.
void PagesView::SetPageRanges(const std::vector<App::PageRange>& ranges)
{
    if ((m_zoomMode == kZoomFitPaper || m_zoomMode == kZoomFitPaperTurned) &&
        m_layoutMode == App::kLayoutSingle)
        m_ranges = ranges;
}

int32_t PagesView::GetRangesPageCount() const
{
    int32_t count = 0;
    // Both ends of a range belong to it: 2 to 4 counts 3 pages.
    for (const App::PageRange& range : m_ranges)
        count += range.last - range.first + 1;
    return count;
}

int32_t PagesView::GetRangePage(int32_t n) const
{
    int32_t sum = 0;
    for (const App::PageRange& range : m_ranges) {
        sum += range.last - range.first + 1;
        // Once the running sum reaches n, the page lies sum - n before the range's last. For
        // ranges 2 to 4 and 8 to 9 and n = 4, the sums are 3 and 5, and 9 + 4 - 5 gives 8.
        if (sum >= n)
            return range.last + n - sum;
    }
    return 0;
}

// ---- Drawing ----

std::shared_ptr<Image> PagesView::GetBackgroundImage(int32_t id)
{
    static std::mutex lock;
    static std::map<int32_t, std::shared_ptr<Image>> images;
    // Held through the decoding as well, so that two threads asking for the same picture don't
    // both load it.
    std::lock_guard guard(lock);
    const auto found = images.find(id);
    if (found != images.end())
        return found->second;
    std::shared_ptr<Image> image;
    if (const auto bytes =
            App::FindResource(nullptr, App::ResourceName::FromId(static_cast<uint16_t>(id)), "PNG"))
        image = DecodePicture(*bytes).image;
    // A picture that could not be loaded is stored as null too, so later draws don't search the
    // resources again.
    images[id] = image;
    return image;
}

// Paints three areas that don't overlap: flat colour below the picture, the picture, and the strip
// to its right. With a picture of 300 by 200 in a client area of 800 by 600, the colour starts at
// y = 200 and the strip runs from x = 300 to 800. Without a picture its height is 0, so the colour
// fills the whole area and no strip is drawn.
void PagesView::DrawBackground(Canvas& canvas) const
{
    const WindowRect client = GetClientRect();
    const auto image = GetBackgroundImage(kBackgroundImage);
    const auto strip = GetBackgroundImage(kBackgroundStripImage);
    const float width = image ? static_cast<float>(image->GetWidth()) : 0.0f;
    const float height = image ? static_cast<float>(image->GetHeight()) : 0.0f;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetIdentity();
    const Matrix identity;
    canvas.FillRectangle(Box(static_cast<float>(client.left), height, static_cast<float>(client.right),
                             static_cast<float>(client.bottom)),
                         *canvas.CreateBrush(kBackgroundColour), identity);
    if (image)
        canvas.DrawImage(*image);
    const float right = static_cast<float>(client.right);
    if (right > width && height > 0.0f) {
        // A missing strip leaves the band in the flat background colour, so it doesn't keep old
        // pixels.
        const auto brush = strip ? Brush::BrushFromImage(strip) : canvas.CreateBrush(kBackgroundColour);
        canvas.FillRectangle(Box(width, 0.0f, right, height), *brush, identity);
    }
}

void PagesView::DrawPageFrame(Canvas& canvas, const WindowRect& pageRect) const
{
    const auto l = static_cast<float>(pageRect.left);
    const auto t = static_cast<float>(pageRect.top);
    const auto r = static_cast<float>(pageRect.right);
    const auto b = static_cast<float>(pageRect.bottom);
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetIdentity();
    canvas.SetAntialias(false);
    const Matrix identity;
    // The line through the pixel centres of the row and column just outside the page.
    const Point frame[] = {
        {l - 0.5f, t - 0.5f}, {r + 0.5f, t - 0.5f}, {r + 0.5f, b + 0.5f}, {l - 0.5f, b + 0.5f}};
    canvas.StrokePolygon(frame, *canvas.CreatePen(kFrameColour, 1.0f), identity);
    // An L of 4 pixels' width along the right and bottom edges, set in by 3 at its ends and clear
    // of the frame's line. For a page from (10, 10) to (110, 210), it covers x 111 to 115 from y
    // 13 down, and y 211 to 215 from x 13 on.
    const Point shadow[] = {{r + 1, t + 3}, {r + 1, b + 1}, {l + 3, b + 1},
                            {l + 3, b + 5}, {r + 5, b + 5}, {r + 5, t + 3}};
    canvas.FillPolygon(shadow, *canvas.CreateBrush(kShadowColour), identity);
}

void PagesView::FillPage(Canvas& canvas, const WindowRect& rect) const
{
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetIdentity();
    canvas.FillRectangle(Box(static_cast<float>(rect.left), static_cast<float>(rect.top),
                             static_cast<float>(rect.right), static_cast<float>(rect.bottom)),
                         *canvas.CreateBrush(kWhite), Matrix());
}

void PagesView::DrawMessage(Canvas& canvas, const std::u16string& text, const WindowRect& rect) const
{
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetIdentity();
    canvas.SetFont(CUString(u"Candara"), kMessageFontSize);
    canvas.SetBrush(kBlack);
    const Extent size = canvas.MeasureText(CUString(text));
    // Empty text measures nothing, and the scale below divides by both sides.
    if (size.width <= 0.0f || size.height <= 0.0f)
        return;
    const auto width = static_cast<float>(rect.right - rect.left);
    const auto height = static_cast<float>(rect.bottom - rect.top);
    // The smaller ratio keeps the whole text inside: 100 by 20 in a rectangle of 400 by 200 gives
    // 4 across and 10 down, so the scale is 4 and the text becomes 400 by 80, moved down by 60 to
    // sit in the middle.
    const float scale = std::min(height / size.height, width / size.width);
    Matrix placement;
    placement.ScalePercent(scale * 100.0f, false);
    placement.Translate(static_cast<float>(rect.left) + (width - size.width * scale) * 0.5f,
                        static_cast<float>(rect.top) + (height - size.height * scale) * 0.5f, false);
    canvas.MatrixRef() = placement;
    canvas.DrawText(CUString(text));
}

} // namespace Zelk::Gui
