/*
 * Lays the pages out as one long vertical strip, one page a row or in facing pairs, and converts
 * between scroll positions and pages. ComputeExtents measures the strip and notes the band of the
 * current row, the stretch of scroll positions that belongs to it; MakePlacementsFrom starts at
 * that row and places rows downwards until the window is full. The template holds the scrolling
 * both layouts share and calls UpdateCurrentBand, PageLeft and MakePlacementsFrom for what
 * differs. The current page, the scroll position and the band must agree, or the rows are placed
 * at the wrong height.
 */
#include "app/view/core/ContinuousLayouts.h"

#include <algorithm>
#include <cmath>

#include "app/view/core/PagesView.h"

namespace Zelk::Gui {

namespace {

constexpr int32_t kAutoScrollStep = 10;

int32_t Truncated(float value)
{
    return static_cast<int32_t>(value);
}

} // namespace

// ---- Shared by both continuous layouts ----

template <class Geometry> bool StateContinuousPages<Geometry>::IsAtFirstPage() const
{
    // The strip begins with the top margin, so a scroll position within that margin still shows
    // the start of the first page.
    return this->m_scrollY <= this->GetTopMargin();
}

// Brings the scroll position back into the strip and passes the result to the scroll bars. With a
// strip of 3000 and a window of 800, a position of 2500 leaves only 500 to show and becomes 2200.
// The current page is then looked up again, and the band after it, since UpdateCurrentBand reads
// the current page.
template <class Geometry> void StateContinuousPages<Geometry>::ClampScroll()
{
    const ClientSize client = this->Client();
    const int32_t height = Nearest(this->m_contentHeight);
    // The window reaches past the end of the strip: the end comes up to the window's bottom.
    if (height - this->m_scrollY < client.height) {
        this->m_scrollY = height - client.height;
        this->SetCurrentPage(this->PageForPosition(this->m_scrollY, false, false));
        UpdateCurrentBand(this->ViewMatrix());
    }
    // After a zoom the page under the pointer comes back under it across as well.
    if (this->m_anchor) {
        if (static_cast<float>(client.width) < this->m_contentWidth)
            this->m_scrollX = PageLeft(this->m_anchor->pageIndex, this->ViewMatrix()) - this->m_anchor->left;
        // The anchor serves one zoom only. It is dropped even when the strip fits across and no
        // scrolling was needed.
        this->m_anchor.reset();
    }
    LayoutState::ClampScroll();
    // A strip shorter than the window would otherwise keep the negative position worked out above:
    // 500 less 800 gives -300.
    if (static_cast<float>(client.height) > this->m_contentHeight)
        this->m_scrollY = 0;
    const ClientSize size{Nearest(this->m_contentWidth), height};
    this->m_view.SetScrollRanges(size);
    this->m_view.SetScrollPos(PagesWindow::kVerticalBar, this->m_scrollY);
    this->m_view.SetScrollPos(PagesWindow::kHorizontalBar, this->m_scrollX);
    this->m_view.SetScrollSizes(size);
}

template <class Geometry> void StateContinuousPages<Geometry>::MakePlacements(const Matrix& m)
{
    // A strip that fits is placed whole. Page 1 must be current first, because MakePlacementsFrom
    // starts at the current page and would leave out the ones before it.
    if (static_cast<float>(this->Client().height) > this->m_contentHeight) {
        this->SetCurrentPage(1);
        MakePlacementsFrom(m, true);
        CentreVertically();
        return;
    }
    MakePlacementsFrom(m, false);
}

template <class Geometry> void StateContinuousPages<Geometry>::CentreVertically()
{
    // Half of the free height goes above the strip: a window of 1000 and a strip of 600 move each
    // page down by 200.
    const int32_t shift = (this->Client().height - Nearest(this->m_contentHeight)) / 2;
    for (PagePlacement& placement : this->m_placements) {
        placement.pageRect.top += shift;
        placement.pageRect.bottom += shift;
    }
}

template <class Geometry> void StateContinuousPages<Geometry>::OnDragMove(const ClientPoint& p)
{
    // Anchor less pointer, so that the page follows the pointer: dragging up from 300 to 260
    // scrolls 40 further down.
    const int32_t dx = this->m_dragAnchor.x - p.x;
    const int32_t dy = this->m_dragAnchor.y - p.y;
    const ClientSize client = this->Client();
    const bool fits = static_cast<float>(client.height) > this->m_contentHeight &&
                      static_cast<float>(client.width) > this->m_contentWidth;
    if (fits || (dx == 0 && dy == 0))
        return;
    // Each move is measured from where the drag began, so the scroll position is first put back to
    // its start. Otherwise the whole distance would be added again at every move.
    this->m_scrollX = this->m_dragStartScroll.x;
    this->m_scrollY = this->m_dragStartScroll.y;
    this->ScrollBy({dx, dy});
    this->m_view.Update();
}

template <class Geometry>
bool StateContinuousPages<Geometry>::AutoScrollStep(const ScrollDirection& direction)
{
    const ClientSize client = this->Client();
    // The step stops at the end of the strip: with a width of 2000 and a window of 800 the limit
    // is 1200, so 1195 goes to 1200 and the next step changes nothing. A strip narrower than the
    // window has the limit 0.
    const int32_t x = std::clamp(this->m_scrollX + kAutoScrollStep * direction[0], 0,
                                 std::max(0, Truncated(this->m_contentWidth) - client.width));
    const int32_t y = std::clamp(this->m_scrollY + kAutoScrollStep * direction[1], 0,
                                 std::max(0, Truncated(this->m_contentHeight) - client.height));
    // False tells the caller that neither direction can move any further.
    if (x == this->m_scrollX && y == this->m_scrollY)
        return false;
    // Moving sideways cannot change the current page, so the position is set directly.
    if (y == this->m_scrollY) {
        this->m_scrollX = x;
        return true;
    }
    int32_t offset = 0;
    int32_t index = this->CurrentPage() - 1;
    // The new position is turned into a page and an offset within it, so that GoToPagePoint
    // updates the current page along with the scroll position.
    this->GetPageAtPosition(y, offset, index);
    this->GoToPagePoint(index + 1, {static_cast<float>(x), static_cast<float>(offset)}, false);
    return true;
}

template <class Geometry> void StateContinuousPages<Geometry>::UpdateScrollBarVisibility()
{
    LayoutState::UpdateScrollBarVisibility();
    const int32_t current = this->CurrentPage();
    Extent unused;
    // The vertical bar goes by the height of the current row, not of the whole strip. This comes
    // after the base class's own choice and replaces it for that bar.
    const float row = this->GetPagesHeight(current - 1, current - 1, this->ViewMatrix(), unused);
    this->m_view.ShowVertScrollBar(static_cast<float>(this->Client().height) <= row);
}

template <class Geometry> void StateContinuousPages<Geometry>::ScrollToPageTop(int32_t page)
{
    // A page after the first stands below the top ruler, not under it.
    this->m_scrollY =
        Nearest(this->PageTop(page, this->ViewMatrix())) - (page > 1 ? this->GetRulerOffset() : 0);
}

// Returns whether the view has somewhere to go. The pages argument is the length of a row, so with
// pairs page 7 goes back to 5, and the result stops at page 1.
template <class Geometry> bool StateContinuousPages<Geometry>::GoBack(bool topVisible, int32_t pages)
{
    const int32_t current = this->CurrentPage();
    // On the first row only a top cut off brings the view back (to that top).
    if (current <= 1)
        return !topVisible;
    // With the current row's top cut off the view goes back to that top, not to the row before.
    if (topVisible)
        this->SetCurrentPage(std::max(current - pages, 1));
    return true;
}

// The template's members are defined in this source file, so both layouts are instantiated here
// for the linker to find; another geometry would need its own line.
template class StateContinuousPages<StateOnePage>;
template class StateContinuousPages<StateTwoPages>;

// ---- One page a row ----

void StateContinuous::ComputeExtents(const Matrix& m)
{
    if (!HasDocument())
        return;
    const int32_t count = GetPageCount();
    const int32_t clientHeight = Client().height;
    m_contentWidth = 0.0f;
    // The top margin is counted once, before the first page; an empty document keeps it as its
    // whole height.
    m_contentHeight = static_cast<float>(GetTopMargin());
    m_bandStart = m_bandEnd = 0;
    if (count == 0)
        return;
    // The current page may lie outside the document, so it is brought into 1 to count before it is
    // used as an index.
    const int32_t current = std::clamp(CurrentPage(), 1, count);
    SetCurrentPage(current);
    const auto left = static_cast<float>(GetLeftOffset());
    const auto add = [&](int32_t i) {
        const Extent size = PageSize(i, m);
        m_contentHeight += size.height + kPageStep;
        m_contentWidth = std::max(m_contentWidth, left + size.width + kPageStep);
    };
    // The sum stops after the current page, because the band is taken from this partial height
    // before the remaining pages are added.
    for (int32_t i = 0; i < current; ++i)
        add(i);
    const float currentHeight = PageSize(current - 1, m).height;
    // From one window height below the current page's bottom back to its top. With three pages of
    // 500 and page 2 current, the height so far is the top margin plus 1000 and two steps; less
    // one page and one step, that leaves the top of page 2.
    m_bandEnd = Nearest(m_contentHeight) - kPageStep + clientHeight;
    // The band of a page after the first reaches up under the top ruler, so that the page itself
    // can stand below it.
    m_bandStart = current == 1 ? 0 : Nearest(m_contentHeight - currentHeight) - kPageStep - GetRulerOffset();
    // The last page also carries the document margin, so the height grows by it first and the
    // band's start takes it off again to land on the page's top.
    if (current == count) {
        m_contentHeight += kDocumentMargin;
        m_bandEnd = Nearest(m_contentHeight) - kPageStep + clientHeight;
        if (current != 1)
            m_bandStart =
                Nearest(m_contentHeight - currentHeight) - kDocumentMargin - kPageStep - GetRulerOffset();
        return;
    }
    for (int32_t i = current; i < count; ++i)
        add(i);
    m_contentHeight += kDocumentMargin;
}

// Works out the band anew when only the current page has changed, without measuring the whole
// strip again. The results must match those of ComputeExtents, including the margin taken off for
// the last page.
void StateContinuous::UpdateCurrentBand(const Matrix& m)
{
    const int32_t current = CurrentPage();
    Extent unused;
    const float d = GetPagesHeight(0, current - 1, m, unused);
    m_bandEnd = Nearest(d) + Client().height - kPageStep;
    if (current == 1) {
        m_bandStart = 0;
        return;
    }
    m_bandStart = Nearest(d - PageSize(current - 1, m).height) - kPageStep - GetRulerOffset();
    if (current == GetPageCount())
        m_bandStart -= kDocumentMargin;
}

// The result does not include the scroll position; MakePlacementsFrom subtracts that. In a narrow
// window the page is centred in the strip's width, which scrolls, and otherwise in the window's
// width.
int32_t StateContinuous::PageLeft(int32_t index, const Matrix& m) const
{
    const StripFrame frame = GetStripFrame();
    const float width = PageSize(index, m).width;
    if (frame.narrow)
        return frame.leftOffset / 2 + Nearest((frame.width - width - kPageStep) / 2) + kPageBorder;
    return (frame.client.width - Nearest(width) - kPageStep) / 2 + frame.leftOffset / 2;
}

// A short last page may never reach the top of the window and so never become current. Reaching
// the end of the strip, give or take the document margin, therefore counts too.
bool StateContinuous::IsAtLastPage() const
{
    return m_contentHeight - static_cast<float>(Client().height) - kDocumentMargin <=
               static_cast<float>(m_scrollY) ||
           CurrentPage() == GetPageCount();
}

int32_t StateContinuous::PageForPosition(int32_t y, bool /*scrollCommand*/, bool forward) const
{
    // When moving forward the position is taken one page step further on, so that a page whose top
    // lies just beyond the gap already counts.
    return LastRowStartingBy(static_cast<float>(forward ? y + kPageStep : y), 1, ViewMatrix());
}

void StateContinuous::GoToPagePoint(int32_t page, const Point& p, bool centre)
{
    ScrollToPageTop(page);
    m_scrollY += Nearest(p.y);
    m_scrollX = Nearest(p.x);
    // Moves the point from the window's corner to its middle, but not before the strip's start: a
    // point at 500 in a window of 800 gives 100, and one at 300 gives 0.
    if (centre) {
        const ClientSize client = Client();
        m_scrollX = std::max(m_scrollX - client.width / 2, 0);
        m_scrollY = std::max(m_scrollY - client.height / 2, 0);
    }
    // The page is looked up from the final position, as centring or a large offset can bring
    // another page to the top of the window.
    SetCurrentPage(FindCurrentPage(ViewMatrix()));
}

int32_t StateContinuous::FindCurrentPage(const Matrix& m) const
{
    // What the top ruler covers is not seen.
    return FirstRowEndingAfter(m_scrollY + GetRulerOffset(), 1, m);
}

// The size is that of the largest single page, not of the strip. Pages of 600 by 800 and 900 by
// 500 give 900 by 800, before the extra pixel of width. The margins are added to what the caller
// passes in.
int32_t StateContinuous::GetContentSizeForZoom(const Matrix& m, Extent& size,
                                               std::array<int32_t, 2>& margins) const
{
    size = {};
    for (int32_t i = 0; i < GetPageCount(); ++i) {
        const Extent page = PageSize(i, m);
        size.width = std::max(size.width, page.width);
        size.height = std::max(size.height, page.height);
    }
    size.width += 1.0f;
    // The current page shows whole below what stands above it.
    margins[1] += kPageStep + GetSpaceAbove(CurrentPage() <= 1);
    margins[0] += kPageStep + GetLeftOffset() + 1;
    return 0;
}

// Asking for the current page still counts as a move when its top is cut off, so that the view can
// return to that top.
bool StateContinuous::GoToPage(const int32_t& page, bool topVisible)
{
    if (page == CurrentPage() && topVisible)
        return false;
    SetCurrentPage(page);
    return true;
}

bool StateContinuous::GoToPreviousPage(bool topVisible)
{
    return GoBack(topVisible, 1);
}

// Places pages from the current one down. With all set, scroll position and visibility are ignored
// and no page is left out, provided page 1 is current.
void StateContinuous::MakePlacementsFrom(const Matrix& m, bool all)
{
    if (!HasDocument())
        return;
    const auto [client, count, leftOffset, width, narrow] = GetStripFrame();
    int32_t bottom = 0;
    bool first = true;
    for (int32_t k = std::max(CurrentPage() - 1, 0); k < count && (all || bottom < client.height); ++k) {
        const Extent size = PageSize(k, m);
        PagePlacement placement;
        placement.pageIndex = k;
        WindowRect& rect = placement.pageRect;
        rect = {0, 0, Nearest(size.width), Nearest(size.height)};
        if (!first) {
            rect.top = bottom + kPageStep;
            rect.bottom = rect.top + Nearest(size.height);
        }
        if (k == 0) {
            rect.top += GetTopMargin();
            rect.bottom += GetTopMargin();
        }
        // Sets the first page by the scroll position; later pages follow from its bottom. With a
        // page top at 1200 and a ruler of 20 the band starts at 1180, and a position of 1300 puts
        // the page at -100 plus the border.
        if (first && !all && m_bandEnd != m_bandStart) {
            // The band starts the ruler's height above a page after the first.
            const int32_t shift = m_bandStart + (k > 0 ? GetRulerOffset() : 0) + kPageBorder - m_scrollY;
            rect.top += shift;
            rect.bottom += shift;
        }
        rect.left = PageLeft(k, m) - (narrow ? m_scrollX : 0);
        rect.right = rect.left + Nearest(size.width);
        // Kept even for a page that is not visible, since the next page is placed from it and the
        // loop ends by it.
        bottom = rect.bottom;
        if (all || IsPlacementVisible(placement))
            m_placements.push_back(placement);
        first = false;
    }
}

// ---- Facing pairs ----

void StateFacingContinuous::ComputeExtents(const Matrix& m)
{
    if (!HasDocument())
        return;
    const int32_t count = GetPageCount();
    const int32_t clientHeight = Client().height;
    m_contentWidth = 0.0f;
    m_contentHeight = 0.0f;
    m_bandStart = m_bandEnd = 0;
    if (count == 0)
        return;
    // The current page is always the left one of its pair, so page 4 becomes 3. The loops below
    // step by two from index 0 and would miss the row otherwise.
    const int32_t current = PairLeft(std::clamp(CurrentPage(), 1, count));
    SetCurrentPage(current);
    const int32_t row = current - 1;
    const auto left = static_cast<float>(GetLeftOffset());
    const auto add = [&](int32_t i) {
        const Extent leftPage = PageSize(i, m);
        const Extent rightPage = PageSize(i + 1, m);
        m_contentHeight += RowHeight(i, m) + kPageStep;
        // An odd last page has no partner, so neither the gap nor a second width is counted for
        // its row.
        const float rowWidth = i + 1 < count
                                   ? left + leftPage.width + kFacingGap + rightPage.width + kPageStep
                                   : left + leftPage.width + kPageStep;
        m_contentWidth = std::max(m_contentWidth, rowWidth);
        // Here the margins belong to the rows: the first row brings the top margin and the last
        // one the document margin. A single row brings both.
        if (i == 0)
            m_contentHeight += static_cast<float>(GetTopMargin());
        if (i + 2 >= count)
            m_contentHeight += kDocumentMargin;
    };
    for (int32_t i = 0; i <= row; i += 2)
        add(i);
    const bool last = row + 2 >= count;
    const float rowHeight = RowHeight(row, m);
    m_bandEnd = Nearest(m_contentHeight) + clientHeight - kPageStep;
    // The height so far, less the row, its step and, for the last row, the document margin, is the
    // row's top; the ruler's height is then taken off.
    m_bandStart = row == 0 ? 0
                           : Nearest(m_contentHeight - rowHeight) - kPageStep - (last ? kDocumentMargin : 0) -
                                 GetRulerOffset();
    if (last)
        return;
    for (int32_t i = row + 2; i < count; i += 2)
        add(i);
}

void StateFacingContinuous::UpdateCurrentBand(const Matrix& m)
{
    const int32_t current = CurrentPage();
    Extent unused;
    const float d = GetPagesHeight(0, current - 1, m, unused);
    m_bandEnd = Nearest(d) + Client().height - kPageStep;
    if (current == 1) {
        m_bandStart = 0;
        return;
    }
    m_bandStart = Nearest(d - RowHeight(current - 1, m)) - kPageStep - GetRulerOffset();
    // True for the last row in both cases: page 5 of 5, which stands alone, and page 5 of 6.
    if (current + 1 >= GetPageCount())
        m_bandStart -= kDocumentMargin;
}

int32_t StateFacingContinuous::PageLeft(int32_t index, const Matrix& m) const
{
    const StripFrame frame = GetStripFrame();
    // Pairs begin at even indexes, so indexes 2 and 3 both give row 2.
    const int32_t row = index - index % 2;
    const float leftWidth = PageSize(row, m).width;
    const float rowWidth = row + 1 < frame.count
                               ? leftWidth + kFacingGap + PageSize(row + 1, m).width + kPageStep
                               : leftWidth + kPageStep;
    // Half of what the row leaves free in the strip. A strip of 1020 with a left offset of 20 and
    // a row of 800 leaves 200, so the row moves in by 100.
    const int32_t spare = Nearest(frame.width - rowWidth - static_cast<float>(frame.leftOffset)) / 2;
    int32_t left = frame.leftOffset + spare;
    if (frame.narrow)
        left += kPageBorder;
    else
        left += (frame.client.width - Nearest(frame.width) - frame.leftOffset) / 2 + frame.leftOffset / 2;
    // The right page starts after the left page's own width, so the gap between them stays the
    // same whatever the widths.
    return index == row ? left : left + Nearest(leftWidth) + kFacingGap;
}

bool StateFacingContinuous::IsAtLastPage() const
{
    const int32_t count = GetPageCount();
    const int32_t current = CurrentPage();
    // The current page is a left one: with 5 pages the last row starts at page 5, and with 6 pages
    // also at 5, hence the two tests.
    return m_contentHeight - static_cast<float>(Client().height) - kDocumentMargin <=
               static_cast<float>(m_scrollY) ||
           (count % 2 == 1 && current == count) || (count % 2 == 0 && current + 1 == count);
}

int32_t StateFacingContinuous::PageForPosition(int32_t y, bool /*scrollCommand*/, bool forward) const
{
    return LastRowStartingBy(static_cast<float>(forward ? y + kPageStep : y), 2, ViewMatrix());
}

void StateFacingContinuous::GoToPagePoint(int32_t page, const Point& p, bool centre)
{
    const int32_t left = PairLeft(std::max(page, 1));
    ScrollToPageTop(left);
    m_scrollY += Nearest(p.y);
    // A point on the right page is measured from that page's edge, so the left page's width and
    // the gap are added: 50 beside a left page of 600 gives 650 plus gap and border.
    m_scrollX = page == left
                    ? Nearest(p.x)
                    : Nearest(p.x + PageSize(left - 1, ViewMatrix()).width) + kFacingGap + kPageBorder;
    if (centre) {
        const ClientSize client = Client();
        m_scrollX -= client.width / 2;
        m_scrollY -= client.height / 2;
    }
    SetCurrentPage(FindCurrentPage(ViewMatrix()));
}

int32_t StateFacingContinuous::FindCurrentPage(const Matrix& m) const
{
    return FirstRowEndingAfter(m_scrollY + GetRulerOffset(), 2, m);
}

int32_t StateFacingContinuous::GetContentSizeForZoom(const Matrix& m, Extent& size,
                                                     std::array<int32_t, 2>& margins) const
{
    size = {};
    for (int32_t i = 0; i < GetPageCount(); i += 2) {
        // The widest pair and the tallest row may be different rows; a zoom that fits both
        // measures fits every pair.
        size.width = std::max(size.width, PageSize(i, m).width + PageSize(i + 1, m).width);
        size.height = std::max(size.height, RowHeight(i, m));
    }
    size.width += 2.0f;
    margins[1] += kPageStep + GetSpaceAbove(CurrentPage() <= 2);
    margins[0] += GetLeftOffset() + kFacingGap + kPageStep;
    return 0;
}

bool StateFacingContinuous::GoToPage(const int32_t& page, bool topVisible)
{
    // Either page of a pair leads to the same row, so asking for page 4 while page 3 is current
    // with its top visible is no move.
    const int32_t left = PairLeft(page);
    if (left == CurrentPage() && topVisible)
        return false;
    SetCurrentPage(left);
    return true;
}

bool StateFacingContinuous::GoToPreviousPage(bool topVisible)
{
    return GoBack(topVisible, 2);
}

void StateFacingContinuous::MakePlacementsFrom(const Matrix& m, bool all)
{
    if (!HasDocument())
        return;
    const auto [client, count, leftOffset, width, narrow] = GetStripFrame();
    int32_t rowBottom = 0;
    bool first = true;
    for (int32_t k = PairLeft(std::max(CurrentPage(), 1)) - 1;
         k < count && (all || rowBottom < client.height); k += 2) {
        const Extent leftSize = PageSize(k, m);
        const Extent rightSize = PageSize(k + 1, m);
        PagePlacement left;
        left.pageIndex = k;
        left.pageRect = {leftOffset, 0, leftOffset + Nearest(leftSize.width), Nearest(leftSize.height)};
        PagePlacement right;
        right.pageIndex = k + 1;
        right.pageRect = {left.pageRect.right + kFacingGap, 0,
                          left.pageRect.right + kFacingGap + Nearest(rightSize.width),
                          Nearest(rightSize.height)};
        // The left offset is already in both rectangles, so it is taken off here; the left page
        // then stands exactly where PageLeft puts it, less the scroll position.
        const int32_t dx = PageLeft(k, m) - leftOffset - (narrow ? m_scrollX : 0);
        int32_t dy = 0;
        if (first) {
            // Only the first row needs the band and the scroll position; the rows after it hang
            // from the bottom of the row before.
            if (!all && m_bandEnd != m_bandStart)
                dy = m_bandStart + (k > 0 ? GetRulerOffset() : 0) + kPageBorder - m_scrollY;
        } else {
            dy = rowBottom + kPageStep;
        }
        if (k == 0)
            dy += GetTopMargin();
        for (PagePlacement* placement : {&left, &right}) {
            placement->pageRect.left += dx;
            placement->pageRect.right += dx;
            placement->pageRect.top += dy;
            placement->pageRect.bottom += dy;
        }
        // The shorter page of the pair stands in the middle of the taller one's height.
        PagePlacement& shorter = leftSize.height < rightSize.height ? left : right;
        // Heights of 800 and 600 move the shorter page down by 100. Equal heights give 0, so it
        // does not matter which page was picked.
        const int32_t centring = std::abs(Nearest(leftSize.height) - Nearest(rightSize.height)) / 2;
        shorter.pageRect.top += centring;
        shorter.pageRect.bottom += centring;
        rowBottom = std::max(left.pageRect.bottom, right.pageRect.bottom);
        if (all || IsPlacementVisible(left))
            m_placements.push_back(left);
        // The right rectangle is worked out even for an odd last page, so the index check keeps a
        // page that does not exist out of the placements.
        if ((all || IsPlacementVisible(right)) && k + 1 < count)
            m_placements.push_back(right);
        first = false;
    }
}

} // namespace Zelk::Gui
