#include "app/view/core/PreviewCore.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk::Gui {

namespace {

Rectangle Box(const cairo_rectangle_int_t& r)
{
    return Rectangle::ConstructFromValues(static_cast<float>(r.x), static_cast<float>(r.y),
                                          static_cast<float>(r.x + r.width),
                                          static_cast<float>(r.y + r.height));
}

cairo_rectangle_int_t ToCairo(const WindowRect& r)
{
    return {r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

// A cairo region, destroyed with its owner.
class RegionRef
{
public:
    RegionRef() : m_region(cairo_region_create()) {}
    explicit RegionRef(const WindowRect& rect)
    {
        const cairo_rectangle_int_t r = ToCairo(rect);
        m_region = cairo_region_create_rectangle(&r);
    }
    ~RegionRef() { cairo_region_destroy(m_region); }
    RegionRef(const RegionRef&) = delete;
    RegionRef& operator=(const RegionRef&) = delete;
    cairo_region_t* Get() const { return m_region; }

    void Fill(Canvas& canvas, const Brush& brush) const
    {
        const Matrix identity;
        for (int i = 0; i < cairo_region_num_rectangles(m_region); ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(m_region, i, &r);
            canvas.FillRectangle(Box(r), brush, identity);
        }
    }

private:
    cairo_region_t* m_region = nullptr;
};

} // namespace

PreviewCore::PreviewCore(PagesWindow& window, std::unique_ptr<PageSource> pages)
    : PagesView(kZoomFitPaper, App::kLayoutSingle,
                [&pages](PagesView& view) { return std::make_unique<PageManager>(view, std::move(pages)); }),
      m_window(window)
{
    GetRulers().SetPlain(true);
    GetRulers().SetStyle(kRulerColour, u"Tahoma");
}

PreviewCore::~PreviewCore() = default;

void PreviewCore::OnCurrentPageChanged()
{
    m_window.OnCurrentPageChanged();
    if (m_pageChanged)
        m_pageChanged(GetCurrentPage());
}

void PreviewCore::InitialUpdate()
{
    if (GetManager().HasDocument() && GetPageCount() > 0)
        PagesView::SetPageRanges({{0, GetPageCount() - 1}});
    Update();
}

void PreviewCore::SetPreviewRanges(const std::vector<App::PageRange>& ranges)
{
    PagesView::SetPageRanges(ranges);
    Update();
}

void PreviewCore::SetReversePages(bool reverse)
{
    if (reverse == m_reversePages)
        return;
    m_reversePages = reverse;
    Update();
}

void PreviewCore::SetPrintAsBlack(bool black)
{
    m_printAsBlack = black;
    Update();
}

bool PreviewCore::ScrollVertical(ScrollRequest request, int32_t trackPosition, int32_t barMaximum)
{
    if (!GetManager().HasDocument())
        return false;
    const auto old = static_cast<float>(GetManager().GetState().GetScrollY());
    float y = old;
    bool step = true;
    switch (request) {
    case ScrollRequest::LineUp:
    case ScrollRequest::PageUp:
        y = old - 1.0f;
        break;
    case ScrollRequest::LineDown:
    case ScrollRequest::PageDown:
        y = old + 1.0f;
        break;
    case ScrollRequest::ThumbTrack:
        y = static_cast<float>(trackPosition);
        step = false;
        break;
    case ScrollRequest::Top:
        y = 0.0f;
        step = false;
        break;
    case ScrollRequest::Bottom:
        y = static_cast<float>(barMaximum);
        step = false;
        break;
    case ScrollRequest::ThumbPosition:
        break;
    }
    if (!GetManager().ClampVerticalRequest(y))
        return false;
    int32_t target = std::clamp(static_cast<int32_t>(y), 0, std::max(0, barMaximum));
    if (static_cast<float>(target) == old)
        return false;
    GetManager().ScrollToY(target, step, static_cast<float>(target) > old);
    Update();
    return true;
}

RulerBox PreviewCore::PaperExtent(const CairoCanvas& canvas, int32_t pageIndex, const WindowRect& sheet) const
{
    // The paper in inches: the fixed size over the first placed page's device pixels per unit,
    // times its inches per unit. Without an engine page, the sheet's own pixels.
    Document* document = GetDocument();
    const Page* page = document && pageIndex >= 0 && pageIndex < document->GetPageCount()
                           ? document->GetPageList().PageAt(pageIndex)
                           : nullptr;
    if (!page)
        return RulerBox::Of(sheet);
    const Extent scale = page->GetDeviceScale(canvas);
    if (!(scale.width > 0.0f && scale.height > 0.0f))
        return RulerBox::Of(sheet);
    const float inch = page->GetUnitScaleInch();
    const Extent& paper = GetFixedPageSize();
    return {0.0f, 0.0f, paper.width / scale.width * inch, paper.height / scale.height * inch};
}

WindowRect PreviewCore::GetSheetRect() const
{
    const float scale = GetEffectiveZoom() / 100.0f;
    const Extent& paper = GetFixedPageSize();
    int32_t left = kSheetOffset;
    int32_t top = kSheetOffset;
    int32_t right = kSheetOffset + static_cast<int32_t>(paper.width * scale);
    int32_t bottom = kSheetOffset + static_cast<int32_t>(paper.height * scale);
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return {left, top, right, bottom};
}

std::string PreviewCore::Paint(CairoCanvas& canvas, ScreenPages& pages)
{
    if (!GetManager().HasDocument())
        return {};
    try {
        PaintSheet(canvas, pages);
    } catch (const CZelk_Exception&) {
        // The engine gave up on this page; the sheet is drawn without it below.
    } catch (const std::exception& error) {
        if (!m_errorShown) {
            m_errorShown = true;
            return error.what();
        }
    }
    return {};
}

void PreviewCore::PaintSheet(CairoCanvas& canvas, ScreenPages& pages)
{
    PageManager& manager = GetManager();
    const float zoom = GetEffectiveZoom();
    const auto rotation = static_cast<float>(GetRotation());
    // The sheet is drawn whatever the engine does with a page: a failure is kept, the pages are
    // left out, and it is passed on once the sheet is complete.
    std::exception_ptr failure;
    try {
        RequestPageRenders(manager, pages, zoom, rotation);
    } catch (...) {
        failure = std::current_exception();
    }

    const WindowRect sheet = GetSheetRect();
    const RegionRef onSheet(sheet);
    const RegionRef blank(sheet);
    const RegionRef outside;
    DrawBackground(canvas);
    const PagePlacement* cursor = manager.PeekRenderPlacement();
    for (const PagePlacement& placement : manager.GetPlacements()) {
        if (failure)
            break;
        const WindowRect& visible = placement.visibleRect;
        const cairo_rectangle_int_t rect = ToCairo(visible);
        cairo_region_subtract_rectangle(blank.Get(), &rect);
        const RegionRef part(visible);
        cairo_region_subtract(part.Get(), onSheet.Get());
        cairo_region_union(outside.Get(), part.Get());
        if (cursor && &placement >= cursor)
            continue;
        try {
            FillPage(canvas, visible);
            if (pages.PagePixelCopy(placement.pageIndex, canvas, zoom, rotation, visible,
                                    placement.pageRect.left, placement.pageRect.top) &&
                m_printAsBlack)
                ToBlackAndWhite(canvas, visible);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    if (!manager.GetPlacements().empty()) {
        const ClientSize client = GetClientSize();
        GetRulers().Layout(client.width, client.height, RulerBox::Of(sheet),
                           PaperExtent(canvas, manager.GetPlacements().front().pageIndex, sheet), zoom, 1);
        GetRulers().Draw(canvas, Matrix());
    }

    canvas.SaveState();
    {
        CanvasStateGuard restore(&canvas);
        canvas.MatrixRef().SetIdentity();
        canvas.SetAntialias(false);
        if (const auto texture = GetBackgroundImage(kSheetTextureImage))
            blank.Fill(canvas, *Brush::BrushFromImage(texture));
        blank.Fill(canvas, *canvas.CreateBrush(kBlankAreaColour));
        outside.Fill(canvas, *canvas.CreateBrush(kOutsidePaperColour));
        const auto l = static_cast<float>(sheet.left);
        const auto t = static_cast<float>(sheet.top);
        const auto r = static_cast<float>(sheet.right);
        const auto b = static_cast<float>(sheet.bottom);
        const Point outline[] = {
            {l - 0.5f, t - 0.5f}, {r - 0.5f, t - 0.5f}, {r - 0.5f, b - 0.5f}, {l - 0.5f, b - 0.5f}};
        canvas.StrokePolygon(outline, *canvas.CreatePen(kPaperBorderColour, 1.0f), Matrix());
    }
    if (failure)
        std::rethrow_exception(failure);
}

void PreviewCore::ToBlackAndWhite(CairoCanvas& canvas, const WindowRect& rect)
{
    cairo_surface_t* surface = canvas.GetSurface();
    if (!surface)
        return;
    // The window's surface has no alpha (its top byte is unused): white is full white there.
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return;
    const bool opaque = format == CAIRO_FORMAT_RGB24;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int left = std::max(0, rect.left);
    const int right = std::min(width, rect.right);
    for (int y = std::max(0, rect.top); y < std::min(height, rect.bottom); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = left; x < right; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = opaque ? 0xFFu : pixel >> 24;
            const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            // Premultiplied: white is the alpha itself in each channel.
            const uint32_t level = sum / 3 >= 128 ? alpha : 0;
            row[x] = (alpha << 24) | (level << 16) | (level << 8) | level;
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace Zelk::Gui
