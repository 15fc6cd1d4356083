#pragma once

// PreviewCore: the print dialog's page preview without the toolkit. A pages view in the paper fits
// (zoom mode 4 or 5) with one page at a time (layout 0): it paints the page of the ranges now shown
// on a sheet of the fixed page size, inside plain rulers, into a cairo image surface: the part of
// the sheet no page covers textured and tinted green, page parts outside the sheet tinted red, the
// sheet outlined, and every page turned black and white while printing colour as black. Its only
// input is the vertical bar, one step a page. The window (a panel with a real bar) implements
// PagesWindow and puts the picture on the screen; the core borrows it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/PagesView.h"

namespace Zelk {
class CairoCanvas;
}

namespace Zelk::Gui {

class PreviewCore : public PagesView
{
public:
    // The picture resource that textures the blank sheet.
    static constexpr int32_t kSheetTextureImage = 5170;
    static constexpr uint32_t kRulerColour = 0xFFA4C3F0u;
    // The sheet's outline, the blank sheet's tint and that of page parts outside the sheet (ARGB).
    static constexpr uint32_t kPaperBorderColour = 0x64000000u;
    static constexpr uint32_t kBlankAreaColour = 0x1500FF00u;
    static constexpr uint32_t kOutsidePaperColour = 0x15FF0000u;
    // The sheet's offset from the client's corner: the rulers' thickness.
    static constexpr int32_t kSheetOffset = 23;

    // Over the window given; the page manager lays out the pages of the source (the window's
    // document when none).
    explicit PreviewCore(PagesWindow& window, std::unique_ptr<PageSource> pages = nullptr);
    ~PreviewCore() override;

    PageManager& GetManager() const { return static_cast<PageManager&>(GetLayoutManager()); }

    // ---- The window's operations ----
    Document* GetDocument() const override { return m_window.GetDocument(); }
    ClientSize GetClientSize() const override { return m_window.GetClientSize(); }
    ClientSize GetScrollBarSizes() const override { return m_window.GetScrollBarSizes(); }
    WindowRect GetClientRect() const override { return m_window.GetClientRect(); }
    void CheckScrollBars(bool& hasHorizontal, bool& hasVertical) const override
    {
        m_window.CheckScrollBars(hasHorizontal, hasVertical);
    }
    void Invalidate() override { m_window.Invalidate(); }
    // No caret: the focus is left as it is.
    void GetFocusPoint(int32_t&, Point&) const override {}
    void OnCurrentPageChanged() override;
    void SetScrollPos(int32_t bar, int32_t position) override { m_window.SetScrollPos(bar, position); }
    void SetScrollRanges(const ClientSize& size) override { m_window.SetScrollRanges(size); }
    void SetScrollSizes(const ClientSize& size) override { m_window.SetScrollSizes(size); }
    void ShowHorzScrollBar(bool show) override { m_window.ShowHorzScrollBar(show); }
    void ShowVertScrollBar(bool show) override { m_window.ShowVertScrollBar(show); }
    ClientPoint GetCursorPos() const override { return {0, 0}; }

    // Told the view's current page whenever it changes (the print dialog's counter).
    void SetPageChangedHandler(std::function<void(int32_t)> handler) { m_pageChanged = std::move(handler); }

    // ---- The print dialog's choices ----
    // The whole document when it has pages.
    void InitialUpdate();
    void SetPreviewRanges(const std::vector<App::PageRange>& ranges);
    // Stored only: the preview shows the ranges in their order either way.
    void SetReversePages(bool reverse);
    bool GetReversePages() const { return m_reversePages; }
    void SetPrintAsBlack(bool black);
    bool GetPrintAsBlack() const { return m_printAsBlack; }

    // ---- Scrolling ----
    // A vertical bar request within the bar's range (maximum as the window's bar gives it): one
    // step a page. Whether the position changed.
    bool ScrollVertical(ScrollRequest request, int32_t trackPosition, int32_t barMaximum);

    // ---- The paint ----
    // The sheet in client pixels: the fixed page size at the zoom, moved by the rulers' thickness.
    WindowRect GetSheetRect() const;
    // Paints the preview onto the canvas, of the client's size; nothing without a document. An
    // exception of the engine or another fault ends the paint with the sheet drawn without the
    // page; the text of a fault other than the engine's is returned, once.
    std::string Paint(CairoCanvas& canvas, ScreenPages& pages);

    // Every pixel of the rectangle of the surface turned white where the average of its blue,
    // green and red is at least 128, black otherwise (alpha kept), on a surface with or without
    // alpha.
    static void ToBlackAndWhite(CairoCanvas& canvas, const WindowRect& rect);

private:
    void PaintSheet(CairoCanvas& canvas, ScreenPages& pages);
    // What the rulers label: the paper's extent in inches, by the page shown.
    RulerBox PaperExtent(const CairoCanvas& canvas, int32_t pageIndex, const WindowRect& sheet) const;

    PagesWindow& m_window;
    bool m_printAsBlack = false;
    bool m_reversePages = false;
    bool m_errorShown = false;
    std::function<void(int32_t)> m_pageChanged;
};

} // namespace Zelk::Gui
