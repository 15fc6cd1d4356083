#include "app/view/core/PreviewLayout.h"

#include <algorithm>
#include <cmath>

#include "app/view/core/PageSource.h"
#include "app/view/core/PagesView.h"

namespace Zelk::Gui {

int32_t StateSimplestSingle::RangeCount() const
{
    return m_view.GetRangesPageCount();
}

int32_t StateSimplestSingle::RangePage(int32_t n) const
{
    return m_view.GetRangePage(n);
}

void StateSimplestSingle::ComputeExtents(const Matrix& m)
{
    if (!HasDocument())
        return;
    const int32_t count = RangeCount();
    // Ranges that end before the page shown (the user narrowed them): their first page.
    if (CurrentPage() < 1 || CurrentPage() > count) {
        SetCurrentPage(1);
        m_scrollY = 0;
    }
    Extent unused;
    m_contentHeight = GetPagesHeight(0, count - 1, m, unused);
    m_bandStart = 0;
    m_bandEnd = count - 1;
    m_contentWidth = m_pages.GetPageSize(RangePage(CurrentPage())).width;
}

void StateSimplestSingle::MakePlacements(const Matrix& m)
{
    if (!HasDocument())
        return;
    PagePlacement placement;
    placement.pageIndex = RangePage(CurrentPage());
    const Extent size = PageSize(placement.pageIndex, m);
    const int32_t w = Nearest(size.width);
    const int32_t h = Nearest(size.height);
    const int32_t x0 = GetLeftOffset();
    const int32_t y0 = GetTopMargin();
    switch (m_view.GetZoomMode()) {
    case PagesView::kZoomFitPaper:
        placement.pageRect = {x0, y0, x0 + w, y0 + h};
        break;
    case PagesView::kZoomFitPaperTurned: {
        // The page, turned or not, in the middle of the paper, which stays as it is.
        const Extent& paper = m_view.GetFixedPageSize();
        const float scale = m_view.GetZoom() / 100.0f;
        const int32_t dx = Nearest((std::fabs(paper.width * scale) - size.width) / 2.0f);
        const int32_t dy = Nearest((std::fabs(paper.height * scale) - size.height) / 2.0f);
        placement.pageRect = {x0 + dx, y0 + dy, x0 + dx + w, y0 + dy + h};
        break;
    }
    default:
        break;
    }
    m_placements.push_back(placement);
}

bool StateSimplestSingle::IsAtFirstPage() const
{
    return CurrentPage() == 1;
}

bool StateSimplestSingle::IsAtLastPage() const
{
    return CurrentPage() == RangeCount();
}

int32_t StateSimplestSingle::PageForPosition(int32_t y, bool /*scrollCommand*/, bool /*forward*/) const
{
    return y;
}

void StateSimplestSingle::ClampScroll()
{
    const ClientSize range{0, std::max(RangeCount() - 1, 0)};
    m_view.SetScrollRanges(range);
    m_view.SetScrollSizes(range);
    m_view.SetScrollPos(PagesWindow::kVerticalBar, m_scrollY);
    m_view.SetScrollPos(PagesWindow::kHorizontalBar, m_scrollX);
}

void StateSimplestSingle::ScrollToY(int32_t& y, bool /*scrollCommand*/, bool /*down*/)
{
    m_scrollY = y;
    GoToPage(y + 1, false);
    m_view.SetScrollPos(PagesWindow::kVerticalBar, m_scrollY);
}

int32_t StateSimplestSingle::OnZoomChanged(const float& /*newZoom*/, const float& /*oldZoom*/)
{
    return CurrentPage();
}

void StateSimplestSingle::OnDragMove(const ClientPoint& /*p*/) {}

bool StateSimplestSingle::AutoScrollStep(const ScrollDirection& /*direction*/)
{
    return true;
}

void StateSimplestSingle::ScrollToPageTop(int32_t page)
{
    m_scrollY = page - 1;
}

void StateSimplestSingle::GoToPagePoint(int32_t page, const Point& p, bool centre)
{
    m_scrollY = page - 1;
    m_scrollX = Nearest(p.x) - (centre ? Client().width / 2 : 0);
    SetCurrentPage(page);
}

int32_t StateSimplestSingle::FindCurrentPage(const Matrix& /*m*/) const
{
    return CurrentPage();
}

int32_t StateSimplestSingle::GetContentSizeForZoom(const Matrix& m, Extent& size,
                                                   std::array<int32_t, 2>& margins) const
{
    size = PageSize(RangePage(CurrentPage()), m);
    margins = {GetLeftOffset() + 5, GetTopMargin() + 5};
    return 0;
}

bool StateSimplestSingle::GoToPage(const int32_t& page, bool /*topVisible*/)
{
    if (page == CurrentPage())
        return false;
    SetCurrentPage(page);
    return true;
}

bool StateSimplestSingle::GoToNextPage()
{
    if (CurrentPage() >= RangeCount())
        return false;
    SetCurrentPage(CurrentPage() + 1);
    return true;
}

bool StateSimplestSingle::GoToPreviousPage(bool /*topVisible*/)
{
    if (CurrentPage() <= 1)
        return false;
    SetCurrentPage(CurrentPage() - 1);
    return true;
}

std::unique_ptr<LayoutState> StateSimplestSingle::CreateSingle(int32_t, float, float)
{
    return nullptr;
}

std::unique_ptr<LayoutState> StateSimplestSingle::CreateContinuous(int32_t, float, float)
{
    return nullptr;
}

std::unique_ptr<LayoutState> StateSimplestSingle::CreateFacing(int32_t, float, float)
{
    return nullptr;
}

std::unique_ptr<LayoutState> StateSimplestSingle::CreateFacingContinuous(int32_t, float, float)
{
    return nullptr;
}

void StateSimplestSingle::GetPageAtPosition(const int32_t& /*y*/, int32_t& /*offset*/,
                                            int32_t& /*pageIndex*/) const
{
}

float StateSimplestSingle::GetPagesHeight(int32_t first, int32_t last, const Matrix& m,
                                          Extent& lastSize) const
{
    if (!HasDocument())
        return 0.0f;
    auto height = static_cast<float>(GetTopMargin());
    for (int32_t n = first + 1; n <= last + 1; ++n) {
        lastSize = PageSize(RangePage(n), m);
        height += lastSize.height;
    }
    return height;
}

int32_t StateSimplestSingle::GetTopMargin() const
{
    return m_view.GetRulers().IsShown() ? kRulerSize : 0;
}

} // namespace Zelk::Gui
