#pragma once

// The geometry of the pages view: where each page of the document lies in the scrolled strip and
// on the window, for the continuous layout (pages one under another, each centred across). The
// view hands it the pages' sizes at zoom 100 and its client size, zoom and rotation; the layout
// keeps the scroll position and gives back the placements of the pages in sight. No window here:
// the view owns one and asks it on every paint, scroll and zoom.
#include <cstdint>
#include <vector>

#include "app/view/core/PagePlacement.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk::Gui {

struct PageExtent
{
    float width = 0.0f;
    float height = 0.0f;
};

class StateContinuous
{
public:
    // Frame around each page, the step from one page's bottom to the next one's top, and the
    // margin above the first page and below the last.
    static constexpr int32_t kPageBorder = 1;
    static constexpr int32_t kPageStep = 6;
    static constexpr int32_t kDocumentMargin = 23;

    // The pages' displayed sizes in pixels at zoom 100, before the view's rotation.
    void SetPageSizes(std::vector<PageExtent> sizes) { m_sizes = std::move(sizes); }
    int32_t GetPageCount() const { return static_cast<int32_t>(m_sizes.size()); }
    // Recomputes the strip for the zoom (percent), view rotation (degrees) and client size, and
    // clamps the scroll position to it.
    void Layout(float zoom, int32_t rotation, int32_t clientWidth, int32_t clientHeight);

    int32_t GetContentWidth() const { return m_contentWidth; }
    int32_t GetContentHeight() const { return m_contentHeight; }
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    // Sets the scroll position, clamped to the strip.
    void ScrollTo(int32_t x, int32_t y);

    // The page's size in pixels at the laid-out zoom and rotation.
    PageExtent GetPixelSize(int32_t index) const;
    // The top of the page's rectangle in the strip.
    int32_t GetPageTop(int32_t index) const;
    // The pages that lie (partly) in the client area, top to bottom.
    std::vector<PagePlacement> MakePlacements() const;
    // The 1-based page under the centre of the client area, else the page nearest to it; 0
    // without pages.
    int32_t FindCurrentPage() const;
    // The page's top at the top of the window (the top margin stays in sight for page 1).
    void ScrollToPage(int32_t index);
    bool IsAtFirstPage() const { return m_scrollY <= kDocumentMargin; }
    bool IsAtLastPage() const;
    // The zoom at which the widest page fills the client width, less the margins.
    float FitWidthZoom(int32_t clientWidth) const;
    // The zoom at which the largest page fits the client area whole.
    float FitPageZoom(int32_t clientWidth, int32_t clientHeight) const;

private:
    int32_t PageLeft(int32_t index) const;

    std::vector<PageExtent> m_sizes;
    std::vector<int32_t> m_tops;
    float m_zoom = 100.0f;
    int32_t m_rotation = 0;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
};

} // namespace Zelk::Gui
