/*
 * Shows a single row of the document at a time, one page or a facing pair, while scroll positions
 * stay in the coordinates of the whole strip of rows. ComputeExtents measures the strip and the
 * band of it that the current row takes; MakePlacements then turns band and scroll position into
 * window rectangles, so it needs the extents first. ClampScroll sets the scroll bars and decides
 * m_pageStepping: when the window is high enough for the row, vertical scrolling goes from row to
 * row instead of moving within one. The shared template holds this logic, and the two states add
 * the geometry.
 */
#include "app/view/core/SinglePageLayouts.h"

#include <algorithm>
#include <cstdlib>

#include "app/view/core/PagesView.h"

namespace Zelk::Gui {

namespace {

constexpr int32_t kAutoScrollStep = 10;

void MoveDown(WindowRect& rect, int32_t dy)
{
    rect.top += dy;
    rect.bottom += dy;
}

void MoveAcross(WindowRect& rect, int32_t dx)
{
    rect.left += dx;
    rect.right += dx;
}

} // namespace

// ---- Shared by both ----

template <class Geometry> bool StateSimple<Geometry>::IsAtFirstPage() const
{
    return this->CurrentPage() == 1;
}

// The remainder is added as it is, which rounds up correctly for one or two pages per row only:
// with two, 7 pages give 3 + 1 = 4 rows. With three per row, a remainder of 2 would count as two
// rows.
template <class Geometry> int32_t StateSimple<Geometry>::RowCount() const
{
    const int32_t count = this->GetPageCount();
    return count / Geometry::kPagesPerRow + count % Geometry::kPagesPerRow;
}

// The meaning of y depends on the mode: while stepping it is a scroll bar position in which each
// row takes one window height, otherwise a position in the strip. The result is a page number from
// 1, or 0 when there is no page to go to.
template <class Geometry>
int32_t StateSimple<Geometry>::PageForPosition(int32_t y, bool scrollCommand, bool forward) const
{
    if (!this->HasDocument())
        return 0;
    return m_pageStepping ? StepPage(y, scrollCommand, forward) : PageAtPosition(y);
}

template <class Geometry>
int32_t StateSimple<Geometry>::StepPage(int32_t y, bool scrollCommand, bool forward) const
{
    const int32_t height = this->Client().height;
    const int32_t rows = RowCount();
    // Also keeps the next lines valid: the height is a divisor, and without rows the upper bound
    // of the clamp would lie below the lower one.
    if (rows == 0 || height <= 0)
        return 0;
    // Of a pair, always its left page: the view stays on the same side of the rows.
    const int32_t row = std::clamp(y / height + (scrollCommand && forward ? 1 : 0), 0, rows - 1);
    return row * Geometry::kPagesPerRow + 1;
}

template <class Geometry> void StateSimple<Geometry>::ClampScroll()
{
    LayoutState::ClampScroll();
    // A zoom's anchor across serves the strip; here the clamp alone places the row.
    this->m_anchor.reset();
    const ClientSize client = this->Client();
    const int32_t current = this->CurrentPage();
    Extent unused;
    const float slot = this->GetPagesHeight(current - 1, current - 1, this->ViewMatrix(), unused);
    // Decided anew at each clamp, as a zoom, a resize or another current page can change it. It
    // must be set before the bar's range and position below, which are in different units in the
    // two modes.
    m_pageStepping = RowCount() > 0 && static_cast<float>(client.height) >= slot;
    const int32_t width = Nearest(this->m_contentWidth);
    // While stepping, each row takes one window height of the bar's range. With one page per row,
    // 10 pages and a height of 800, the range is 8000 and page 4 stands at 2400; StepPage reads
    // that back as 2400 / 800 = row 3, page 4.
    const ClientSize size{width,
                          m_pageStepping ? client.height * RowCount() : Nearest(this->m_contentHeight)};
    this->m_view.SetScrollRanges(size);
    this->m_view.SetScrollSizes(size);
    this->m_view.SetScrollPos(PagesWindow::kVerticalBar,
                              m_pageStepping ? client.height * ((current - 1) / Geometry::kPagesPerRow)
                                             : this->m_scrollY);
    this->m_view.SetScrollPos(PagesWindow::kHorizontalBar, this->m_scrollX);
}

template <class Geometry> bool StateSimple<Geometry>::ClampVerticalRequest(float& y) const
{
    if (!m_pageStepping)
        return LayoutState::ClampVerticalRequest(y);
    // False only on the last row, for a position past that row's place on the bar: with 4 rows and
    // a height of 800, anything over 2400. While stepping, y itself is left as it came.
    return !(this->IsAtLastPage() && y > static_cast<float>((RowCount() - 1) * this->Client().height));
}

template <class Geometry> void StateSimple<Geometry>::ScrollToY(int32_t& y, bool scrollCommand, bool down)
{
    if (!m_pageStepping) {
        LayoutState::ScrollToY(y, scrollCommand, down);
        return;
    }
    const int32_t page = PageForPosition(y, scrollCommand, down);
    if (page <= 0)
        return;
    // Stepping always lands at the top left corner of the new page, wherever on the bar the
    // request fell.
    this->GoToPagePoint(page, {0.0f, 0.0f}, false);
    // A fit zoom may differ for the page now shown.
    this->m_view.StoreZoom(this->m_view.GetEffectiveZoom());
}

template <class Geometry> void StateSimple<Geometry>::OnDragMove(const ClientPoint& p)
{
    // Measured from where the drag began, and reversed: moving the pointer left scrolls the
    // content to the right.
    const int32_t dx = this->m_dragAnchor.x - p.x;
    int32_t dy = 0;
    // The drag never leaves the current row; while stepping it only moves across.
    if (!m_pageStepping) {
        const int32_t y = this->m_dragStartScroll.y + this->m_dragAnchor.y - p.y;
        const int32_t start = this->m_bandStart;
        // The outer max keeps the clamp's bounds in order when the band is empty or lower than the
        // window. For a band from 1000 to 2200 and a window of 800 the limit is 1400, so a drag
        // from 1100 that asks for 1600 gets a dy of 300.
        const int32_t limit = std::max(start, this->m_bandEnd - this->Client().height);
        dy = std::clamp(y, start, limit) - this->m_dragStartScroll.y;
    }
    // Nothing to do where the view already is (also when the pointer came back to where the
    // drag began, so the view follows it back).
    if (this->m_dragStartScroll.x + dx == this->m_scrollX &&
        this->m_dragStartScroll.y + dy == this->m_scrollY)
        return;
    // The offsets count from the start of the drag, so the scroll position is put back there
    // first. Otherwise every move would add the whole distance again to what earlier moves had
    // scrolled.
    this->m_scrollX = this->m_dragStartScroll.x;
    this->m_scrollY = this->m_dragStartScroll.y;
    this->ScrollBy({dx, dy});
    this->m_view.Update();
}

template <class Geometry> bool StateSimple<Geometry>::AutoScrollStep(const ScrollDirection& direction)
{
    const ClientSize client = this->Client();
    // For content narrower than the window the upper bound becomes 0 and x stays there. Down the
    // page, the bounds are the band of the current row, so automatic scrolling does not leave the
    // row either.
    const int32_t x = std::clamp(this->m_scrollX + kAutoScrollStep * direction[0], 0,
                                 std::max(0, static_cast<int32_t>(this->m_contentWidth) - client.width));
    const int32_t y = std::clamp(this->m_scrollY + kAutoScrollStep * direction[1], this->m_bandStart,
                                 std::max(this->m_bandStart, this->m_bandEnd - client.height));
    // False tells that the view has reached its bounds in the given direction and nothing was
    // moved.
    if (x == this->m_scrollX && y == this->m_scrollY)
        return false;
    this->m_scrollX = x;
    this->m_scrollY = y;
    return true;
}

template <class Geometry> void StateSimple<Geometry>::ScrollToPageTop(int32_t page)
{
    this->m_scrollY = Nearest(this->PageTop(page, this->ViewMatrix()));
}

// The current page is not derived from the scroll position here: it changes only when something
// sets it, so the matrix is not needed.
template <class Geometry> int32_t StateSimple<Geometry>::FindCurrentPage(const Matrix& /*m*/) const
{
    return this->CurrentPage();
}

template <class Geometry>
void StateSimple<Geometry>::ShowPagePoint(int32_t page, int32_t x, float y, bool centre)
{
    // Sets the vertical position outright, so it has to come before the point's offset is added.
    ScrollToPageTop(page);
    this->m_scrollY += Nearest(y);
    this->m_scrollX = x;
    if (centre) {
        const ClientSize client = this->Client();
        // Half a window is taken off without any limit, so the position can fall below zero: x =
        // 300 in a window 800 wide gives -100. ClampScroll is where positions are limited.
        this->m_scrollX -= client.width / 2;
        this->m_scrollY -= client.height / 2;
    }
    this->SetCurrentPage(page);
}

template <class Geometry> int32_t StateSimple<Geometry>::ResetExtents()
{
    this->m_contentWidth = 0.0f;
    this->m_contentHeight = 0.0f;
    // An empty band, start equal to end, means that the row does not scroll vertically.
    // ComputeExtents falls back to the same state when the window is high enough.
    this->m_bandStart = this->m_bandEnd = 0;
    return this->GetPageCount();
}

// The template's members are defined in this source file, so they must be instantiated here for
// both bases; a further layout built on StateSimple needs its own line.
template class StateSimple<StateOnePage>;
template class StateSimple<StateTwoPages>;

// ---- One page ----

void StateSingle::ComputeExtents(const Matrix& m)
{
    if (!HasDocument())
        return;
    const int32_t count = ResetExtents();
    if (count == 0)
        return;
    // The page count may have shrunk since the page was set, so the current page is brought back
    // into range before anything is measured from it.
    const int32_t current = std::clamp(CurrentPage(), 1, count);
    SetCurrentPage(current);
    const int32_t k = current - 1;
    Extent size;
    m_contentHeight = GetPagesHeight(0, k, m, size);
    // The band is the current page's slot in the strip.
    m_bandEnd = Nearest(m_contentHeight);
    // The start is found backwards from the end: with an end of 3000, a page 800 high and a step
    // of 10 it is 2190. On the last page the document margin is part of the end and comes off too.
    // Page 1 keeps a start of 0, so the space above it belongs to its band.
    if (current > 1)
        m_bandStart = m_bandEnd - kPageStep - Nearest(size.height) - (current == count ? kDocumentMargin : 0);
    if (Client().height >= m_bandEnd - m_bandStart)
        m_bandEnd = m_bandStart;
    // The width must be taken from size before the call below, which is given the same object for
    // the pages after the current one.
    m_contentWidth = static_cast<float>(GetLeftOffset()) + size.width + kPageStep;
    if (current < count)
        m_contentHeight += GetPagesHeight(current, count - 1, m, size);
}

void StateSingle::MakePlacements(const Matrix& m)
{
    if (!HasDocument() || GetPageCount() == 0)
        return;
    const ClientSize client = Client();
    const int32_t current = CurrentPage();
    const Extent size = PageSize(current - 1, m);
    const int32_t w = Nearest(size.width);
    const int32_t h = Nearest(size.height);
    const int32_t leftOffset = GetLeftOffset();
    PagePlacement placement;
    placement.pageIndex = current - 1;
    WindowRect& rect = placement.pageRect;
    const int32_t top = GetSpaceAbove(current == 1);
    rect = {leftOffset, top, leftOffset + w, top + h};
    // A page that fits with its margins stands in the middle of the window.
    const int32_t slot = h + kPageStep + top + (current == GetPageCount() ? kDocumentMargin : 0);
    if (slot < client.height) {
        // With a window 1000 high, a step of 10 and a page of 590, the top comes to (1000 - 10 -
        // 590) / 2 = 200. The space above is left out, so it replaces the top set before rather
        // than adding to it.
        rect.top = (client.height - kPageStep - h) / 2;
        rect.bottom = rect.top + h;
    }
    // Turns strip coordinates into window ones: with the scroll position at the band's start, the
    // page is moved down by the border alone. An empty band means no vertical scrolling, and the
    // shift is skipped.
    if (m_bandEnd != m_bandStart)
        MoveDown(rect, m_bandStart + kPageBorder - m_scrollY);
    if (w < client.width) {
        rect.left = (client.width - kPageStep - w) / 2 + leftOffset / 2;
        rect.right = rect.left + w;
    }
    if (static_cast<float>(client.width) < m_contentWidth)
        MoveAcross(rect, kPageBorder - m_scrollX);
    m_placements.push_back(placement);
}

bool StateSingle::IsAtLastPage() const
{
    return CurrentPage() == GetPageCount();
}

int32_t StateSingle::PageAtPosition(int32_t y) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return 0;
    const Matrix m = ViewMatrix();
    auto top = static_cast<float>(GetTopMargin());
    // Starts at the last page, so that a position below the whole strip gives that page when the
    // loop finds none.
    int32_t k = count - 1;
    float pageTop = top;
    for (int32_t i = 0; i < count; ++i) {
        const float next = top + PageSize(i, m).height + kPageStep;
        if (next >= static_cast<float>(y)) {
            k = i;
            pageTop = top;
            break;
        }
        pageTop = top;
        top = next;
    }
    // Past the end of the current page's scrollable range: the next page.
    const int32_t scrollable = std::max(Nearest(PageSize(k, m).height) - Client().height, 0);
    // Only the current page is left early. If it is 800 high in a window of 500, it can scroll by
    // 300; with its top at 10, a y above 310 leads to the next page, though the slot itself
    // reaches further. The final min keeps the last page from being passed.
    if (k + 1 == CurrentPage() && y > Nearest(pageTop + kPageStep) - kPageStep + scrollable)
        ++k;
    return std::min(k + 1, count);
}

void StateSingle::GoToPagePoint(int32_t page, const Point& p, bool centre)
{
    if (!HasDocument() || GetPageCount() == 0)
        return;
    page = std::clamp(page, 1, GetPageCount());
    // The point is given in view units from the page's corner; the border is added across because
    // MakePlacements shifts the page by it when the content scrolls.
    ShowPagePoint(page, Nearest(p.x + kPageBorder), p.y, centre);
}

int32_t StateSingle::GetContentSizeForZoom(const Matrix& m, Extent& size,
                                           std::array<int32_t, 2>& margins) const
{
    size = {};
    const int32_t count = GetPageCount();
    if (count == 0)
        return 0;
    // Fits fit the current page alone.
    const int32_t current = std::clamp(CurrentPage(), 1, count);
    size = PageSize(current - 1, m);
    size.width += 2.0f;
    // The margins are added to what the caller passed in, index 0 across and 1 down, while size is
    // overwritten. They hold the parts that do not come from the page's size under the matrix.
    margins[1] += kPageStep + GetSpaceAbove(current == 1) + (current == count ? kDocumentMargin : 0);
    margins[0] += kPageStep + GetLeftOffset() + 1;
    return 0;
}

bool StateSingle::GoToPage(const int32_t& page, bool /*topVisible*/)
{
    // The result tells whether the current page changed. The scroll position is not touched and
    // the number is not checked against the page count here.
    if (page == CurrentPage())
        return false;
    SetCurrentPage(page);
    return true;
}

bool StateSingle::GoToPreviousPage(bool /*topVisible*/)
{
    if (CurrentPage() <= 1)
        return false;
    SetCurrentPage(CurrentPage() - 1);
    return true;
}

// ---- One facing pair ----

void StateFacing::ComputeExtents(const Matrix& m)
{
    if (!HasDocument())
        return;
    const int32_t count = ResetExtents();
    if (count == 0)
        return;
    // From here on the current page is the left one of its pair; the placements and IsAtLastPage
    // below count on that. For page 4 of a document, page 3 becomes current.
    const int32_t current = PairLeft(std::clamp(CurrentPage(), 1, count));
    SetCurrentPage(current);
    const int32_t left = current - 1;
    m_contentHeight = static_cast<float>(GetTopMargin());
    for (int32_t i = 0; i <= left; i += 2)
        m_contentHeight += RowHeight(i, m) + kPageStep;
    m_bandEnd = Nearest(m_contentHeight);
    if (left > 0)
        m_bandStart = m_bandEnd - kPageStep - Nearest(RowHeight(left, m));
    // Comes after the start was worked out from the end, so the margin lengthens the last row's
    // band without moving its start.
    if (left + 2 >= count)
        m_bandEnd += kDocumentMargin;
    if (Client().height >= m_bandEnd - m_bandStart)
        m_bandEnd = m_bandStart;
    const auto leftOffset = static_cast<float>(GetLeftOffset());
    // A lone last page counts with its own width only, without a gap or an empty half beside it.
    m_contentWidth = left + 1 < count ? leftOffset + PageSize(left, m).width + kFacingGap +
                                            PageSize(left + 1, m).width + kPageStep
                                      : leftOffset + PageSize(left, m).width + kPageStep;
    for (int32_t i = left + 2; i < count; i += 2)
        m_contentHeight += RowHeight(i, m) + kPageStep;
    m_contentHeight += kDocumentMargin;
}

void StateFacing::MakePlacements(const Matrix& m)
{
    if (!HasDocument() || GetPageCount() == 0)
        return;
    const ClientSize client = Client();
    const int32_t count = GetPageCount();
    const int32_t current = CurrentPage();
    const int32_t k = current - 1;
    const Extent leftSize = PageSize(k, m);
    const Extent rightSize = PageSize(k + 1, m);
    const int32_t leftOffset = GetLeftOffset();
    const int32_t wl = Nearest(leftSize.width);
    const int32_t wr = Nearest(rightSize.width);
    const int32_t hl = Nearest(leftSize.height);
    const int32_t hr = Nearest(rightSize.height);
    PagePlacement left;
    left.pageIndex = k;
    left.pageRect = {leftOffset, 0, leftOffset + wl, hl};
    PagePlacement right;
    right.pageIndex = k + 1;
    // Each page as wide as its own rounded width, whatever the rounding of the two together.
    right.pageRect = {wl + kFacingGap + leftOffset, 0, wl + kFacingGap + leftOffset + wr, hr};
    const int32_t height = Nearest(std::max(leftSize.height, rightSize.height));
    const bool first = k == 0;
    const bool last = count == current || count == current + 1;
    const int32_t slot = height + kPageStep + GetSpaceAbove(first) + (last ? kDocumentMargin : 0);
    // A row that fits with its margins stands in the middle of the window.
    const int32_t down =
        slot < client.height ? (client.height - kPageStep - height) / 2 : GetSpaceAbove(first);
    MoveDown(left.pageRect, down);
    MoveDown(right.pageRect, down);
    // The shorter page stands in the middle of the taller one's height.
    MoveDown(hl < hr ? left.pageRect : right.pageRect, std::abs(hl - hr) / 2);
    if (m_bandEnd != m_bandStart) {
        MoveDown(left.pageRect, m_bandStart + kPageBorder - m_scrollY);
        MoveDown(right.pageRect, m_bandStart + kPageBorder - m_scrollY);
    }
    // Spare width is shared out on both sides, and the right page is then placed from the left
    // one's new edge, so the gap between them stays exact.
    if (static_cast<float>(client.width) > m_contentWidth) {
        left.pageRect.left = leftOffset / 2 + (client.width + leftOffset - Nearest(m_contentWidth)) / 2;
        left.pageRect.right = left.pageRect.left + wl;
        right.pageRect.left = left.pageRect.right + kFacingGap;
        right.pageRect.right = right.pageRect.left + wr;
    }
    if (static_cast<float>(client.width) < m_contentWidth) {
        MoveAcross(left.pageRect, kPageBorder - m_scrollX);
        MoveAcross(right.pageRect, kPageBorder - m_scrollX);
    }
    // When the pair is wider than the window, one of its pages may be scrolled out of sight and
    // then gets no placement.
    if (IsPlacementVisible(left))
        m_placements.push_back(left);
    // On a lone last page current equals count, and the rectangle worked out for a page after it
    // is dropped here.
    if (IsPlacementVisible(right) && current < count)
        m_placements.push_back(right);
}

bool StateFacing::IsAtLastPage() const
{
    const int32_t count = GetPageCount();
    const int32_t current = CurrentPage();
    // With 7 pages the last row is page 7 alone, with 8 it is the pair starting at 7. Both tests
    // assume that the current page is a left one.
    return (count % 2 == 1 && current == count) || (count % 2 == 0 && current + 1 == count);
}

int32_t StateFacing::PageAtPosition(int32_t y) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return 0;
    const Matrix m = ViewMatrix();
    // The left page of the last row, 7 for both 7 and 8 pages, is the highest number this method
    // returns.
    const int32_t lastLeft = count % 2 == 1 ? count : count - 1;
    // Rows from the top of the strip, the first one's height with the margin above it.
    float top = 0.0f;
    int32_t row = lastLeft - 1;
    float rowTop = 0.0f;
    float rowHeight = 0.0f;
    for (int32_t i = 0; i < count; i += 2) {
        const float height = RowHeight(i, m) + (i == 0 ? static_cast<float>(GetTopMargin()) : 0.0f);
        row = i;
        rowTop = top;
        rowHeight = height;
        if (top + height + kPageStep >= static_cast<float>(y))
            break;
        top += height + kPageStep;
    }
    // Past the end of the current row's scrollable range: the next row.
    const int32_t scrollable = std::max(Nearest(rowHeight) - Client().height, 0);
    // Moves on by a whole row, so the result stays a left page. In the last row of 8 pages row
    // goes from 6 to 8, and the min brings the 9 back to 7.
    if (row + 1 == CurrentPage() && static_cast<float>(y) > rowTop + static_cast<float>(scrollable))
        row += 2;
    return std::min(row + 1, lastLeft);
}

void StateFacing::GoToPagePoint(int32_t page, const Point& p, bool centre)
{
    if (!HasDocument() || GetPageCount() == 0)
        return;
    page = std::clamp(page, 1, GetPageCount());
    // A right page's point: the view moves across to it, its pair's left page becomes current.
    const int32_t left = PairLeft(page);
    // For a right page the offset is the left page's width plus the gap: a point 50 into it,
    // beside a left page 600 wide, lies at 650 plus gap and border.
    const int32_t x = page == left
                          ? Nearest(p.x) + kPageBorder
                          : Nearest(p.x + PageSize(left - 1, ViewMatrix()).width) + kFacingGap + kPageBorder;
    ShowPagePoint(left, x, p.y, centre);
}

int32_t StateFacing::GetContentSizeForZoom(const Matrix& m, Extent& size,
                                           std::array<int32_t, 2>& margins) const
{
    size = {};
    const int32_t count = GetPageCount();
    if (count == 0)
        return 0;
    // Fits fit the current pair alone; a lone last page as wide as a pair of it.
    const int32_t left = PairLeft(std::clamp(CurrentPage(), 1, count)) - 1;
    const int32_t right = left + 1 < count ? left + 1 : left;
    const Extent leftSize = PageSize(left, m);
    const Extent rightSize = PageSize(right, m);
    // Widths add up and the taller page sets the height: pages 600 and 500 wide give 1102. The gap
    // goes into the margins instead, as it does not depend on the matrix.
    size = {leftSize.width + rightSize.width + 2.0f, std::max(leftSize.height, rightSize.height)};
    margins[1] += kPageStep + GetSpaceAbove(left == 0) + (left + 2 >= count ? kDocumentMargin : 0);
    margins[0] += kFacingGap + 1 + GetLeftOffset() + kPageStep;
    return 0;
}

bool StateFacing::GoToPage(const int32_t& page, bool /*topVisible*/)
{
    const int32_t current = CurrentPage();
    // The right page of the shown pair is already in view: at pair 3 and 4, asking for 4 changes
    // nothing, while 5 and 6 both make 5 current.
    if (page == current || page == current + 1)
        return false;
    SetCurrentPage(PairLeft(page));
    return true;
}

bool StateFacing::GoToPreviousPage(bool /*topVisible*/)
{
    if (CurrentPage() <= 1)
        return false;
    // Two pages back is the left page of the pair before, as the current one is a left page too.
    SetCurrentPage(std::max(CurrentPage() - 2, 1));
    return true;
}

} // namespace Zelk::Gui
