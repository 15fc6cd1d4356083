#pragma once

// DialogView: the print dialog's page preview on the screen. A plain panel over PreviewCore (which
// lays out and paints the sheet) with a real vertical scroll bar along its right edge, one step a
// page; the part left of the bar is the preview's client area. Page images come from the engine
// document's render thread, drawn for the panel's own render target; the panel stops that thread
// before it goes. It borrows the document, which outlives the dialog.
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include <cstdint>

#include "app/view/WindowRenderTarget.h"
#include "app/view/core/PreviewCore.h"

namespace Zelk {
class Document;
}

namespace Zelk::Gui {

class DialogView final : public wxPanel
{
public:
    static constexpr int kBarId = 5171;

    // The preview of the document (null: nothing is painted) at the place and size given.
    DialogView(wxWindow* parent, Zelk::Document* document, const wxPoint& position, const wxSize& size);
    ~DialogView() override;

    PreviewCore& GetCore() { return m_core; }
    const PreviewCore& GetCore() const { return m_core; }
    wxScrollBar& GetBar() { return *m_bar; }
    // The picture the last paint put on the panel (device pixels), borrowed; and whether every
    // page shown in it came from a current image.
    cairo_surface_t* GetPaintedSurface() const { return m_target.GetSurface(); }
    bool IsPaintCurrent() const { return m_paintCurrent; }
    // Device pixels per page unit of the 0-based page on this panel, at zoom 100; (1, 1) without
    // the page.
    Extent GetDeviceScale(int32_t pageIndex);

private:
    class Window final : public PagesWindow
    {
    public:
        explicit Window(DialogView& view) : m_view(view) {}
        Document* GetDocument() const override { return m_view.m_document; }
        ClientSize GetClientSize() const override;
        // The bar is a control of its own: no room is taken off for it.
        ClientSize GetScrollBarSizes() const override { return {0, 0}; }
        WindowRect GetClientRect() const override;
        void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override;
        void Invalidate() override { m_view.Refresh(false); }
        void GetFocusPoint(int32_t&, Point&) const override {}
        void OnCurrentPageChanged() override {}
        void SetScrollPos(int32_t bar, int32_t position) override;
        void SetScrollRanges(const ClientSize& size) override;
        void SetScrollSizes(const ClientSize& size) override;
        void ShowHorzScrollBar(bool) override {}
        void ShowVertScrollBar(bool show) override { m_view.m_bar->Show(show); }
        ClientPoint GetCursorPos() const override { return {0, 0}; }

    private:
        DialogView& m_view;
    };

    void MeasurePages();
    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollEvent& event);

    Zelk::Document* m_document;
    WindowRenderTarget m_target;
    Window m_window{*this};
    wxScrollBar* m_bar = nullptr;
    PreviewCore m_core;
    bool m_paintCurrent = false;
};

} // namespace Zelk::Gui
