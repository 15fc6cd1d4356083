/*
 * Shows a scrollable page preview by joining a panel, its scroll bar and a PreviewCore. The core
 * sees the panel only through the nested Window, which reports the area left of the bar and turns
 * scroll extents into bar positions. Painting goes first into the panel's render target and from
 * there onto the window. Bar events go to the core, which gets the furthest position with each
 * request. Pages are measured once, at construction.
 */
#include "app/view/DialogView.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/log.h>

#include <cmath>
#include <optional>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::Gui {

// ---- The window operations ----

ClientSize DialogView::Window::GetClientSize() const
{
    const wxSize size = m_view.wxPanel::GetClientSize();
    const int bar = m_view.m_bar && m_view.m_bar->IsShown() ? m_view.m_bar->GetSize().x : 0;
    // A panel 300 wide with a bar of 17 leaves 283; one narrower than its bar gives 0, not a
    // negative width.
    return {std::max(0, size.x - bar), size.y};
}

WindowRect DialogView::Window::GetClientRect() const
{
    const ClientSize size = GetClientSize();
    return {0, 0, size.width, size.height};
}

void DialogView::Window::CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const
{
    hasHorizontal = false;
    hasVertical = m_view.m_bar && m_view.m_bar->IsEnabled();
}

void DialogView::Window::SetScrollPos(int32_t bar, int32_t position)
{
    // Requests for the horizontal bar are dropped, as there is none, and an unchanged position is
    // not set again.
    if (bar == kVerticalBar && m_view.m_bar && m_view.m_bar->GetThumbPosition() != position)
        m_view.m_bar->SetThumbPosition(position);
}

void DialogView::Window::SetScrollRanges(const ClientSize& size)
{
    // Positions run from 0 to the height: one position a page.
    if (!m_view.m_bar)
        return;
    const int position = std::min(m_view.m_bar->GetThumbPosition(), std::max(size.height, 0));
    // The last position is range minus thumb size, so the range is one more than the height:
    // height 5 gives range 6 and positions 0 to 5. The old position is cut to the new height
    // first.
    m_view.m_bar->SetScrollbar(position, 1, std::max(size.height, 0) + 1, 1);
}

void DialogView::Window::SetScrollSizes(const ClientSize& size)
{
    // The bar's maximum becomes the total, its position kept.
    SetScrollRanges(size);
}

// ---- The panel ----

DialogView::DialogView(wxWindow* parent, Zelk::Document* document, const wxPoint& position,
                       const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      m_document(document), m_target(*this), m_core(m_window)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The panel is the parent and so deletes the bar; m_bar only borrows it.
    m_bar = new wxScrollBar(this, kBarId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const int barWidth = m_bar->GetBestSize().x;
    // Placed from the size argument, so callers have to pass real pixels and not wxDefaultSize.
    m_bar->SetSize(size.x - barWidth, 0, barWidth, size.y);
    m_bar->SetScrollbar(0, 1, 1, 1);
    Bind(wxEVT_PAINT, &DialogView::OnPaint, this);
    for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                      wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK})
        m_bar->Bind(type, &DialogView::OnScroll, this);
    // Comes after the bar is made, since the client width used for measuring leaves the bar out.
    MeasurePages();
}

DialogView::~DialogView()
{
    // The render thread may be drawing for this panel's target: it ends before the target goes.
    m_target.Forget();
    if (m_document)
        m_document->GetRenderThread().Stop();
}

void DialogView::MeasurePages()
{
    if (!m_document)
        return;
    const ClientSize client = m_window.GetClientSize();
    // The surface is brought to the client size before a canvas is made on the target.
    m_target.EnsureClientSurface(client.width, client.height);
    Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.width), static_cast<float>(client.height));
    for (int32_t i = 0; i < m_document->GetPageCount(); ++i)
        m_document->GetPageList().PageAt(i)->MeasureDevice(canvas);
}

Extent DialogView::GetDeviceScale(int32_t pageIndex)
{
    if (!m_document || pageIndex < 0 || pageIndex >= m_document->GetPageCount())
        return {1.0f, 1.0f};
    const ClientSize client = m_window.GetClientSize();
    m_target.EnsureClientSurface(client.width, client.height);
    Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.width), static_cast<float>(client.height));
    Page* page = m_document->GetPageList().PageAt(pageIndex);
    return page ? page->GetDeviceScale(canvas) : Extent{1.0f, 1.0f};
}

void DialogView::OnPaint(wxPaintEvent&)
{
    // Made even when there is no document: a paint handler has to create a wxPaintDC, or some
    // platforms keep sending the paint event.
    wxPaintDC dc(this);
    if (!m_document)
        return;
    const ClientSize client = m_window.GetClientSize();
    if (m_target.EnsureClientSurface(client.width, client.height))
        m_core.SetResized(true);
    std::string error;
    {
        // The inner block ends the canvas and the page source before the finished picture is
        // copied to the window.
        Zelk::CairoCanvas canvas(m_target, static_cast<float>(client.width),
                                 static_cast<float>(client.height));
        EngineScreenPages pages(*m_document, m_target);
        error = m_core.Paint(canvas, pages);
    }
    m_target.PaintOnto(dc);
    const auto& manager = m_core.GetManager();
    // Current means that at least one page is placed and none is still waiting to be rendered; an
    // empty layout does not count as current.
    m_paintCurrent = !manager.GetPlacements().empty() && manager.PeekRenderPlacement() == nullptr;
    if (!error.empty())
        wxLogError("Print preview: %s", wxString::FromUTF8(error));
}

void DialogView::OnScroll(wxScrollEvent& event)
{
    const ScrollRequest request = ScrollRequestOf(event.GetEventType());
    // The limit mirrors SetScrollRanges: range 6 less thumb 1 gives 5 as the furthest position.
    m_core.ScrollVertical(request, event.GetPosition(),
                          std::max(0, m_bar->GetRange() - m_bar->GetThumbSize()));
}

} // namespace Zelk::Gui
