#pragma once

// PagesView: the page-display state shared by the windows that show pages (the document window
// and the print preview): zoom and zoom mode, layout mode, rotation, current page, the page
// ranges the preview shows, the rulers, and the page manager that lays the pages out. The window
// operations are PagesWindow's, which each window implements; the commands reach the view through
// App::PagesView. The view owns its page manager and rulers; it borrows the document through the
// window. Window thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/services/PageRange.h"
#include "app/commands/core/services/PagesView.h"
#include "app/view/core/PageManagerInterface.h"
#include "app/view/core/PagesWindow.h"
#include "app/view/core/ViewRulers.h"

namespace Zelk {
class CPDF_Destination;
class Canvas;
class Image;
} // namespace Zelk

namespace Zelk::Gui {

class PagesView : public App::PagesView, public PagesWindow
{
public:
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 1600.0f;
    // The two fits of the print preview.
    static constexpr int32_t kZoomFitPaper = 4;
    static constexpr int32_t kZoomFitPaperTurned = 5;

    // Makes the page manager of a view (the real one, or a fake in tests).
    using PageManagerFactory = std::function<std::unique_ptr<PageManagerInterface>(PagesView&)>;

    // The document window starts in actual size and continuous layout (1, 1), the print preview in
    // its paper fit, one page at a time (4, 0).
    PagesView(int32_t zoomMode, int32_t layoutMode, const PageManagerFactory& makeManager);
    ~PagesView() override;

    // ---- The commands' view ----
    int32_t GetPageCount() const override;
    int32_t GetCurrentPage() const override { return m_currentPage; }
    void SetCurrentPage(int32_t pageNumber) { m_currentPage = pageNumber; }
    int32_t FindCurrentPage() const override;
    std::u16string GetCurrentPageLabel() const override;
    bool GoToPage(int32_t pageNumber) override;
    bool GoToPageLabel(std::u16string_view label) override;
    void GoToPreviousPage() override;
    void GoToNextPage() override;
    App::PageManager& GetPageManager() override { return *m_manager; }
    PageManagerInterface& GetLayoutManager() const { return *m_manager; }

    float GetZoom() const override { return m_zoom; }
    // Clamped to 1 to 1600; the position is kept, and exactly 100 is actual size.
    void SetZoom(float percent) override;
    void ZoomIn() override { SetZoom(m_zoom * 2.0f); }
    void ZoomOut() override { SetZoom(m_zoom / 2.0f); }
    // The stored zoom without relayout (the page manager stores the zoom its fits give).
    void StoreZoom(float percent) { m_zoom = percent; }
    int32_t GetZoomMode() const override { return m_zoomMode; }
    // Actual size, fit width or fit page (1 to 3); any other mode stores free zoom (0), unlaid.
    void SetZoomMode(int32_t mode, bool layOut) override;
    // The print preview's fits (4, 5) of the paper size; any other mode stores free zoom.
    void SetPreviewZoomMode(int32_t mode, const Extent& paperSize);
    const Extent& GetFixedPageSize() const { return m_fixedPageSize; }
    void SetFixedPageSize(const Extent& paperSize);
    int32_t GetLayoutMode() const override { return m_layoutMode; }
    // Switches the layout, keeping the window's focus point in view when more than one page is
    // laid out.
    void SetLayoutMode(int32_t mode) override;
    int32_t GetRotation() const override { return m_rotation; }
    // The nearest quarter turn (316 to 359 give 270), the position kept.
    void SetRotation(int32_t degrees) override;
    // The rotation without relayout (the print preview's turned fit stores its own).
    void StoreRotation(uint16_t degrees) { m_rotation = degrees; }
    void RotateLeft();
    void RotateRight();
    // The zoom the pages are drawn at: the stored one, or in a fit of a one-page-at-a-time layout
    // the one the page manager computes for the page now shown.
    float GetEffectiveZoom() const;
    // A page-space width and height in view pixels at the zoom and rotation.
    Extent ToViewSize(const Extent& size) const;

    // Relayout, then the content of pages far from the window is released.
    void Update() override;
    // The window's repaint, which the commands also ask for.
    void Invalidate() override = 0;
    // Releases the loaded content of the pages before current page - 1 and after the last laid-out
    // page (a page in use stays); nothing while the render thread renders.
    virtual void ReleaseHiddenPages();

    // Scrolls the page-space point of the 0-based page into place (to the centre when asked).
    void ScrollToPagePoint(int32_t pageIndex, const Point& point, bool centre);
    // Shows a destination by its fit; one whose page is not in the document is ignored. A left,
    // top or zoom the destination leaves out keeps the window's own (the top: the page's top).
    void GoToDestination(const CPDF_Destination& destination);
    // Scrolls the page-space point of the 0-based page to the window's top left corner: without a
    // top, the top of the page; without a left, the window stays where it is across.
    void ShowPagePoint(int32_t pageIndex, std::optional<float> left, std::optional<float> top);
    // The label of a 1-based page, UTF-8; empty without a document or labels.
    std::string GetPageLabel(int32_t pageNumber) const;

    // The pages the print preview shows: stored only in its fits with one page at a time.
    void SetPageRanges(const std::vector<App::PageRange>& ranges);
    const std::vector<App::PageRange>& GetPageRanges() const { return m_ranges; }
    int32_t GetRangesPageCount() const;
    // The nth page (from 1) of the ranges; 0 past their end.
    int32_t GetRangePage(int32_t n) const;

    ViewRulers& GetRulers() { return m_rulers; }
    const ViewRulers& GetRulers() const { return m_rulers; }
    bool IsResized() const { return m_resized; }
    void SetResized(bool resized) { m_resized = resized; }
    bool IsBackgroundDirty() const { return m_backgroundDirty; }
    void SetBackgroundDirty(bool dirty) { m_backgroundDirty = dirty; }
    const std::shared_ptr<Canvas>& GetOffscreenCanvas() const { return m_canvas; }
    void SetOffscreenCanvas(std::shared_ptr<Canvas> canvas) { m_canvas = std::move(canvas); }

    // ---- Drawing (the offscreen canvas, or the one given) ----
    static constexpr uint32_t kBackgroundColour = 0xFFC8C8C8u;
    static constexpr uint32_t kFrameColour = 0xFF888888u;
    static constexpr uint32_t kShadowColour = 0xFF797979u;
    // The gradient at the top left of the background, and the strip that tiles the band beside it.
    static constexpr int32_t kBackgroundImage = 10;
    static constexpr int32_t kBackgroundStripImage = 11;

    void DrawBackground(Canvas& canvas) const;
    void DrawPageFrame(Canvas& canvas, const WindowRect& pageRect) const;
    void FillPage(Canvas& canvas, const WindowRect& rect) const;
    // The text scaled to fill the rectangle without distortion, centred in it.
    void DrawMessage(Canvas& canvas, const std::u16string& text, const WindowRect& rect) const;
    // The two background pictures, loaded once from the program's resources and shared by every
    // view; null when missing.
    static std::shared_ptr<Image> GetBackgroundImage(int32_t id);

protected:
    // ReleaseHiddenPages, keeping the pages of the indices given loaded as well.
    void ReleaseHiddenPagesExcept(const std::vector<int32_t>& kept);

private:
    int32_t m_layoutMode;
    int32_t m_zoomMode;
    Extent m_fixedPageSize;
    int32_t m_currentPage = 1;
    float m_zoom = 100.0f;
    uint16_t m_rotation = 0;
    std::unique_ptr<PageManagerInterface> m_manager;
    ViewRulers m_rulers;
    bool m_resized = true;
    bool m_backgroundDirty = true;
    std::shared_ptr<Canvas> m_canvas;
    std::vector<App::PageRange> m_ranges;
};

} // namespace Zelk::Gui
