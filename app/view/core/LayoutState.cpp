/*
 * Does the geometry shared by the layout modes: it turns page sizes into strip positions, limits
 * and applies scrolling, and keeps the reader's place when zoom, rotation or rulers change. Sizes
 * come from the page source through PageSize, under a matrix built from the view's rotation and
 * zoom. The one-page and two-page classes supply GetPagesHeight, on which PageTop rests, so the
 * base code works for both. All of it shares the scroll position, the current page's band and the
 * placement list. Page numbers are 1-based where they mean the current page and 0-based where they
 * index the source.
 */
#include "app/view/core/LayoutState.h"

#include <algorithm>
#include <cmath>

#include "app/view/core/PageSource.h"
#include "app/view/core/PagesView.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk::Gui {

int32_t Nearest(float value)
{
    return RoundToInt(value);
}

LayoutState::LayoutState(PagesView& view, PageSource& pages, std::vector<PagePlacement>& placements)
    : m_view(view), m_pages(pages), m_placements(placements)
{
}

// The references are shared, so both states work on the same placement list. A pending zoom anchor
// is not taken over, nor are the drag fields.
LayoutState::LayoutState(const LayoutState& other)
    : m_view(other.m_view), m_pages(other.m_pages), m_placements(other.m_placements),
      m_contentWidth(other.m_contentWidth), m_contentHeight(other.m_contentHeight),
      m_scrollX(other.m_scrollX), m_scrollY(other.m_scrollY), m_bandStart(other.m_bandStart),
      m_bandEnd(other.m_bandEnd)
{
}

bool LayoutState::HasDocument() const
{
    return m_pages.HasDocument();
}

// Zero without a document, so loops over the pages end at once and the source is not asked.
int32_t LayoutState::GetPageCount() const
{
    return m_pages.HasDocument() ? m_pages.GetPageCount() : 0;
}

// An index out of range gives an empty size rather than an error. The pair code relies on this:
// with an odd page count it asks for the missing right page of the last row and gets a height of
// 0, which leaves the maximum unchanged.
Extent LayoutState::PageSize(int32_t index, const Matrix& m) const
{
    if (index < 0 || index >= GetPageCount())
        return {};
    Extent size = m_pages.GetPageSize(index);
    m.TransformExtent(size);
    return size;
}

Matrix LayoutState::ViewMatrix() const
{
    return ViewMatrix(m_view.GetZoom());
}

Matrix LayoutState::ViewMatrix(float zoom) const
{
    Matrix m;
    m.Rotate(static_cast<float>(m_view.GetRotation()), false);
    m.ScalePercent(zoom, false);
    return m;
}

ClientSize LayoutState::Client() const
{
    return m_view.GetClientSize();
}

int32_t LayoutState::CurrentPage() const
{
    return m_view.GetCurrentPage();
}

void LayoutState::SetCurrentPage(int32_t page)
{
    m_view.SetCurrentPage(page);
}

int32_t LayoutState::GetRulerOffset() const
{
    return m_view.GetRulers().IsShown() ? kRulerSize : 0;
}

int32_t LayoutState::GetLeftOffset() const
{
    return m_view.GetRulers().IsShown() ? kRulerSize : 0;
}

// The scroll position stays inside the current page's band. With a band of 100 to 900 and a window
// 600 high, it may run from 100 to 300. A band shorter than the window leaves no room, and the
// position is pinned to the band's start.
void LayoutState::ClampScroll()
{
    const ClientSize client = Client();
    m_scrollY = std::max(m_scrollY, m_bandStart);
    m_scrollY = std::min(m_scrollY, m_bandStart + std::max(m_bandEnd - m_bandStart - client.height, 0));
    const int32_t limitX = std::max(Nearest(m_contentWidth) - client.width, 0);
    m_scrollX = std::clamp(m_scrollX, 0, limitX);
    if (static_cast<float>(client.width) > m_contentWidth)
        m_scrollX = 0;
}

bool LayoutState::ClampVerticalRequest(float& y) const
{
    // The limit is negative when the content is shorter than the window. The test against zero
    // must therefore come second, to lift the request back to 0.
    const int32_t limit = Nearest(m_contentHeight) - Client().height;
    if (static_cast<int32_t>(y) > limit)
        y = static_cast<float>(limit);
    if (y < 0.0f)
        y = 0.0f;
    // Compared as whole pixels: a request for 300.9 at position 300 counts as no change.
    return static_cast<int32_t>(y) != m_scrollY;
}

void LayoutState::ScrollToY(int32_t& y, bool scrollCommand, bool /*down*/)
{
    // The whole window has to fit in the band, not just its top edge. With a band of 100 to 500
    // and a window 600 high the upper bound is -100, so no position passes and each scroll goes
    // through the page choice below.
    if (m_bandStart <= y && y <= m_bandEnd - Client().height) {
        m_scrollY = y;
    } else {
        const int32_t page = PageForPosition(y, scrollCommand, y >= m_bandStart);
        // GoToPagePoint wants a point measured from the page's corner, so the strip position is
        // made relative to the page's slot, less one step.
        float t = static_cast<float>(y) - PageTop(page, ViewMatrix()) - kPageStep;
        t = page > 0 ? std::max(t, 0.0f) : std::max(t, static_cast<float>(-GetTopMargin()));
        GoToPagePoint(page, {static_cast<float>(m_scrollX), t}, false);
        m_view.StoreZoom(m_view.GetEffectiveZoom());
    }
    // The bar is set from the stored position, not from the request, since GoToPagePoint may have
    // settled on another one.
    m_view.SetScrollPos(PagesWindow::kVerticalBar, m_scrollY);
}

void LayoutState::UpdateScrollBarVisibility()
{
    m_view.ShowHorzScrollBar(static_cast<float>(Client().width) <= m_contentWidth);
}

void LayoutState::OnDragBegin(const ClientPoint& p)
{
    m_dragAnchor = p;
    m_dragStartScroll = {m_scrollX, m_scrollY};
}

// The clamped value is also written back to the caller's variable, even when the position does not
// change.
bool LayoutState::ScrollToX(int32_t& x)
{
    x = std::clamp(x, 0, std::max(0, Nearest(m_contentWidth) - Client().width));
    if (x == m_scrollX)
        return false;
    m_scrollX = x;
    m_view.SetScrollPos(PagesWindow::kHorizontalBar, x);
    return true;
}

void LayoutState::ScrollBy(const ClientPoint& delta)
{
    // Both targets are taken before anything moves. A vertical scroll can switch pages and so
    // touch the horizontal position; the sideways step still counts from where the scroll began.
    int32_t x = m_scrollX + delta.x;
    int32_t y = m_scrollY + delta.y;
    if (delta.y > 0)
        ScrollToY(y, false, true);
    else if (delta.y < 0)
        ScrollToY(y, false, false);
    if (delta.x != 0)
        ScrollToX(x);
}

// Keeps the same relative place on the current page. The offset into the page scales with the
// page's height: 200 pixels into a page 800 high becomes 150 when the turned page is 600 high.
void LayoutState::OnRotationChanged(uint16_t oldRotation, uint16_t newRotation)
{
    if (!HasDocument())
        return;
    const int32_t page = CurrentPage();
    // ViewMatrix knows only the view's present rotation, and both the old and the new one are
    // needed here.
    const auto matrix = [&](uint16_t rotation) {
        Matrix m;
        m.Rotate(static_cast<float>(rotation), false);
        m.ScalePercent(m_view.GetZoom(), false);
        return m;
    };
    const Matrix before = matrix(oldRotation);
    const float topOld = PageTop(page, before);
    const float d = std::max(static_cast<float>(m_scrollY) - topOld, 0.0f);
    const Extent sizeOld = PageSize(page - 1, before);
    const Matrix after = matrix(newRotation);
    const float topNew = PageTop(page, after);
    const Extent sizeNew = PageSize(page - 1, after);
    // A position within the top margin is left alone. The check on the old height also keeps an
    // empty page size from being divided by.
    if (m_scrollY > GetTopMargin())
        m_scrollY = d == 0.0f || sizeOld.height <= 0.0f
                        ? Nearest(topNew)
                        : Nearest(topNew + d * sizeNew.height / sizeOld.height);
    m_scrollX = m_scrollX != 0 && sizeOld.width > 0.0f
                    ? Nearest(static_cast<float>(m_scrollX) * sizeNew.width / sizeOld.width)
                    : 0;
}

// Call this after the rulers have changed, as it reads their new state. The pages' x origin moves
// by the same ruler size, so the scroll position follows it.
void LayoutState::OnRulersToggled()
{
    m_scrollX += m_view.GetRulers().IsShown() ? kRulerSize : -kRulerSize;
}

// Page 0 gives the top margin here, whereas PageTop gives 0 for the first page.
float LayoutState::GetColumnPageTop(int32_t n) const
{
    const Matrix m = ViewMatrix();
    float top = static_cast<float>(GetTopMargin());
    for (int32_t i = 0; i < n; ++i)
        top += PageSize(i, m).height + kPageStep;
    return top;
}

// An odd index is rounded down to its row's left page: for page 5 the rows 0-1 and 2-3 are added
// up.
float LayoutState::GetRowTop(int32_t n) const
{
    const Matrix m = ViewMatrix();
    float top = static_cast<float>(GetTopMargin());
    for (int32_t i = 0; i < n - n % 2; i += 2)
        top += std::max(PageSize(i, m).height, PageSize(i + 1, m).height) + kPageStep;
    return top;
}

float LayoutState::GetPairPageLeft(int32_t n) const
{
    const auto left = static_cast<float>(GetLeftOffset());
    if (n % 2 == 0)
        return left;
    return left + kFacingGap + PageSize(n - 1, ViewMatrix()).width;
}

// Both edges are excluded, so a y exactly on a page's top or bottom does not match it. The search
// stops at two matches, the width of a row of pairs; with equal tops the second one found is
// returned.
const PagePlacement* LayoutState::FindPlacementAtY(int32_t y) const
{
    const PagePlacement* found[2] = {nullptr, nullptr};
    size_t count = 0;
    for (const PagePlacement& placement : m_placements) {
        if (placement.pageRect.top < y && y < placement.pageRect.bottom) {
            found[count++] = &placement;
            if (count == 2)
                break;
        }
    }
    if (count < 2)
        return found[0];
    return found[0]->pageRect.top < found[1]->pageRect.top ? found[0] : found[1];
}

const PagePlacement* LayoutState::FindPlacementNear(const ClientPoint& p, int32_t& offset) const
{
    const ClientSize client = Client();
    if (p.x <= 0 || p.x >= client.width || p.y <= 0 || p.y >= client.height)
        return nullptr;
    if (const PagePlacement* at = FindPlacementAtY(p.y)) {
        offset = p.y - at->pageRect.top;
        return at;
    }
    // Pages above win over pages below, even if the one below is closer. For a point at y 300 and
    // a page from 100 to 297, the probe at 294 hits and the offset is 200, more than the page's
    // height of 197.
    for (int32_t y = p.y - kPageStep;; y -= kPageStep) {
        if (const PagePlacement* above = FindPlacementAtY(y)) {
            offset = p.y - above->pageRect.top;
            return above;
        }
        if (y <= 0)
            break;
    }
    for (int32_t y = p.y + kPageStep;; y += kPageStep) {
        if (const PagePlacement* below = FindPlacementAtY(y)) {
            offset = 0;
            return below;
        }
        if (y >= client.height)
            break;
    }
    return nullptr;
}

bool LayoutState::IsPlacementVisible(const PagePlacement& placement) const
{
    const ClientSize client = Client();
    const WindowRect& rect = placement.pageRect;
    // Some part of the page itself lies in the window: a page that starts at its right or bottom
    // edge, or ends at its left or top edge, shows nothing.
    return rect.left < client.width && rect.right > 0 && rect.bottom > 0 && rect.top < client.height;
}

float LayoutState::RowHeight(int32_t left, int32_t pagesPerRow, const Matrix& m) const
{
    float height = 0.0f;
    for (int32_t i = left; i < left + pagesPerRow; ++i)
        height = std::max(height, PageSize(i, m).height);
    return height;
}

// The step below a row counts as part of that row. In the first row the offset is the strip
// position itself, top margin included; in later rows it is measured from the row's top.
void LayoutState::FindRowAt(int32_t y, int32_t pagesPerRow, int32_t& offset, int32_t& pageIndex) const
{
    if (!HasDocument())
        return;
    const Matrix m = ViewMatrix();
    float top = static_cast<float>(GetTopMargin());
    for (int32_t k = 0; k < GetPageCount(); k += pagesPerRow) {
        const float end = top + RowHeight(k, pagesPerRow, m) + kPageStep;
        if (static_cast<float>(y) < end) {
            pageIndex = k;
            offset = k > 0 ? Nearest(static_cast<float>(y) - top) : y;
            return;
        }
        top = end;
    }
}

// With a top margin of 23 and single pages 100 high, the rows start at 23, 129 and 235. Position
// 150 has passed the first two, so the answer is page 2. A position above the first row still
// gives page 1.
int32_t LayoutState::LastRowStartingBy(float y, int32_t pagesPerRow, const Matrix& m) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return 0;
    float top = static_cast<float>(GetTopMargin());
    int32_t entered = 0;
    for (int32_t k = 0; k < count && top <= y; k += pagesPerRow) {
        entered = k;
        top += RowHeight(k, pagesPerRow, m) + kPageStep;
    }
    return entered + 1;
}

int32_t LayoutState::FirstRowEndingAfter(int32_t y, int32_t pagesPerRow, const Matrix& m) const
{
    const int32_t count = GetPageCount();
    float end = static_cast<float>(GetTopMargin());
    int32_t k = 0;
    for (; k < count; k += pagesPerRow) {
        end += RowHeight(k, pagesPerRow, m) + kPageStep;
        if (static_cast<int32_t>(end) > y)
            return k + 1;
    }
    // The loop leaves the index one row past the end, so it steps back: five pages in pairs end at
    // index 6, which gives page 5. Without pages the result is 1.
    return std::max(k - pagesPerRow, 0) + 1;
}

LayoutState::StripFrame LayoutState::GetStripFrame() const
{
    StripFrame frame;
    frame.client = Client();
    frame.count = GetPageCount();
    frame.leftOffset = GetLeftOffset();
    frame.width = m_contentWidth;
    frame.narrow = static_cast<float>(frame.client.width) < frame.width;
    return frame;
}

// Must run while the placements still show the old zoom, since the pointer's offset is measured on
// them. The page pointer refers into the placement list and goes stale once that list is rebuilt.
LayoutState::ZoomChange LayoutState::PrepareZoomChange(float newZoom, float oldZoom) const
{
    ZoomChange change;
    change.ratio = newZoom / oldZoom;
    change.cursor = m_view.GetCursorPos();
    change.after = ViewMatrix(newZoom);
    change.near = FindPlacementNear(change.cursor, change.offset);
    return change;
}

void LayoutState::KeepVerticalPosition(const ZoomChange& change, float oldZoom, int32_t anchorRow)
{
    if (change.near) {
        // The scaling of the scroll position keeps the point across only while the strip is wider
        // than the window before and after; the relayout places the page itself instead (of a
        // pair, the page the pointer is on).
        const PagePlacement* across = change.near;
        // The near page was found by height alone, so in a pair it may be the neighbour of the
        // page under the pointer. If the pointer is on no page, the near page is kept.
        for (const PagePlacement& placement : m_placements) {
            const WindowRect& rect = placement.pageRect;
            if (rect.left <= change.cursor.x && change.cursor.x < rect.right && rect.top <= change.cursor.y &&
                change.cursor.y < rect.bottom)
                across = &placement;
        }
        // The page grows away from the pointer: with its left edge at 100, the pointer at 300 and
        // a ratio of 1.5, the new left edge is 300 - 200 * 1.5 = 0.
        const auto left = static_cast<float>(across->pageRect.left);
        const auto x = static_cast<float>(change.cursor.x);
        m_anchor = ZoomAnchor{across->pageIndex, Nearest(x - (x - left) * change.ratio)};
        Extent unused;
        // The strip position of the point, less the pointer's height in the window. With 500
        // pixels above the row, an offset of 100, a ratio of 2 and the pointer at 150, the result
        // is 200 + 500 - 150 = 550.
        m_scrollY = Nearest(static_cast<float>(change.offset) * change.ratio +
                            GetPagesHeight(0, anchorRow - 1, change.after, unused) -
                            static_cast<float>(change.cursor.y));
        return;
    }
    // Margins and steps between pages do not scale with the zoom, so scaling the whole position
    // would drift further with each page. Only the part inside the current row is scaled, between
    // taking off the old top and adding the new one.
    const int32_t current = CurrentPage();
    m_scrollY -= Nearest(PageTop(current, ViewMatrix(oldZoom)) + 1);
    m_scrollY = Nearest(static_cast<float>(m_scrollY) * change.ratio);
    m_scrollY += Nearest(PageTop(current, change.after) + 1);
}

// ---- One page a row ----

bool StateOnePage::GoToNextPage()
{
    SetCurrentPage(CurrentPage() + 1);
    return true;
}

// Indices are 0-based and inclusive. Three pages 100 high give 23 + 106 + 106 = 235 for 0 to 1 and
// 364 for 0 to 2, where the bottom margin joins in. An empty run gives 0 and leaves lastSize
// untouched.
float StateOnePage::GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const
{
    const int32_t count = GetPageCount();
    if (!HasDocument() || last < first)
        return 0.0f;
    float height = first == 0 ? static_cast<float>(GetTopMargin()) : 0.0f;
    for (int32_t i = std::max(first, 0); i <= std::min(last, count - 1); ++i)
        height += PageSize(i, m).height + kPageStep;
    if (last >= count - 1)
        height += kDocumentMargin;
    lastSize = PageSize(last, m);
    return height;
}

void StateOnePage::GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const
{
    FindRowAt(y, 1, offset, pageIndex);
}

int32_t StateOnePage::OnZoomChanged(const float& newZoom, const float& oldZoom)
{
    if (newZoom == oldZoom)
        return CurrentPage();
    if (!HasDocument())
        return 0;
    const ZoomChange change = PrepareZoomChange(newZoom, oldZoom);
    KeepVerticalPosition(change, oldZoom, change.near ? change.near->pageIndex : 0);
    const auto cx = change.near ? static_cast<float>(change.cursor.x) : 0.0f;
    // Scales about the pointer: position 100 with the pointer at 200 and a ratio of 1.5 gives 300
    // * 1.5 - 200 = 250. Without a page near the pointer it scales about the window's left edge.
    m_scrollX = Nearest((static_cast<float>(m_scrollX) + cx) * change.ratio - cx);
    return FindCurrentPage(change.after);
}

// ---- Two pages a row ----

bool StateTwoPages::GoToNextPage()
{
    // The current page is a row's left page, so the next number reaching the count means this is
    // the last row. Of five pages, page 3 moves on to 5, and page 5 stays.
    if (CurrentPage() + 1 >= GetPageCount())
        return false;
    SetCurrentPage(CurrentPage() + 2);
    return true;
}

// The first index should be a row's left page, as rows are stepped from it unrounded. PageTop
// likewise needs a left page: page 3 asks for 0 to 1 and gets one row, while page 4 would ask for
// 0 to 2 and get two.
float StateTwoPages::GetPagesHeight(int32_t first, int32_t last, const Matrix& m, Extent& lastSize) const
{
    if (!HasDocument())
        return 0.0f;
    if (first > last) {
        lastSize = {};
        return 0.0f;
    }
    const int32_t count = GetPageCount();
    float height = first == 0 || first == 1 ? static_cast<float>(GetTopMargin()) : 0.0f;
    int32_t row = std::max(first, 0);
    for (int32_t i = row; i <= std::min(last, count - 1); i += 2) {
        height += RowHeight(i, m) + kPageStep;
        row = i;
    }
    // The last row may be named by either of its pages: of six pages, index 4 or 5 brings in the
    // bottom margin. Of five, only index 4 does, because index 3 belongs to the row before.
    if (last + 1 == count || (count % 2 == 0 && last + 2 == count))
        height += kDocumentMargin;
    // The right page's size is reported, or the left one's when the last row has no right page.
    const Extent right = PageSize(row + 1, m);
    lastSize = right.width != 0.0f || right.height != 0.0f ? right : PageSize(row, m);
    return height;
}

void StateTwoPages::GetPageAtPosition(const int32_t& y, int32_t& offset, int32_t& pageIndex) const
{
    FindRowAt(y, 2, offset, pageIndex);
}

int32_t StateTwoPages::OnZoomChanged(const float& newZoom, const float& oldZoom)
{
    if (newZoom == oldZoom)
        return CurrentPage();
    if (!HasDocument())
        return 0;
    const ZoomChange change = PrepareZoomChange(newZoom, oldZoom);
    KeepVerticalPosition(change, oldZoom,
                         change.near ? change.near->pageIndex - change.near->pageIndex % 2 : 0);
    // Across the pair the gap between the pages keeps its width at every zoom.
    const float leftWidth = PageSize(CurrentPage() - 1 - (CurrentPage() - 1) % 2, change.after).width;
    const auto x = static_cast<float>(m_scrollX);
    const auto cx = change.near ? static_cast<float>(change.cursor.x) : 0.0f;
    // Tells whether the window's left edge is still on the left page at the new zoom. Once past
    // it, the fixed gap is taken out before scaling and put back after: position 500, pointer 100,
    // ratio 2 and a left page 800 wide give 592 * 2 + 8 - 100 = 1092.
    if (leftWidth > x * change.ratio)
        m_scrollX = Nearest((x + cx) * change.ratio - cx);
    else
        m_scrollX = Nearest((x + cx - kFacingGap) * change.ratio + kFacingGap - cx);
    return FindCurrentPage(change.after);
}

} // namespace Zelk::Gui
