#include "app/view/WindowRenderTarget.h"

#include <cairo.h>
#include <wx/app.h>

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

#include "app/view/core/DocumentViewCore.h"

namespace Zelk::Gui {

ScrollRequest ScrollRequestOf(wxEventType type)
{
    const struct
    {
        wxEventType window;
        wxEventType control;
        ScrollRequest request;
    } kinds[] = {
        {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLL_TOP, ScrollRequest::Top},
        {wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLL_BOTTOM, ScrollRequest::Bottom},
        {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLL_LINEUP, ScrollRequest::LineUp},
        {wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLL_LINEDOWN, ScrollRequest::LineDown},
        {wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLL_PAGEUP, ScrollRequest::PageUp},
        {wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLL_PAGEDOWN, ScrollRequest::PageDown},
        {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLL_THUMBTRACK, ScrollRequest::ThumbTrack},
    };
    for (const auto& kind : kinds)
        if (type == kind.window || type == kind.control)
            return kind.request;
    return ScrollRequest::ThumbPosition;
}

WindowRenderTarget::WindowRenderTarget(wxWindow& window)
    : m_window(window), m_alive(std::make_shared<wxWindow*>(&window))
{
}

WindowRenderTarget::~WindowRenderTarget() = default;

int32_t WindowRenderTarget::GetDeviceCaps(Zelk::DeviceCap cap) const
{
    // The engine reads the resolution from pixels and millimetres in whole numbers: the client
    // area is told in steps of 480 logical pixels, which are 127 millimetres exactly at 96 dpi, so
    // that a page shows at exactly 96 dpi times the window's scale, as zelktool draws it. A window
    // scaled by the desktop has proportionally more pixels per millimetre, and the pages grow
    // with it.
    constexpr double kStepPixels = 480.0;
    constexpr int32_t kStepMillimetres = 127;
    const double step = kStepPixels * m_scale;
    const int32_t across = std::max(1, static_cast<int32_t>(std::ceil(m_width / step)));
    const int32_t down = std::max(1, static_cast<int32_t>(std::ceil(m_height / step)));
    switch (cap) {
    case Zelk::DeviceCap::HorzRes:
        return static_cast<int32_t>(std::lround(across * step));
    case Zelk::DeviceCap::VertRes:
        return static_cast<int32_t>(std::lround(down * step));
    case Zelk::DeviceCap::HorzSize:
        return across * kStepMillimetres;
    case Zelk::DeviceCap::VertSize:
        return down * kStepMillimetres;
    case Zelk::DeviceCap::LogPixelsX:
    case Zelk::DeviceCap::LogPixelsY:
        return 96;
    }
    return 0;
}

void WindowRenderTarget::Invalidate()
{
    // Only a request goes to the UI thread, which finds the window gone when it was closed
    // meanwhile.
    if (!wxTheApp)
        return;
    std::weak_ptr<wxWindow*> alive = m_alive;
    wxTheApp->CallAfter([alive] {
        if (auto window = alive.lock(); window && *window)
            (*window)->Refresh(false);
    });
}

bool WindowRenderTarget::EnsureSurface(int32_t width, int32_t height, double scale)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (m_surface && width == m_width && height == m_height && scale == m_scale)
        return false;
    m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    m_width = width;
    m_height = height;
    m_scale = scale;
    return true;
}

bool WindowRenderTarget::EnsureClientSurface(int32_t width, int32_t height)
{
    const double scale = m_window.GetContentScaleFactor();
    return EnsureSurface(static_cast<int32_t>(std::lround(width * scale)),
                         static_cast<int32_t>(std::lround(height * scale)), scale);
}

void WindowRenderTarget::PaintOnto(wxWindowDC& dc) const
{
    if (!m_surface)
        return;
    cairo_surface_flush(m_surface.get());
    std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
    auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (!cr)
        return;
    cairo_save(cr);
    cairo_scale(cr, 1.0 / m_scale, 1.0 / m_scale);
    cairo_set_source_surface(cr, m_surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace Zelk::Gui
