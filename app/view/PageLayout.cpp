/*
 * Works out in whole pixels where pages stacked in one vertical strip lie, and which of them a
 * scrolled window shows. Page sizes must be set before Layout, which stores zoom, rotation and
 * client size, rebuilds the page tops and re-clamps the scroll position. Placement, current-page
 * and scroll queries then read that stored state, so they are only as fresh as the last Layout.
 * The fit calculations take a client size of their own but use the rotation last laid out.
 */
#include "app/view/PageLayout.h"

#include <algorithm>
#include <cmath>

namespace Zelk::Gui {

namespace {

int32_t Nearest(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

PageExtent StateContinuous::GetPixelSize(int32_t index) const
{
    if (index < 0 || index >= GetPageCount())
        return {};
    PageExtent size = m_sizes[static_cast<size_t>(index)];
    // An odd number of quarter turns swaps the sides: at 90 degrees and zoom 150, a 600 x 800 page
    // becomes 1200 x 900.
    if ((m_rotation / 90) % 2 == 1)
        std::swap(size.width, size.height);
    return {size.width * m_zoom / 100.0f, size.height * m_zoom / 100.0f};
}

void StateContinuous::Layout(float zoom, int32_t rotation, int32_t clientWidth, int32_t clientHeight)
{
    m_zoom = zoom;
    m_rotation = rotation;
    m_clientWidth = std::max(clientWidth, 0);
    m_clientHeight = std::max(clientHeight, 0);
    m_tops.clear();
    float top = kDocumentMargin;
    float widest = 0.0f;
    // The running top stays a float and is rounded per page, so rounding errors don't add up down
    // a long document. Two pages 100 high get tops 24 and 130, and a content height of 252.
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const PageExtent size = GetPixelSize(i);
        m_tops.push_back(Nearest(top) + kPageBorder);
        top += size.height + kPageStep;
        widest = std::max(widest, size.width);
    }
    m_contentHeight = GetPageCount() == 0 ? 0 : Nearest(top - kPageStep + kDocumentMargin);
    m_contentWidth = Nearest(widest) + 2 * kPageBorder + 2 * kPageStep;
    // The old position may lie beyond a strip that has just shrunk, so it is clamped again.
    ScrollTo(m_scrollX, m_scrollY);
}

void StateContinuous::ScrollTo(int32_t x, int32_t y)
{
    // The inner max keeps the upper bound from going below 0, which std::clamp requires; content
    // that fits the window therefore has scroll 0.
    m_scrollX = std::clamp(x, 0, std::max(0, m_contentWidth - m_clientWidth));
    m_scrollY = std::clamp(y, 0, std::max(0, m_contentHeight - m_clientHeight));
}

int32_t StateContinuous::GetPageTop(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_tops.size()))
        return 0;
    return m_tops[static_cast<size_t>(index)];
}

int32_t StateContinuous::PageLeft(int32_t index) const
{
    const int32_t width = Nearest(GetPixelSize(index).width);
    // Centred in the strip, or in the window when the window is the wider.
    const int32_t span = std::max(m_contentWidth, m_clientWidth);
    return (span - width) / 2;
}

std::vector<PagePlacement> StateContinuous::MakePlacements() const
{
    std::vector<PagePlacement> placements;
    // The whole strip centred down a window taller than it.
    const int32_t offsetY =
        m_contentHeight < m_clientHeight ? (m_clientHeight - m_contentHeight) / 2 : -m_scrollY;
    const int32_t offsetX = -m_scrollX;
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const PageExtent size = GetPixelSize(i);
        PagePlacement placement;
        placement.pageIndex = i;
        placement.pageRect.left = PageLeft(i) + offsetX;
        placement.pageRect.top = GetPageTop(i) + offsetY;
        placement.pageRect.right = placement.pageRect.left + Nearest(size.width);
        placement.pageRect.bottom = placement.pageRect.top + Nearest(size.height);
        // Tops only grow down the strip, so no later page can be in sight. A page off to the side
        // is merely skipped, since a wider one may follow.
        if (placement.pageRect.top >= m_clientHeight)
            break;
        if (placement.pageRect.bottom <= 0 || placement.pageRect.right <= 0 ||
            placement.pageRect.left >= m_clientWidth)
            continue;
        placement.visibleRect = {std::max(placement.pageRect.left, 0), std::max(placement.pageRect.top, 0),
                                 std::min(placement.pageRect.right, m_clientWidth),
                                 std::min(placement.pageRect.bottom, m_clientHeight)};
        placements.push_back(placement);
    }
    return placements;
}

int32_t StateContinuous::FindCurrentPage() const
{
    if (GetPageCount() == 0)
        return 0;
    // The centre of the window in the strip (a strip shorter than the window is centred in it).
    const int32_t centre =
        m_contentHeight < m_clientHeight ? m_contentHeight / 2 : m_scrollY + m_clientHeight / 2;
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const int32_t top = GetPageTop(i);
        const int32_t bottom = top + Nearest(GetPixelSize(i).height);
        if (centre >= top && centre < bottom)
            return i + 1;
        // The centre lies in a gap or margin. With pages at 24-124 and 130-230, centre 127 is 3
        // from both, and the strict comparison keeps the earlier page.
        const int32_t distance = std::min(std::abs(centre - top), std::abs(centre - bottom));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best + 1;
}

void StateContinuous::ScrollToPage(int32_t index)
{
    // Stepping back by the border keeps the frame line above the page in sight.
    ScrollTo(m_scrollX, index <= 0 ? 0 : GetPageTop(index) - kPageBorder);
}

bool StateContinuous::IsAtLastPage() const
{
    // A short last page may never reach the window's top, so the strip's end counts too; a tall
    // one counts as soon as its top is reached.
    return GetPageCount() == 0 || m_scrollY + m_clientHeight >= m_contentHeight ||
           m_scrollY >= GetPageTop(GetPageCount() - 1) - kPageBorder;
}

float StateContinuous::FitWidthZoom(int32_t clientWidth) const
{
    float widest = 0.0f;
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        // Reads the unzoomed size, so the result doesn't depend on the current zoom.
        PageExtent size = m_sizes[static_cast<size_t>(i)];
        widest = std::max(widest, (m_rotation / 90) % 2 == 1 ? size.height : size.width);
    }
    if (widest <= 0.0f)
        return 100.0f;
    const float margins = 2 * kPageBorder + 2 * kPageStep;
    // Widest page 600 in a client width of 914 gives 900 / 600, zoom 150. The floor of 1 pixel
    // keeps the zoom positive in a tiny window.
    return 100.0f * std::max(1.0f, clientWidth - margins) / widest;
}

float StateContinuous::FitPageZoom(int32_t clientWidth, int32_t clientHeight) const
{
    float widest = 0.0f;
    float tallest = 0.0f;
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        PageExtent size = m_sizes[static_cast<size_t>(i)];
        if ((m_rotation / 90) % 2 == 1)
            std::swap(size.width, size.height);
        // Width and height maxima may come from different pages, so the zoom found suits every
        // page.
        widest = std::max(widest, size.width);
        tallest = std::max(tallest, size.height);
    }
    if (widest <= 0.0f || tallest <= 0.0f)
        return 100.0f;
    const float byWidth = std::max(1.0f, clientWidth - 2.0f * (kPageBorder + kPageStep)) / widest;
    const float byHeight = std::max(1.0f, clientHeight - 2.0f * kDocumentMargin) / tallest;
    return 100.0f * std::min(byWidth, byHeight);
}

} // namespace Zelk::Gui
